#include "platform/host/window/icon.h"

#include <algorithm>

#include "app/program.h"
#include "app/screen_texts.h"
#include "platform/host/pc/font.h"

namespace host::window {

bool pictureShown(const Machine& pc) {
    if (pc.mode != kModeGraphics) return false;
    bool colours = false;
    for (const auto& rgb : pc.dac) colours = colours || rgb[0] || rgb[1] || rgb[2];
    if (!colours) return false;
    for (uint32_t i = 0; i < kVisiblePixels; ++i)
        if (pc.pixels[i]) return true;
    return false;
}

void pictureIcon(const Machine& pc, int sizePx, Image& out) {
    // The conversation writes its greeting, echo and replies on the rows down
    // to the last it blanks, and the blanking text of that row, longer than a
    // row, runs on into the next; the icon takes the square below them. The
    // pixels of the 4:3 screen are 5:6, so it is 6/5 as wide as high.
    constexpr int kLastWrittenRow =
        app::kLastBlankedRow + (app::kReplyColumn + app::kBlankingText.length - 1) / kGraphicsColumns;
    constexpr int kTop = (kLastWrittenRow + 1) * kGlyphHeight8x8;
    constexpr int kCropH = kScreenHeightPx - kTop, kCropW = kCropH * 6 / 5;
    constexpr int kLeft = (kScreenWidthPx - kCropW) / 2;
    out.widthPx = out.heightPx = sizePx;
    out.pixels.assign(static_cast<size_t>(sizePx) * sizePx, 0);
    for (int iy = 0; iy < sizePx; ++iy) {
        const int y0 = iy * kCropH / sizePx, y1 = std::max(y0 + 1, (iy + 1) * kCropH / sizePx);
        for (int ix = 0; ix < sizePx; ++ix) {
            const int x0 = ix * kCropW / sizePx, x1 = std::max(x0 + 1, (ix + 1) * kCropW / sizePx);
            uint32_t r = 0, g = 0, b = 0, n = 0;
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    const uint32_t c = toPixel(registerColour(pc, pc.pixels[(kTop + y) * kScreenWidthPx + kLeft + x]));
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
    const uint8_t* glyphs[2] = {kGlyphs8x16[']'], kGlyphs8x16['[']};
    out.widthPx = out.heightPx = sizePx;
    out.pixels.assign(static_cast<size_t>(sizePx) * sizePx, toPixel(textColour(0)));
    for (int y = 0; y < sizePx; ++y) {
        const int line = y * 16 / sizePx;
        for (int x = 0; x < sizePx; ++x) {
            const int dot = x * 16 / sizePx;
            if (glyphPixelSet(glyphs[dot / kGlyphWidth][line], dot % kGlyphWidth))
                out.pixels[static_cast<size_t>(y) * sizePx + x] = toPixel(textColour(9));
        }
    }
}

}  // namespace host::window
