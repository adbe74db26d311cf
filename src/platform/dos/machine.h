// The real PC under DOS: the little state that the services of
// platform/services.h keep between calls. Everything else (the screen, the
// cursor, the keyboard buffer, the colour registers) lives in the firmware and
// the hardware, where the services read and change it.
//
// Every pointer the program holds is an offset into its one 64 KiB segment
// (DS = ES = SS = CS, as DOS loads a .COM): the compiler has no far pointers.
// Memory outside the segment (the framebuffer at 0xA000, the environment block)
// is reached only through the segment accessors of far_memory.h.
#pragma once

#include <stdint.h>

#include "platform/services.h"

namespace platform {

// Room for the program's own path: DOS paths stay within 67 characters plus the
// drive and the file name; a longer one is cut and then fails to open.
inline constexpr uint8_t kPathBytes = 128;

// All zero at the start, so that it lies in the cleared data and costs the
// file nothing; the console's attribute is set with the text mode.
struct Machine {
    uint8_t textAttribute = 0;
    bool scanPending = false;      // readKey gave 0; the scan code comes next
    uint8_t pendingScan = 0;
    uint32_t savedBreakVector = 0;  // INT 1Bh as found, put back at the exit
    char exePath[kPathBytes] = {};
};

// INT 10h AH=0Fh: the video mode in use.
uint8_t currentVideoMode(Machine& pc);

namespace dos {
inline constexpr uint8_t kBreakInterrupt = 0x1B;     // the firmware's Ctrl-Break, put back at the exit
inline constexpr uint8_t kDosBreakInterrupt = 0x23;  // DOS's Ctrl-C; DOS restores it at the exit
}  // namespace dos

}  // namespace platform
