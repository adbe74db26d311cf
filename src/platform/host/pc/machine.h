// The emulated PC of a modern host: the state that the platform services of
// platform/services.h act on, and that the front ends only present.
//
// The machine is plain data, kept by device (see README.md for which file
// runs which): the text console, the VGA (mode, framebuffer, colour
// registers), the keyboard, and what DOS keeps for the program (its files,
// memory blocks, clock, exit). A front end shows it and feeds its key queue;
// nothing here knows how it is shown. A new Machine is the PC as switched on.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "platform/host/pc/transcript.h"
#include "platform/services.h"

namespace host {

// The host implements the seam: its names (the screen sizes, the modes, the
// key codes) are the host's too. Its services are not: they change the
// machine, and a front end, which only presents it, reaches none of them.
using platform::Machine;
using platform::ClockReading;
using platform::FileHandle;
using platform::kTextColumns;
using platform::kTextRows;
using platform::kModeGraphics;
using platform::kModeText;
using platform::kGraphicsColumns;
using platform::kGraphicsRows;
using platform::kScreenWidthPx;
using platform::kScreenHeightPx;
using platform::kVisiblePixels;
using platform::kFramebufferBytes;
using platform::kDacWriteIndexPort;
using platform::kDacDataPort;
using platform::kOutOfMemoryExitCode;
namespace key = platform::key;
class FrontEnd;
class ProcessorProbes;

// One cell of the text console: a CP852 byte and its attribute (background in
// the high nibble, foreground in the low one, as the VGA keeps them).
struct TextCell {
    uint8_t character = ' ';
    uint8_t attribute = 0x07;
};

// What the firmware last drew into a cell of the graphics mode. The headless
// front end reports it, and the terminal shows it over the picture.
struct GraphicsCell {
    uint8_t character = 0;
    uint8_t colour = 0;
    bool drawn = false;  // any text since the mode was set
};

// A BIOS key: a character code, or code 0 with the scan code of an extended key.
struct Key {
    uint8_t code = 0;
    uint8_t scan = 0;
};

// The type-ahead buffer. A real BIOS holds 15 keys; the host holds more so a
// paste is not cut short. Keys that arrive while it is full are dropped.
inline constexpr uint16_t kKeyQueueDepth = 4096;

struct KeyQueue {
    Key keys[kKeyQueueDepth];
    uint16_t head = 0;     // 0 to kKeyQueueDepth - 1
    uint16_t count = 0;    // 0 to kKeyQueueDepth
    uint32_t dropped = 0;  // keys refused while full
};

inline constexpr uint8_t kStartAttribute = platform::kStartAttribute;
// Memory that the program may obtain: what DOS gives a program of this kind,
// room for its two chunk buffers and more.
inline constexpr size_t kDefaultMemoryBytes = 512 * 1024;
// A block of that memory: DOS keeps a paragraph of 16 bytes before each
// block, and each block starts on a paragraph.
inline constexpr size_t kParagraphBytes = 16;

// A file that the program opened, by the handle that it was given: the
// host's descriptor, and the position that DOS keeps for the handle.
struct OpenFile {
    FileHandle handle;
    int fd;  // the held image's own for the program's own path, else one of its own
    uint32_t position;
};
// DOS gives 0 to 4 to the standard devices; a program's files start here.
inline constexpr FileHandle kFirstFileHandle = 5;
// Files and blocks that the machine keeps room for from its switch-on.
inline constexpr size_t kTablesRoom = 8;

struct MemoryBlock {
    uint8_t* start;
    size_t size;
};

}  // namespace host

namespace platform {

struct Machine {
    Machine();  // switched on: text mode, cleared, cursor home, the firmware's colours
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;
    ~Machine();  // what the program left open or obtained goes back, as at its exit

    // --- VGA and firmware (vga.cpp) ---
    uint8_t mode = kModeText;
    uint8_t pixels[kFramebufferBytes] = {};  // the 0xA000 window
    uint8_t dac[256][3] = {};                // 6-bit red, green, blue
    uint8_t dacWriteIndex = 0;               // port 0x3C8
    uint8_t dacComponent = 0;                // 0-2: which of red, green, blue port 0x3C9 takes next

    // --- Console (console.cpp): both modes' text; the cursor is 0-based ---
    host::TextCell text[kTextRows][kTextColumns];
    uint8_t textAttribute = host::kStartAttribute;
    uint8_t cursorColumn = 0;
    uint8_t cursorRow = 0;
    // The text drawn in the graphics mode, by character cell.
    host::GraphicsCell graphicsText[kGraphicsRows][kGraphicsColumns];

    // --- Keyboard (keyboard.cpp) ---
    // The one part that front ends change: they see the machine read-only
    // (const), and type into its queue.
    mutable host::KeyQueue keys;
    bool scanPending = false;  // readKey gave 0; the scan code comes next
    uint8_t pendingScan = 0;

    // --- DOS (dos.cpp): clock, own executable, files, memory ---
    bool clockFixed = false;  // the host's local time unless a test fixes it
    ClockReading fixedClock = {0, 0, 0, 0};
    std::string exePath;           // what ownPath gives
    int exeImage = -1;             // the running image, held open from the start (or -1)
    uint32_t pictureOffset = 0;    // where the picture block begins in that file
    std::vector<host::OpenFile> openFiles;
    size_t memoryLimit = host::kDefaultMemoryBytes;  // at most kDefaultMemoryBytes
    size_t memoryInUse = 0;
    std::vector<host::MemoryBlock> blocks;  // obtained and not yet released, in the order of their addresses
    std::string exitReport;                 // the one-line report of a refused block

    // --- Processor (cpu_probes.cpp): null means the real one ---
    host::ProcessorProbes* probes = nullptr;

    // --- The conversation as text (transcript.cpp), told by the console and
    // the keyboard ---
    host::Transcript transcript;

    // --- Presentation ---
    host::FrontEnd* frontEnd = nullptr;
    // Grows with every change to what a screen shows; front ends compare it.
    uint32_t screenVersion = 0;

    // --- DOS's memory (dos.cpp), which the blocks are cut from, first fit.
    // Not cleared: only the pages of it that the program uses are ever
    // touched, and a block used and released is taken again as it is, never
    // given back to the host in between. Last, apart from the devices.
    alignas(host::kParagraphBytes) uint8_t memory[host::kDefaultMemoryBytes];
};

}  // namespace platform

namespace host {

inline void markScreenChanged(Machine& pc) { ++pc.screenVersion; }

// The state of a machine as switched on: text mode, cleared, cursor home.
void resetMachine(Machine& pc);

}  // namespace host
