#include "platform/host/web/web_front_end.h"

#include "platform/host/font.h"
#include "platform/host/web/web_imports.h"
#include "platform/host/window/screen_image.h"

namespace platform::web {

namespace {

void appendChar(std::string& out, uint8_t byte) {
    char utf8[4];
    out.append(utf8, static_cast<size_t>(cp852ToUtf8(byte, utf8)));
}

// The rows as a reader sees them: every cell's character, and a blank where
// the graphics mode has drawn no text since it was set.
void composeRows(const Machine& pc, std::string& out) {
    out.clear();
    if (pc.mode == kModeGraphics) {
        for (const auto& row : pc.cells) {
            for (const GraphicsCell& cell : row) appendChar(out, cell.drawn ? cell.character : ' ');
            out += '\n';
        }
    } else {
        for (const auto& row : pc.text) {
            for (const TextCell& cell : row) appendChar(out, cell.character);
            out += '\n';
        }
    }
}

}  // namespace

void composeScreen(const Machine& pc, bool cursorOn, PageScreen& out) {
    window::Image image;
    window::renderScreen(pc, cursorOn, image);
    out.widthPx = image.widthPx;
    out.heightPx = image.heightPx;
    out.rgba.resize(image.pixels.size() * 4);
    uint8_t* rgba = out.rgba.data();
    for (uint32_t pixel : image.pixels) {  // 0xAARRGGBB to the canvas's byte order
        *rgba++ = static_cast<uint8_t>(pixel >> 16);
        *rgba++ = static_cast<uint8_t>(pixel >> 8);
        *rgba++ = static_cast<uint8_t>(pixel);
        *rgba++ = 0xFF;
    }
    composeRows(pc, out.rows);
}

void WebFrontEnd::present(const Machine& pc, bool cursorOn) {
    composeScreen(pc, cursorOn, screen_);
    shownVersion_ = pc.screenVersion;
    pageShowScreen(pc.mode == kModeGraphics, screen_.rgba.data(), screen_.widthPx, screen_.heightPx,
                   screen_.rows.c_str(), pc.cursorColumn, pc.cursorRow);
}

void WebFrontEnd::presentIfChanged(const Machine& pc) {
    if (pc.screenVersion != shownVersion_) present(pc, true);
}

// The page never runs out of keys: the wait lasts until a key comes, however
// long, and a closed page simply ends the run with the page.
bool WebFrontEnd::awaitKey(Machine& pc) {
    presentIfChanged(pc);
    while (pc.keys.count == 0) pageWaitForKey();
    return true;
}

void WebFrontEnd::finish(Machine& pc, int code, bool) {
    present(pc, true);
    pageFinished(code);
}

}  // namespace platform::web
