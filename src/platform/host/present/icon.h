// The program's icon, drawn from the PC's state: for the window's title bar,
// the page's tab and the desktop's icon files (packaging/make_icon.cpp).
#pragma once

#include <stdint.h>

#include <vector>

#include "platform/host/pc/machine.h"
#include "platform/host/pc/vga.h"

namespace host::present {

// Pixels are 0xAARRGGBB, rows top to bottom.
struct Image {
    int widthPx = 0;
    int heightPx = 0;
    std::vector<uint32_t> pixels;
};

// A colour as a pixel of these images.
constexpr uint32_t toPixel(Rgb c) { return 0xFF000000u | uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b; }

// The first text row of the graphics screen (8 dots a row) below the rows
// that the conversation writes on: its greeting, echo and replies down to the
// last row it blanks, whose blanking text, longer than a row, runs into the
// next. The unit tests hold it against the program's layout.
inline constexpr int kIconTopRow = 8;

// The icon (square, `sizePx` on a side): the middle of the picture from text
// row `topRow` down, at the monitor's shape, averaged down.
void pictureIcon(const Machine& pc, int topRow, int sizePx, Image& out);
// The icon before the picture is on the screen: the title's "][" from the
// text font, light blue on black.
void placeholderIcon(int sizePx, Image& out);
// Whether the machine shows the picture: the graphics mode with colour
// registers loaded and something drawn.
bool pictureShown(const Machine& pc);

}  // namespace host::present
