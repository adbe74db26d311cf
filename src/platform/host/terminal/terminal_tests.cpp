// The terminal front end's two halves that need no terminal: the key decoder
// and the composition of what the terminal shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/host/pc/font.h"
#include "platform/host/pc/machine.h"
#include "platform/host/terminal/key_decoder.h"
#include "platform/host/terminal/terminal_screen.h"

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
        {"Esc and a key at once are both", "\x1bx\x1b\x1b[A", {chr(27), chr('x'), chr(27), ext(scanCode(ExtendedKey::Up))}},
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

TEST(TerminalColours, NearestColoursOfThePalettes) {
    for (uint8_t i = 0; i < 16; ++i) EXPECT_EQ(nearest16(kVgaTextColours[i]), i);
    EXPECT_EQ(nearest16(Rgb{250, 240, 80}), 14);
    EXPECT_EQ(nearest256(Rgb{0x55, 0x55, 0xFF}), 63);  // cube 1,1,5
    EXPECT_EQ(nearest256(Rgb{0, 0, 0}), 16);
    EXPECT_EQ(nearest256(Rgb{255, 255, 255}), 231);
    EXPECT_EQ(nearest256(Rgb{128, 128, 128}), 244);  // the grey ramp is closer than the cube
    EXPECT_EQ(nearest256(Rgb{0xAA, 0x55, 0x00}), 16 + 36 * 3 + 6 * 1);
}

// --- What the terminal shows --------------------------------------------------------

struct TerminalScreenTest : ::testing::Test {
    std::unique_ptr<Machine> owned = std::make_unique<Machine>();
    Machine& pc = *owned;
    TerminalScreen screen;

    TerminalScreenTest() { resetMachine(pc); }

    std::string rowText(uint16_t row, uint16_t from = 0, uint16_t count = 0xFFFF) {
        std::string out;
        for (uint16_t c = from; c < screen.columns && c < from + count; ++c) appendUtf8(out, screen.at(c, row).codepoint);
        return out;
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
        {80, 25, {0, 0, 80, 50}},   {81, 26, {0, 0, 81, 50}},     {160, 50, {0, 0, 160, 100}},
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
    composeScreen(pc, 100, 31, screen);
    EXPECT_EQ(rowText(3, 10, 6), "Zdravę");
    const TerminalCell& cell = screen.at(10, 3);
    EXPECT_EQ(cell.foreground, kVgaTextColours[14]);
    EXPECT_EQ(cell.background, kVgaTextColours[1]);
    EXPECT_FALSE(cell.plain);
    EXPECT_TRUE(screen.at(9, 3).plain);  // the border is the terminal's own
    EXPECT_TRUE(screen.cursorVisible);
    EXPECT_EQ(screen.cursorColumn, 16);
    EXPECT_EQ(screen.cursorRow, 3);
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
    composeScreen(pc, 80, 25, screen);
    EXPECT_EQ(screen.at(0, 0).codepoint, 0x2580u);
    EXPECT_EQ(screen.at(0, 0).foreground, (Rgb{255, 0, 0}));
    EXPECT_EQ(screen.at(0, 0).background, (Rgb{0, 255, 0}));
    EXPECT_EQ(screen.at(1, 0).foreground, (Rgb{127, 0, 0}));
    EXPECT_EQ(screen.at(1, 0).background, (Rgb{0, 0, 0}));
    EXPECT_EQ(screen.at(5, 5).codepoint, uint32_t(' '));  // uniform cells need no block
    EXPECT_FALSE(screen.cursorVisible);
}

TEST_F(TerminalScreenTest, TextOverThePictureIsReadableAtItsCells) {
    setVideoMode(pc, kModeGraphics);
    setCursorCell(pc, 1, 2);
    drawText(pc, text::ref("Hi!"), 9);
    setCursorCell(pc, 0, 3);
    drawText(pc, text::ref("ok"), 0);  // drawn in the background's colour: nothing to see

    // 80x25: every graphics cell is two terminal columns of one row.
    composeScreen(pc, 80, 25, screen);
    EXPECT_EQ(rowText(2, 0, 8), "  H i ! ");
    EXPECT_EQ(rowText(3, 0, 4), "    ");
    // The DAC is still black: the text takes its index's standard colour.
    EXPECT_EQ(screen.at(2, 2).foreground, kVgaTextColours[9]);
    EXPECT_EQ(screen.at(2, 2).background, (Rgb{0, 0, 0}));

    // With the picture's colours loaded, those are used.
    setDac(9, 63, 63, 0);
    composeScreen(pc, 80, 25, screen);
    EXPECT_EQ(screen.at(2, 2).foreground, (Rgb{255, 255, 0}));

    // 160x50: four columns by two rows a cell, the character at the top left.
    composeScreen(pc, 160, 50, screen);
    EXPECT_EQ(rowText(4, 4, 12), "H   i   !   ");
    EXPECT_EQ(rowText(5, 4, 12), std::string(12, ' '));
    EXPECT_EQ(screen.at(5, 5).background, (Rgb{0, 0, 0}));

    // 120x40 (no whole cells): each character still shows once.
    composeScreen(pc, 120, 40, screen);
    std::string all;
    for (uint16_t r = 0; r < screen.rows; ++r) all += rowText(r);
    EXPECT_EQ(all.find('H'), all.rfind('H'));
    EXPECT_NE(all.find("H  i  !"), std::string::npos);
}

TEST_F(TerminalScreenTest, ACellThatThePictureCoveredAfterTheTextShowsThePicture) {
    setVideoMode(pc, kModeGraphics);
    setDac(5, 0, 0, 63);
    setCursorCell(pc, 3, 0);
    drawText(pc, text::ref("AB"), 7);
    EXPECT_TRUE(cellShowsText(pc, 3, 0));
    for (int y = 0; y < 8; ++y)
        for (int x = 24; x < 32; ++x) framebuffer(pc)[y * 320 + x] = 5;  // over the 'A'
    EXPECT_FALSE(cellShowsText(pc, 3, 0));
    EXPECT_TRUE(cellShowsText(pc, 4, 0));
    composeScreen(pc, 80, 25, screen);
    EXPECT_EQ(screen.at(6, 0).codepoint, uint32_t(' '));
    EXPECT_EQ(screen.at(6, 0).background, (Rgb{0, 0, 255}));
    EXPECT_EQ(screen.at(8, 0).codepoint, uint32_t('B'));
}

TEST_F(TerminalScreenTest, ATooSmallTerminalGetsTheMessageWhole) {
    for (auto [columns, rows] : {std::pair<uint16_t, uint16_t>{79, 25}, {80, 24}, {20, 10}}) {
        composeScreen(pc, columns, rows, screen);
        std::string all;
        for (uint16_t r = 0; r < rows; ++r) all += rowText(r) + " ";
        std::string squeezed;  // the message with the line breaks and padding taken out
        for (char c : all)
            if (c != ' ' || (!squeezed.empty() && squeezed.back() != ' ')) squeezed += c;
        EXPECT_NE(squeezed.find("make the terminal at least 80x25"), std::string::npos) << squeezed;
        EXPECT_NE(squeezed.find("this one is " + std::to_string(columns) + "x" + std::to_string(rows)),
                  std::string::npos)
            << squeezed;
        EXPECT_FALSE(screen.cursorVisible);
    }
    composeScreen(pc, 5, 1, screen);  // far too small: what fits, nothing out of bounds
    EXPECT_EQ(rowText(0), "The  ");
}

TEST_F(TerminalScreenTest, RowsCarryColourChangesOnlyWhereColoursChange) {
    setTextColor(pc, 9);
    writeText(pc, text::ref("ab"));
    setTextColor(pc, 12);
    writeText(pc, text::ref("c"));
    composeScreen(pc, 80, 25, screen);
    auto startsWith = [](const std::string& text, const std::string& prefix) {
        return text.compare(0, prefix.size(), prefix) == 0;
    };
    EXPECT_TRUE(startsWith(encodeRow(screen, 0, ColourDepth::Basic16), "\x1b[1;1H\x1b[0m\x1b[94;40mab\x1b[91mc "));
    EXPECT_TRUE(startsWith(encodeRow(screen, 0, ColourDepth::Indexed256),
                           "\x1b[1;1H\x1b[0m\x1b[38;5;63;48;5;16mab\x1b[38;5;203mc "));
    std::string direct = encodeRow(screen, 0, ColourDepth::Direct24);
    EXPECT_TRUE(startsWith(direct, "\x1b[1;1H\x1b[0m\x1b[38;2;85;85;255;48;2;0;0;0mab\x1b[38;2;255;85;85mc "));
    // The rest of the row is spaces on the same background: no more colour changes.
    EXPECT_EQ(direct.find("\x1b[", 50), direct.size() - 4);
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

}  // namespace
}  // namespace host
