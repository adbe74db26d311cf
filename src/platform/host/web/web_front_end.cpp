// The screens as the VGA draws them, painted by the PC (raster.h), and their
// text through its code page (cp852.h).
#include "platform/host/web/web_front_end.h"

#include "platform/host/pc/cp852.h"
#include "platform/host/pc/raster.h"
#include "platform/host/pc/vga.h"
#include "platform/host/web/web_imports.h"

namespace host::web {

namespace {

// The pixels as the bytes that the page's canvas takes.
const uint8_t* bytes(const PageScreen& screen) { return reinterpret_cast<const uint8_t*>(screen.rgba.data()); }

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
    out.widthPx = screenWidthPx(pc);
    out.heightPx = screenHeightPx(pc);
    out.rgba.resize(static_cast<size_t>(out.widthPx) * out.heightPx);
    paintScreen(pc, cursorOn, out.rgba.data(), toRgba);
    composeRows(pc, out.rows);
}

void WebFrontEnd::present(const Machine& pc, bool cursorOn) {
    composeScreen(pc, cursorOn, screen_);
    shownVersion_ = pc.screenVersion;
    pageShowScreen(pc.mode == kModeGraphics, bytes(screen_), screen_.widthPx, screen_.heightPx,
                   screen_.rows.c_str(), pc.cursorColumn, pc.cursorRow, 0, 0, screen_.widthPx, screen_.heightPx);
}

// A turn of the blink changes the cursor's cell alone, so only that cell is
// drawn again and sent.
void WebFrontEnd::blink(const Machine& pc, bool cursorOn) {
    if (pc.mode == kModeGraphics || pc.screenVersion != shownVersion_ || screen_.widthPx != kTextWidthPx) {
        present(pc, cursorOn);
        return;
    }
    if (pc.cursorColumn >= kTextColumns || pc.cursorRow >= kTextRows) return;  // no cell to show it in
    paintTextCell(pc, pc.cursorColumn, pc.cursorRow, cursorOn, screen_.rgba.data(), toRgba);
    pageShowScreen(false, bytes(screen_), screen_.widthPx, screen_.heightPx, nullptr, pc.cursorColumn, pc.cursorRow,
                   pc.cursorColumn * kTextCellWidthPx, pc.cursorRow * kTextCellHeightPx, kTextCellWidthPx,
                   kTextCellHeightPx);
}

// The page never runs out of keys: the wait lasts until a key comes, however
// long, and a closed page ends the run with the page.
KeyWait WebFrontEnd::awaitKey(const Machine& pc) {
    if (pc.screenVersion != shownVersion_) present(pc, true);
    while (pc.keys.count == 0) pageWaitForKey();
    return KeyWait::KeyReady;
}

void WebFrontEnd::finish(const Machine& pc, int code, bool) {
    present(pc, true);
    pageFinished(code);
}

}  // namespace host::web
