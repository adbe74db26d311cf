// The page in the browser: the fourth front end over the host's emulated PC.
// The program runs as it does on the desktop, one blocking thread of control;
// its key waits suspend the WebAssembly stack (Asyncify) until the page's key
// events have put a key into the machine's queue, so a wait costs nothing.
//
// The page's script (page.js) calls the exported functions of web_main.cpp
// to deliver keys and to have a screen drawn again; the front end calls the
// script's imports (web_imports.h, web_library.js) to show a screen and to
// say that the run ended.
#pragma once

#include <stdint.h>

#include "platform/host/pc/front_end.h"
#include "platform/host/pc/raster.h"
#include "platform/host/pc/vga.h"

namespace host::web {

// A pixel of a canvas's image: red, green, blue and alpha bytes in that order.
struct RgbaPixel {
    uint8_t r, g, b, a;
};
static_assert(sizeof(RgbaPixel) == 4, "a canvas pixel is four bytes");

constexpr RgbaPixel toRgba(Rgb c) { return RgbaPixel{c.r, c.g, c.b, 0xFF}; }

// What the page shows of one screen: the pixels as the VGA draws them
// (720x400 in the text mode, 320x200 in the graphics mode; raster.h) for a
// canvas. Room for the larger screen, the text mode's: the page's one front
// end lives in static storage, so the pixels cost the module nothing.
struct PageScreen {
    int widthPx = 0;
    int heightPx = 0;
    RgbaPixel rgba[kTextWidthPx * kTextHeightPx];
};
static_assert(kTextWidthPx * kTextHeightPx >= kScreenWidthPx * kScreenHeightPx, "the text mode's screen is the larger");

// Composes the screen of the machine's current mode; the cursor only when
// `cursorOn` (the visible half of its blink) and only in the text mode.
void paintPageScreen(const Machine& pc, bool cursorOn, PageScreen& out);

class WebFrontEnd final : public FrontEnd {
public:
    KeyWait awaitKey(const Machine& pc) override;
    void finish(const Machine& pc, int code, bool inputEnded) override;

    // Shows the machine's screen, with the cursor lit or not.
    void present(const Machine& pc, bool cursorOn);
    // Shows the cursor lit or not: its cell alone when nothing else changed.
    void blink(const Machine& pc, bool cursorOn);

private:
    // Hands the transcript's lines not yet given to the page's conversation
    // text: at each key wait and at the end, before the page shows anything.
    void sayNewLines(const Machine& pc);

    // Gives the page the program's icon: the placeholder until the picture shows.
    void showIcon(const Machine& pc);

    PageScreen screen_;
    size_t said_ = 0;  // the index of the transcript's next line for the page
    int iconShown_ = 0;  // 1 the placeholder, 2 the picture's
    uint32_t shownVersion_ = 0xFFFFFFFF;
};

}  // namespace host::web
