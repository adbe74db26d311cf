// The line input: keys into a Text255 with the editing keys of the PC's line
// input, echoed at the cursor with the firmware's character-and-attribute
// write in the current text attribute (also in the graphics mode, where the
// attribute is the colour index).
#pragma once

#include <stdint.h>

#include "platform/services.h"
#include "platform/text255.h"

namespace app {

inline constexpr uint8_t kLineLimit = 126;  // characters that a line takes

// What was typed before: Ctrl-D and Ctrl-F bring these characters back.
// `end` (0 to kLineLimit + 1) is the furthest position reached; an Enter
// leaves a carriage return behind the line it ended, so bringing characters
// back stops at the end of the previous line.
struct HeldLine {
    uint8_t chars[kLineLimit + 1] = {};
    uint8_t end = 0;
};

// Codes 32-255 are appended and echoed (ignored once the line holds 126);
// Backspace and Ctrl-S remove one character, Esc and Ctrl-A all of them;
// Ctrl-D and Ctrl-F bring back one or all held characters; Enter ends the
// line and moves the cursor to column 0 of the next row. The echo column
// runs to 79 before it goes on at column 0 of the next row.
void readLine(platform::Machine& pc, HeldLine& held, Text255& line);

}  // namespace app
