// The window's drawing and keys, without a display: the screen images, the
// 4:3 layout, the sharp scaler and the key map.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/host/pc/font.h"
#include "platform/host/pc/machine.h"
#include "platform/host/window/keyboard_map.h"
#include "platform/host/window/screen_image.h"
#include "support/machine_fixture.h"

namespace host::window {
namespace {

using support::freshMachine;

uint32_t pixelAt(const Image& image, int x, int y) { return image.pixels[static_cast<size_t>(y) * image.widthPx + x]; }

// A glyph line of `ch` whose eighth dot is lit, or -1.
int lineWithEighthDot(uint8_t ch) {
    for (int line = 0; line < 16; ++line)
        if (kGlyphs8x16[ch][line] & 1) return line;
    return -1;
}

TEST(WindowTextImage, NinthColumnRepeatsTheEighthOnlyForTheLineDrawingBytes) {
    struct Case {
        uint8_t ch;
        bool repeats;
    };
    // Line drawing and blocks from 0xC0 to 0xDF; the shades 0xB0 to 0xB2 just
    // below the range light their eighth dot too, but get no ninth.
    for (Case c : {Case{0xC0, true}, Case{0xC4, true}, Case{0xC5, true}, Case{0xDB, true}, Case{0xDF, true},
                   Case{0xB0, false}, Case{0xB1, false}, Case{0xB2, false}}) {
        const int line = lineWithEighthDot(c.ch);
        ASSERT_GE(line, 0) << std::hex << int(c.ch);
        auto pc = freshMachine();
        pc->text[3][5] = TextCell{c.ch, 0x0F};
        Image image;
        paintScreenImage(*pc, false, image);
        const int y = 3 * kTextCellHeightPx + line;
        EXPECT_EQ(pixelAt(image, 5 * 9 + 7, y), toPixel(textColour(15))) << std::hex << int(c.ch);
        EXPECT_EQ(pixelAt(image, 5 * 9 + 8, y), c.repeats ? toPixel(textColour(15)) : toPixel(textColour(0))) << std::hex << int(c.ch);
    }
}

TEST(WindowTextImage, CellsTakeForegroundAndBackgroundFromTheAttribute) {
    auto pc = freshMachine();
    pc->text[0][0] = TextCell{0xDB, 0x1E};  // full block, yellow on blue
    pc->text[0][1] = TextCell{' ', 0x1E};
    Image image;
    paintScreenImage(*pc, false, image);
    ASSERT_EQ(image.widthPx, 720);
    ASSERT_EQ(image.heightPx, 400);
    EXPECT_EQ(pixelAt(image, 3, 8), 0xFFFFFF55u);
    EXPECT_EQ(pixelAt(image, 9 + 3, 8), 0xFF0000AAu);
    EXPECT_EQ(pixelAt(image, 2 * 9, 8), 0xFF000000u);  // an untouched cell: grey on black, blank
}

TEST(WindowTextImage, CursorIsAnUnderlineOnScanLines13And14InTheCellsColour) {
    auto pc = freshMachine();
    pc->text[24][0] = TextCell{' ', 0x0C};
    pc->cursorColumn = 0;
    pc->cursorRow = 24;
    Image lit, dark;
    paintScreenImage(*pc, true, lit);
    paintScreenImage(*pc, false, dark);
    for (int line = 0; line < 16; ++line) {
        const bool underline = line == 13 || line == 14;
        for (int x = 0; x < 9; ++x) {
            EXPECT_EQ(pixelAt(lit, x, 24 * 16 + line), underline ? toPixel(textColour(12)) : toPixel(textColour(0))) << line;
            EXPECT_EQ(pixelAt(dark, x, 24 * 16 + line), toPixel(textColour(0)));
        }
    }
    // Redrawing the cursor's cell alone gives the same image as a whole redraw.
    renderTextCell(*pc, 0, 24, true, dark);
    EXPECT_EQ(dark.pixels, lit.pixels);
}

TEST(WindowGraphicsImage, PixelsGoThroughTheColourRegistersWidenedTo8Bits) {
    auto pc = freshMachine();
    setVideoMode(*pc, kModeGraphics);
    pc->dac[200][0] = 63;
    pc->dac[200][1] = 42;
    pc->dac[200][2] = 1;
    pc->pixels[319] = 200;            // end of the first row
    pc->pixels[kVisiblePixels] = 200;  // past the visible screen
    pc->cursorColumn = pc->cursorRow = 0;
    Image image;
    paintScreenImage(*pc, true, image);
    ASSERT_EQ(image.widthPx, 320);
    ASSERT_EQ(image.heightPx, 200);
    EXPECT_EQ(pixelAt(image, 319, 0), 0xFFFFAA04u);
    EXPECT_EQ(pixelAt(image, 0, 0), toPixel(registerColour(*pc, 0)));  // no cursor in the graphics mode
    EXPECT_EQ(image.pixels.size(), size_t{kVisiblePixels});
}

TEST(WindowLayout, FourByThreeCentredAndWholeMultiplesWhereTheyFit) {
    struct Case {
        int outW, outH, srcW, srcH;
        int x, y, w, h, mx, my;
        bool integral;
    };
    const Case cases[] = {
        {960, 720, 720, 400, 0, 0, 960, 720, 1, 1, false},     // exactly 4:3
        {1000, 600, 720, 400, 100, 0, 800, 600, 1, 1, false},  // wide: bars left and right
        {800, 800, 320, 200, 0, 100, 800, 600, 2, 3, false},   // tall: bars above and below
        {1600, 1200, 320, 200, 0, 0, 1600, 1200, 5, 6, true},  // 320x200 at 5x6
        {1920, 1200, 320, 200, 160, 0, 1600, 1200, 5, 6, true},
        {1441, 1081, 720, 400, 0, 0, 1441, 1081, 2, 2, false},  // 1441 x 1080.75: as wide as fits
        {200, 100, 720, 400, 33, 0, 133, 100, 1, 1, false},     // smaller than the source
    };
    for (const Case& c : cases) {
        const Layout l = computeLayout(c.outW, c.outH, c.srcW, c.srcH);
        EXPECT_EQ(l.x, c.x) << c.outW << "x" << c.outH;
        EXPECT_EQ(l.y, c.y) << c.outW << "x" << c.outH;
        EXPECT_EQ(l.widthPx, c.w) << c.outW << "x" << c.outH;
        EXPECT_EQ(l.heightPx, c.h) << c.outW << "x" << c.outH;
        EXPECT_EQ(l.multipleX, c.mx) << c.outW << "x" << c.outH;
        EXPECT_EQ(l.multipleY, c.my) << c.outW << "x" << c.outH;
        EXPECT_EQ(l.integral, c.integral) << c.outW << "x" << c.outH;
    }
    EXPECT_EQ(computeLayout(0, 0, 320, 200).widthPx, 0);  // a window without pixels draws nothing
}

Image row(std::vector<uint32_t> pixels) {
    Image image;
    image.widthPx = static_cast<int>(pixels.size());
    image.heightPx = 1;
    image.pixels = std::move(pixels);
    return image;
}

std::vector<uint32_t> scaleRow(const Image& source, int destinationW) {
    Layout layout;
    layout.widthPx = destinationW;
    layout.heightPx = 1;
    layout.multipleX = destinationW / source.widthPx > 0 ? destinationW / source.widthPx : 1;
    SharpScaler scaler;
    scaler.configure(source.widthPx, 1, layout);
    std::vector<uint32_t> out(static_cast<size_t>(destinationW));
    scaler.draw(source, Span{0, 0, destinationW, 1}, out.data(), destinationW);
    return out;
}

TEST(WindowSharpScaler, NearestToTheWholeMultipleThenOneLinearStep) {
    const uint32_t k0 = 0xFF000000, k255 = 0xFFFFFFFF, kHalf = 0xFF808080;
    // Two pixels to five: doubled to 0 0 255 255, then stretched by 5/4. Plain
    // bilinear would give 0 26 128 230 255, blurring both pixels.
    EXPECT_EQ(scaleRow(row({k0, k255}), 5), (std::vector<uint32_t>{k0, k0, kHalf, k255, k255}));
    // A whole multiple is pure nearest-neighbour.
    EXPECT_EQ(scaleRow(row({k0, k255, k0}), 9),
              (std::vector<uint32_t>{k0, k0, k0, k255, k255, k255, k0, k0, k0}));
    // At any size each pixel blends at most two neighbours: a lone lit pixel
    // never spreads beyond the pixels that touch its own span.
    for (int width = 7; width <= 40; ++width) {
        const std::vector<uint32_t> out = scaleRow(row({k0, k0, k255, k0, k0, k0, k0}), width);
        for (int x = 0; x < width; ++x) {
            const double centre = (x + 0.5) * 7 / width;
            if (centre < 1.5 || centre > 4.0) {
                EXPECT_EQ(out[static_cast<size_t>(x)], k0) << width << " " << x;
            }
        }
    }
}

TEST(WindowSharpScaler, ChangedCellsRedrawOnlyTheirNeighbourhood) {
    Image before, after;
    auto pc = freshMachine();
    paintScreenImage(*pc, false, before);
    pc->text[10][40] = TextCell{'X', 0x0F};
    paintScreenImage(*pc, false, after);
    const Span changed = changedSpan(before, after);
    EXPECT_GE(changed.x0, 40 * 9);
    EXPECT_LE(changed.x1, 41 * 9);
    EXPECT_GE(changed.y0, 10 * 16);
    EXPECT_LE(changed.y1, 11 * 16);
    EXPECT_TRUE(changedSpan(after, after).empty());

    SharpScaler scaler;
    const Layout layout = computeLayout(1440, 1080, 720, 400);
    scaler.configure(720, 400, layout);
    const Span area = scaler.affected(changed);
    // 2x horizontally, 2.7x vertically: the cell and at most a pixel around it.
    EXPECT_GE(area.x0, changed.x0 * 2 - 1);
    EXPECT_LE(area.x1, changed.x1 * 2 + 1);
    EXPECT_GE(area.y0, changed.y0 * 27 / 10 - 2);
    EXPECT_LE(area.y1, changed.y1 * 27 / 10 + 2);
    // Drawing only that area gives what a whole redraw gives.
    std::vector<uint32_t> whole(static_cast<size_t>(layout.widthPx) * layout.heightPx);
    std::vector<uint32_t> partial(whole.size());
    scaler.draw(before, Span{0, 0, layout.widthPx, layout.heightPx}, partial.data(), layout.widthPx);
    scaler.draw(after, area, partial.data() + static_cast<size_t>(area.y0) * layout.widthPx + area.x0, layout.widthPx);
    scaler.draw(after, Span{0, 0, layout.widthPx, layout.heightPx}, whole.data(), layout.widthPx);
    EXPECT_EQ(partial, whole);
}

TEST(WindowKeys, PressesGiveControlCodesAndExtendedKeysWithBiosScanCodes) {
    struct Case {
        SDL_Keycode sym;
        uint16_t mod;
        bool gives;
        uint8_t code, scan;
    };
    const Case cases[] = {
        {SDLK_RETURN, 0, true, 13, 0},          {SDLK_KP_ENTER, KMOD_NUM, true, 13, 0},
        {SDLK_BACKSPACE, 0, true, 8, 0},        {SDLK_ESCAPE, 0, true, 27, 0},
        {SDLK_TAB, 0, true, 9, 0},              {SDLK_a, KMOD_LCTRL, true, 1, 0},
        {SDLK_c, KMOD_RCTRL, true, 3, 0},       {SDLK_d, KMOD_LCTRL, true, 4, 0},
        {SDLK_f, KMOD_LCTRL, true, 6, 0},       {SDLK_s, KMOD_LCTRL | KMOD_SHIFT, true, 19, 0},
        {SDLK_z, KMOD_LCTRL, true, 26, 0},      {SDLK_UP, 0, true, 0, 0x48},
        {SDLK_LEFT, KMOD_LCTRL, true, 0, 0x73}, {SDLK_F1, 0, true, 0, 0x3B},
        {SDLK_F1, KMOD_LSHIFT, true, 0, 0x54},  {SDLK_F12, 0, true, 0, 0x86},
        {SDLK_DELETE, 0, true, 0, 0x53},        {SDLK_KP_8, 0, true, 0, 0x48},  // Num Lock off
        {SDLK_KP_5, 0, true, 0, 0x4C},          {SDLK_KP_8, KMOD_NUM, false, 0, 0},  // a digit: comes as text
        {SDLK_a, 0, false, 0, 0},               {SDLK_a, KMOD_LSHIFT, false, 0, 0},
        {SDLK_a, KMOD_LCTRL | KMOD_RALT, false, 0, 0},  // AltGr as Ctrl+Alt: its letter comes as text
        {SDLK_LSHIFT, KMOD_LSHIFT, false, 0, 0},
        {SDLK_a, KMOD_LALT, true, 0, 0x1E},     {SDLK_m, KMOD_LALT, true, 0, 0x32},
        {SDLK_z, KMOD_LALT, true, 0, 0x2C},     {SDLK_1, KMOD_LALT, true, 0, 0x78},
        {SDLK_0, KMOD_LALT, true, 0, 0x81},     {SDLK_F1, KMOD_LALT, true, 0, 0x68},
        {SDLK_s, KMOD_RALT, false, 0, 0},       // AltGr+s: its ś comes as text
    };
    for (const Case& c : cases) {
        Key key{0xEE, 0xEE};
        EXPECT_EQ(keyForPress(c.sym, c.mod, key), c.gives) << int(c.sym) << " mod " << c.mod;
        if (!c.gives) continue;
        EXPECT_EQ(key.code, c.code) << int(c.sym) << " mod " << c.mod;
        EXPECT_EQ(key.scan, c.scan) << int(c.sym) << " mod " << c.mod;
    }
}

TEST(WindowKeys, CopyAndPasteAreCtrlShiftWithTheLayoutsLetterOrElseItsPlace) {
    constexpr SDL_Keycode kCyrillicEs = 0x441, kCyrillicEm = 0x43C;  // on the C and V keys of a Russian layout
    struct Case {
        SDL_Keycode sym;
        SDL_Scancode place;
        uint16_t mod;
        Shortcut is;
    };
    const Case cases[] = {
        {SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL | KMOD_LSHIFT, Shortcut::Copy},
        {SDLK_v, SDL_SCANCODE_V, KMOD_RCTRL | KMOD_RSHIFT | KMOD_CAPS, Shortcut::Paste},
        {kCyrillicEs, SDL_SCANCODE_C, KMOD_LCTRL | KMOD_LSHIFT, Shortcut::Copy},
        {kCyrillicEm, SDL_SCANCODE_V, KMOD_LCTRL | KMOD_LSHIFT, Shortcut::Paste},
        {SDLK_c, SDL_SCANCODE_I, KMOD_LCTRL | KMOD_LSHIFT, Shortcut::Copy},   // Dvorak: by the letter
        {SDLK_j, SDL_SCANCODE_C, KMOD_LCTRL | KMOD_LSHIFT, Shortcut::Neither},   // not by the place
        {SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL, Shortcut::Neither},                 // Ctrl-C: the program's
        {kCyrillicEs, SDL_SCANCODE_C, KMOD_LSHIFT, Shortcut::Neither},
        {SDLK_x, SDL_SCANCODE_X, KMOD_LCTRL | KMOD_LSHIFT, Shortcut::Neither},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shortcutOf(c.sym, c.place, c.mod), c.is) << int(c.sym) << " at " << int(c.place);
}

}  // namespace
}  // namespace host::window
