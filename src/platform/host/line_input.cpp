// The line input: keys into a Text255 with the editing keys of the PC's line
// input, echoed at the cursor with the firmware's character-and-attribute
// write in the current text attribute (also in the graphics mode, where the
// attribute is the colour index).
//
// The echo column runs to 79 before it goes on at column 0 of the next row;
// in the graphics mode's 40 columns the cells from 40 on are off the screen.
#include <string.h>

#include "platform/host/machine.h"

namespace platform {

namespace {

enum : uint8_t {
    kCtrlA = 1,      // remove all
    kCtrlD = 4,      // bring back one held character
    kCtrlF = 6,      // bring back all held characters
    kBackspace = 8,  // remove one
    kEnter = 13,
    kCtrlS = 19,     // remove one
    kEscape = 27,    // remove all
};

inline constexpr uint8_t kEchoColumns = 80;
inline constexpr uint8_t kLastRow = 24;

void echoForward(Machine& pc) {
    if (++pc.cursorColumn == kEchoColumns) {
        pc.cursorColumn = 0;
        if (pc.cursorRow < kLastRow) ++pc.cursorRow;
    }
}

void echoBack(Machine& pc) {
    if (pc.cursorColumn > 0) {
        --pc.cursorColumn;
    } else if (pc.cursorRow > 0) {
        --pc.cursorRow;
        pc.cursorColumn = kEchoColumns - 1;
    }
}

void append(Machine& pc, Text255& line, uint8_t ch) {
    if (line.length >= kLineLimit) return;  // ignored silently at the limit
    HeldLine& held = pc.held;
    held.chars[line.length] = ch;
    line.chars[line.length++] = ch;
    if (held.end < line.length) held.end = line.length;
    writeCharAndAttribute(pc, ch, pc.textAttribute);
    echoForward(pc);
}

// Removes the last character: echo 8, 32, 8.
void removeOne(Machine& pc, Text255& line) {
    if (line.length == 0) return;
    --line.length;
    echoBack(pc);
    writeCharAndAttribute(pc, ' ', pc.textAttribute);
    echoForward(pc);
    echoBack(pc);
}

// The held character at the line's next position, if one can come back there.
bool heldNext(const Machine& pc, const Text255& line, uint8_t& ch) {
    if (line.length >= kLineLimit || line.length >= pc.held.end) return false;
    ch = pc.held.chars[line.length];
    return ch >= 32;  // a control code (the Enter of an earlier line) ends the held text
}

}  // namespace

void readLine(Machine& pc, Text255& line) {
    line.length = 0;
    for (;;) {
        uint8_t key = readKey(pc);
        uint8_t ch;
        switch (key) {
        case 0:
            readKey(pc);  // an extended key: its scan code is not a character
            break;
        case kBackspace:
        case kCtrlS:
            removeOne(pc, line);
            break;
        case kEscape:
        case kCtrlA:
            while (line.length > 0) removeOne(pc, line);
            break;
        case kCtrlD:
            if (heldNext(pc, line, ch)) append(pc, line, ch);
            break;
        case kCtrlF:
            while (heldNext(pc, line, ch)) append(pc, line, ch);
            break;
        case kEnter:
            if (line.length < sizeof pc.held.chars) {
                pc.held.chars[line.length] = kEnter;
                if (pc.held.end <= line.length) pc.held.end = static_cast<uint8_t>(line.length + 1);
            }
            pc.cursorColumn = 0;
            if (pc.cursorRow < kLastRow) ++pc.cursorRow;
            ++pc.screenVersion;
            return;
        default:
            if (key >= 32) append(pc, line, key);
            break;  // other control codes, the break code 3 among them, are ignored
        }
    }
}

}  // namespace platform
