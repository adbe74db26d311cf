#include "app/line_input.h"

namespace app {

namespace {

using namespace platform;

using namespace platform::key;

inline constexpr uint8_t kEchoColumns = 80;
inline constexpr uint8_t kLastRow = kTextRows - 1;

void echoForward(Machine& pc) {
    uint8_t column, row;
    readCursorCell(pc, column, row);
    if (++column == kEchoColumns) {
        column = 0;
        if (row < kLastRow) ++row;
    }
    setCursorCell(pc, column, row);
}

void echoBack(Machine& pc) {
    uint8_t column, row;
    readCursorCell(pc, column, row);
    if (column > 0) {
        --column;
    } else if (row > 0) {
        --row;
        column = kEchoColumns - 1;
    }
    setCursorCell(pc, column, row);
}

void append(Machine& pc, HeldLine& held, Text255& line, uint8_t ch) {
    if (line.length >= kLineLimit) return;  // ignored silently at the limit
    held.chars[line.length] = ch;
    line.chars[line.length++] = ch;
    if (held.end < line.length) held.end = line.length;
    writeCharAndAttribute(pc, ch, textAttribute(pc));
    echoForward(pc);
}

// Removes the last character: echo 8, 32, 8.
void removeOne(Machine& pc, Text255& line) {
    if (line.length == 0) return;
    --line.length;
    echoBack(pc);
    writeCharAndAttribute(pc, ' ', textAttribute(pc));
    echoForward(pc);
    echoBack(pc);
}

// The held character at the line's next position, if one can come back there.
bool heldNext(const HeldLine& held, const Text255& line, uint8_t& ch) {
    if (line.length >= kLineLimit || line.length >= held.end) return false;
    ch = held.chars[line.length];
    return ch >= kSpace;  // a control code (the Enter of an earlier line) ends it
}

void endLine(Machine& pc, HeldLine& held, const Text255& line) {
    held.chars[line.length] = kEnter;
    if (held.end <= line.length) held.end = static_cast<uint8_t>(line.length + 1);
    uint8_t column, row;
    readCursorCell(pc, column, row);
    setCursorCell(pc, 0, row < kLastRow ? static_cast<uint8_t>(row + 1) : row);
}

}  // namespace

void readLine(Machine& pc, HeldLine& held, Text255& line) {
    line.length = 0;
    for (;;) {
        uint8_t key = readKey(pc);
        uint8_t ch;
        switch (key) {
        case kExtended:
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
            if (heldNext(held, line, ch)) append(pc, held, line, ch);
            break;
        case kCtrlF:
            while (heldNext(held, line, ch)) append(pc, held, line, ch);
            break;
        case kEnter:
            endLine(pc, held, line);
            return;
        default:
            if (key >= kSpace) append(pc, held, line, key);
            break;  // other control codes, the break code 3 among them, are ignored
        }
    }
}

}  // namespace app
