// The terminal front end's two halves that need no terminal: the key decoder
// and the composition of what the terminal shows.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/host/pc/cp852.h"
#include "platform/host/pc/font.h"
#include "platform/host/pc/machine.h"
#include "platform/picture_record.h"
#include "platform/host/terminal/key_decoder.h"
#include "platform/host/terminal/terminal_screen.h"
#include "support/machine_fixture.h"
#include "picture/picture.h"

namespace host {
namespace {

// --- Keys ------------------------------------------------------------------------

// The keys of a whole byte string; "|" in it stands for a pause long enough
// for the decoder's timeout.
std::vector<Key> decode(const std::string& bytes) {
    KeyDecoder decoder;
    std::vector<Key> keys;
    auto take = [&](const KeyDecoder::Keys& out) {
        for (int i = 0; i < out.count; ++i) keys.push_back(out.keys[i]);
    };
    for (char byte : bytes) {
        if (byte == '|')
            take(decoder.timedOut());
        else
            take(decoder.feed(static_cast<uint8_t>(byte)));
    }
    return keys;
}

std::string show(const std::vector<Key>& keys) {
    std::string out;
    char item[16];
    for (Key key : keys) {
        snprintf(item, sizeof item, key.code ? "%02x " : "0:%02x ", key.code ? key.code : key.scan);
        out += item;
    }
    return out;
}

Key ext(uint8_t scanCode) { return Key{0, scanCode}; }
Key chr(uint8_t code) { return Key{code, 0}; }

TEST(KeyDecoder, TerminalBytesBecomePcKeys) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<Key> keys;
    };
    const Case cases[] = {
        {"text", "Az 9~", {chr('A'), chr('z'), chr(' '), chr('9'), chr('~')}},
        {"Enter as CR or LF", "\r\n", {chr(13), chr(13)}},
        {"Backspace as DEL or BS", std::string("\x7f\x08"), {chr(8), chr(8)}},
        {"control codes, Ctrl-C among them", "\x03\x01\x13\x04\x06\x1a", {chr(3), chr(1), chr(19), chr(4), chr(6), chr(26)}},
        {"Ctrl-@ is the PC's code 0 key", std::string(1, '\0'), {ext(scan::kCtrl2)}},
        {"Polish letters to CP852", "\xc4\x85\xc5\xbc\xc5\x81\xc3\xb3", {chr(0xA5), chr(0xBE), chr(0x9D), chr(0xA2)}},
        {"CP852 lacks these: euro, CJK, emoji", "\xe2\x82\xac\xe6\x97\xa5\xf0\x9f\x98\x80x", {chr('x')}},
        {"overlong and stray bytes", "\xc0\xaf\xe0\x80\xaf\x80\xff" "a", {chr('a')}},
        {"a cut UTF-8 character gives way to the next byte", "\xc5" "b\xe2\x82" "c", {chr('b'), chr('c')}},
        {"cursor keys, CSI and SS3", "\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA\x1bOD",
         {ext(scanCode(ExtendedKey::Up)), ext(scanCode(ExtendedKey::Down)), ext(scanCode(ExtendedKey::Right)), ext(scanCode(ExtendedKey::Left)), ext(scanCode(ExtendedKey::Up)), ext(scanCode(ExtendedKey::Left))}},
        {"modifiers are not told apart", "\x1b[1;5C\x1b[1;2H", {ext(scanCode(ExtendedKey::Right)), ext(scanCode(ExtendedKey::Home))}},
        {"editing keys", "\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1b[7~\x1b[8~",
         {ext(scanCode(ExtendedKey::Home)), ext(scanCode(ExtendedKey::End)), ext(scanCode(ExtendedKey::Home)), ext(scanCode(ExtendedKey::End)), ext(scanCode(ExtendedKey::Insert)),
          ext(scanCode(ExtendedKey::Delete)), ext(scanCode(ExtendedKey::PageUp)), ext(scanCode(ExtendedKey::PageDown)), ext(scanCode(ExtendedKey::Home)), ext(scanCode(ExtendedKey::End))}},
        {"F1-F12 as xterm sends them",
         "\x1bOP\x1bOQ\x1bOR\x1bOS\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
         {ext(0x3B), ext(0x3C), ext(0x3D), ext(0x3E), ext(0x3F), ext(0x40), ext(0x41), ext(0x42), ext(0x43),
          ext(0x44), ext(0x85), ext(0x86)}},
        {"F1-F5 as the Linux console sends them", "\x1b[[A\x1b[[E\x1b[11~", {ext(0x3B), ext(0x3F), ext(0x3B)}},
        {"Shift-Tab and keypad Enter", "\x1b[Z\x1bOM", {ext(scan::kShiftTab), chr(13)}},
        {"sequences of no key are dropped", "\x1b[<0;3;4M\x1b[I\x1b[200~x\x1b[201~\x1b[?1;2c\x1b[99~",
         {chr('x')}},
        {"Esc alone, after the pause", "a\x1b|b", {chr('a'), chr(27), chr('b')}},
        {"Esc and a letter or digit at once are Alt with it", "\x1bx\x1bQ\x1b" "7", {ext(altScan('x')), ext(altScan('q')), ext(altScan('7'))}},
        {"Esc and another key at once are both", "\x1b!\x1b\x1b[A\x1b\r", {chr(27), chr('!'), chr(27), ext(scanCode(ExtendedKey::Up)), chr(27), chr(13)}},
        {"a sequence cut off by a pause is dropped", "\x1b[1|A\x1bO|B", {chr('A'), chr('B')}},
        {"a control byte breaks a sequence and counts", "\x1b[1\r\x1bO\x01\x1b[[\x13", {chr(13), chr(1), chr(19)}},
        {"a runaway sequence ends with its final byte", "\x1b[" + std::string(200, '1') + "xy", {chr('y')}},
    };
    for (const Case& c : cases) EXPECT_EQ(show(decode(c.bytes)), show(c.keys)) << c.what;
}

TEST(KeyDecoder, AnyByteStreamLeavesItReadyForTheNextKey) {
    // Whatever came before, a pause and a plain key give that key alone.
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<uint8_t>(seed >> 16);
    };
    KeyDecoder decoder;
    for (int round = 0; round < 20000; ++round) {
        int length = 1 + next() % 64;
        for (int i = 0; i < length; ++i) {
            // Mostly the bytes that start and fill sequences, to get deep into them.
            uint8_t byte = next();
            if (byte < 96) byte = "\x1b[O;0123456789~A\xc5\xe2\xf0\x82"[byte % 20];
            KeyDecoder::Keys keys = decoder.feed(byte);
            ASSERT_LE(keys.count, 4);
            for (int k = 0; k < keys.count; ++k) {
                if (keys.keys[k].code == 0) {
                    ASSERT_NE(keys.keys[k].scan, 0);  // never a bare code 0
                }
            }
        }
        decoder.timedOut();
        KeyDecoder::Keys keys = decoder.feed('a');
        ASSERT_EQ(keys.count, 1) << "round " << round;
        ASSERT_EQ(keys.keys[0].code, 'a');
        ASSERT_EQ(decoder.timeoutMs(), -1);
    }
}

TEST(KeyDecoder, AsksForATimeoutOnlyWhileSomethingIsPending) {
    KeyDecoder decoder;
    EXPECT_EQ(decoder.timeoutMs(), -1);
    decoder.feed(0x1B);
    EXPECT_EQ(decoder.timeoutMs(), kEscapeTimeoutMs);
    decoder.feed('[');
    EXPECT_EQ(decoder.timeoutMs(), kSequenceTimeoutMs);
    decoder.feed('A');
    EXPECT_EQ(decoder.timeoutMs(), -1);
    decoder.feed(0xC5);  // half a letter: the next byte settles it, no timer needed
    EXPECT_EQ(decoder.timeoutMs(), -1);
}

// --- Colours -----------------------------------------------------------------------

TEST(TerminalColours, DepthComesFromTheEnvironment) {
    struct Case {
        const char* colorterm;
        const char* term;
        ColourDepth depth;
    };
    const Case cases[] = {
        {"truecolor", "xterm-256color", ColourDepth::Direct24}, {"24bit", "xterm", ColourDepth::Direct24},
        {nullptr, "tmux-256color", ColourDepth::Indexed256},    {"yes", "xterm-256color", ColourDepth::Indexed256},
        {nullptr, "xterm", ColourDepth::Basic16},               {nullptr, nullptr, ColourDepth::Basic16},
        {"", "linux", ColourDepth::Basic16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(colourDepthFor(c.colorterm, c.term), c.depth) << (c.colorterm ? c.colorterm : "-") << " " << (c.term ? c.term : "-");
}

// The best of the 240 by brute force, to hold the mapping to.
uint8_t bestOf240(Rgb colour) {
    static const std::vector<Oklab> palette = [] {
        std::vector<Oklab> labs(256);
        for (int i = 16; i < 256; ++i) labs[i] = toOklab(xtermColour(uint8_t(i)));
        return labs;
    }();
    Oklab lab = toOklab(colour);
    uint8_t best = 16;
    for (int i = 17; i < 256; ++i)
        if (oklabDistance(lab, palette[i]) < oklabDistance(lab, palette[best])) best = uint8_t(i);
    return best;
}

// Chroma from which a colour is clearly coloured: the navy of a suit, a brown
// wood, a sky blue are beyond it.
constexpr float kClearlyColoured = 0.075f;

bool neutral(Rgb c) { return c.r == c.g && c.g == c.b; }
float chroma(Rgb c) {
    Oklab lab = toOklab(c);
    return sqrtf(lab.a * lab.a + lab.b * lab.b);
}

TEST(TerminalColours, NearestColoursOfThePalettes) {
    for (uint8_t i = 0; i < 16; ++i) EXPECT_EQ(nearest16(textColour(i)), i);
    EXPECT_EQ(nearest16(Rgb{250, 240, 80}), 14);
    EXPECT_EQ(nearest256(Rgb{0x55, 0x55, 0xFF}), 63);  // cube 1,1,5
    EXPECT_EQ(nearest256(Rgb{0, 0, 0}), 16);
    EXPECT_EQ(nearest256(Rgb{255, 255, 255}), 231);
    EXPECT_EQ(nearest256(Rgb{128, 128, 128}), 244);  // the grey ramp is closer than the cube
    for (int i = 16; i < 256; ++i) EXPECT_EQ(nearest256(xtermColour(uint8_t(i))), i) << i;
    // Never one of the 16 that terminals theme; always the best of the 240,
    // and a clearly coloured one never a grey.
    uint32_t seed = 7;
    for (int n = 0; n < 3000; ++n) {
        seed = seed * 1103515245u + 12345u;
        Rgb c{uint8_t(seed >> 8), uint8_t(seed >> 16), uint8_t(seed >> 24)};
        uint8_t got = nearest256(c);
        ASSERT_GE(got, 16);
        if (chroma(c) < 0.005f) {
            ASSERT_EQ(got, bestOf240(c)) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        }
        if (chroma(c) >= kClearlyColoured) {
            ASSERT_FALSE(neutral(xtermColour(got))) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        }
    }
}

TEST(TerminalColours, OrderedDitheringMixesTheTwoNearestColours) {
    // Colours between those of the palette: the 4x4 pattern's mean is nearer
    // the colour than the nearest of the 16 alone.
    for (Rgb c : {Rgb{0x18, 0x18, 0x18}, Rgb{0x30, 0x30, 0x30}, Rgb{0xC0, 0x80, 0x40}, Rgb{0x40, 0x60, 0xC0}, Rgb{0x80, 0xD0, 0x80}}) {
        Oklab lab = toOklab(c);
        Oklab mean{0, 0, 0};
        for (uint16_t y = 0; y < 4; ++y) {
            for (uint16_t x = 0; x < 4; ++x) {
                Oklab p = toOklab(textColour(dithered16(c, x, y)));
                mean = Oklab{mean.l + p.l / 16, mean.a + p.a / 16, mean.b + p.b / 16};
            }
        }
        EXPECT_LT(oklabDistance(lab, mean), 0.7f * oklabDistance(lab, toOklab(textColour(nearest16(c)))))
            << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
    // The palette's own colours stay as they are.
    for (uint8_t i = 0; i < 16; ++i)
        for (uint16_t y = 0; y < 4; ++y)
            for (uint16_t x = 0; x < 4; ++x) ASSERT_EQ(dithered16(textColour(i), x, y), i) << int(i);
}

// --- What the terminal shows --------------------------------------------------------

// The pen as it stands after the encoder wrote the cell before (column, row).
TerminalPen encodeChangesPenAfter(const TerminalScreen& screen, uint16_t column, uint16_t row) {
    const TerminalCell& last = screen.at(column - 1, row);
    return TerminalPen{column, row, true, true, last.foreground, last.background};
}

Rgb unpack(TerminalColour c) { return Rgb{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)}; }
TerminalColour rgb(Rgb c) { return terminalColour(c, ColourDepth::Direct24); }

struct TerminalScreenTest : ::testing::Test, support::FreshMachine {
    TerminalScreen screen;

    TerminalScreenTest() { resetMachine(pc); }

    std::string rowText(uint16_t row, uint16_t from = 0, uint16_t count = 0xFFFF) {
        std::string out;
        char utf8[4];
        for (uint16_t c = from; c < screen.columns && c < from + count; ++c)
            out.append(utf8, size_t(encodeUtf8(screen.at(c, row).codepoint, utf8)));
        return out;
    }

    std::string allText() {
        std::string all;
        for (uint16_t r = 0; r < screen.rows; ++r) all += rowText(r) + "\n";
        return all;
    }

    void compose(uint16_t columns, uint16_t rows, ColourDepth depth = ColourDepth::Direct24) {
        composeScreen(pc, columns, rows, depth, screen);
    }

    void setDac(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
        writePort(pc, kDacWriteIndexPort, index);
        writePort(pc, kDacDataPort, r);
        writePort(pc, kDacDataPort, g);
        writePort(pc, kDacDataPort, b);
    }
};

TEST(PictureLayout, FitsThePictureShapeAndCentresIt) {
    struct Case {
        uint16_t columns, rows;
        PictureLayout layout;
    };
    const Case cases[] = {
        {80, 25, {0, 0, 80, 50}},     {81, 26, {0, 0, 81, 50}},   {160, 50, {0, 0, 160, 100}}, {80, 24, {2, 0, 76, 47}},
        {200, 50, {20, 0, 160, 100}}, {120, 40, {0, 1, 120, 75}}, {80, 60, {0, 17, 80, 50}},
    };
    for (const Case& c : cases) {
        PictureLayout got = pictureLayout(c.columns, c.rows);
        EXPECT_EQ(got.left, c.layout.left) << c.columns << "x" << c.rows;
        EXPECT_EQ(got.top, c.layout.top) << c.columns << "x" << c.rows;
        EXPECT_EQ(got.widthCells, c.layout.widthCells) << c.columns << "x" << c.rows;
        EXPECT_EQ(got.heightHalfRows, c.layout.heightHalfRows) << c.columns << "x" << c.rows;
    }
}

TEST_F(TerminalScreenTest, TextConsoleInVgaColoursCentredWithItsCursor) {
    setTextColor(pc, 14);
    setTextBackground(pc, 1);
    writeText(pc, text::ref("Zdrav\xA9"));  // the last one is CP852's ę
    compose(100, 31);
    EXPECT_EQ(rowText(3, 10, 6), "Zdravę");
    const TerminalCell& cell = screen.at(10, 3);
    EXPECT_EQ(cell.foreground, rgb(textColour(14)));
    EXPECT_EQ(cell.background, rgb(textColour(1)));
    EXPECT_EQ(screen.at(9, 3).background, kTerminalDefault);  // the border is the terminal's own
    EXPECT_TRUE(screen.cursorVisible);
    EXPECT_EQ(screen.cursorColumn, 16);
    EXPECT_EQ(screen.cursorRow, 3);
    // 16 colours: the attribute's own numbers.
    compose(80, 25, ColourDepth::Basic16);
    EXPECT_EQ(screen.at(0, 0).foreground, 14u);
    EXPECT_EQ(screen.at(0, 0).background, 1u);
}

TEST_F(TerminalScreenTest, TwentyFourRowsShowTheRowsThatHoldTheCursor) {
    setCursorCell(pc, 0, 0);
    writeText(pc, text::ref("top"));
    setCursorCell(pc, 0, 24);
    writeText(pc, text::ref("bottom"));
    setCursorCell(pc, 0, 3);
    compose(80, 24);
    EXPECT_EQ(rowText(0, 0, 3), "top");
    EXPECT_EQ(screen.cursorRow, 3);
    setCursorCell(pc, 6, 24);
    compose(80, 24);
    EXPECT_EQ(rowText(23, 0, 6), "bottom");
    EXPECT_EQ(rowText(0, 0, 3), "   ");
    EXPECT_TRUE(screen.cursorVisible);
    EXPECT_EQ(screen.cursorRow, 23);
    EXPECT_EQ(screen.cursorColumn, 6);
    EXPECT_FALSE(screen.tooSmall);
}

TEST_F(TerminalScreenTest, PictureInHalfBlocksAveragingThePixelsEachCovers) {
    setVideoMode(pc, kModeGraphics);
    setDac(1, 63, 0, 0);
    setDac(2, 0, 63, 0);
    // Terminal cell (0, 0) at 80x25 covers pixels 0-3 by 0-7: red above, green below.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) pc.pixels[y * 320 + x] = y < 4 ? 1 : 2;
    // Cell (1, 0): half its upper pixels red, the rest black.
    for (int y = 0; y < 4; ++y)
        for (int x = 4; x < 8; ++x) pc.pixels[y * 320 + x] = (x & 1) ? 1 : 0;
    compose(80, 25);
    EXPECT_EQ(screen.at(0, 0).codepoint, 0x2580u);
    EXPECT_EQ(screen.at(0, 0).foreground, rgb(Rgb{255, 0, 0}));
    EXPECT_EQ(screen.at(0, 0).background, rgb(Rgb{0, 255, 0}));
    EXPECT_EQ(screen.at(1, 0).foreground, rgb(Rgb{127, 0, 0}));
    EXPECT_EQ(screen.at(1, 0).background, rgb(Rgb{0, 0, 0}));
    EXPECT_EQ(screen.at(5, 5).codepoint, uint32_t(' '));  // uniform cells need no block
    EXPECT_FALSE(screen.cursorVisible);
    compose(80, 25, ColourDepth::Indexed256);
    EXPECT_EQ(screen.at(0, 0).foreground, 196u);
    EXPECT_EQ(screen.at(0, 0).background, 46u);
}

TEST_F(TerminalScreenTest, TextOverThePictureReadsAsWordsAtEverySize) {
    setVideoMode(pc, kModeGraphics);
    setDac(7, 0, 0, 63);
    for (int i = 0; i < 64000; ++i) pc.pixels[i] = 7;  // a blue picture
    setCursorCell(pc, 1, 2);
    drawText(pc, text::ref("Hi, I'm Tovik!"), 9);
    setCursorCell(pc, 1, 4);
    drawText(pc, text::ref("ok"), 9);
    setCursorCell(pc, 30, 4);
    drawText(pc, text::ref("far"), 9);

    struct Case {
        uint16_t columns, rows;
    };
    for (Case c : {Case{80, 25}, Case{80, 24}, Case{100, 30}, Case{160, 50}, Case{200, 60}, Case{240, 75}, Case{97, 41}}) {
        compose(c.columns, c.rows);
        PictureLayout layout = pictureLayout(c.columns, c.rows);
        auto left = [&](int cell) { return uint16_t(layout.left + (cell * 8 * layout.widthCells + 319) / 320); };
        std::string all = allText();
        // Each run of text packed from its first cell's left edge, once.
        int greetingRow = -1, echoRow = -1;
        for (uint16_t r = 0; r < screen.rows; ++r) {
            if (rowText(r, left(1), 14) == "Hi, I'm Tovik!") greetingRow = r;
            if (rowText(r, left(1), 3) == "ok ") echoRow = r;
        }
        ASSERT_GE(greetingRow, 0) << c.columns << "x" << c.rows << "\n" << all;
        ASSERT_GT(echoRow, greetingRow) << c.columns << "x" << c.rows;
        EXPECT_EQ(rowText(uint16_t(echoRow), left(30), 3), "far") << c.columns << "x" << c.rows;
        EXPECT_EQ(all.find('H'), all.rfind('H')) << c.columns << "x" << c.rows;
        // The text and its band in the background's colour: no half blocks,
        // no cut letters, under the text cells on every row of the band.
        const TerminalCell& letter = screen.at(left(1), uint16_t(greetingRow));
        EXPECT_EQ(letter.background, rgb(Rgb{0, 0, 0}));
        EXPECT_EQ(letter.foreground, rgb(textColour(9))) << "the index's standard colour over a black DAC entry";
        for (uint16_t r = 0; r < screen.rows; ++r) {
            uint32_t middle = uint32_t(2 * (r - layout.top) + 1) * 200 / layout.heightHalfRows;
            if (r < layout.top || middle / 8 != 2) continue;
            for (uint16_t x = left(1); x < left(15); ++x) {
                ASSERT_NE(screen.at(x, r).codepoint, 0x2580u) << c.columns << "x" << c.rows << " row " << r;
                ASSERT_EQ(screen.at(x, r).background, rgb(Rgb{0, 0, 0}));
            }
        }
        // Beside the text, the picture.
        EXPECT_EQ(screen.at(left(20), uint16_t(greetingRow)).background, rgb(Rgb{0, 0, 255}));
    }
}

TEST_F(TerminalScreenTest, ACellThatThePictureCoveredAfterTheTextShowsThePicture) {
    setVideoMode(pc, kModeGraphics);
    setDac(5, 0, 0, 63);
    setCursorCell(pc, 3, 0);
    drawText(pc, text::ref("AB"), 7);
    EXPECT_TRUE(cellShowsText(pc, 3, 0));
    for (int y = 0; y < 8; ++y)
        for (int x = 24; x < 32; ++x) storeFramebufferByte(pc, static_cast<uint16_t>(y * 320 + x), 5);  // over the 'A'
    EXPECT_FALSE(cellShowsText(pc, 3, 0));
    EXPECT_TRUE(cellShowsText(pc, 4, 0));
    compose(80, 25);
    EXPECT_EQ(screen.at(6, 0).codepoint, uint32_t(' '));
    EXPECT_EQ(screen.at(6, 0).background, rgb(Rgb{0, 0, 255}));
    EXPECT_EQ(screen.at(8, 0).codepoint, uint32_t('B'));
}

TEST_F(TerminalScreenTest, ATooSmallTerminalGetsTheMessageWhole) {
    for (auto [columns, rows] : {std::pair<uint16_t, uint16_t>{79, 25}, {80, 23}, {20, 10}}) {
        compose(columns, rows);
        std::string squeezed;  // the message with the line breaks and padding taken out
        for (char c : allText())
            if ((c != ' ' && c != '\n') || (!squeezed.empty() && squeezed.back() != ' ')) squeezed += c == '\n' ? ' ' : c;
        EXPECT_NE(squeezed.find("needs a terminal of at least 80x24"), std::string::npos) << squeezed;
        EXPECT_NE(squeezed.find("this one is " + std::to_string(columns) + "x" + std::to_string(rows)),
                  std::string::npos)
            << squeezed;
        EXPECT_NE(squeezed.find("press Ctrl-C to leave"), std::string::npos) << squeezed;
        EXPECT_TRUE(screen.tooSmall);
        EXPECT_FALSE(screen.cursorVisible);
    }
    compose(5, 1);  // far too small: what fits, nothing out of bounds
    EXPECT_EQ(rowText(0), "The  ");
}

TEST_F(TerminalScreenTest, ChangesAreSentWithTheBytesTheyNeed) {
    struct Case {
        ColourDepth depth;
        const char* start;
    };
    const Case cases[] = {
        {ColourDepth::Basic16, "\x1b[94;40mab\x1b[91mc "},
        {ColourDepth::Indexed256, "\x1b[38;5;63;48;5;16mab\x1b[38;5;203mc "},
        {ColourDepth::Direct24, "\x1b[38;2;85;85;255;48;2;0;0;0mab\x1b[38;2;255;85;85mc "},
    };
    for (const Case& c : cases) {
        resetMachine(pc);
        setTextColor(pc, 9);
        writeText(pc, text::ref("ab"));
        setTextColor(pc, 12);
        writeText(pc, text::ref("c"));
        TerminalScreen blank, before, after;
        blankScreen(80, 25, c.depth, blank);
        composeScreen(pc, 80, 25, c.depth, before);
        TerminalPen pen{0, 0, true, true, kTerminalDefault, kTerminalDefault};  // a cleared terminal
        std::string all = encodeChanges(blank, before, pen);
        EXPECT_EQ(all.compare(0, strlen(c.start), c.start), 0) << all.substr(0, 60);
        // Rows after the first begin with a move; the rest of a row is blanks
        // on the same background: no more colour changes.
        EXPECT_EQ(all.find("\x1b[", strlen(c.start)), all.find("\x1b[2;1H"));

        // Typing on: the colour is still set and the cursor stands after the
        // last character, so each character alone is sent.
        pen = encodeChangesPenAfter(before, 3, 0);
        writeText(pc, text::ref("d"));
        composeScreen(pc, 80, 25, c.depth, after);
        EXPECT_EQ(encodeChanges(before, after, pen), "d");
        writeText(pc, text::ref("e"));
        composeScreen(pc, 80, 25, c.depth, before);
        EXPECT_EQ(encodeChanges(after, before, pen), "e");
        // Elsewhere in the row: a move within it, the colour, the character.
        setCursorCell(pc, 10, 0);
        setTextColor(pc, 9);
        writeText(pc, text::ref("f"));
        composeScreen(pc, 80, 25, c.depth, after);
        std::string moved = encodeChanges(before, after, pen);
        EXPECT_EQ(moved.substr(0, 6), "\x1b[11G\x1b") << moved;
        EXPECT_EQ(moved.back(), 'f');
        // A terminal in an unknown state: a full move and both colours.
        TerminalPen unknown;
        std::string fresh = encodeChanges(blank, after, unknown);
        EXPECT_EQ(fresh.compare(0, 6 + strlen(c.start) - 4, std::string("\x1b[1;1H") + std::string(c.start).substr(0, strlen(c.start) - 4)), 0) << fresh.substr(0, 40);
    }
}

TEST_F(TerminalScreenTest, TranscriptLeavesOutTheBlankEnds) {
    endLine(pc);
    setTextColor(pc, 13);
    writeText(pc, text::ref("Bye  "));
    endLine(pc);
    setTextColor(pc, 7);
    endLine(pc);
    endLine(pc);
    EXPECT_EQ(textTranscript(pc, ColourDepth::Basic16), "\x1b[0m\r\n\x1b[0;95mBye\x1b[0m\r\n");
    clearScreen(pc);
    EXPECT_EQ(textTranscript(pc, ColourDepth::Basic16), "");
}

// --- The carried picture in 256 colours ----------------------------------------------

std::vector<uint8_t> carriedPicture() {
    std::string path = __FILE__;
    path = path.substr(0, path.rfind("/src/")) + "/assets/tovik.gif";
    std::vector<uint8_t> bytes;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        int c;
        while ((c = fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
        fclose(f);
    }
    return bytes;
}

// The picture as the program shows it, through the picture decoder.
bool showCarriedPicture(Machine& pc) {
    std::vector<uint8_t> block = carriedPicture();
    if (block.size() < 6) return false;
    memcpy(block.data(), platform::kBlockSignature, platform::kBlockSignatureBytes);  // the block's signature takes the place of "GIF89a"
    int fd = memfd_create("terminal-picture", 0);
    bool ok = fd >= 0 && write(fd, block.data(), block.size()) == ssize_t(block.size());
    pc.exePath = "/proc/self/fd/" + std::to_string(fd);
    pc.pictureOffset = 0;
    picture::PictureState state;
    ok = ok && picture::openPicture(pc, state) == picture::OpenResult::Ready;
    if (ok) {
        setVideoMode(pc, kModeGraphics);
        picture::drawPicture(pc, state);
    }
    picture::closePicture(pc, state);
    if (fd >= 0) close(fd);
    return ok;
}

TEST_F(TerminalScreenTest, TheCarriedPictureKeepsItsColoursIn256) {
    ASSERT_TRUE(showCarriedPicture(pc));
    for (auto [columns, rows] : {std::pair<uint16_t, uint16_t>{80, 25}, {240, 75}}) {
        TerminalScreen exact, mapped;
        composeScreen(pc, columns, rows, ColourDepth::Direct24, exact);
        composeScreen(pc, columns, rows, ColourDepth::Indexed256, mapped);
        double ours = 0, best = 0, pixels = 0, coloured = 0, turnedGrey = 0, cells = 0, greyCells = 0;
        auto measure = [&](TerminalColour truth, TerminalColour shown) {
            Rgb c = unpack(truth);
            Oklab lab = toOklab(c);
            ours += oklabDistance(lab, toOklab(xtermColour(uint8_t(shown))));
            best += oklabDistance(lab, toOklab(xtermColour(bestOf240(c))));
            pixels += 1;
            if (chroma(c) >= kClearlyColoured) {
                coloured += 1;
                if (neutral(xtermColour(uint8_t(shown)))) turnedGrey += 1;
            }
        };
        for (size_t i = 0; i < exact.cells.size(); ++i) {
            const TerminalCell& truth = exact.cells[i];
            const TerminalCell& shown = mapped.cells[i];
            if (truth.background == kTerminalDefault) continue;
            Rgb upper = unpack(truth.codepoint == 0x2580u ? truth.foreground : truth.background);
            Rgb lower = unpack(truth.background);
            measure(truth.background, shown.background);
            if (truth.codepoint == 0x2580u) measure(truth.foreground, shown.foreground);
            // A cell (two pixels) whose mean colour is clearly coloured keeps a hue.
            Rgb mean{uint8_t((upper.r + lower.r) / 2), uint8_t((upper.g + lower.g) / 2), uint8_t((upper.b + lower.b) / 2)};
            if (chroma(mean) >= kClearlyColoured) {
                cells += 1;
                bool upperGrey = neutral(xtermColour(uint8_t(truth.codepoint == 0x2580u ? shown.foreground : shown.background)));
                if (upperGrey && neutral(xtermColour(uint8_t(shown.background)))) greyCells += 1;
            }
        }
        printf("%ux%u: mean OKLab distance %.4f (best per cell %.4f, ratio %.3f); "
               "%.0f clearly coloured pixels, %.1f %% of them grey; %.0f clearly coloured cells, %.0f of them grey\n",
               columns, rows, ours / pixels, best / pixels, ours / best, coloured, 100 * turnedGrey / coloured,
               cells, greyCells);
        EXPECT_LE(ours, best * 1.05);
        EXPECT_EQ(turnedGrey, 0);
        EXPECT_EQ(greyCells, 0);
    }
}

}  // namespace
}  // namespace host
