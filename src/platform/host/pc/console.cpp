/*
 * Keeps the emulated screen's cells, pixels and cursor in step as characters are written. Text and
 * number writers first tell the transcript, then pass each byte to the teletype, which obeys
 * control codes, fills the cell at the cursor, and wraps or scrolls. The single-character write
 * used by the line input goes around the teletype and leaves the cursor alone. Writers mark the
 * screen changed once at the end, because front ends redraw by comparing the version.
 */
#include "platform/host/pc/console.h"

#include <string.h>

#include "platform/host/pc/font.h"

namespace host {

namespace {

using namespace platform;

void scrollTextUp(Machine& pc) {
    // The source and destination rows overlap, so this has to be memmove. The freed bottom row
    // takes the current attribute, so a coloured background carries on into it.
    memmove(&pc.text[0][0], &pc.text[1][0], sizeof(TextCell) * kTextColumns * (kTextRows - 1));
    for (auto& cell : pc.text[kTextRows - 1]) cell = TextCell{' ', pc.textAttribute};
}

// The firmware scrolls mode 0x13 up by one row of cells, filling with index 0.
void scrollGraphicsUp(Machine& pc) {
    const size_t rowBytes = 8u * kScreenWidthPx;
    memmove(pc.pixels, pc.pixels + rowBytes, kVisiblePixels - rowBytes);
    memset(pc.pixels + kVisiblePixels - rowBytes, 0, rowBytes);
    // The cell records move with the pixels, or the headless screen would report text on rows it
    // has left. The new row counts as undrawn, not as spaces.
    memmove(&pc.graphicsText[0][0], &pc.graphicsText[1][0], sizeof(GraphicsCell) * kGraphicsColumns * (kGraphicsRows - 1));
    for (auto& cell : pc.graphicsText[kGraphicsRows - 1]) cell = GraphicsCell{};
}

// Paints the whole 8x8 cell: glyph pixels in `colour`, the rest in index 0.
void paintCell(Machine& pc, uint8_t column, uint8_t row, uint8_t ch, uint8_t colour) {
    // The line input runs its echo column up to 79 here. Without this return, column 40 would
    // start at x = 320, which is the left edge of the next pixel line.
    if (column >= kGraphicsColumns || row >= kGraphicsRows) return;  // off the visible screen
    uint8_t* origin = pc.pixels + (row * kGlyphHeight8x8) * kScreenWidthPx + column * kGlyphWidth;
    for (int y = 0; y < kGlyphHeight8x8; ++y)
        for (int x = 0; x < kGlyphWidth; ++x)
            origin[y * kScreenWidthPx + x] = glyphPixelSet(kGlyphs8x8[ch][y], x) ? colour : 0;
    pc.graphicsText[row][column] = GraphicsCell{ch, colour, true};
}

void lineFeed(Machine& pc) {
    // The column stays as it is. On row 24, 24 + 1 is not below 25, so the screen scrolls and the
    // cursor stays on the bottom row.
    if (pc.cursorRow + 1 < kTextRows) {  // both modes have 25 rows
        ++pc.cursorRow;
    } else if (pc.mode == kModeGraphics) {
        scrollGraphicsUp(pc);
    } else {
        scrollTextUp(pc);
    }
}

// Tells the transcript what a teletype service is about to write.
void tellWrote(Machine& pc, const uint8_t* chars, uint8_t length, uint8_t colour) {
    pc.transcript.wrote(pc, chars, length, colour);
}

void tellWrote(Machine& pc, TextRef text, uint8_t colour) {
    if (text.length == 0) return;  // nothing to tell
    uint8_t chars[kText255Capacity];
    for (uint8_t i = 0; i < text.length; ++i) chars[i] = text.at(i);
    pc.transcript.wrote(pc, chars, text.length, colour);
}

}  // namespace

void clearText(Machine& pc, uint8_t attribute) {
    for (auto& row : pc.text)
        for (auto& cell : row) cell = TextCell{' ', attribute};
}

void clearCells(Machine& pc) {
    for (auto& row : pc.graphicsText)
        for (auto& cell : row) cell = GraphicsCell{};
}

void teletype(Machine& pc, uint8_t ch, uint8_t colour) {
    switch (ch) {
    case 7: return;  // the bell: the firmware sounds the speaker and moves nothing, and this PC has none
    case 8:
        // Only moves: the character stays until something overwrites it, and column 0 does not go
        // back to the row above.
        if (pc.cursorColumn > 0) --pc.cursorColumn;
        return;
    case 10: lineFeed(pc); return;
    case 13: pc.cursorColumn = 0; return;
    default: break;
    }
    const bool graphics = pc.mode == kModeGraphics;
    if (graphics)
        paintCell(pc, pc.cursorColumn, pc.cursorRow, ch, colour);
    else
        pc.text[pc.cursorRow][pc.cursorColumn] = TextCell{ch, pc.textAttribute};
    // Wraps as soon as the last column is filled, so a character in the bottom right corner
    // scrolls at once. A graphics cursor left at column 45 by the echo paints nothing, becomes 46,
    // and goes to column 0 of the next row.
    if (++pc.cursorColumn >= (graphics ? kGraphicsColumns : kTextColumns)) {
        pc.cursorColumn = 0;
        lineFeed(pc);
    }
}

}  // namespace host

namespace platform {

using namespace host;

void setTextMode(Machine& pc) {
    setVideoMode(pc, kModeText);
    pc.textAttribute = kStartAttribute;
}

void setTextColor(Machine& pc, uint8_t colour) {
    pc.textAttribute = platform::withTextColor(pc.textAttribute, colour);
}

void setTextBackground(Machine& pc, uint8_t colour) {
    pc.textAttribute = platform::withTextBackground(pc.textAttribute, colour);
}

uint8_t textAttribute(Machine& pc) { return pc.textAttribute; }

void clearScreen(Machine& pc) {
    // Clears the text cells only; pixels and graphics cell records keep their contents.
    clearText(pc, pc.textAttribute);
    pc.cursorColumn = pc.cursorRow = 0;
    markScreenChanged(pc);
}

void writeChar(Machine& pc, uint8_t character) {
    tellWrote(pc, &character, 1, pc.textAttribute);
    teletype(pc, character, pc.textAttribute);
    markScreenChanged(pc);
}

void writeText(Machine& pc, TextRef text) {
    tellWrote(pc, text, pc.textAttribute);
    for (uint8_t i = 0; i < text.length; ++i) teletype(pc, text.at(i), pc.textAttribute);
    markScreenChanged(pc);
}

void writeText(Machine& pc, const Text255& text) { writeText(pc, text::view(text)); }

void writeNumber(Machine& pc, int32_t value) { writeText(pc, platform::decimal(value).text()); }

void endLine(Machine& pc) {
    static constexpr uint8_t kLineEnd[] = {13, 10};
    tellWrote(pc, kLineEnd, 2, pc.textAttribute);
    teletype(pc, 13, pc.textAttribute);
    teletype(pc, 10, pc.textAttribute);
    markScreenChanged(pc);
}

void setCursorCell(Machine& pc, uint8_t column, uint8_t row) {
    pc.cursorColumn = column;
    pc.cursorRow = row;
    markScreenChanged(pc);
}

void readCursorCell(Machine& pc, uint8_t& column, uint8_t& row) {
    column = pc.cursorColumn;
    row = pc.cursorRow;
}

// The colour shows in the graphics mode only; in text mode the teletype uses the current attribute
// instead.
void drawText(Machine& pc, TextRef text, uint8_t colour) {
    tellWrote(pc, text, colour);
    for (uint8_t i = 0; i < text.length; ++i) teletype(pc, text.at(i), colour);
    markScreenChanged(pc);
}

void drawText(Machine& pc, const Text255& text, uint8_t colour) { drawText(pc, text::view(text), colour); }

// Control codes are drawn as glyphs here, not obeyed, and the caller moves the cursor. A position
// off the screen draws nothing, yet the transcript still hears of the character.
void writeCharAndAttribute(Machine& pc, uint8_t ch, uint8_t attribute) {
    pc.transcript.echoed(pc, ch);
    if (pc.mode == kModeGraphics) {
        paintCell(pc, pc.cursorColumn, pc.cursorRow, ch, attribute);
    } else if (pc.cursorColumn < kTextColumns && pc.cursorRow < kTextRows) {
        pc.text[pc.cursorRow][pc.cursorColumn] = TextCell{ch, attribute};
    }
    markScreenChanged(pc);
}

}  // namespace platform
