// The screens as the VGA draws them, painted by the PC (raster.h), and the
// conversation as text (the PC's transcript, transcript.h).
#include "platform/host/web/web_front_end.h"

#include "platform/host/pc/raster.h"
#include "platform/host/pc/vga.h"
#include "platform/host/present/icon.h"
#include "platform/host/web/web_imports.h"

namespace host::web {

namespace {

// The pixels as the bytes that the page's canvas takes.
const uint8_t* bytes(const PageScreen& screen) { return reinterpret_cast<const uint8_t*>(screen.rgba); }

}  // namespace

void paintPageScreen(const Machine& pc, bool cursorOn, PageScreen& out) {
    out.widthPx = screenWidthPx(pc);
    out.heightPx = screenHeightPx(pc);
    paintScreen(pc, cursorOn, out.rgba, toRgba);
}

void WebFrontEnd::present(const Machine& pc, bool cursorOn) {
    paintPageScreen(pc, cursorOn, screen_);
    shownVersion_ = pc.screenVersion;
    pageShowScreen(pc.mode == kModeGraphics, bytes(screen_), screen_.widthPx, screen_.heightPx, 0, 0,
                   screen_.widthPx, screen_.heightPx);
}

// A turn of the blink changes the cursor's cell alone, so only that cell is
// drawn again and sent.
void WebFrontEnd::blink(const Machine& pc, bool cursorOn) {
    if (pc.mode == kModeGraphics || pc.screenVersion != shownVersion_ || screen_.widthPx != kTextWidthPx) {
        present(pc, cursorOn);
        return;
    }
    if (pc.cursorColumn >= kTextColumns || pc.cursorRow >= kTextRows) return;  // no cell to show it in
    paintTextCell(pc, pc.cursorColumn, pc.cursorRow, cursorOn, screen_.rgba, toRgba);
    pageShowScreen(false, bytes(screen_), screen_.widthPx, screen_.heightPx, pc.cursorColumn * kTextCellWidthPx, pc.cursorRow * kTextCellHeightPx, kTextCellWidthPx,
                   kTextCellHeightPx);
}

// The page never runs out of keys: the wait lasts until a key comes, however
// long, and a closed page ends the run with the page.
KeyWait WebFrontEnd::awaitKey(const Machine& pc) {
    showIcon(pc);
    sayNewLines(pc);
    if (pc.screenVersion != shownVersion_) present(pc, true);
    while (pc.keys.count == 0) pageWaitForKey();
    return KeyWait::KeyReady;
}

// The icon is the window's, at the size a browser's tab shows.
void WebFrontEnd::showIcon(const Machine& pc) {
    constexpr int kIconPx = 32;
    const int wanted = present::pictureShown(pc) ? 2 : 1;
    if (iconShown_ >= wanted) return;
    present::Image icon;
    if (wanted == 2)
        present::pictureIcon(pc, present::kIconTopRow, kIconPx, icon);
    else
        present::placeholderIcon(kIconPx, icon);
    pageShowIcon(icon.pixels.data(), icon.widthPx, icon.heightPx);
    iconShown_ = wanted;
}

void WebFrontEnd::finish(const Machine& pc, int code, bool) {
    sayNewLines(pc);
    present(pc, true);
    pageFinished(code);
}

void WebFrontEnd::sayNewLines(const Machine& pc) {
    const Transcript& transcript = pc.transcript;
    if (said_ < transcript.begin()) said_ = transcript.begin();
    for (; said_ < transcript.end(); ++said_) {
        const SaidLine& line = transcript.at(said_);
        pageSay(static_cast<int>(line.kind), line.text.data(), line.newScreen ? 1 : 0);
    }
}

}  // namespace host::web
