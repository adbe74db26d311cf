// The screens as the VGA draws them, from the PC's own facts: its glyphs
// (font.h), its colours (vga.h) and its code page (cp852.h).
#include "platform/host/web/web_front_end.h"

#include "platform/host/pc/cp852.h"
#include "platform/host/pc/font.h"
#include "platform/host/pc/vga.h"
#include "platform/host/web/web_imports.h"

namespace host::web {

namespace {

// The firmware's underline cursor of mode 3: scan lines 13 and 14 of the cell.
constexpr int kCursorFirstLine = 13;
constexpr int kCursorLastLine = 14;

// The VGA repeats a glyph's eighth dot in the ninth column for the
// line-drawing bytes, so their lines join; other glyphs get a blank column.
constexpr bool repeatsEighthDot(uint8_t ch) { return ch >= 0xC0 && ch <= 0xDF; }

void put(uint8_t* rgba, Rgb colour) {
    rgba[0] = colour.r;
    rgba[1] = colour.g;
    rgba[2] = colour.b;
    rgba[3] = 0xFF;
}

void composeTextCell(const Machine& pc, int column, int row, bool cursorOn, PageScreen& out) {
    const TextCell& cell = pc.text[row][column];
    // Bit 7 is the blink bit of the firmware's default; nothing sets it, and
    // the cell is drawn steady.
    const Rgb fg = textColour(cell.attribute & 0x0F);
    const Rgb bg = textColour((cell.attribute >> 4) & 0x07);
    const uint8_t* glyph = kGlyphs8x16[cell.character];
    const bool cursorHere = cursorOn && row == pc.cursorRow && column == pc.cursorColumn;
    for (int line = 0; line < kCellHeightPx; ++line) {
        uint8_t* dst =
            &out.rgba[(static_cast<size_t>(row * kCellHeightPx + line) * kTextWidthPx + column * kCellWidthPx) * 4];
        const bool cursorLine = cursorHere && line >= kCursorFirstLine && line <= kCursorLastLine;
        const uint8_t bits = glyph[line];
        for (int x = 0; x < kGlyphWidth; ++x) put(dst + x * 4, cursorLine || glyphPixelSet(bits, x) ? fg : bg);
        const bool ninth = cursorLine || (repeatsEighthDot(cell.character) && glyphPixelSet(bits, 7));
        put(dst + kGlyphWidth * 4, ninth ? fg : bg);
    }
}

void composeText(const Machine& pc, bool cursorOn, PageScreen& out) {
    out.widthPx = kTextWidthPx;
    out.heightPx = kTextHeightPx;
    out.rgba.resize(static_cast<size_t>(kTextWidthPx) * kTextHeightPx * 4);
    for (int row = 0; row < kTextRows; ++row)
        for (int column = 0; column < kTextColumns; ++column) composeTextCell(pc, column, row, cursorOn, out);
}

void composeGraphics(const Machine& pc, PageScreen& out) {
    out.widthPx = kScreenWidthPx;
    out.heightPx = kScreenHeightPx;
    out.rgba.resize(kVisiblePixels * 4);
    Rgb palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = registerColour(pc, static_cast<uint8_t>(i));
    for (uint32_t i = 0; i < kVisiblePixels; ++i) put(&out.rgba[i * 4], palette[pc.pixels[i]]);
}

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
    if (pc.mode == kModeGraphics)
        composeGraphics(pc, out);
    else
        composeText(pc, cursorOn, out);
    composeRows(pc, out.rows);
}

void WebFrontEnd::present(const Machine& pc, bool cursorOn) {
    composeScreen(pc, cursorOn, screen_);
    shownVersion_ = pc.screenVersion;
    pageShowScreen(pc.mode == kModeGraphics, screen_.rgba.data(), screen_.widthPx, screen_.heightPx,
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
    composeTextCell(pc, pc.cursorColumn, pc.cursorRow, cursorOn, screen_);
    pageShowScreen(false, screen_.rgba.data(), screen_.widthPx, screen_.heightPx, nullptr, pc.cursorColumn,
                   pc.cursorRow, pc.cursorColumn * kCellWidthPx, pc.cursorRow * kCellHeightPx, kCellWidthPx,
                   kCellHeightPx);
}

// The page never runs out of keys: the wait lasts until a key comes, however
// long, and a closed page ends the run with the page.
KeyWait WebFrontEnd::awaitKey(Machine& pc) {
    if (pc.screenVersion != shownVersion_) present(pc, true);
    while (pc.keys.count == 0) pageWaitForKey();
    return KeyWait::KeyReady;
}

void WebFrontEnd::finish(Machine& pc, int code, bool) {
    present(pc, true);
    pageFinished(code);
}

}  // namespace host::web
