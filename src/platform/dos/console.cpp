// The text console on the real PC: characters and attributes through the video
// firmware.
//
// Text goes to the screen with INT 10h AH=09h (character and attribute at the
// cursor) and the cursor is moved by hand, because the firmware's teletype
// output keeps the cell's old attribute in the text mode. A line feed on the
// last row scrolls the screen with INT 10h AH=06h, the new row in the current
// attribute.
#include "platform/dos/firmware.h"
#include "platform/dos/machine.h"

namespace platform {

namespace {

constexpr uint16_t kBottomRight = (kTextRows - 1) << 8 | (kTextColumns - 1);

void textLineFeed(Machine& pc, uint8_t& row) {
    if (row < kTextRows - 1)
        ++row;
    else
        dos::scrollUp(1, pc.textAttribute, kBottomRight);
}

// A character at the cursor, the cursor one cell on; past the last column, at
// the start of the next row, as a line end moves it.
void textPut(Machine& pc, uint8_t ch) {
    uint8_t column, row;
    readCursorCell(pc, column, row);
    dos::writeCharacterAndAttribute(ch, pc.textAttribute);
    if (column + 1 == kTextColumns)
        endLine(pc);
    else
        setCursorCell(pc, static_cast<uint8_t>(column + 1), row);
}

}  // namespace

void setTextMode(Machine& pc) {
    setVideoMode(pc, kModeText);
    pc.textAttribute = kStartAttribute;
}

void setTextColor(Machine& pc, uint8_t colour) { pc.textAttribute = withTextColor(pc.textAttribute, colour); }

void setTextBackground(Machine& pc, uint8_t colour) {
    pc.textAttribute = withTextBackground(pc.textAttribute, colour);
}

uint8_t textAttribute(Machine& pc) { return pc.textAttribute; }

void clearScreen(Machine& pc) {
    dos::scrollUp(0, pc.textAttribute, kBottomRight);  // 0 rows: the whole window blank
    setCursorCell(pc, 0, 0);
}

void writeChar(Machine& pc, uint8_t character) { textPut(pc, character); }

void writeText(Machine& pc, TextRef text) {
    for (uint8_t i = 0; i < text.length; ++i) textPut(pc, text.at(i));
}

void writeText(Machine& pc, const Text255& text) { writeText(pc, text::view(text)); }

void writeNumber(Machine& pc, int32_t value) { writeText(pc, decimal(value).text()); }

void endLine(Machine& pc) {
    uint8_t column, row;
    readCursorCell(pc, column, row);
    textLineFeed(pc, row);
    setCursorCell(pc, 0, row);
}

void setCursorCell(Machine&, uint8_t column, uint8_t row) { dos::setCursorPosition(row, column); }

void readCursorCell(Machine&, uint8_t& column, uint8_t& row) {
    const uint16_t dx = dos::cursorPosition();
    column = static_cast<uint8_t>(dx);
    row = static_cast<uint8_t>(dx >> 8);
}

void writeCharAndAttribute(Machine&, uint8_t character, uint8_t attribute) {
    dos::writeCharacterAndAttribute(character, attribute);
}

}  // namespace platform
