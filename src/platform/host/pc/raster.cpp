/*
 * Resolves one text cell into dots and two colours; the cell array is indexed unchecked, so
 * paintTextCell rejects outside positions first.
 */
#include "platform/host/pc/raster.h"

namespace host {

TextCellDots textCellDots(const Machine& pc, int column, int row, bool cursorOn) {
    const TextCell& cell = pc.text[row][column];
    TextCellDots dots;
    dots.foreground = textColour(cell.attribute & 0x0F);
    // Attribute 0x9E gives background 1, just as 0x1E does, because the mask drops bit 7.
    dots.background = textColour((cell.attribute >> 4) & 0x07);
    const uint8_t* glyph = kGlyphs8x16[cell.character];
    for (int line = 0; line < kTextCellHeightPx; ++line) dots.lines[line] = textLineDots(cell.character, glyph[line]);
    if (cursorOn && row == pc.cursorRow && column == pc.cursorColumn)
        for (int line = kCursorFirstLine; line <= kCursorLastLine; ++line) dots.lines[line] = 0x1FF;  // all nine dots
    return dots;
}

}  // namespace host
