// The services that the program asks of its PC: the text console, the video
// firmware and VGA, the keyboard, the clock, its own executable file, memory
// blocks and the exit. Every call names the machine it runs on, so the program
// holds no hidden state of its own here and tests can run several machines.
//
// Each target provides these (src/platform/host/pc/ for the emulated PC of a
// modern host); the program's code outside src/platform/ sees only this
// header and text255.h, and the build lets it see nothing else of a target.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/text255.h"

namespace platform {

struct Machine;  // defined by the target

// --- Text console, 80x25 (columns and rows count from 1) -------------------

inline constexpr uint8_t kTextColumns = 80;
inline constexpr uint8_t kTextRows = 25;

void setTextMode(Machine& pc);                    // mode 3, cleared, attribute as at start
void setTextColor(Machine& pc, uint8_t colour);   // 0-15
void setTextBackground(Machine& pc, uint8_t colour);  // 0-7
void clearScreen(Machine& pc);                    // current attribute; cursor to 1,1
void writeText(Machine& pc, TextRef text);        // at the cursor, current attribute
void writeText(Machine& pc, const Text255& text);
void writeChar(Machine& pc, uint8_t character);
void writeNumber(Machine& pc, int32_t value);     // signed decimal
void endLine(Machine& pc);                        // column 1 of the next row, scrolling at the bottom

// --- Video firmware and VGA --------------------------------------------------

inline constexpr uint8_t kModeGraphics = 0x13;  // 320x200, 256 colours
inline constexpr uint8_t kModeText = 0x03;      // 80x25 colour text
inline constexpr uint8_t kGraphicsColumns = 40; // 8x8 cells of mode 0x13
inline constexpr uint8_t kGraphicsRows = 25;
inline constexpr uint16_t kScreenWidthPx = 320;
inline constexpr uint16_t kScreenHeightPx = 200;
inline constexpr uint32_t kVisiblePixels = 64000;    // 320 x 200
inline constexpr uint32_t kFramebufferBytes = 65536; // the 0xA000 window takes any 16-bit offset

inline constexpr uint16_t kDacWriteIndexPort = 0x3C8;
inline constexpr uint16_t kDacDataPort = 0x3C9;

void setVideoMode(Machine& pc, uint8_t mode);  // INT 10h AH=00h; clears the screen
void writePort(Machine& pc, uint16_t port, uint8_t value);  // OUT; the DAC ports 0x3C8/0x3C9
// `count` OUTs to one port, the bytes in turn (REP OUTSB).
void writePortBytes(Machine& pc, uint16_t port, const uint8_t* bytes, uint16_t count);
// The 65,536-byte framebuffer window at segment 0xA000: one palette index per
// pixel, 320 per row; offsets from 64000 on are outside the picture. The core
// never holds a pointer into it (a 16-bit program cannot): it copies blocks in.
// Both offsets wrap at 65,536.
void copyToFramebuffer(Machine& pc, uint16_t offset, const uint8_t* source, uint16_t count);
// A copy within the framebuffer, in rising byte order: byte i is copied after
// byte i - 1, so a copy to a higher, overlapping offset repeats its source.
void copyWithinFramebuffer(Machine& pc, uint16_t to, uint16_t from, uint16_t count);
void storeFramebufferByte(Machine& pc, uint16_t offset, uint8_t value);
// A copy from the framebuffer, as the window reads back (mode 0x13: the
// pixels' colour indexes), into the core's memory; `from` wraps at 65,536.
void copyFromFramebuffer(Machine& pc, uint8_t* to, uint16_t from, uint16_t count);
void setCursorCell(Machine& pc, uint8_t column, uint8_t row);  // INT 10h AH=02h, 0-based
// INT 10h AH=03h: where the cursor stands (0-based).
void readCursorCell(Machine& pc, uint8_t& column, uint8_t& row);
// INT 10h AH=09h, page 0, count 1: the character and attribute at the cursor,
// which does not move. In the graphics mode the attribute is the colour index.
void writeCharAndAttribute(Machine& pc, uint8_t character, uint8_t attribute);
// The attribute that text writes use: setTextColor's and setTextBackground's.
uint8_t textAttribute(Machine& pc);
// Teletype output (INT 10h AH=0Eh), one call per character, BL = colour.
void drawText(Machine& pc, TextRef text, uint8_t colour);
void drawText(Machine& pc, const Text255& text, uint8_t colour);

// --- Keyboard ----------------------------------------------------------------

// The character codes of the keys that mean something to the program (the
// keyboard gives every other control code too).
namespace key {
inline constexpr uint8_t kExtended = 0;    // the scan code follows at the next read
inline constexpr uint8_t kCtrlA = 1;
inline constexpr uint8_t kBreak = 3;       // Ctrl-C, Ctrl-Break once break is disabled
inline constexpr uint8_t kCtrlD = 4;
inline constexpr uint8_t kCtrlF = 6;
inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kTab = 9;
inline constexpr uint8_t kLineFeed = 10;
inline constexpr uint8_t kEnter = 13;
inline constexpr uint8_t kCtrlS = 19;
inline constexpr uint8_t kEscape = 27;
inline constexpr uint8_t kSpace = 32;      // and the first printable code
}  // namespace key

void disableBreak(Machine& pc);  // the break combination then reads as code 3
// One key, no echo: its character code, or 0 and at the next call its scan code.
uint8_t readKey(Machine& pc);
// A key wait that the front end ends (the window closed, the input over, its
// output lost) ends the run there, as exitProgram does.

// --- Clock ------------------------------------------------------------------

struct ClockReading {
    uint8_t hours;       // 0-23
    uint8_t minutes;     // 0-59
    uint8_t seconds;     // 0-59
    uint8_t hundredths;  // 0-99
};
ClockReading readClock(Machine& pc);

// --- The program's own executable --------------------------------------------

using FileHandle = uint16_t;
inline constexpr uint8_t kArchiveAttribute = 0x20;

const char* ownPath(Machine& pc);  // NUL-terminated, owned by the platform
void setFileAttributes(Machine& pc, const char* path, uint8_t bits);  // failure not reported
// 0 on success, else an error code; the handle is set on success only.
uint16_t openFile(Machine& pc, const char* path, FileHandle& handle);
void seekFile(Machine& pc, FileHandle handle, uint32_t offset);  // past the end allowed
// The count of bytes read: less than `count` at the end, 0 on an error.
uint16_t readBlock(Machine& pc, FileHandle handle, uint8_t* destination, uint16_t count);
void closeFile(Machine& pc, FileHandle handle);
// Where the picture block begins in the program's own executable.
uint32_t pictureOffset(Machine& pc);

// --- Room for the picture decoder --------------------------------------------

// How much working memory the picture's decoder may keep beside its tables:
// the DOS program's one segment holds its code, stack and buffers together,
// so its build names the small layout; a host has room for a large one.
enum class DecoderRoom : uint8_t { Segment, Roomy };
#ifdef CHATTERLODE_DECODER_ROOM
inline constexpr DecoderRoom kDecoderRoom = DecoderRoom::CHATTERLODE_DECODER_ROOM;
#else
inline constexpr DecoderRoom kDecoderRoom = DecoderRoom::Roomy;
#endif

// --- Memory and exit ---------------------------------------------------------

inline constexpr uint8_t kOutOfMemoryExitCode = 203;

// `size` bytes of undefined content; without memory the program stops here with
// exit code 203 and a one-line report.
uint8_t* obtainBuffer(Machine& pc, uint16_t size);
void releaseBuffer(Machine& pc, uint8_t* buffer, uint16_t size);
// Ends the run with `code`; never returns. Nothing needs closing first: the
// platform takes back the files and blocks that are still held, as DOS does
// at a program's end. (On DOS this is INT 21h AH=4Ch; the host unwinds to its
// own run loop, through the core's frames, which hold no resources.)
[[noreturn]] void exitProgram(Machine& pc, uint8_t code);

// --- Processor and video firmware probes --------------------------------------

// FLAGS: loads `value` and gives what reads back, then puts the flags back.
uint16_t loadAndReadFlags16(Machine& pc, uint16_t value);
uint16_t readFlags16(Machine& pc);
// EFLAGS, on a stack aligned to 4 bytes: loads `value`, reads it back, restores.
uint32_t loadAndReadFlags32(Machine& pc, uint32_t value);
uint32_t readFlags32(Machine& pc);
uint32_t cpuidEax(Machine& pc, uint32_t leaf);
// INT 10h with AX = 1A00h (read display combination code): the AL it returns.
uint8_t readDisplayCombination(Machine& pc);

// --- Computed alike by every platform -----------------------------------------

// The text attribute: background (0-7) in bits 4-6, colour (0-15) in bits 0-3,
// as setTextColor and setTextBackground change it.
inline constexpr uint8_t kStartAttribute = 0x07;  // light grey on black, as DOS leaves it
constexpr uint8_t withTextColor(uint8_t attribute, uint8_t colour) {
    return static_cast<uint8_t>((attribute & 0x70) | (colour & 0x0F));
}
constexpr uint8_t withTextBackground(uint8_t attribute, uint8_t colour) {
    return static_cast<uint8_t>((attribute & 0x0F) | ((colour & 0x07) << 4));
}

// A number as writeNumber writes it: signed decimal, '-' first when negative.
struct DecimalText {
    char chars[11];  // "-2147483648" at the most
    uint8_t first;   // where the text begins; it runs to the end

    constexpr TextRef text() const { return TextRef{chars + first, static_cast<uint8_t>(sizeof chars - first)}; }
};
constexpr DecimalText decimal(int32_t value) {
    DecimalText out{};
    out.first = sizeof out.chars;
    // Digits from the negative side, which holds every int32_t value.
    int32_t rest = value > 0 ? -value : value;
    do {
        out.chars[--out.first] = static_cast<char>('0' - rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (value < 0) out.chars[--out.first] = '-';
    return out;
}

// The report of a refused buffer (obtainBuffer): the start, the buffer's size
// in decimal, the end.
inline constexpr TextRef kMemoryReportStart = text::ref("Runtime error 203: not enough memory for a buffer of ");
inline constexpr TextRef kMemoryReportEnd = text::ref(" bytes.");

}  // namespace platform
