// The program's screens and its conversation, run on the emulated PC.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/screen_texts.h"
#include "app/screens.h"
#include "platform/host/pc/dos.h"
#include "platform/host/pc/machine.h"
#include "platform/host/pc/run.h"
#include "replies/packed_texts.h"
#include "support/machine_fixture.h"

namespace app {
namespace {

using host::Machine;
using host::RunEnd;
using support::ScriptedFrontEnd;
using support::textRow;
using support::cellRow;
using support::paddedRow;
using support::textString;

// The smallest picture block: one pixel of colour 1 in a table of two colours.
const uint8_t kTinyPicture[] = {
    'V', 'o', 'm', 'e', 'l', '!', 1, 0, 1, 0, 0x80, 0, 0,  // screen 1x1, table of 2
    0, 0, 0, 0xFC, 0x80, 0x40,                             // colours 0 and 1
    0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0,                       // the image
    2, 2, 0x4C, 0x01, 0, 0x3B,                             // codes: clear, 1, end
};

// The program's own executable holds the tiny picture at byte 1000.
struct ProgramTest : ::testing::Test, support::FreshMachine {
    ScriptedFrontEnd keys;
    support::TemporaryExecutable exe{support::Bytes(std::begin(kTinyPicture), std::end(kTinyPicture)), 1000};

    ProgramTest() {
        pc.frontEnd = &keys;
        exe.attachTo(pc);
    }

    // Runs the whole program; gives its exit code.
    int run(const std::string& typed) {
        return support::runWithKeys(pc, keys, typed, [](Machine& m) { programEntry(m); });
    }

    // Text colour of a row's first cell, and the row's text.
    uint8_t colourOf(int row) const { return pc.text[row][0].attribute & 0x0F; }
    std::string row(int r) const { return textRow(pc, r); }
};

// The screens unpack most of their texts from the packed copy: each one, an
// array row by row, is the table's text byte for byte.
TEST(ScreenTexts, PackedTextsAreTheTables) {
    struct Packed {
        const char* name;
        uint8_t number;
        const TextRef* rows;
        size_t count;
    };
    const Packed cases[] = {
        {"rights", texts::kRightsNotice, kRightsNotice, std::size(kRightsNotice)},
        {"terms", texts::kTermsBlock, kTermsBlock, std::size(kTermsBlock)},
        {"web site", texts::kWebSiteLine, &kWebSiteLine, 1},
        {"e-mail", texts::kEmailLine, &kEmailLine, 1},
        {"prompt", texts::kSpacePrompt, &kSpacePrompt, 1},
        {"good bye", texts::kGoodbyeLine, &kGoodbyeLine, 1},
        {"count start", texts::kCountLineStart, &kCountLineStart, 1},
        {"count end", texts::kCountLineEnd, &kCountLineEnd, 1},
        {"quiet", texts::kQuietLine, &kQuietLine, 1},
        {"processor", texts::kUpgradeCpuMessage, &kUpgradeCpuMessage, 1},
        {"adapter", texts::kUpgradeVgaMessage, &kUpgradeVgaMessage, 1},
        {"file access", texts::kFileAccessMessage, &kFileAccessMessage, 1},
        {"program damaged", texts::kProgramDamagedMessage, &kProgramDamagedMessage, 1},
        {"picture damaged", texts::kPictureDamagedMessage, &kPictureDamagedMessage, 1},
        {"greeting", texts::kGreeting, &kGreeting, 1},
        {"blanking", texts::kBlankingText, &kBlankingText, 1},
    };
    for (const Packed& c : cases) {
        for (size_t i = 0; i < c.count; ++i) {
            Text255 text;
            text.length = 200;  // what an earlier, longer text left
            texts::unpack(static_cast<uint8_t>(c.number + i), text);
            EXPECT_EQ(textString(text::view(text)), textString(c.rows[i])) << c.name << " row " << i;
        }
    }
}

// Rows of both screens that are the same, 0-based, with their colours.
void expectHeading(const ProgramTest& t) {
    EXPECT_EQ(t.row(0), paddedRow(""));
    EXPECT_EQ(t.row(1), paddedRow(textString(kTitleLine)));
    EXPECT_EQ(t.colourOf(1), 9);
    EXPECT_EQ(t.row(2), paddedRow(textString(kCreditLine)));
    EXPECT_EQ(t.colourOf(2), 15);
    EXPECT_EQ(t.row(3), paddedRow(""));
}

TEST_F(ProgramTest, TitleScreenRowsAndColours) {
    showTitleBlock(pc);
    Text255 name;
    text::assign(name, text::ref("80486"));
    showProcessorLine(pc, name);
    showNotices(pc);

    expectHeading(*this);
    EXPECT_EQ(row(4), paddedRow("Welcome to the Chatterlode ][!"));
    EXPECT_EQ(colourOf(4), 13);
    EXPECT_EQ(row(5), paddedRow("Tovik has noticed that you use a(n) 80486 CPU."));
    EXPECT_EQ(colourOf(5), 14);
    struct Block {
        int first, count, colour;
    } blocks[] = {{7, 3, 15}, {11, 7, 7}, {19, 1, 10}, {21, 1, 10}};
    for (const Block& b : blocks) {
        for (int r = b.first; r < b.first + b.count; ++r) {
            EXPECT_NE(row(r), paddedRow("")) << "row " << r + 1;
            EXPECT_EQ(row(r).back(), ' ') << "row " << r + 1 << " is shorter than 80";
            EXPECT_EQ(colourOf(r), b.colour) << "row " << r + 1;
        }
    }
    for (int r : {6, 10, 18, 20, 22, 24}) EXPECT_EQ(row(r), paddedRow("")) << "row " << r + 1;
    EXPECT_EQ(row(23), paddedRow("Now press space to start your conversation with Tovik. Tell him \"Bye\" to quit."));
    EXPECT_EQ(colourOf(23), 15);
    EXPECT_EQ(pc.textAttribute, 0x07);
    EXPECT_EQ(pc.cursorColumn, 0);
    EXPECT_EQ(pc.cursorRow, 24);
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) EXPECT_EQ(pc.text[r][c].attribute >> 4, 0);  // background 0
}

TEST_F(ProgramTest, FarewellScreenAndItsCountLine) {
    struct Case {
        int32_t count;
        std::string line;
    } cases[] = {
        {1, "You didn't talk very much in this conversation, did you?"},
        {0, "You didn't talk very much in this conversation, did you?"},
        {-7, "You didn't talk very much in this conversation, did you?"},
        {2, "In the conversation with Tovik you used 2 utterances, including the \"Bye\"."},
        {999999, "In the conversation with Tovik you used 999999 utterances, including the \"Bye\"."},
    };
    for (const Case& c : cases) {
        showFarewell(pc, c.count);
        expectHeading(*this);
        EXPECT_EQ(row(4), paddedRow("And a nice good bye to you too!"));
        EXPECT_EQ(colourOf(4), 13);
        EXPECT_EQ(row(5), paddedRow(c.line));
        EXPECT_EQ(colourOf(5), 14);
        for (int r : {6, 10, 11, 19, 21, 23, 24}) EXPECT_EQ(row(r), paddedRow("")) << "row " << r + 1;
        for (int r = 7; r < 10; ++r) EXPECT_EQ(colourOf(r), 15);
        for (int r = 12; r < 19; ++r) EXPECT_EQ(colourOf(r), 7);
        EXPECT_EQ(row(20), paddedRow(textString(kWebSiteLine)));
        EXPECT_EQ(colourOf(20), 10);
        EXPECT_EQ(row(22), paddedRow(textString(kEmailLine)));
        EXPECT_EQ(colourOf(22), 11);
        EXPECT_EQ(pc.textAttribute, 0x07);
        EXPECT_EQ(pc.cursorRow, 24);
    }
}

TEST_F(ProgramTest, FatalMessageBelowThePromptScrollsTheScreenAndEndsWithCode0) {
    showTitleBlock(pc);
    Text255 name{};
    showProcessorLine(pc, name);
    showNotices(pc);
    try {
        showFatalMessage(pc, texts::kFileAccessMessage);
        FAIL() << "showFatalMessage returned";
    } catch (const RunEnd& exit) {
        EXPECT_EQ(exit.code, 0);
    }
    EXPECT_EQ(row(0), paddedRow(textString(kTitleLine)));  // scrolled up by one row
    EXPECT_EQ(row(22), paddedRow("Now press space to start your conversation with Tovik. Tell him \"Bye\" to quit."));
    EXPECT_EQ(row(23), paddedRow("Tovik says there was a file access error!"));
    EXPECT_EQ(colourOf(23), 12);
    EXPECT_EQ(pc.cursorRow, 24);
    EXPECT_EQ(pc.textAttribute, 0x07);
}

TEST_F(ProgramTest, MissingExecutableShowsTheFileAccessErrorAfterTheSpace) {
    pc.exePath = "/nonexistent/chatterlode";
    EXPECT_EQ(run("xy "), 0);
    EXPECT_EQ(pc.mode, host::kModeText);
    EXPECT_EQ(row(23), paddedRow("Tovik says there was a file access error!"));
}

TEST_F(ProgramTest, SpaceWaitSwallowsOtherKeysAndLeavesTypedAheadKeys) {
    showTitleBlock(pc);
    showNotices(pc);
    auto before = std::make_unique<host::TextCell[]>(25 * 80);
    memcpy(before.get(), pc.text, sizeof pc.text);
    keys.add(std::string("a\r\x1b\0\x39\x03 ", 7));
    keys.add(" x");
    waitForSpace(pc);
    EXPECT_EQ(memcmp(before.get(), pc.text, sizeof pc.text), 0);
    EXPECT_EQ(platform::readKey(pc), ' ');  // the second space is the next key
}

TEST_F(ProgramTest, WholeRunFromTitleToFarewellCountsEveryLine) {
    EXPECT_EQ(run(" hello\r\rbye\r"), 0);
    EXPECT_TRUE(keys.finished);
    EXPECT_EQ(keys.keysLeft(), 0u);
    EXPECT_EQ(pc.mode, host::kModeText);
    EXPECT_EQ(row(4), paddedRow("And a nice good bye to you too!"));
    EXPECT_EQ(row(5), paddedRow("In the conversation with Tovik you used 3 utterances, including the \"Bye\"."));
    EXPECT_TRUE(support::holdsNothing(pc));
}

TEST_F(ProgramTest, InputEndingMidRunEndsWithCode1) {
    EXPECT_EQ(run(" hello"), 1);
    EXPECT_TRUE(keys.endedByInput);
}

// The conversation screen, turn by turn, over a picture.
struct TurnTest : ProgramTest {
    Session session;

    TurnTest() {
        platform::setVideoMode(pc, host::kModeGraphics);
        memset(pc.pixels, 0x55, host::kVisiblePixels);
    }

    bool turn(const std::string& typed) {
        keys.add(typed);
        return conversationTurn(pc, session);
    }

    uint8_t pixel(int column, int row, int x = 0, int y = 0) const {
        return pc.pixels[(row * 8 + y) * 320 + column * 8 + x];
    }
};

TEST_F(TurnTest, GreetingReplyAndBlankingCells) {
    EXPECT_FALSE(turn("hello there\r"));
    EXPECT_EQ(cellRow(pc, 2).substr(1, 26), "Hi, I'm Tovik! Let's talk!");
    EXPECT_EQ(pc.graphicsText[2][1].colour, 9);
    EXPECT_FALSE(pc.graphicsText[2][0].drawn);

    std::string reply = std::string(reinterpret_cast<const char*>(session.CurrentReply.chars),
                                    session.CurrentReply.length);
    ASSERT_GE(reply.size(), 1u);
    ASSERT_LE(reply.size(), 41u);
    std::string shown = cellRow(pc, 3).substr(1) + cellRow(pc, 4);
    EXPECT_EQ(shown.substr(0, reply.size()), reply);
    EXPECT_EQ(pc.graphicsText[3][1].colour, 8);
    // The blanking: row 3 columns 1-39, rows 4-6, row 7 columns 0-27 in index 0.
    EXPECT_EQ(pixel(0, 3), 0x55);
    for (int c = 0; c < 40; ++c) {
        EXPECT_EQ(pixel(c, 5, 3, 3), 0) << c;
        EXPECT_EQ(pixel(c, 7, 7, 7), c < 28 ? 0 : 0x55) << c;
    }
    EXPECT_EQ(pixel(0, 8), 0x55);

    // While the next line is typed, the reply stays; the echo is in colour 7.
    bool seen = false;
    keys.observer = [&](const Machine& m) {
        if (m.cursorRow != 4 || m.cursorColumn != 3) return;
        seen = true;
        EXPECT_EQ(cellRow(m, 4).substr(1, 2), "ab");
        EXPECT_EQ(m.graphicsText[4][1].colour, 7);
        EXPECT_EQ((cellRow(m, 3).substr(1) + cellRow(m, 4)).substr(0, 1), reply.substr(0, 1));
    };
    turn("ab\r");
    EXPECT_TRUE(seen);
    EXPECT_EQ(session.utteranceCount, 2);
}

TEST_F(TurnTest, EndWordAndCounting) {
    struct Case {
        std::string typed;
        bool ends;
    } cases[] = {
        {"BYE\r", true},   {"bye\r", true},   {"bYe\r", true},   {" BYE\r", false},
        {"BYE \r", false}, {"BYES\r", false}, {"\r", false},     {"BY\bYE\r", true},
    };
    int32_t count = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(turn(c.typed), c.ends) << c.typed;
        EXPECT_EQ(session.utteranceCount, ++count);
    }
}

TEST_F(TurnTest, TheCountWrapsInsteadOfOverflowing) {
    session.utteranceCount = 2147483647;
    turn("\r");
    EXPECT_EQ(session.utteranceCount, -2147483647 - 1);
}

// The tiny picture has two colours: the greeting, echo and reply colours
// keep what the mode set gave them, so they are not black on black.
TEST_F(ProgramTest, TextOverASmallTableKeepsTheFirmwaresColours) {
    std::vector<std::vector<uint8_t>> seen;
    keys.observer = [&](const Machine& m) {
        if (m.mode == host::kModeGraphics) seen.push_back({m.dac[1][0], m.dac[7][0], m.dac[8][0], m.dac[9][2]});
    };
    EXPECT_EQ(run(" hi\rbye\r"), 0);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), (std::vector<uint8_t>{0xFC >> 2, 42, 21, 63}));
}

// Long random key streams through the whole program: every code 0 to 255 and
// extended keys with any scan code, in any order. The run must end normally,
// the echo must never pass the 126-character limit, and the farewell count
// must equal the lines entered.
TEST_F(ProgramTest, MillionRandomKeysThroughWholeRuns) {
    std::mt19937 random(20261223);
    const int kRuns = 10;
    const int kKeysPerRun = 100000;
    for (int runIndex = 0; runIndex < kRuns; ++runIndex) {
        host::resetMachine(pc);
        
        keys = ScriptedFrontEnd{};
        std::string stream;
        bool started = false;  // the first space starts the conversation
        int32_t lines = 0;
        for (int i = 0; i < kKeysPerRun; ++i) {
            // No 'b' in the stream, so no line can read "BYE" before the end.
            uint8_t code;
            do code = static_cast<uint8_t>(random()); while (code == 'b' || code == 'B');
            if (random() % 8 == 0) code = "\r\b\x1b\x01\x04\x06\x13 "[random() % 8];  // editing keys more often
            stream += static_cast<char>(code);
            if (code == 0) {
                stream += static_cast<char>(random());  // an extended key's scan code
                continue;
            }
            if (code == ' ' && !started) started = true;
            else if (code == '\r' && started) ++lines;
        }
        if (!started) stream += ' ';
        stream += "\rbye\r";
        lines += 2;

        int widest = 0;
        keys.observer = [&widest](const Machine& m) {
            if (m.mode != host::kModeGraphics) return;
            int typed = (m.cursorRow - 4) * 80 + m.cursorColumn - 1;  // the echo starts at cell (1, 4)
            if (typed > widest) widest = typed;
            if (typed < 0) widest = 1000;
        };
        ASSERT_EQ(run(stream), 0) << "run " << runIndex;
        EXPECT_EQ(keys.keysLeft(), 0u);
        EXPECT_LE(widest, 126);
        EXPECT_EQ(row(5), paddedRow("In the conversation with Tovik you used " + std::to_string(lines) +
                                 " utterances, including the \"Bye\"."));
    }
}

// The same keys turn by turn, where the line itself can be seen.
TEST_F(TurnTest, RandomLinesNeverExceed126Characters) {
    std::mt19937 random(7);
    for (int t = 0; t < 2000; ++t) {
        std::string typed;
        int length = static_cast<int>(random() % 300);
        for (int i = 0; i < length; ++i) {
            uint8_t code;
            do code = static_cast<uint8_t>(random()); while (code == 13);
            typed += static_cast<char>(code);
            if (code == 0) typed += static_cast<char>(random());
        }
        turn(typed + "\r");
        EXPECT_LE(session.InputLine.length, 126);
        EXPECT_LE(session.CurrentReply.length, 41);
    }
    EXPECT_EQ(session.utteranceCount, 2000);
}

}  // namespace
}  // namespace app
