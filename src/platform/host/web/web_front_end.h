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

#include <string>
#include <vector>

#include "platform/host/pc/front_end.h"

namespace host::web {

// Text mode: 80x25 cells of 9x16 dots, the VGA's ninth dot column included.
inline constexpr int kCellWidthPx = 9;
inline constexpr int kCellHeightPx = 16;
inline constexpr int kTextWidthPx = kTextColumns * kCellWidthPx;  // 720
inline constexpr int kTextHeightPx = kTextRows * kCellHeightPx;   // 400

// What the page shows of one screen: the pixels as the VGA draws them
// (720x400 in the text mode, 320x200 in the graphics mode) as RGBA bytes for a
// canvas, and the screen's rows as UTF-8 text, a line each, for the page's
// text and its live region.
struct PageScreen {
    int widthPx = 0;
    int heightPx = 0;
    std::vector<uint8_t> rgba;
    std::string rows;
};

// Composes the screen of the machine's current mode; the cursor only when
// `cursorOn` (the visible half of its blink) and only in the text mode.
void composeScreen(const Machine& pc, bool cursorOn, PageScreen& out);

class WebFrontEnd final : public FrontEnd {
public:
    KeyWait awaitKey(Machine& pc) override;
    void finish(Machine& pc, int code, bool inputEnded) override;

    // Shows the machine's screen, with the cursor lit or not.
    void present(const Machine& pc, bool cursorOn);
    // Shows the cursor lit or not: its cell alone when nothing else changed.
    void blink(const Machine& pc, bool cursorOn);

private:
    PageScreen screen_;
    uint32_t shownVersion_ = 0xFFFFFFFF;
};

}  // namespace host::web
