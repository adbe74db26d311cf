/*
 * Makes square icons: pictureShown() tells whether the machine has a picture to take,
 * pictureIcon() scales a part of it by averaging, and placeholderIcon() draws two glyphs without
 * needing a machine. Both drawing functions set the size and all pixels of the caller's Image, so
 * its earlier contents don't matter.
 */
#include "platform/host/present/icon.h"

#include <algorithm>

#include "platform/host/pc/font.h"

namespace host::present {

bool pictureShown(const Machine& pc) {
    if (pc.mode != kModeGraphics) return false;
    bool colours = false;
    for (const auto& rgb : pc.dac) colours = colours || rgb[0] || rgb[1] || rgb[2];
    if (!colours) return false;
    // A mode set loads colours but clears the pixels, so a visible pixel other than 0 is needed
    // too.
    for (uint32_t i = 0; i < kVisiblePixels; ++i)
        if (pc.pixels[i]) return true;
    return false;
}

void pictureIcon(const Machine& pc, int topRow, int sizePx, Image& out) {
    // The square below `topRow`: the pixels of the 4:3 screen are 5:6, so it
    // is 6/5 as wide as high.
    const int top = std::clamp(topRow * kGlyphHeight8x8, 0, int{kScreenHeightPx} - 1);
    // From row 0, a height of 200 gives a width of 240, with 40 columns left out on each side.
    const int cropH = kScreenHeightPx - top, cropW = std::min(int{kScreenWidthPx}, cropH * 6 / 5);
    const int left = (kScreenWidthPx - cropW) / 2;
    out.widthPx = out.heightPx = sizePx;
    out.pixels.assign(static_cast<size_t>(sizePx) * sizePx, 0);
    for (int iy = 0; iy < sizePx; ++iy) {
        // At least one source row is taken even when the icon is larger than the crop, so n is
        // never 0; 200 rows scaled to 16 give rows 0 to 11, then 12 to 24.
        const int y0 = iy * cropH / sizePx, y1 = std::max(y0 + 1, (iy + 1) * cropH / sizePx);
        for (int ix = 0; ix < sizePx; ++ix) {
            const int x0 = ix * cropW / sizePx, x1 = std::max(x0 + 1, (ix + 1) * cropW / sizePx);
            uint32_t r = 0, g = 0, b = 0, n = 0;
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    const uint32_t c = toPixel(registerColour(pc, pc.pixels[(top + y) * kScreenWidthPx + left + x]));
                    r += (c >> 16) & 0xFF;
                    g += (c >> 8) & 0xFF;
                    b += c & 0xFF;
                    ++n;
                }
            }
            out.pixels[static_cast<size_t>(iy) * sizePx + ix] =
                0xFF000000u | ((r + n / 2) / n) << 16 | ((g + n / 2) / n) << 8 | ((b + n / 2) / n);
        }
    }
}

void placeholderIcon(int sizePx, Image& out) {
    // "][" from the 8x16 glyphs: 16 by 16 dots, scaled to the icon.
    const uint8_t* glyphs[2] = {kGlyphs8x16[uint8_t{']'}], kGlyphs8x16[uint8_t{'['}]};
    out.widthPx = out.heightPx = sizePx;
    out.pixels.assign(static_cast<size_t>(sizePx) * sizePx, toPixel(textColour(0)));
    for (int y = 0; y < sizePx; ++y) {
        const int line = y * 16 / sizePx;
        for (int x = 0; x < sizePx; ++x) {
            const int dot = x * 16 / sizePx;
            // Dot 11 is column 3 of the second glyph.
            if (glyphPixelSet(glyphs[dot / kGlyphWidth][line], dot % kGlyphWidth))
                out.pixels[static_cast<size_t>(y) * sizePx + x] = toPixel(textColour(9));
        }
    }
}

}  // namespace host::present
