// The keyboard, the clock, the program's own file, memory blocks and the exit,
// through the PC's firmware (INT 16h) and DOS (INT 21h).
#include "platform/dos/far_memory.h"
#include "platform/dos/firmware.h"
#include "platform/dos/machine.h"
#include "platform/dos/start.h"

namespace platform {

namespace {

using dos::Registers;

constexpr uint16_t kEnvironmentWord = 0x2C;  // PSP: segment of the environment block
constexpr uint8_t kBreakInterrupt = 0x1B;     // the firmware's Ctrl-Break
constexpr uint8_t kDosBreakInterrupt = 0x23;  // DOS's Ctrl-C; DOS restores it at the exit
constexpr uint8_t kCriticalErrorInterrupt = 0x24;  // likewise restored by DOS
constexpr uint16_t kStandardError = 2;

uint16_t near(const void* pointer) { return static_cast<uint16_t>(reinterpret_cast<uint32_t>(pointer)); }

void setVector(uint8_t number, uint16_t segment, uint16_t offset) {
    // AH=25h takes the handler in DS:DX; DS is the program's own segment here.
    if (segment == dos::dataSegment()) {
        dos::dos(static_cast<uint16_t>(0x2500 | number), 0, 0, offset);
        return;
    }
    asm volatile("pushw %%ds\n\tmovw %w2, %%ds\n\tint $0x21\n\tpopw %%ds"
                 :
                 : "a"(static_cast<uint16_t>(0x2500 | number)), "d"(offset), "r"(segment)
                 : "memory", "cc");
}

uint16_t handlerOffset(void (*handler)()) { return static_cast<uint16_t>(reinterpret_cast<uint32_t>(handler)); }

// The one-line report of a refused block, on the standard error, then exit 203.
// A refusal in the graphics mode goes back to the text mode first, as every
// other message does, so that the report can be read and DOS is left in it.
[[noreturn]] void refuseMemory(Machine& pc, uint16_t size) {
    if (currentVideoMode(pc) != kModeText) setVideoMode(pc, kModeText);
    static constexpr char kStart[] = "Runtime error 203: not enough memory for a buffer of ";
    static constexpr char kEnd[] = " bytes.\r\n";
    char digits[5];
    uint8_t at = sizeof digits;
    do {
        digits[--at] = static_cast<char>('0' + size % 10);
        size = static_cast<uint16_t>(size / 10);
    } while (size != 0);
    // AH=40h: write to a handle, three pieces.
    dos::dos(0x4000, kStandardError, sizeof kStart - 1, near(kStart));
    dos::dos(0x4000, kStandardError, static_cast<uint16_t>(sizeof digits - at), near(digits + at));
    dos::dos(0x4000, kStandardError, sizeof kEnd - 1, near(kEnd));
    exitProgram(pc, kOutOfMemoryExitCode);
}

}  // namespace

// --- Keyboard -----------------------------------------------------------------

// DOS's Ctrl-C goes to a handler that returns at once, so DOS neither ends the
// program nor prints ^C; the firmware's Ctrl-Break likewise, and that vector is
// put back at the exit. A Ctrl-C key still reads as the code 3.
void disableBreak(Machine& pc) {
    Registers r{static_cast<uint16_t>(0x3500 | kBreakInterrupt), 0, 0, 0};  // AH=35h: ES:BX
    uint16_t segment;
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %w1\n\tpopw %%es"
                 : "+b"(r.bx), "=r"(segment)
                 : "a"(r.ax)
                 : "memory", "cc");
    pc.savedBreakVector = static_cast<uint32_t>(segment) << 16 | r.bx;
    const uint16_t handler = handlerOffset(&dos::ignoreBreak);
    setVector(kDosBreakInterrupt, dos::dataSegment(), handler);
    setVector(kBreakInterrupt, dos::dataSegment(), handler);
}

void dos::takeCriticalErrors() {
    setVector(kCriticalErrorInterrupt, dos::dataSegment(), handlerOffset(&dos::failCriticalError));
}

uint8_t readKey(Machine& pc) {
    if (pc.scanPending) {
        pc.scanPending = false;
        return pc.pendingScan;
    }
    uint16_t ax = 0x0000;  // INT 16h AH=00h: wait for a key; AL its code, AH its scan code
    asm volatile("int $0x16" : "+a"(ax) : : "memory", "cc");
    const uint8_t code = static_cast<uint8_t>(ax);
    if (code == 0) {
        pc.scanPending = true;
        pc.pendingScan = static_cast<uint8_t>(ax >> 8);
    }
    return code;
}

// --- Clock ------------------------------------------------------------------------

ClockReading readClock(Machine&) {
    Registers r{0x2C00, 0, 0, 0};  // AH=2Ch: CH hours, CL minutes, DH seconds, DL hundredths
    dos::dos(r);
    return ClockReading{static_cast<uint8_t>(r.cx >> 8), static_cast<uint8_t>(r.cx),
                        static_cast<uint8_t>(r.dx >> 8), static_cast<uint8_t>(r.dx)};
}

// --- The program's own executable ---------------------------------------------------

// The environment block ends with an empty string; a count word follows it, and
// then the path by which DOS loaded the program. The block lies outside the
// segment, so the path is copied in.
const char* ownPath(Machine& pc) {
    if (pc.exePath[0] != 0) return pc.exePath;
    const uint16_t environment = dos::readFarByte(dos::dataSegment(), kEnvironmentWord) |
                                 dos::readFarByte(dos::dataSegment(), kEnvironmentWord + 1) << 8;
    uint16_t at = 0;
    // Strings end at a NUL; the block ends at a second NUL in a row. A block with
    // no end within its 32 KiB limit gives no path.
    while (at < 0x8000) {
        if (dos::readFarByte(environment, at) == 0) {
            if (dos::readFarByte(environment, static_cast<uint16_t>(at + 1)) == 0) break;
        }
        ++at;
    }
    if (at >= 0x8000) return pc.exePath;
    at = static_cast<uint16_t>(at + 2 + 2);  // the two NULs, then the count word
    for (uint8_t i = 0; i + 1 < kPathBytes; ++i) {
        const char c = static_cast<char>(dos::readFarByte(environment, static_cast<uint16_t>(at + i)));
        pc.exePath[i] = c;
        if (c == 0) break;
    }
    return pc.exePath;
}

void setFileAttributes(Machine&, const char* path, uint8_t bits) { dos::dos(0x4301, 0, bits, near(path)); }

uint16_t openFile(Machine&, const char* path, FileHandle& handle) {
    Registers r{0x3D00, 0, 0, near(path)};  // AH=3Dh, read access: it only ever reads
    if (!dos::dos(r)) return r.ax ? r.ax : 1;
    handle = r.ax;
    return 0;
}

void seekFile(Machine&, FileHandle handle, uint32_t offset) {
    dos::dos(0x4200, handle, static_cast<uint16_t>(offset >> 16), static_cast<uint16_t>(offset));
}

uint16_t readBlock(Machine&, FileHandle handle, uint8_t* destination, uint16_t count) {
    Registers r{0x3F00, handle, count, near(destination)};
    return dos::dos(r) ? r.ax : 0;
}

void closeFile(Machine&, FileHandle handle) { dos::dos(0x3E00, handle); }

// --- Memory and exit -------------------------------------------------------------------

// The start-up has shrunk the program's block to its image, data and stack, so
// DOS hands out the memory above it. A block is usable only where it lies
// wholly inside the program's segment: every pointer is an offset from DS. A
// block elsewhere (a hole below the program, say) is held while DOS is asked
// again, a few times, and then given back.
uint8_t* obtainBuffer(Machine& pc, uint16_t size) {
    constexpr uint8_t kTries = 4;
    const uint16_t paragraphs = static_cast<uint16_t>((static_cast<uint32_t>(size) + 15) / dos::kParagraphBytes);
    const uint16_t own = dos::dataSegment();
    uint16_t outside[kTries];
    uint8_t held = 0;
    uint8_t* buffer = nullptr;
    while (held < kTries) {
        Registers r{0x4800, paragraphs, 0, 0};  // AH=48h: AX the block's segment
        if (!dos::dos(r)) break;
        const uint32_t offset = static_cast<uint32_t>(static_cast<uint16_t>(r.ax - own)) * dos::kParagraphBytes;
        if (r.ax > own && offset + size <= 0x10000u) {
            buffer = reinterpret_cast<uint8_t*>(offset);
            break;
        }
        outside[held++] = r.ax;
    }
    while (held > 0) dos::freeBlock(outside[--held]);
    if (!buffer) refuseMemory(pc, size);
    return buffer;
}

void releaseBuffer(Machine&, uint8_t* buffer, uint16_t) {
    dos::freeBlock(static_cast<uint16_t>(dos::dataSegment() + (near(buffer) >> 4)));
}

void exitProgram(Machine& pc, uint8_t code) {
    if (pc.savedBreakVector != 0)
        setVector(kBreakInterrupt, static_cast<uint16_t>(pc.savedBreakVector >> 16),
                  static_cast<uint16_t>(pc.savedBreakVector));
    dos::dos(static_cast<uint16_t>(0x4C00 | code));
    __builtin_unreachable();
}

}  // namespace platform
