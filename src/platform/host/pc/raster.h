// The screens as the VGA scans them out, written once for every front end
// that draws pixels: the text mode's cell of 9x16 dots (the 8x16 glyph and a
// ninth dot column), the firmware's underline cursor and its blink, and the
// painting of either mode through the PC's colours into an image of any pixel
// format.
#pragma once

#include <stdint.h>

#include "platform/host/pc/font.h"
#include "platform/host/pc/machine.h"
#include "platform/host/pc/vga.h"

namespace host {

// Mode 3: 80x25 cells of 9x16 dots, 720x400 in all.
inline constexpr int kTextCellWidthPx = kGlyphWidth + 1;
inline constexpr int kTextCellHeightPx = kGlyphHeight8x16;
inline constexpr int kTextWidthPx = kTextColumns * kTextCellWidthPx;
inline constexpr int kTextHeightPx = kTextRows * kTextCellHeightPx;

// The firmware's underline cursor of mode 3: scan lines 13 and 14 of the
// cell, all nine dots, in the cell's foreground colour.
inline constexpr int kCursorFirstLine = 13;
inline constexpr int kCursorLastLine = 14;

// The cursor turns on or off every 8 frames of the text mode's 70 Hz.
inline constexpr uint32_t kCursorBlinkMs = 114;
// After this long without a key or a new screen a front end stops the blink
// with the cursor lit, so that a long wait costs nothing.
inline constexpr uint32_t kCursorBlinkForMs = 10000;

// One scan line of a cell as nine dots, bit 8 the leftmost. The ninth dot
// repeats the eighth for the line-drawing bytes 0xC0-0xDF, so that their lines
// join the next cell's; every other character has it blank.
constexpr uint16_t textLineDots(uint8_t character, uint8_t glyphRow) {
    const bool ninth = character >= 0xC0 && character <= 0xDF && glyphPixelSet(glyphRow, kGlyphWidth - 1);
    return static_cast<uint16_t>(glyphRow << 1 | (ninth ? 1 : 0));
}

// Whether dot `x` (0 leftmost, 0-8) of a line of textLineDots is lit.
constexpr bool textDotSet(uint16_t lineDots, int x) { return (lineDots & (0x100 >> x)) != 0; }

// A cell as it shows: each scan line's dots and the two colours of its
// attribute. Bit 7 of the attribute is the firmware's blink bit; nothing here
// sets it, and the cell is drawn steady with the eight dark colours behind.
struct TextCellDots {
    uint16_t lines[kTextCellHeightPx];
    Rgb foreground, background;
};

// The cell at `column`, `row` (within the 80x25): its glyph's dots, and the
// cursor's lines lit when `cursorOn` (the lit half of the blink) and the
// cursor is there.
TextCellDots textCellDots(const Machine& pc, int column, int row, bool cursorOn);

// Paints the cell at `column`, `row` into `screen`, an image of kTextWidthPx
// x kTextHeightPx pixels, rows top to bottom, whose pixels `makePixel(Rgb)`
// gives. A cell outside the 80x25 is left alone.
template <typename Pixel, typename MakePixel>
void paintTextCell(const Machine& pc, int column, int row, bool cursorOn, Pixel* screen, MakePixel makePixel) {
    if (column < 0 || column >= kTextColumns || row < 0 || row >= kTextRows) return;
    const TextCellDots dots = textCellDots(pc, column, row, cursorOn);
    const Pixel lit = makePixel(dots.foreground);
    const Pixel dark = makePixel(dots.background);
    Pixel* line = screen + (row * kTextCellHeightPx) * kTextWidthPx + column * kTextCellWidthPx;
    for (int y = 0; y < kTextCellHeightPx; ++y, line += kTextWidthPx)
        for (int x = 0; x < kTextCellWidthPx; ++x) line[x] = textDotSet(dots.lines[y], x) ? lit : dark;
}

// The whole text screen, every cell as paintTextCell paints it.
template <typename Pixel, typename MakePixel>
void paintTextScreen(const Machine& pc, bool cursorOn, Pixel* screen, MakePixel makePixel) {
    for (int row = 0; row < kTextRows; ++row)
        for (int column = 0; column < kTextColumns; ++column)
            paintTextCell(pc, column, row, cursorOn, screen, makePixel);
}

// Mode 0x13: each of the 320x200 pixels shows the colour register it holds.
template <typename Pixel, typename MakePixel>
void paintGraphicsScreen(const Machine& pc, Pixel* screen, MakePixel makePixel) {
    Pixel palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = makePixel(registerColour(pc, static_cast<uint8_t>(i)));
    for (uint32_t i = 0; i < kVisiblePixels; ++i) screen[i] = palette[pc.pixels[i]];
}

// The size of the current mode's screen: 720x400 in the text mode, 320x200 in
// the graphics mode.
constexpr int screenWidthPx(const Machine& pc) { return pc.mode == kModeGraphics ? kScreenWidthPx : kTextWidthPx; }
constexpr int screenHeightPx(const Machine& pc) {
    return pc.mode == kModeGraphics ? kScreenHeightPx : kTextHeightPx;
}

// The current mode's screen into `screen` (screenWidthPx x screenHeightPx
// pixels); the cursor only when `cursorOn` and only in the text mode, where
// the firmware shows one.
template <typename Pixel, typename MakePixel>
void paintScreen(const Machine& pc, bool cursorOn, Pixel* screen, MakePixel makePixel) {
    if (pc.mode == kModeGraphics)
        paintGraphicsScreen(pc, screen, makePixel);
    else
        paintTextScreen(pc, cursorOn, screen, makePixel);
}

}  // namespace host
