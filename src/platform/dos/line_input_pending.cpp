// Temporary: the line input until it moves into the portable core. Written
// over readKey and the cursor and character services, as the core's will be.
#include "platform/dos/machine.h"

namespace platform {

namespace {

// Reads one edited line from the keyboard, echoing accepted keys at the cursor. Characters also go
// into a static buffer that outlives the call, so a later line can recall them by position.
// Deleting shortens the line but leaves that buffer alone, and its extra byte holds the 13 that
// ends a full line.
struct Held {
    uint8_t chars[kLineLimit + 1] = {};
    uint8_t end = 0;
};
constinit Held held;

void echo(Machine& pc, uint8_t ch, int8_t step) {
    uint8_t column, row;
    readCursorCell(pc, column, row);
    if (step < 0) {
        if (column > 0) --column;
        else if (row > 0) { --row; column = 79; }
        setCursorCell(pc, column, row);
        return;
    }
    writeCharAndAttribute(pc, ch, textAttribute(pc));
    if (++column == 80) {
        column = 0;
        if (row < 24) ++row;
    }
    setCursorCell(pc, column, row);
}

void append(Machine& pc, Text255& line, uint8_t ch) {
    if (line.length >= kLineLimit) return;
    held.chars[line.length] = ch;
    line.chars[line.length++] = ch;
    if (held.end < line.length) held.end = line.length;
    echo(pc, ch, 1);
}

void removeOne(Machine& pc, Text255& line) {
    if (line.length == 0) return;
    --line.length;
    // Back, blank, back again, since echoing the blank moves the cursor on.
    echo(pc, 0, -1);
    echo(pc, ' ', 1);
    echo(pc, 0, -1);
}

// After HELLO, typing J and then key 6 gives JELLO; the stored 13, being below 32, stops the
// recall.
bool heldNext(const Text255& line, uint8_t& ch) {
    if (line.length >= kLineLimit || line.length >= held.end) return false;
    ch = held.chars[line.length];
    return ch >= 32;
}

}  // namespace

void readLine(Machine& pc, Text255& line) {
    line.length = 0;
    for (;;) {
        uint8_t key = readKey(pc);
        uint8_t ch;
        switch (key) {
        // The scan code that follows a 0 is consumed here, or it would be taken for a command or
        // character.
        case 0: readKey(pc); break;
        case 8:
        case 19: removeOne(pc, line); break;
        case 27:
        case 1:
            while (line.length > 0) removeOne(pc, line);
            break;
        case 4:
            if (heldNext(line, ch)) append(pc, line, ch);
            break;
        case 6:
            while (heldNext(line, ch)) append(pc, line, ch);
            break;
        case 13: {
            held.chars[line.length] = 13;
            // The end never shrinks: HI after HELLO leaves H, I, 13, L, O, 13 and end 6.
            if (held.end <= line.length) held.end = static_cast<uint8_t>(line.length + 1);
            uint8_t column, row;
            readCursorCell(pc, column, row);
            setCursorCell(pc, 0, row < 24 ? static_cast<uint8_t>(row + 1) : row);
            return;
        }
        default:
            if (key >= 32) append(pc, line, key);
            break;
        }
    }
}

}  // namespace platform
