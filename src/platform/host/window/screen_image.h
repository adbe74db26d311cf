// What the window shows, as plain images: the machine's screen as the VGA
// draws it (720x400 in the text mode, 320x200 in the graphics mode), where it
// goes in the window. Nothing here touches SDL, so the tests run it without a
// display.
#pragma once

#include <stdint.h>

#include <vector>

#include "platform/host/pc/machine.h"
#include "platform/host/pc/raster.h"
#include "platform/host/present/icon.h"

namespace host::window {

// The window draws into the images that the icon is made as.
using present::Image;
using present::toPixel;

// The screen of the machine's current mode; the cursor only when `cursorOn`
// (the blink's visible half) and only in the text mode, where the firmware
// shows one. Painted by the PC's raster (raster.h).
void paintScreenImage(const Machine& pc, bool cursorOn, Image& out);
// Draws one cell of the text mode again into `out` (a whole text screen), as
// when only the cursor's blink turned there.
void renderTextCell(const Machine& pc, int column, int row, bool cursorOn, Image& out);

// The 4:3 picture of the monitor inside a window of `outputW` x `outputH`
// physical pixels: centred, as large as fits. `multipleX`/`multipleY` are the
// largest whole multiples of the source that fit in it (at least 1); the
// nearest-neighbour copy scales by them, and the one smooth step from there to
// the destination is exact when `integral` is set.
struct Layout {
    int x = 0, y = 0, widthPx = 0, heightPx = 0;
    int multipleX = 1, multipleY = 1;
    bool integral = false;
};
Layout computeLayout(int outputW, int outputH, int sourceW, int sourceH);

// A rectangle of pixels: columns x0..x1-1, rows y0..y1-1.
struct Span {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// Where `now` differs from `before` (the whole of `now` when their sizes
// differ); empty when they are the same.
Span changedSpan(const Image& before, const Image& now);

// The sharp scaler: a source image at the destination's size by way of the
// nearest-neighbour copy to the layout's whole multiples, then one linear step.
// Every destination pixel blends at most two neighbouring source pixels in
// each direction, so edges stay within one pixel.
class SharpScaler {
public:
    void configure(int sourceW, int sourceH, const Layout& layout);
    int widthPx() const { return static_cast<int>(columns_.size()); }
    int heightPx() const { return static_cast<int>(rows_.size()); }
    // The destination pixels that depend on the source pixels of `source`.
    Span affected(const Span& source) const;
    // Draws the destination pixels of `area` into `out` (whose first pixel is
    // the area's top left; `pitchPx` pixels per row).
    void draw(const Image& source, const Span& area, uint32_t* out, int pitchPx) const;

private:
    // One destination column (or row): the two source pixels it blends and the
    // weight of the second, 0 to 256.
    struct Tap {
        uint16_t first, second;
        uint16_t weight;
    };
    static void makeTaps(std::vector<Tap>& taps, int sourcePx, int multiple, int destinationPx);
    std::vector<Tap> columns_, rows_;
};

}  // namespace host::window
