// The terminal front end's two halves that need no terminal: the key decoder
// and the composition of what the terminal shows.
#include <gtest/gtest.h>
#include <iconv.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/host/pc/cp852.h"
#include "platform/host/pc/font.h"
#include "platform/host/pc/machine.h"
#include "platform/host/terminal/key_decoder.h"
#include "platform/host/terminal/terminal_output.h"
#include "platform/host/terminal/terminal_probe.h"
#include "platform/host/terminal/terminal_screen.h"
#include "support/machine_fixture.h"

namespace host {
namespace {

// --- Keys ------------------------------------------------------------------------

// The keys of a whole byte string; "|" in it stands for a pause long enough
// for the decoder's timeout.
std::vector<Key> decode(const std::string& bytes, bool expectingAnswers = false) {
    KeyDecoder decoder;
    decoder.expectAnswers(expectingAnswers);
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

// Keys are compared as text, so that a failed case prints readable lists. A plain key shows its
// code, 'A' as "41 ", and a key of code 0 its scan code, F1 as "0:3b ".
std::string show(const std::vector<Key>& keys) {
    std::string out;
    char item[16];
    for (Key key : keys) {
        // Either format takes exactly one number. The longest item, such as "0:ff ", is five
        // characters and the terminating zero, well inside the 16 bytes.
        snprintf(item, sizeof item, key.code ? "%02x " : "0:%02x ", key.code ? key.code : key.scan);
        out += item;
    }
    return out;
}

// A key without a character has code 0 and is told by its scan code alone, as on the PC.
Key ext(uint8_t scanCode) { return Key{0, scanCode}; }
// The scan code is left 0 here, and show() prints it only for code 0, so these comparisons say
// nothing about the scan code of a plain key.
Key chr(uint8_t code) { return Key{code, 0}; }

// Bytes from the terminal and the keys they must give.
struct KeyCase {
    const char* what;
    std::string bytes;
    std::vector<Key> keys;
};

TEST(KeyDecoder, TerminalBytesBecomePcKeys) {
    const KeyCase cases[] = {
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
        {"answers between typed keys are no keys",
         "a\x1bP1$r48:2::1:2:3m\x1b\\b\x1b]4;1;rgb:cd/00/00\x07" "c\x1b[?62;22c\x1b[6;16;8td", {chr('a'), chr('b'), chr('c'), chr('d')}},
        {"a control string cut by a control byte that counts, or by an ESC that is no ST",
         "\x1bP1abc\rx\x1b]4;1\x18\x1b]4;1\x1b[Ay", {chr(13), chr('x'), chr(0x18), ext(scanCode(ExtendedKey::Up)), chr('y')}},
        {"a control string cut off by a pause is dropped", "\x1b]11;rgb|z", {chr('z')}},
        {"ESC ] or ESC P and no answer's text: Alt with ] or P, then the keys", "ab\x1b]cd\x1bPhi\x1b]\x1b[A",
         {chr('a'), chr('b'), ext(0x1B), chr('c'), chr('d'), ext(altScan('p')), chr('h'), chr('i'), ext(0x1B),
          ext(scanCode(ExtendedKey::Up))}},
        {"Alt with ] or P alone, after the pause", "\x1b]|x\x1bP|y", {ext(0x1B), chr('x'), ext(altScan('p')), chr('y')}},
        {"Alt with punctuation", "\x1b;\x1b/\x1b=", {ext(0x27), ext(0x35), ext(0x83)}},
        {"an answer that never ends is given up at the pause, the keys after it keys",
         "a\x1b]4;1;rgb:cd|bc\x1bP1$r0;48|de", {chr('a'), chr('b'), chr('c'), chr('d'), chr('e')}},
    };
    for (const KeyCase& c : cases) EXPECT_EQ(show(decode(c.bytes)), show(c.keys)) << c.what;
}

TEST(KeyDecoder, WhileAnswersAreAwaitedALoneEscWaitsForTheirRest) {
    // "|" is a pause past the decoder's timeout: one past the Esc key's wait,
    // two past the answers'.
    const KeyCase cases[] = {
        {"ESC alone, then the rest of an answer", "a\x1b|]4;1;rgb:cd/00/00\x07" "b\x1b|[?64;1c" "c\x1b|P1$r0m\x1b\\d",
         {chr('a'), chr('b'), chr('c'), chr('d')}},
        {"ESC and no answer after it: the Esc key and then the key", "a\x1b|x\x1b|O", {chr('a'), chr(27), chr('x'), chr(27), chr('O')}},
        {"the Esc key alone, after the longer wait", "a\x1b||b", {chr('a'), chr(27), chr('b')}},
        {"Esc and a key at once are still Alt with it", "\x1bx", {ext(altScan('x'))}},
    };
    for (const KeyCase& c : cases) EXPECT_EQ(show(decode(c.bytes, true)), show(c.keys)) << c.what;
}

TEST(KeyDecoder, AnyByteStreamLeavesItReadyForTheNextKey) {
    // Whatever came before, a pause and a plain key give that key alone.
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed gives the same bytes on each run, so a
    // failure can be repeated. It hands out bits 16 to 23 because the lowest bits of such a
    // generator repeat after very few steps.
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
            // The 96 values below 96 fall four to one on the 24 bytes of the literal, so each of
            // these is equally likely; values from 96 up are fed as they are. A byte added to the
            // literal needs the 24 changed too, or it is never picked.
            if (byte < 96) byte = "\x1b[O;0123456789~A\xc5\xe2\xf0\x82P]\\\x07"[byte % 24];
            KeyDecoder::Keys keys = decoder.feed(byte);
            // One byte can settle several pending keys, but a single call must not return more
            // than four.
            ASSERT_LE(keys.count, 4);
            for (int k = 0; k < keys.count; ++k) {
                if (keys.keys[k].code == 0) {
                    ASSERT_NE(keys.keys[k].scan, 0);  // never a bare code 0
                }
            }
        }
        // The pause settles whatever the random bytes left open, and its keys are of no interest
        // here. Without it a pending Esc would join the 'a' below into Alt-A, and an open sequence
        // would swallow it.
        decoder.timedOut();
        KeyDecoder::Keys keys = decoder.feed('a');
        ASSERT_EQ(keys.count, 1) << "round " << round;
        ASSERT_EQ(keys.keys[0].code, 'a');
        // -1 says that the decoder waits for nothing, so the caller needs no timer.
        ASSERT_EQ(decoder.timeoutMs(), -1);
    }
}

TEST(KeyDecoder, HandsOverEachAnswerWhole) {
    struct Case {
        std::string bytes;
        TerminalAnswer::Kind kind;
        std::string text;
        // A CSI answer's last byte is kept apart from its text, so "\x1b[6;20;10t" gives "6;20;10"
        // and 't'. A 0 marks the control strings, for which the final byte is not compared.
        char final;
    };
    const Case cases[] = {
        {"\x1bP1$r0;48:2::1:2:3m\x1b\\", TerminalAnswer::Kind::Dcs, "1$r0;48:2::1:2:3m", 0},
        {"\x1b]4;9;rgb:ffff/5555/5555\x07", TerminalAnswer::Kind::Osc, "4;9;rgb:ffff/5555/5555", 0},
        {"\x1b[?62;22c", TerminalAnswer::Kind::Csi, "?62;22", 'c'},
        {"\x1b[6;20;10t", TerminalAnswer::Kind::Csi, "6;20;10", 't'},
    };
    for (const Case& c : cases) {
        KeyDecoder decoder;
        int answers = 0;
        for (size_t i = 0; i < c.bytes.size(); ++i) {
            KeyDecoder::Keys keys = decoder.feed(uint8_t(c.bytes[i]));
            EXPECT_EQ(keys.count, 0);
            answers += keys.answered;
            // The answer has to be reported on its very last byte and on none before: for a string
            // closed by ESC and a backslash that is the backslash, not the ESC.
            EXPECT_EQ(keys.answered, i + 1 == c.bytes.size()) << c.text;
        }
        // The answer is read from the decoder after the loop, with no feed in between that could
        // begin another one.
        const TerminalAnswer& got = decoder.answer();
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(got.kind, c.kind) << c.text;
        // The length has to bound the text: a full buffer, as in the long case below, has no room
        // for a terminating zero.
        EXPECT_EQ(std::string(got.text, got.length), c.text);
        if (c.final) {
            EXPECT_EQ(got.final, c.final);
        }
        EXPECT_FALSE(got.cut);
    }
    // Longer than the buffer: its start, marked cut, and still no key.
    KeyDecoder decoder;
    // The 1000 digits must stay more than the answer's buffer holds. If that buffer grows to 1000
    // bytes or beyond, this string no longer overflows it and the checks for the cut fail.
    for (char byte : "\x1b]" + std::string(1000, '7')) EXPECT_EQ(decoder.feed(uint8_t(byte)).count, 0);
    // Even after an overflow the decoder follows the string to its end, so the BEL closes it as an
    // answer and is not taken for a typed key.
    EXPECT_TRUE(decoder.feed(0x07).answered);
    EXPECT_TRUE(decoder.answer().cut);
    EXPECT_EQ(decoder.answer().length, sizeof decoder.answer().text);
}

TEST(TerminalProbe, AnswersTellWhatTheTerminalHas) {
    struct Case {
        const char* what;
        std::string bytes;
        // Whether takeAnswer() found something it could use in at least one of the case's answers.
        // A refusal counts too: "1+r" and "0+r" both tell something, though only the first grants
        // direct colour.
        bool told;
        bool direct;
        // Bit n stands for palette entry n, so an answer about entry 12 sets 1u << 12. Sixteen
        // bits hold the entries 0 to 15, and an answer about entry 16 is turned down.
        uint16_t paletteKnown;
        Rgb colour;  // of the entry told
        // Width first here, while the terminal's answer gives the height first: "\x1b[6;17;9t" is
        // a cell 9 wide and 17 high.
        uint16_t cellWidth, cellHeight;
        bool attributes;
    };
    // Palette digits are scaled by how many there are, so that the highest value gives 255: "cdcd"
    // of "ffff" is 205, "5c" of "ff" is 92, and the single digit 8 of 15 is 8 * 17 = 136. More
    // than four digits make the whole answer void.
    const Case cases[] = {
        {"direct colour kept, colons", "\x1bP1$r0;48:2::1:2:3m\x1b\\", true, true, 0, {}, 0, 0, false},
        {"direct colour kept, semicolons", "\x1bP1$r48;2;1;2;3m\x1b\\", true, true, 0, {}, 0, 0, false},
        {"mapped to the 256: no direct colour", "\x1bP1$r48;5;16m\x1b\\", true, false, 0, {}, 0, 0, false},
        {"the RGB capability", "\x1bP1+r524742=382F382F38\x1b\\", true, true, 0, {}, 0, 0, false},
        {"the Tc capability", "\x1bP1+r5463\x1b\\", true, true, 0, {}, 0, 0, false},
        {"a capability refused", "\x1bP0+r524742\x1b\\", true, false, 0, {}, 0, 0, false},
        {"palette, four digits", "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\", true, false, 1u << 1, {205, 0, 0}, 0, 0, false},
        {"palette, two digits, BEL", "\x1b]4;12;rgb:5c/5c/ff\x07", true, false, 1u << 12, {92, 92, 255}, 0, 0, false},
        {"palette, one digit", "\x1b]4;15;rgb:f/8/0\x07", true, false, 1u << 15, {255, 136, 0}, 0, 0, false},
        {"palette entry past 15", "\x1b]4;16;rgb:ff/ff/ff\x07", false, false, 0, {}, 0, 0, false},
        {"palette, five digits", "\x1b]4;3;rgb:fffff/0/0\x07", false, false, 0, {}, 0, 0, false},
        {"palette, not rgb", "\x1b]4;3;cmyk:1/2/3/4\x07", false, false, 0, {}, 0, 0, false},
        {"cell size", "\x1b[6;17;9t", true, false, 0, {}, 9, 17, false},
        {"cell size of nothing", "\x1b[6;0;9t", false, false, 0, {}, 0, 0, false},
        {"window size, not the cell's", "\x1b[4;600;800t", false, false, 0, {}, 0, 0, false},
        {"device attributes", "\x1b[?64;1;2;6;22c", true, false, 0, {}, 0, 0, true},
        {"a key's sequence", "\x1b[I", false, false, 0, {}, 0, 0, false},
    };
    for (const Case& c : cases) {
        KeyDecoder decoder;
        TerminalTraits traits;
        bool told = false;
        // takeAnswer() stands before the ||, so it is called for each answer even once `told` is
        // true; the other way round, later answers would not reach the traits.
        for (char byte : c.bytes)
            if (decoder.feed(uint8_t(byte)).answered) told = takeAnswer(decoder.answer(), traits) || told;
        EXPECT_EQ(told, c.told) << c.what;
        EXPECT_EQ(traits.directColour, c.direct) << c.what;
        EXPECT_EQ(traits.paletteKnown, c.paletteKnown) << c.what;
        for (int n = 0; n < 16; ++n) {
            // Colours are compared only for the entries that the case expects to be known, each
            // with the case's one colour. The rest of the table is not looked at.
            if (c.paletteKnown & (1u << n)) {
                EXPECT_EQ(traits.basic[n].r, c.colour.r) << c.what;
                EXPECT_EQ(traits.basic[n].g, c.colour.g) << c.what;
                EXPECT_EQ(traits.basic[n].b, c.colour.b) << c.what;
            }
        }
        EXPECT_EQ(traits.cellWidthPx, c.cellWidth) << c.what;
        EXPECT_EQ(traits.cellHeightPx, c.cellHeight) << c.what;
        EXPECT_EQ(traits.attributesSeen, c.attributes) << c.what;
    }
    // The questions: the device attributes last, each other one only when wanted.
    EXPECT_EQ(probeQueries(ProbeQuestions{}), "\x1b[c");
    std::string all = probeQueries(ProbeQuestions{true, true, true});
    // The query is three bytes long, so a last occurrence at size - 3 means that nothing follows
    // it. Terminals answer in the order asked and nearly all answer this one, so its reply can
    // mark that no further answer is to be expected.
    EXPECT_EQ(all.rfind("\x1b[c"), all.size() - 3);
    // The direct colour question sets a background, asks which attributes are now set, and ends
    // with "\x1b[0m", so that the background does not stay behind. For the palette only the first
    // and the last entry's questions are looked for.
    for (const char* part : {"\x1b[48:2::1:2:3m\x1bP$qm\x1b\\\x1b[0m", "\x1bP+q524742;5463\x1b\\", "\x1b]4;0;?\x1b\\",
                             "\x1b]4;15;?\x1b\\", "\x1b[16t"})
        EXPECT_NE(all.find(part), std::string::npos) << part;
}

TEST(KeyDecoder, AsksForATimeoutOnlyWhileSomethingIsPending) {
    KeyDecoder decoder;
    EXPECT_EQ(decoder.timeoutMs(), -1);
    decoder.feed(0x1B);
    EXPECT_EQ(decoder.timeoutMs(), kEscapeTimeoutMs);
    decoder.feed('[');
    EXPECT_EQ(decoder.timeoutMs(), kAnswerTimeoutMs);
    decoder.feed('A');
    EXPECT_EQ(decoder.timeoutMs(), -1);
    // An answer's text may pause for more than half a second.
    for (char byte : std::string("\x1b]4;1;rgb:cd")) decoder.feed(static_cast<uint8_t>(byte));
    EXPECT_GT(decoder.timeoutMs(), 600);
    decoder.feed('\x07');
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
    // A null pointer stands for a variable that is not set, which has to be as harmless as an
    // empty one. A COLORTERM that is neither "truecolor" nor "24bit", such as "yes", leaves the
    // decision to TERM.
    const Case cases[] = {
        {"truecolor", "xterm-256color", ColourDepth::Direct24}, {"24bit", "xterm", ColourDepth::Direct24},
        {nullptr, "tmux-256color", ColourDepth::Indexed256},    {"yes", "xterm-256color", ColourDepth::Indexed256},
        {nullptr, "xterm", ColourDepth::Basic16},               {nullptr, nullptr, ColourDepth::Basic16},
        {"", "linux", ColourDepth::Basic16},
    };
    // A null char pointer must not be streamed, so the failure message shows "-" in its place.
    for (const Case& c : cases)
        EXPECT_EQ(colourDepthFor(c.colorterm, c.term), c.depth) << (c.colorterm ? c.colorterm : "-") << " " << (c.term ? c.term : "-");
}

// The best of the 240 by brute force, to hold the mapping to.
uint8_t bestOf240(Rgb colour) {
    Oklab lab = toOklab(colour);
    uint8_t best = 16;
    for (int i = 17; i < 256; ++i)
        if (oklabDistance(lab, toOklab(xtermColour(uint8_t(i)))) < oklabDistance(lab, toOklab(xtermColour(best))))
            best = uint8_t(i);
    return best;
}

// xterm's own 16, in its numbering, as its OSC 4 answers tell them.
const Rgb kXterm16[16] = {{0, 0, 0},       {205, 0, 0},   {0, 205, 0},   {205, 205, 0},  {0, 0, 238},   {205, 0, 205},
                          {0, 205, 205},   {229, 229, 229}, {127, 127, 127}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
                          {92, 92, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

TEST(TerminalColours, NearestColoursOfThePalettes) {
    ColourMatcher vga;
    for (uint8_t i = 0; i < 16; ++i) EXPECT_EQ(vga.nearest16(textColour(i)), i);
    EXPECT_EQ(vga.nearest16(Rgb{250, 240, 80}), 14);
    // The terminal's own 16, told in its numbering, are matched in the console's.
    ColourMatcher xterm;
    xterm.setBasicPalette(kXterm16);
    EXPECT_EQ(xterm.nearest16(Rgb{200, 10, 10}), 4);   // ANSI 1, red
    EXPECT_EQ(xterm.nearest16(Rgb{10, 10, 230}), 1);   // ANSI 4, blue
    EXPECT_EQ(xterm.nearest16(Rgb{200, 200, 10}), 6);  // ANSI 3, yellow
    for (uint8_t n = 0; n < 16; ++n) EXPECT_EQ(ansiColourNumber(ansiColourNumber(n)), n);
    EXPECT_EQ(nearest256(Rgb{0x55, 0x55, 0xFF}), 63);  // cube 1,1,5
    EXPECT_EQ(nearest256(Rgb{128, 128, 128}), 244);    // the grey ramp is closer than the cube
    for (int i = 16; i < 256; ++i) EXPECT_EQ(nearest256(xtermColour(uint8_t(i))), i) << i;
    // Never one of the 16 that terminals theme; always the best of the 240.
    uint32_t seed = 7;
    for (int n = 0; n < 500; ++n) {
        seed = seed * 1103515245u + 12345u;
        Rgb c{uint8_t(seed >> 8), uint8_t(seed >> 16), uint8_t(seed >> 24)};
        ASSERT_EQ(nearest256(c), bestOf240(c)) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

// --- How the eye sees an area ----------------------------------------------------------

struct Lab {
    double l, a, b;
};

double linearOf(uint8_t v) {
    double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : pow((c + 0.055) / 1.055, 2.4);
}

// CIELAB (D65) of a colour given in linear sRGB.
Lab labOfLinear(const double* rgb) {
    const double xyz[3] = {0.4124564 * rgb[0] + 0.3575761 * rgb[1] + 0.1804375 * rgb[2],
                           0.2126729 * rgb[0] + 0.7151522 * rgb[1] + 0.0721750 * rgb[2],
                           0.0193339 * rgb[0] + 0.1191920 * rgb[1] + 0.9503041 * rgb[2]};
    const double white[3] = {0.95047, 1.0, 1.08883};
    double f[3];
    for (int i = 0; i < 3; ++i) {
        double t = xyz[i] / white[i];
        f[i] = t > 216.0 / 24389 ? cbrt(t) : t * 24389.0 / 27 / 116 + 16.0 / 116;
    }
    return Lab{116 * f[1] - 16, 500 * (f[0] - f[1]), 200 * (f[1] - f[2])};
}

double hueAngle(const Lab& c) { return atan2(c.b, c.a) * 180 / M_PI; }

double ciede2000(const Lab& x, const Lab& y) {
    const double rad = M_PI / 180;
    double cMean = (hypot(x.a, x.b) + hypot(y.a, y.b)) / 2;
    double g = 0.5 * (1 - sqrt(pow(cMean, 7) / (pow(cMean, 7) + pow(25.0, 7))));
    double a1 = (1 + g) * x.a, a2 = (1 + g) * y.a;
    double c1 = hypot(a1, x.b), c2 = hypot(a2, y.b);
    double h1 = fmod(atan2(x.b, a1) / rad + 360, 360), h2 = fmod(atan2(y.b, a2) / rad + 360, 360);
    double dh = h2 - h1;
    if (c1 * c2 == 0) dh = 0;
    else if (dh > 180) dh -= 360;
    else if (dh < -180) dh += 360;
    double dH = 2 * sqrt(c1 * c2) * sin(dh / 2 * rad);
    double lMean = (x.l + y.l) / 2, cpMean = (c1 + c2) / 2;
    double hMean = h1 + h2;
    if (c1 * c2 != 0) hMean = fabs(h1 - h2) <= 180 ? hMean / 2 : (hMean < 360 ? (hMean + 360) / 2 : (hMean - 360) / 2);
    double t = 1 - 0.17 * cos((hMean - 30) * rad) + 0.24 * cos(2 * hMean * rad) + 0.32 * cos((3 * hMean + 6) * rad) -
               0.20 * cos((4 * hMean - 63) * rad);
    double theta = 30 * exp(-pow((hMean - 275) / 25, 2));
    double rc = 2 * sqrt(pow(cpMean, 7) / (pow(cpMean, 7) + pow(25.0, 7)));
    double sl = 1 + 0.015 * pow(lMean - 50, 2) / sqrt(20 + pow(lMean - 50, 2));
    double sc = 1 + 0.045 * cpMean, sh = 1 + 0.015 * cpMean * t;
    double rt = -sin(2 * theta * rad) * rc;
    double dl = (y.l - x.l) / sl, dc = (c2 - c1) / sc, dhs = dH / sh;
    return sqrt(dl * dl + dc * dc + dhs * dhs + rt * dc * dhs);
}

TEST(TerminalColours, Ciede2000OfPublishedPairs) {
    // Pairs from Sharma, Wu and Dalal's test data for the formula.
    EXPECT_NEAR(ciede2000(Lab{50, 2.6772, -79.7751}, Lab{50, 0, -82.7485}), 2.0425, 1e-4);
    EXPECT_NEAR(ciede2000(Lab{50, -1.3802, -84.2814}, Lab{50, 0, -82.7485}), 1.0000, 1e-4);
    EXPECT_NEAR(ciede2000(Lab{50, 2.5, 0}, Lab{73, 25, -18}), 27.1492, 1e-4);
    EXPECT_NEAR(ciede2000(Lab{2.0776, 0.0795, -1.1350}, Lab{0.9033, -0.0636, -0.5514}), 0.9082, 1e-4);
}

TEST(TerminalColours, MixesStandForTheirColour) {
    // Between the palette's colours, a mix's mean (in linear light, as the
    // eye blends it) is nearer than the nearest colour alone; the palette's
    // own colours stay themselves.
    ColourMatcher vga, xterm;
    xterm.setBasicPalette(kXterm16);
    auto shown = [&](const ColourMatcher& m, ColourDepth depth, uint8_t index) {
        if (depth == ColourDepth::Indexed256) return xtermColour(index);
        return &m == &vga ? textColour(index) : kXterm16[ansiColourNumber(index)];
    };
    struct Palette {
        const ColourMatcher& matcher;
        ColourDepth depth;
    };
    for (const Palette& p : {Palette{vga, ColourDepth::Basic16}, Palette{xterm, ColourDepth::Basic16},
                             Palette{vga, ColourDepth::Indexed256}}) {
        for (Rgb c : {Rgb{0x18, 0x18, 0x18}, Rgb{0x30, 0x30, 0x30}, Rgb{0xC0, 0x80, 0x40}, Rgb{0x40, 0x60, 0xC0},
                      Rgb{0x80, 0xD0, 0x80}, Rgb{74, 50, 31}, Rgb{95, 63, 90}}) {
            const ColourMatcher::Mix mix = p.matcher.mixFor(c, p.depth);
            double mean[3] = {0, 0, 0};
            for (uint8_t index : mix.index) {
                Rgb s = shown(p.matcher, p.depth, index);
                mean[0] += linearOf(s.r) / 16, mean[1] += linearOf(s.g) / 16, mean[2] += linearOf(s.b) / 16;
            }
            const double linear[3] = {linearOf(c.r), linearOf(c.g), linearOf(c.b)};
            const Lab truth = labOfLinear(linear);
            Rgb nearest = shown(p.matcher, p.depth, uint8_t(p.matcher.colour(c, p.depth)));
            const double nearestLinear[3] = {linearOf(nearest.r), linearOf(nearest.g), linearOf(nearest.b)};
            EXPECT_LT(ciede2000(truth, labOfLinear(mean)), ciede2000(truth, labOfLinear(nearestLinear)) + 0.5)
                << int(c.r) << "," << int(c.g) << "," << int(c.b) << " depth " << int(p.depth);
        }
    }
    for (uint8_t i = 0; i < 16; ++i)
        for (uint8_t index : vga.mixFor(textColour(i), ColourDepth::Basic16).index) ASSERT_EQ(index, i) << int(i);
    for (int i = 16; i < 256; ++i)
        for (uint8_t index : vga.mixFor(xtermColour(uint8_t(i)), ColourDepth::Indexed256).index) ASSERT_EQ(index, i) << i;
}

// --- What the terminal shows --------------------------------------------------------

// The pen as it stands after the encoder wrote the cell before (column, row).
TerminalPen encodeChangesPenAfter(const TerminalScreen& screen, uint16_t column, uint16_t row) {
    // The colours still set are those of the cell to the left, so `column` must be at least 1.
    // With 0 the subtraction gives -1, which turns into 65535 as a column and reads far outside
    // the row.
    const TerminalCell& last = screen.at(column - 1, row);
    // The two flags say that the position and the colours are known, unlike in a default pen,
    // which stands for a terminal in an unknown state.
    return TerminalPen{column, row, true, true, last.foreground, last.background};
}

TerminalColour rgb(Rgb c) { return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b; }

struct TerminalScreenTest : ::testing::Test, support::FreshMachine {
    TerminalScreen screen;
    ColourMatcher colours;  // the VGA's 16

    // The text of `count` cells from column `from`, clipped at the right edge; the default count
    // reaches to the end of any row. The sum from + count is worked out as an int and so does not
    // wrap at 65535.
    std::string rowText(uint16_t row, uint16_t from = 0, uint16_t count = 0xFFFF) {
        std::string out;
        // A code point takes at most four bytes in UTF-8. No terminating zero is relied on, as the
        // returned length says how many to append.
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

    void compose(uint16_t columns, uint16_t rows, ColourDepth depth = ColourDepth::Direct24, CellShape cell = {}) {
        composeTerminalScreen(pc, columns, rows, TerminalLook{depth, cell, true}, colours, screen);
    }

    // Loads one colour the way a program does on a VGA: the index first, then red, green and blue
    // through the same port, in that order. The values have six bits, so 63 is full strength and
    // shows as 255.
    void setDac(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
        writePort(pc, kDacWriteIndexPort, index);
        writePort(pc, kDacDataPort, r);
        writePort(pc, kDacDataPort, g);
        writePort(pc, kDacDataPort, b);
    }
};

TEST(PictureLayout, FourToThreeLargestThatFitsCentred) {
    struct Case {
        uint16_t columns, rows;
        CellShape cell;
        PictureLayout layout;
    };
    // At 80x25 with unknown cells there are 50 half rows, 50 * 4/3 = 66.7 gives 66 cells, and (80
    // - 66) / 2 = 7 is the left edge. With 9x16 cells the height is 50 * 8 = 400 pixels, so the
    // width is 533 pixels or 59 cells. At 80x60 the width is the limit: 80 cells need 60 half
    // rows, which is 30 rows with 15 above.
    const Case cases[] = {
        {80, 24, {}, {8, 0, 64, 48}},       {80, 25, {}, {7, 0, 66, 50}},       {100, 30, {}, {10, 0, 80, 60}},
        {200, 60, {}, {20, 0, 160, 120}},   {240, 75, {}, {20, 0, 200, 150}},   {80, 60, {}, {0, 15, 80, 60}},
        {80, 25, {10, 20}, {7, 0, 66, 50}}, {80, 25, {9, 16}, {10, 0, 59, 50}}, {80, 25, {8, 12}, {15, 0, 50, 50}},
    };
    for (const Case& c : cases) {
        PictureLayout got = pictureLayout(c.columns, c.rows, c.cell);
        EXPECT_EQ(got.left, c.layout.left) << c.columns << "x" << c.rows << " cell " << c.cell.widthPx;
        EXPECT_EQ(got.top, c.layout.top) << c.columns << "x" << c.rows << " cell " << c.cell.widthPx;
        EXPECT_EQ(got.widthCells, c.layout.widthCells) << c.columns << "x" << c.rows << " cell " << c.cell.widthPx;
        EXPECT_EQ(got.heightHalfRows, c.layout.heightHalfRows) << c.columns << "x" << c.rows << " cell " << c.cell.widthPx;
    }
    // At every size: inside the terminal, and 4:3 to within a cell's rounding.
    for (uint16_t columns = 80; columns <= 240; ++columns) {
        for (uint16_t rows = 24; rows <= 75; ++rows) {
            PictureLayout got = pictureLayout(columns, rows);
            ASSERT_LE(got.left + got.widthCells, columns);
            // `top` counts whole terminal rows but the height counts half rows, so both sides are
            // doubled into half rows.
            ASSERT_LE(got.top * 2 + got.heightHalfRows, rows * 2);
            double shape = double(got.widthCells) / got.heightHalfRows;  // a half row is as tall as a cell is wide
            // The tolerance allows the width to be off by one and a half cells. At 80x25 the shape
            // is 66 / 50 = 1.32, which is 0.013 from 4:3 where 0.03 is allowed.
            ASSERT_NEAR(shape, 4.0 / 3.0, 1.5 / got.heightHalfRows) << columns << "x" << rows;
        }
    }
}

TEST(PictureLayout, AnyCellShapeKeepsTheTextsFortyColumnsAndTwentyFiveRows) {
    struct Case {
        uint16_t columns, rows;
        CellShape cell;
        uint16_t width, halfRows;
    };
    const Case cases[] = {
        {80, 24, {10, 11}, 40, 48},    // nearly square: 35 columns at 4:3
        {80, 24, {10, 10}, 40, 48},    {80, 24, {16, 4}, 40, 48},     {80, 24, {4, 16}, 80, 48},
        {80, 30, {4, 16}, 80, 50},     {80, 24, {65535, 1}, 40, 48},  {80, 24, {1, 65535}, 80, 48},
        {400, 120, {}, 320, 240},      {400, 120, {9, 9}, 160, 240},  {400, 120, {4, 16}, 400, 150},
        {400, 120, {16, 4}, 40, 240},  {1024, 512, {1, 65535}, 1024, 50},
    };
    for (const Case& c : cases) {
        const PictureLayout got = pictureLayout(c.columns, c.rows, c.cell);
        EXPECT_EQ(got.widthCells, c.width) << c.columns << "x" << c.rows << " cell " << c.cell.widthPx << "x" << c.cell.heightPx;
        EXPECT_EQ(got.heightHalfRows, c.halfRows) << c.columns << "x" << c.rows << " cell " << c.cell.widthPx << "x" << c.cell.heightPx;
        EXPECT_EQ(got.left, (c.columns - c.width) / 2);
    }
}

TEST(PictureLayout, EveryShapeFromOneToFourToFourToOneAtEverySize) {
    for (uint16_t cw = 1; cw <= 16; ++cw) {
        for (uint16_t ch = 1; ch <= 16; ++ch) {
            if (cw > 4 * ch || ch > 4 * cw) continue;
            for (uint16_t columns = 80; columns <= 400; columns += 8) {
                for (uint16_t rows = 24; rows <= 120; rows += 4) {
                    const PictureLayout got = pictureLayout(columns, rows, CellShape{cw, ch});
                    const uint16_t usedRows = uint16_t((got.heightHalfRows + 1) / 2);
                    ASSERT_LE(got.left + got.widthCells, columns);
                    ASSERT_LE(got.top + usedRows, rows);
                    ASSERT_GE(got.widthCells, 40);
                    ASSERT_GE(usedRows, rows < 25 ? rows : 25);
                    // 4:3 wherever that picture would hold the text: the
                    // width in pixels against the height, a half row half a cell.
                    double width = 4.0 * rows * ch / (3.0 * cw);
                    if (width > columns) width = columns;
                    const double fourToThreeRows = 3.0 * width * cw / (4.0 * ch);
                    if (width >= 40 && fourToThreeRows >= (rows < 25 ? rows : 25)) {
                        const double shape = double(got.widthCells) * cw / (got.heightHalfRows * ch / 2.0);
                        ASSERT_NEAR(shape, 4.0 / 3.0, 0.05) << columns << "x" << rows << " cell " << cw << "x" << ch;
                    }
                }
            }
        }
    }
}

TEST_F(TerminalScreenTest, FullLinesOfTextShowWholeAtAnyCellShape) {
    // 40 letters a line reach the picture's last column: each shows, in order.
    setVideoMode(pc, kModeGraphics);
    for (uint8_t row : {0, 12, 23}) {  // not 24: its 40th letter would scroll the screen
        setCursorCell(pc, 0, row);
        drawText(pc, text::ref("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN"), 15);
    }
    const CellShape shapes[] = {{10, 11}, {10, 10}, {16, 4}, {4, 16}, {0, 20}, {65535, 1}, {1, 65535}, {}};
    const std::pair<uint16_t, uint16_t> sizes[] = {{80, 24}, {80, 25}, {133, 40}, {400, 120}};
    for (CellShape cell : shapes) {
        for (auto [columns, rows] : sizes) {
            compose(columns, rows, ColourDepth::Direct24, cell);
            const PictureLayout layout = pictureLayout(columns, rows, cell);
            int lines = 0;
            for (uint16_t r = 0; r < rows; ++r) lines += rowText(r, layout.left, 40) == "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
            EXPECT_EQ(lines, 3) << columns << "x" << rows << " cell " << cell.widthPx << "x" << cell.heightPx;
        }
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
    EXPECT_EQ(screen.at(9, 3).background, rgb(textColour(0)));  // the border is the VGA's black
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
    // With the cursor back in row 3 the console's first 24 rows are the ones to show, and "bottom"
    // in row 24 falls off the end.
    setCursorCell(pc, 0, 3);
    compose(80, 24);
    EXPECT_EQ(rowText(0, 0, 3), "top");
    EXPECT_EQ(screen.cursorRow, 3);
    // Row 24 is the 25th, so the view has to move down by one: it shows rows 1 to 24, the cursor
    // is on the terminal's last row, and "top" is gone from the first.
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
    // Cells of 5x12 pixels make the 4:3 picture 80 cells by 50 half rows at
    // 80x25: terminal cell (0, 0) covers pixels 0-3 by 0-7, red above, green below.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) pc.pixels[y * 320 + x] = y < 4 ? 1 : 2;
    // Cell (1, 0): half its upper pixels red, the rest black.
    for (int y = 0; y < 4; ++y)
        for (int x = 4; x < 8; ++x) pc.pixels[y * 320 + x] = (x & 1) ? 1 : 0;
    // A half row is 6 pixels high here, so 50 of them are 300 pixels and 4:3 asks for 400, which
    // is 80 cells of 5. Each half cell then covers exactly 4x4 picture pixels, and the expected
    // averages have no share of a neighbour in them.
    const CellShape narrow{5, 12};
    compose(80, 25, ColourDepth::Direct24, narrow);
    EXPECT_EQ(screen.at(0, 0).codepoint, 0x2580u);
    EXPECT_EQ(screen.at(0, 0).foreground, rgb(Rgb{255, 0, 0}));
    EXPECT_EQ(screen.at(0, 0).background, rgb(Rgb{0, 255, 0}));
    // Half the pixels at 255 and half at 0 give 127.5, expected here as 127.
    EXPECT_EQ(screen.at(1, 0).foreground, rgb(Rgb{127, 0, 0}));
    EXPECT_EQ(screen.at(1, 0).background, rgb(Rgb{0, 0, 0}));
    EXPECT_EQ(screen.at(5, 5).codepoint, uint32_t(' '));  // uniform cells need no block
    EXPECT_FALSE(screen.cursorVisible);
    compose(80, 25, ColourDepth::Indexed256, narrow);
    // In the colour cube pure red is 16 + 36 * 5 = 196 and pure green 16 + 6 * 5 = 46.
    EXPECT_EQ(screen.at(0, 0).foreground, 196u);
    EXPECT_EQ(screen.at(0, 0).background, 46u);
}

TEST_F(TerminalScreenTest, TextOverThePictureReadsAsWordsAtEverySize) {
    setVideoMode(pc, kModeGraphics);
    setDac(7, 0, 0, 63);
    // The picture is filled before any text is drawn: a cell counts as text only while its pixels
    // are still those of the glyph.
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
        // The terminal column of a text cell's left edge: cell * 8 picture pixels scaled from 320
        // to the layout's width and rounded up by the added 319. At 80x25 cell 1 gives 8 * 66 /
        // 320 = 1.65, so 2, and with the left margin of 7 it is column 9.
        auto left = [&](int cell) { return uint16_t(layout.left + (cell * 8 * layout.widthCells + 319) / 320); };
        std::string all = allText();
        // Each run of text packed from its first cell's left edge, once.
        int greetingRow = -1, echoRow = -1;
        for (uint16_t r = 0; r < screen.rows; ++r) {
            if (rowText(r, left(1), 14) == "Hi, I'm Tovik!") greetingRow = r;
            // The blank after "ok" shows that the cells behind the word carry no leftover
            // character.
            if (rowText(r, left(1), 3) == "ok ") echoRow = r;
        }
        ASSERT_GE(greetingRow, 0) << c.columns << "x" << c.rows << "\n" << all;
        ASSERT_GT(echoRow, greetingRow) << c.columns << "x" << c.rows;
        EXPECT_EQ(rowText(uint16_t(echoRow), left(30), 3), "far") << c.columns << "x" << c.rows;
        // First and last 'H' at the same place means that the greeting is not repeated on another
        // row of its band. If there were none both would be npos and equal too, but the greeting
        // was already asserted to be there.
        EXPECT_EQ(all.find('H'), all.rfind('H')) << c.columns << "x" << c.rows;
        const TerminalCell& letter = screen.at(left(1), uint16_t(greetingRow));
        EXPECT_EQ(letter.background, rgb(Rgb{0, 0, 0}));
        EXPECT_EQ(letter.foreground, rgb(textColour(9))) << "the index's standard colour over a black DAC entry";
        // Beside the text, the picture.
        EXPECT_EQ(screen.at(left(20), uint16_t(greetingRow)).background, rgb(Rgb{0, 0, 255}));
    }
}

TEST_F(TerminalScreenTest, NoPartOfAGlyphShowsAsPictureAtAnySize) {
    // A blue picture, lines of white text on black over it as a long reply
    // leaves them: every half cell is the picture's blue or the text's black
    // background, never a mix with the glyphs' white.
    setVideoMode(pc, kModeGraphics);
    setDac(7, 0, 0, 63);
    setDac(15, 63, 63, 63);
    for (int i = 0; i < 64000; ++i) pc.pixels[i] = 7;
    // Six text rows directly below one another, so the bands of neighbouring rows meet and there
    // is no picture between them to hide a rounding error.
    for (uint8_t row = 14; row < 20; ++row) {
        setCursorCell(pc, 0, row);
        drawText(pc, text::ref("Mmm, WWW### @@@ the longest reply of all ##"), 15);
    }
    const TerminalColour blue = rgb(Rgb{0, 0, 255}), black = rgb(Rgb{0, 0, 0});
    // The steps of 5 and 3 give many different ratios of terminal rows to text rows, most of which
    // do not divide evenly; that is where a sliver of a glyph could slip into a half cell.
    for (uint16_t columns = 80; columns <= 240; columns += 5) {
        for (uint16_t rows = 24; rows <= 75; rows += 3) {
            compose(columns, rows);
            const PictureLayout layout = pictureLayout(columns, rows);
            // An odd number of half rows ends in a terminal row used only in its upper half;
            // adding 1 before halving takes that row in.
            for (uint16_t y = layout.top; y < layout.top + (layout.heightHalfRows + 1) / 2; ++y) {
                for (uint16_t x = layout.left; x < layout.left + layout.widthCells; ++x) {
                    const TerminalCell& cell = screen.at(x, y);
                    // In the picture's area a cell is a blank, a half block or a character of the
                    // text, so whatever is not one of the first two is a letter.
                    bool letter = cell.codepoint != ' ' && cell.codepoint != 0x2580u;
                    ASSERT_TRUE(cell.background == blue || cell.background == black) << columns << "x" << rows << " at " << x << "," << y;
                    // The foreground is visible only where there is a half block, so it is not
                    // checked for a blank; a letter's own foreground is of course white.
                    if (cell.codepoint == 0x2580u) {
                        ASSERT_TRUE(cell.foreground == blue || cell.foreground == black) << columns << "x" << rows << " at " << x << "," << y;
                    }
                    if (letter) {
                        ASSERT_EQ(cell.background, black);
                    }
                }
            }
        }
    }
}

TEST_F(TerminalScreenTest, ACellThatThePictureCoveredAfterTheTextShowsThePicture) {
    setVideoMode(pc, kModeGraphics);
    setDac(5, 0, 0, 63);
    setCursorCell(pc, 3, 0);
    drawText(pc, text::ref("AB"), 7);
    // Checked before the picture covers the cell, so that the later false comes from the pixels
    // stored in between and not from the text never having been recognised.
    EXPECT_TRUE(cellShowsText(pc, 3, 0));
    for (int y = 0; y < 8; ++y)
        for (int x = 24; x < 32; ++x) storeFramebufferByte(pc, static_cast<uint16_t>(y * 320 + x), 5);  // over the 'A'
    EXPECT_FALSE(cellShowsText(pc, 3, 0));
    EXPECT_TRUE(cellShowsText(pc, 4, 0));
    compose(80, 25);
    const PictureLayout layout = pictureLayout(80, 25);
    // The same rounding up as in the test of the words. Cell 3 starts at column 7 + 5 = 12 and
    // cell 4 at 7 + 7 = 14, so the 'B', now the first of its run, has to stand at its own edge and
    // not follow where the 'A' was.
    auto left = [&](int cell) { return uint16_t(layout.left + (cell * 8 * layout.widthCells + 319) / 320); };
    EXPECT_EQ(screen.at(left(3), 0).codepoint, uint32_t(' '));
    EXPECT_EQ(screen.at(left(3), 0).background, rgb(Rgb{0, 0, 255}));
    EXPECT_EQ(screen.at(left(4), 0).codepoint, uint32_t('B'));
}

TEST_F(TerminalScreenTest, ATooSmallTerminalGetsTheMessageWhole) {
    // One column too few, one row too few, and both: either limit alone has to bring up the
    // message.
    for (auto [columns, rows] : {std::pair<uint16_t, uint16_t>{79, 25}, {80, 23}, {20, 10}}) {
        compose(columns, rows);
        std::string squeezed;  // the message with the line breaks and padding taken out
        // A blank or line break is kept, as one space, only after a character that is not a space;
        // leading ones are dropped. The phrases below are then found wherever the message was
        // wrapped. Testing for empty() first keeps back() off an empty string.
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
        composeTerminalScreen(pc, 80, 25, TerminalLook{c.depth, {}, true}, colours, before);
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
        composeTerminalScreen(pc, 80, 25, TerminalLook{c.depth, {}, true}, colours, after);
        EXPECT_EQ(encodeChanges(before, after, pen), "d");
        writeText(pc, text::ref("e"));
        composeTerminalScreen(pc, 80, 25, TerminalLook{c.depth, {}, true}, colours, before);
        EXPECT_EQ(encodeChanges(after, before, pen), "e");
        // Elsewhere in the row: a move within it, the colour, the character.
        setCursorCell(pc, 10, 0);
        setTextColor(pc, 9);
        writeText(pc, text::ref("f"));
        composeTerminalScreen(pc, 80, 25, TerminalLook{c.depth, {}, true}, colours, after);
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
    setTextBackground(pc, 1);
    writeText(pc, text::ref("   "));  // a background alone is no text on the normal screen
    EXPECT_EQ(textTranscript(pc), "\r\nBye\r\n");
    clearScreen(pc);
    EXPECT_EQ(textTranscript(pc), "");
}

// --- The character set ------------------------------------------------------------

TEST(TerminalCharset, EightBitCodeSetsGetTheirOwnBytesAndNoC1) {
    struct Case {
        const char* codeset;
        uint32_t codepoint;
        std::string bytes;
    };
    // In an 8-bit set the bytes 0x80 to 0x9F are C1 control codes to many terminals, so a
    // character that lies there is replaced by "?" even though the set has it.
    const Case cases[] = {
        {"ISO-8859-2", 0x015B, "\xb6"},  // ś
        {"ISO-8859-2", 0x00F3, "\xf3"},  // ó
        {"ISO-8859-2", 0x00BB, "?"},     // no »
        {"ISO-8859-2", 0x2580, "?"},     // no half block
        {"ISO-8859-2", 0x263A, "?"},     // ☺
        {"CP852", 0x2580, "\xdf"},
        {"CP852", 0x015B, "?"},      // 0x98 there: a C1 byte
        {"CP1250", 0x0105, "\xb9"},  // ą
        {"CP1250", 0x015B, "?"},     // 0x9C there
        {"UTF-8", 0x015B, "\xc5\x9b"},
        {"ANSI_X3.4-1968", 0x015B, "\xc5\x9b"},  // the C locale: no locale set, UTF-8 as ever
        {"ISO-8859-2", 'A', "A"},
    };
    for (const Case& c : cases) {
        TerminalCharset charset;
        ASSERT_TRUE(charset.open(c.codeset)) << c.codeset;
        std::string out;
        charset.append(out, c.codepoint);
        EXPECT_EQ(out, c.bytes) << c.codeset << " U+" << std::hex << c.codepoint;
        // has() must agree with append(): a character is there exactly when its own byte comes
        // out. The second half keeps this right for a real question mark, whose own byte is "?".
        EXPECT_EQ(charset.has(c.codepoint), c.bytes != "?" || c.codepoint == '?');
    }
    std::string problem;
    TerminalCharset unknown;
    // A set that cannot be opened returns false and names itself in the problem text, but the
    // object stays usable and writes UTF-8.
    EXPECT_FALSE(unknown.open("NO-SUCH-SET", &problem));
    EXPECT_TRUE(unknown.utf8());
    EXPECT_NE(problem.find("NO-SUCH-SET"), std::string::npos);
}

TEST(TerminalCharset, TextGoesOutInTheCodeSetWithItsOwnLineEndsAndNoControls) {
    TerminalCharset latin2;
    ASSERT_TRUE(latin2.open("ISO-8859-2"));
    // ś, a tab, » (not in the set), a broken byte, a line break, ESC, DEL.
    const std::string text = "\xc5\x9b\t\xc2\xbb\xff\n\x1b[0m\x7f.";
    std::string out = ">";
    latin2.appendText(out, text, "\r\n");
    EXPECT_EQ(out, ">\xb6?\r\n[0m.");
    TerminalCharset utf8;
    out.clear();
    utf8.appendText(out, text);
    EXPECT_EQ(out, "\xc5\x9b\xc2\xbb\n[0m.");
}

TEST(TerminalCharset, TypedBytesComeBackAsUtf8WithSequencesUntouched) {
    TerminalCharset latin2;
    ASSERT_TRUE(latin2.open("ISO-8859-2"));
    std::string utf8;
    // The key decoder reads UTF-8, so letters typed in another set are converted before it. The
    // bytes of the escape sequence in between have to pass unchanged, or the cursor key would be
    // lost.
    const uint8_t typed[] = {0xB6, 'a', 0x1B, '[', 'A', 0xB1};  // ś a, cursor up, ą
    latin2.decode(typed, sizeof typed, utf8);
    EXPECT_EQ(utf8, "\xc5\x9b" "a\x1b[A\xc4\x85");
    // A multibyte code set's character split over two reads waits for its rest.
    TerminalCharset eucjp;
    ASSERT_TRUE(eucjp.open("EUC-JP"));
    // decode() appends to the string, so it is emptied before each new check; between the two
    // halves below it is kept on purpose.
    utf8.clear();
    const uint8_t first[] = {'x', 0xA4}, second[] = {0xA2, 'y'};  // あ
    eucjp.decode(first, sizeof first, utf8);
    EXPECT_EQ(utf8, "x");
    eucjp.decode(second, sizeof second, utf8);
    EXPECT_EQ(utf8, "x\xe3\x81\x82y");
    // A character cut short by an ASCII byte is dropped, the byte kept.
    utf8.clear();
    // 0xA4 begins a two-byte character, as above, but 'z' cannot be its second byte.
    const uint8_t cut[] = {0xA4, 'z'};
    eucjp.decode(cut, sizeof cut, utf8);
    EXPECT_EQ(utf8, "z");
}

// `utf8` in the code set's own bytes, by iconv; empty if it lacks a character.
std::string inCodeSet(const char* codeset, const std::string& utf8) {
    iconv_t cd = iconv_open(codeset, "UTF-8");
    if (cd == iconv_t(-1)) return std::string();
    std::string in = utf8;
    char out[256];
    char* inPtr = in.data();
    char* outPtr = out;
    size_t inLeft = in.size(), outLeft = sizeof out;
    size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    return result == size_t(-1) ? std::string() : std::string(out, size_t(outPtr - out));
}

TEST(TerminalCharset, EachCodeSetsCharactersComeBackWholeHoweverTheReadsCutThem) {
    struct Case {
        const char* codeset;
        const char* text;  // UTF-8; each has characters whose second byte is ASCII where the code set has them
    };
    const Case cases[] = {
        {"ISO-8859-2", "a\u015b\u0105\u017c\u00a7b"}, {"BIG5", "a\u8a31\u529f\u84cb\u00a7b"},
        {"GB18030", "a\u4e02\u4e57\u0105\u00a7b\U0001f600"}, {"SHIFT_JIS", "a\u8868\u30bd\u00a7b"},
        {"EUC-JP", "a\u8868\u0105\u00a7b"},
    };
    for (const Case& c : cases) {
        const std::string bytes = inCodeSet(c.codeset, c.text);
        ASSERT_FALSE(bytes.empty()) << c.codeset;
        // Cut once at every byte, and every byte a read of its own.
        for (size_t cut = 0; cut <= bytes.size(); ++cut) {
            TerminalCharset charset;
            ASSERT_TRUE(charset.open(c.codeset)) << c.codeset;
            std::string utf8;
            charset.decode(reinterpret_cast<const uint8_t*>(bytes.data()), cut, utf8);
            charset.decode(reinterpret_cast<const uint8_t*>(bytes.data()) + cut, bytes.size() - cut, utf8);
            EXPECT_EQ(utf8, c.text) << c.codeset << " cut at " << cut;
        }
        TerminalCharset charset;
        ASSERT_TRUE(charset.open(c.codeset));
        std::string utf8;
        for (char byte : bytes) charset.decode(reinterpret_cast<const uint8_t*>(&byte), 1, utf8);
        EXPECT_EQ(utf8, c.text) << c.codeset << " a byte a read";
    }
}

TEST(TerminalCharset, BytesThatMakeNoCharacterAreDroppedNotTakenAsKeys) {
    struct Case {
        const char* codeset;
        std::string typed;
        std::string utf8;
    };
    const Case cases[] = {
        {"SHIFT_JIS", "x\x85\x40y", "xy"},   // a lead and trail byte that name no character: '@' is no key
        {"BIG5", "x\xa4 y", "x y"},           // a space is no trail byte: the lead alone goes
        {"BIG5", "\xff\xffz", "z"},
        {"EUC-JP", "\xa4\x1b[A", "\x1b[A"},  // a cursor key after a cut character
        {"GB18030", "\x81\x30\xff\x40q", "@q"},
    };
    for (const Case& c : cases) {
        TerminalCharset charset;
        ASSERT_TRUE(charset.open(c.codeset));
        std::string utf8;
        for (char byte : c.typed) charset.decode(reinterpret_cast<const uint8_t*>(&byte), 1, utf8);
        EXPECT_EQ(utf8, c.utf8) << c.codeset;
        std::string whole;
        TerminalCharset again;
        ASSERT_TRUE(again.open(c.codeset));
        again.decode(reinterpret_cast<const uint8_t*>(c.typed.data()), c.typed.size(), whole);
        EXPECT_EQ(whole, c.utf8) << c.codeset << " in one read";
    }
}

TEST_F(TerminalScreenTest, WithoutTheHalfBlockThePictureTakesOneColourACell) {
    setVideoMode(pc, kModeGraphics);
    setDac(1, 63, 0, 0);
    setDac(2, 0, 0, 63);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) pc.pixels[y * 320 + x] = (y / 4) % 2 ? 2 : 1;  // red and blue half rows
    composeTerminalScreen(pc, 80, 25, TerminalLook{ColourDepth::Direct24, {}, false}, colours, screen);
    const PictureLayout layout = pictureLayout(80, 25);
    const TerminalCell& cell = screen.at(layout.left + 5, 5);
    EXPECT_EQ(cell.codepoint, uint32_t(' '));
    EXPECT_EQ(cell.background, rgb(Rgb{128, 0, 128}));
    TerminalCharset latin2;
    ASSERT_TRUE(latin2.open("ISO-8859-2"));
    TerminalScreen blank;
    blankScreen(80, 25, ColourDepth::Direct24, blank);
    TerminalPen pen;
    std::string bytes = encodeChanges(blank, screen, pen, &latin2);
    EXPECT_EQ(bytes.find('?'), std::string::npos);
    for (unsigned char b : bytes) ASSERT_FALSE(b >= 0x80 && b <= 0x9F);
}

// --- The picture's areas in 256 and 16 colours ---------------------------------------

TEST_F(TerminalScreenTest, ThePicturesAreasKeepTheirHueAndColour) {
    // Fields of the portrait's own colours, each a strip of the picture: the
    // dark and the lit wood, the suit's navy, the night sky, the dusk's purple
    // and orange. Seen from where one reads a terminal, each strip's cells
    // blend into one colour (their mean in linear light), which keeps the
    // field's hue and colour within each palette's bounds: in 256 within 10
    // degrees and 5 of CIEDE2000; in the VGA's 16, which has a brown, within
    // 12 degrees; in xterm's 16, which has none, the woods mixed of its red
    // and yellow within 40; the 16 within 13 of CIEDE2000.
    setVideoMode(pc, kModeGraphics);
    struct Field {
        const char* what;
        uint8_t r, g, b;  // DAC values, 0-63
    };
    const Field fields[] = {{"dark wood", 10, 6, 3}, {"wood", 17, 11, 7},       {"navy", 8, 10, 17},
                            {"night sky", 6, 6, 13}, {"dusk purple", 23, 16, 24}, {"dusk orange", 51, 32, 26}};
    constexpr int kFields = 6;
    for (int i = 0; i < kFields; ++i) {
        setDac(uint8_t(i + 1), fields[i].r, fields[i].g, fields[i].b);
        for (int y = 0; y < 200; ++y)
            for (int x = 320 * i / kFields; x < 320 * (i + 1) / kFields; ++x) pc.pixels[y * 320 + x] = uint8_t(i + 1);
    }
    ColourMatcher xterm;
    xterm.setBasicPalette(kXterm16);
    struct Palette {
        const char* what;
        ColourMatcher& matcher;
        ColourDepth depth;
        double hueDegrees, deltaE;
    };
    for (const Palette& p : {Palette{"256", colours, ColourDepth::Indexed256, 10, 5},
                             Palette{"16 VGA", colours, ColourDepth::Basic16, 12, 13},
                             Palette{"16 xterm", xterm, ColourDepth::Basic16, 40, 13}}) {
        auto shown = [&](TerminalColour c) {
            if (p.depth == ColourDepth::Indexed256) return xtermColour(uint8_t(c));
            return &p.matcher == &xterm ? kXterm16[ansiColourNumber(uint8_t(c))] : textColour(uint8_t(c));
        };
        for (uint16_t columns : {80, 240}) {
            const uint16_t rows = uint16_t(columns * 25 / 80);
            composeTerminalScreen(pc, columns, rows, TerminalLook{p.depth, {}, true}, p.matcher, screen);
            const PictureLayout layout = pictureLayout(columns, rows);
            for (int i = 0; i < kFields; ++i) {
                // The strip's cells, two cells in from each edge.
                double mean[3] = {0, 0, 0};
                int n = 0;
                for (uint16_t x = uint16_t(layout.widthCells * i / kFields + 2); x + 2 < layout.widthCells * (i + 1) / kFields; ++x)
                    for (uint16_t y = 0; y < layout.heightHalfRows / 2; ++y) {
                        const TerminalCell& cell = screen.at(uint16_t(layout.left + x), uint16_t(layout.top + y));
                        for (TerminalColour c : {cell.foreground, cell.background}) {
                            Rgb s = shown(cell.codepoint == ' ' ? cell.background : c);
                            mean[0] += linearOf(s.r), mean[1] += linearOf(s.g), mean[2] += linearOf(s.b);
                            ++n;
                        }
                    }
                ASSERT_GT(n, 0);
                for (double& m : mean) m /= n;
                const Rgb truth = registerColour(pc, uint8_t(i + 1));
                const double linear[3] = {linearOf(truth.r), linearOf(truth.g), linearOf(truth.b)};
                const Lab want = labOfLinear(linear), got = labOfLinear(mean);
                const double hue = fabs(fmod(hueAngle(got) - hueAngle(want) + 540, 360) - 180);
                EXPECT_LT(hue, p.hueDegrees) << p.what << ", " << columns << " columns: " << fields[i].what;
                EXPECT_LT(ciede2000(want, got), p.deltaE) << p.what << ", " << columns << " columns: " << fields[i].what;
            }
        }
    }
}

}  // namespace
}  // namespace host
