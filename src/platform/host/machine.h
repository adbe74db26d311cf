// The emulated PC of a modern host: the state that the platform services of
// platform/services.h act on, and that the front ends only present.
//
// The machine is plain data. A front end shows it and feeds its keyboard queue;
// nothing here knows how it is shown. Everything a test needs to steer (the
// clock, the memory the program may take, the path of its executable, the
// processor and firmware answers) is a field that the test sets.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "platform/services.h"

namespace platform {

class FrontEnd;
struct Probes;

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
    uint16_t head = 0;
    uint16_t count = 0;
    uint32_t dropped = 0;
};

bool pushKey(KeyQueue& queue, Key key);
bool popKey(KeyQueue& queue, Key& key);

// The line input's memory of what was typed before: Ctrl-D and Ctrl-F bring
// these characters back. `end` is the furthest position reached; an Enter
// leaves a carriage return behind the line it ended.
struct HeldLine {
    uint8_t chars[kLineLimit + 1] = {};
    uint8_t end = 0;
};

// How the program's run ended, carried from exitProgram to the host's entry.
struct ProgramExit {
    int code;
    bool inputEnded = false;  // the front end had no more keys to give
};

inline constexpr uint8_t kStartAttribute = 0x07;  // light grey on black, as DOS leaves it
// Memory that the program may obtain; DOS gives a program of this kind a few
// hundred KiB, and it asks for two buffers of 31,841 bytes.
inline constexpr size_t kDefaultMemoryBytes = 512 * 1024;

struct Machine {
    Machine() = default;
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;
    ~Machine();  // what the program left open or obtained goes back, as at its exit

    uint8_t mode = kModeText;

    // Text console; the cursor is kept 0-based, as the firmware counts.
    TextCell text[kTextRows][kTextColumns];
    uint8_t textAttribute = kStartAttribute;
    uint8_t cursorColumn = 0;
    uint8_t cursorRow = 0;

    // Mode 0x13.
    uint8_t pixels[kFramebufferBytes] = {};
    uint8_t dac[256][3] = {};   // 6-bit red, green, blue
    uint8_t dacWriteIndex = 0;  // port 0x3C8
    uint8_t dacComponent = 0;   // 0-2: which of red, green, blue port 0x3C9 takes next
    GraphicsCell cells[kGraphicsRows][kGraphicsColumns];

    // Keyboard.
    KeyQueue keys;
    bool breakDisabled = false;
    bool scanPending = false;  // readKey gave 0; the scan code comes next
    uint8_t pendingScan = 0;
    HeldLine held;

    // Clock: the host's local time unless a test fixes it.
    bool clockFixed = false;
    ClockReading fixedClock = {0, 0, 0, 0};

    // The program's own executable, and the files the program has open.
    std::string exePath;
    // Where the picture block begins in that file (main sets the build's value).
    uint32_t pictureOffset = 0;
    std::vector<int> openFiles;

    // Memory blocks.
    size_t memoryLimit = kDefaultMemoryBytes;
    size_t memoryInUse = 0;
    std::vector<uint8_t*> blocks;  // obtained and not yet released
    std::string exitReport;  // the one-line report of a refused block

    // Processor and firmware answers for tests (platform/host/probes.h);
    // null means the real ones.
    Probes* probes = nullptr;

    FrontEnd* frontEnd = nullptr;
    // Grows with every change to what a screen shows; front ends compare it.
    uint32_t screenVersion = 0;
};

// The picture offset that the build recorded in this executable.
uint32_t builtPictureOffset();

// Closes the files and frees the blocks that the program left behind, as DOS
// does when a program ends.
void reclaimResources(Machine& pc);

// The state of a machine as switched on: text mode, cleared, cursor home.
void resetMachine(Machine& pc);

// The path of the running process's executable, or "" when it cannot be told.
std::string runningExecutablePath();

// Runs `entry` (the program) on `pc` with `frontEnd` presenting it, until it
// ends; gives its exit code. What the program left open is reclaimed, the front
// end's finish() has run, and a memory report has gone to standard error.
int runProgramOn(Machine& pc, FrontEnd& frontEnd, void (*entry)(Machine&));

}  // namespace platform
