// What DOS (INT 21h) gives the program: the clock, its own path and file, the
// memory blocks, the critical-error handler and the exit.
#include "platform/dos/far_memory.h"
#include "platform/dos/firmware.h"
#include "platform/dos/machine.h"
#include "platform/dos/start.h"

namespace platform {

namespace {

constexpr uint16_t kEnvironmentWord = 0x2C;        // PSP: segment of the environment block
constexpr uint8_t kCriticalErrorInterrupt = 0x24;  // restored by DOS at the exit
constexpr uint8_t kReadAccess = 0;

// The one-line report of a refused block, then exit 203. It goes to the
// console, where DOS's standard error goes too, through the console's own
// services; a refusal in the graphics mode goes back to the text mode first, as
// every other message does, so that the report can be read and DOS is left in it.
[[noreturn]] void refuseMemory(Machine& pc, uint16_t size) {
    if (currentVideoMode(pc) != kModeText) setTextMode(pc);
    writeText(pc, kMemoryReportStart);
    writeNumber(pc, size);
    writeText(pc, kMemoryReportEnd);
    endLine(pc);
    exitProgram(pc, kOutOfMemoryExitCode);
}

}  // namespace

void dos::takeCriticalErrors() {
    setInterruptVector(kCriticalErrorInterrupt, dataSegment(), near(&failCriticalError));
}

// --- Clock ------------------------------------------------------------------------

ClockReading readClock(Machine&) {
    const dos::TimeOfDay time = dos::timeOfDay();
    return ClockReading{static_cast<uint8_t>(time.cx >> 8), static_cast<uint8_t>(time.cx),
                        static_cast<uint8_t>(time.dx >> 8), static_cast<uint8_t>(time.dx)};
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

void setFileAttributes(Machine&, const char* path, uint8_t bits) { dos::setFileAttributes(dos::near(path), bits); }

// Read access only: the program never writes its file, and so it also runs
// from a CD-ROM, a read-only share or a write-protected disk.
uint16_t openFile(Machine&, const char* path, FileHandle& handle) {
    uint16_t ax;
    if (!dos::openFile(dos::near(path), kReadAccess, ax)) return ax ? ax : 1;
    handle = ax;
    return 0;
}

void seekFile(Machine&, FileHandle handle, uint32_t offset) { dos::seekFile(handle, offset); }

uint16_t readBlock(Machine&, FileHandle handle, uint8_t* destination, uint16_t count) {
    uint16_t ax;
    return dos::readFile(handle, dos::near(destination), count, ax) ? ax : 0;
}

void closeFile(Machine&, FileHandle handle) { dos::closeFile(handle); }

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
        uint16_t segment;
        if (!dos::allocateMemory(paragraphs, segment)) break;
        const uint32_t offset = static_cast<uint32_t>(static_cast<uint16_t>(segment - own)) * dos::kParagraphBytes;
        if (segment > own && offset + size <= 0x10000u) {
            buffer = reinterpret_cast<uint8_t*>(offset);
            break;
        }
        outside[held++] = segment;
    }
    while (held > 0) dos::freeMemory(outside[--held]);
    if (!buffer) refuseMemory(pc, size);
    return buffer;
}

void releaseBuffer(Machine&, uint8_t* buffer, uint16_t) {
    dos::freeMemory(static_cast<uint16_t>(dos::dataSegment() + (dos::near(buffer) >> 4)));
}

void exitProgram(Machine& pc, uint8_t code) {
    if (pc.savedBreakVector != 0)
        dos::setInterruptVector(dos::kBreakInterrupt, static_cast<uint16_t>(pc.savedBreakVector >> 16),
                                static_cast<uint16_t>(pc.savedBreakVector));
    dos::terminate(code);
}

}  // namespace platform
