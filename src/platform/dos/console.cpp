// The text console, the video firmware and the VGA, on the real PC.
//
// Text goes to the screen with INT 10h AH=09h (character and attribute at the
// cursor) and the cursor is moved by hand, because the firmware's teletype
// output keeps the cell's old attribute in the text mode. A line feed on the
// last row scrolls the screen with INT 10h AH=06h, the new row in the current
// attribute. In the graphics mode the teletype output (AH=0Eh) draws: it takes
// the colour in BL there, and goes on at column 0 of the next row after 39.
#include "platform/dos/far_memory.h"
#include "platform/dos/firmware.h"
#include "platform/dos/machine.h"

namespace platform {

namespace {

using dos::video;

constexpr uint8_t kLastColumn = kTextColumns - 1;
constexpr uint8_t kLastRow = kTextRows - 1;

void textLineFeed(Machine& pc, uint8_t& row) {
    if (row < kLastRow) {
        ++row;
    } else {
        // AH=06h, one row up over the whole 80x25 window.
        video(0x0601, static_cast<uint16_t>(pc.textAttribute << 8), 0, (kLastRow << 8) | kLastColumn);
    }
}

void textPut(Machine& pc, uint8_t ch) {
    uint8_t column, row;
    readCursorCell(pc, column, row);
    writeCharAndAttribute(pc, ch, pc.textAttribute);
    if (++column == kTextColumns) {
        column = 0;
        textLineFeed(pc, row);
    }
    setCursorCell(pc, column, row);
}

// A block at `offset` of the framebuffer window in the pieces that its wrap
// at 65,536 leaves, so that no offset passes 0xFFFF: move(at, done, count)
// for each, `done` the bytes of the block before it.
template <typename Move>
void splitAtWrap(uint16_t offset, uint16_t count, Move move) {
    const uint32_t room = kFramebufferBytes - offset;
    if (count > room) {
        move(offset, 0, static_cast<uint16_t>(room));
        move(0, static_cast<uint16_t>(room), static_cast<uint16_t>(count - room));
    } else {
        move(offset, 0, count);
    }
}

}  // namespace

void setTextMode(Machine& pc) {
    setVideoMode(pc, kModeText);
    pc.textAttribute = 0x07;
}

void setTextColor(Machine& pc, uint8_t colour) {
    pc.textAttribute = static_cast<uint8_t>((pc.textAttribute & 0x70) | (colour & 0x0F));
}

void setTextBackground(Machine& pc, uint8_t colour) {
    pc.textAttribute = static_cast<uint8_t>((pc.textAttribute & 0x0F) | ((colour & 0x07) << 4));
}

void clearScreen(Machine& pc) {
    // AH=06h with AL=0 blanks the whole window in the attribute in BH.
    video(0x0600, static_cast<uint16_t>(pc.textAttribute << 8), 0, (kLastRow << 8) | kLastColumn);
    setCursorCell(pc, 0, 0);
}

void writeChar(Machine& pc, uint8_t character) { textPut(pc, character); }

void writeText(Machine& pc, TextRef text) {
    for (uint8_t i = 0; i < text.length; ++i) textPut(pc, text.at(i));
}

void writeText(Machine& pc, const Text255& text) { writeText(pc, text::view(text)); }

void writeNumber(Machine& pc, int32_t value) {
    char digits[10];
    uint8_t n = 0;
    // The magnitude as unsigned: -2^31 has no positive int32_t.
    uint32_t rest = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        digits[n++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (value < 0) textPut(pc, '-');
    while (n > 0) textPut(pc, static_cast<uint8_t>(digits[--n]));
}

void endLine(Machine& pc) {
    uint8_t column, row;
    readCursorCell(pc, column, row);
    textLineFeed(pc, row);
    setCursorCell(pc, 0, row);
}

void setVideoMode(Machine&, uint8_t mode) { video(mode); }  // AH=00h

uint8_t currentVideoMode(Machine&) {
    dos::Registers r{0x0F00, 0, 0, 0};  // AH=0Fh: AL the mode
    video(r);
    return static_cast<uint8_t>(r.ax & 0x7F);
}

void writePort(Machine&, uint16_t port, uint8_t value) {
    asm volatile("outb %b0, %w1" : : "a"(value), "d"(port));
}

void copyToFramebuffer(Machine&, uint16_t offset, const uint8_t* source, uint16_t count) {
    splitAtWrap(offset, count, [source](uint16_t at, uint16_t done, uint16_t n) {
        dos::copyToFar(dos::kFramebufferSegment, at, source + done, n);
    });
}

void copyWithinFramebuffer(Machine&, uint16_t to, uint16_t from, uint16_t count) {
    // In pieces that wrap neither offset, each in rising order.
    while (count > 0) {
        uint32_t n = count;
        if (n > kFramebufferBytes - to) n = kFramebufferBytes - to;
        if (n > kFramebufferBytes - from) n = kFramebufferBytes - from;
        dos::copyWithinFar(dos::kFramebufferSegment, to, from, static_cast<uint16_t>(n));
        to = static_cast<uint16_t>(to + n);
        from = static_cast<uint16_t>(from + n);
        count = static_cast<uint16_t>(count - n);
    }
}

void storeFramebufferByte(Machine&, uint16_t offset, uint8_t value) {
    dos::writeFarByte(dos::kFramebufferSegment, offset, value);
}

void copyFromFramebuffer(Machine&, uint8_t* to, uint16_t from, uint16_t count) {
    splitAtWrap(from, count, [to](uint16_t at, uint16_t done, uint16_t n) {
        dos::copyFromFar(dos::kFramebufferSegment, at, to + done, n);
    });
}

void setCursorCell(Machine&, uint8_t column, uint8_t row) {
    video(0x0200, 0, 0, static_cast<uint16_t>(row << 8 | column));  // page 0
}

void readCursorCell(Machine&, uint8_t& column, uint8_t& row) {
    dos::Registers r{0x0300, 0, 0, 0};  // page 0
    video(r);
    column = static_cast<uint8_t>(r.dx);
    row = static_cast<uint8_t>(r.dx >> 8);
}

void writeCharAndAttribute(Machine&, uint8_t character, uint8_t attribute) {
    video(static_cast<uint16_t>(0x0900 | character), attribute, 1);  // page 0, once
}

uint8_t textAttribute(Machine& pc) { return pc.textAttribute; }

void drawText(Machine&, TextRef text, uint8_t colour) {
    for (uint8_t i = 0; i < text.length; ++i) video(static_cast<uint16_t>(0x0E00 | text.at(i)), colour);
}

void drawText(Machine& pc, const Text255& text, uint8_t colour) { drawText(pc, text::view(text), colour); }

uint8_t readDisplayCombination(Machine&) {
    dos::Registers r{0x1A00, 0, 0, 0};
    video(r);
    return static_cast<uint8_t>(r.ax);
}

}  // namespace platform
