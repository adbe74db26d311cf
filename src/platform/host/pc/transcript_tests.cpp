// The conversation's transcript from whole runs of the program, with keys
// that come one at a time, in bursts (a paste) or edited; and its bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/screen_texts.h"
#include "platform/services.h"
#include "platform/host/pc/run.h"
#include "platform/host/pc/transcript.h"
#include "support/machine_fixture.h"
#include "support/picture_fixtures.h"
#include "support/reply_clock.h"

namespace host {
namespace {

// A front end that puts each of `bursts` into the queue at one key wait, as a
// paste or fast typing hands the program many keys in one go.
class BurstFrontEnd final : public FrontEnd {
public:
    explicit BurstFrontEnd(std::vector<std::string> bursts) : bursts_(std::move(bursts)) {}

    KeyWait awaitKey(const Machine& pc) override {
        if (next_ == bursts_.size()) return KeyWait::InputEnded;
        for (Key key : support::ScriptedFrontEnd::keysFromBytes(bursts_[next_++])) pushKey(pc.keys, key);
        return KeyWait::KeyReady;
    }
    void finish(const Machine&, int, bool) override {}

private:
    std::vector<std::string> bursts_;
    size_t next_ = 0;
};

// A line said, copied out of the transcript, which goes with its machine.
struct Line {
    Said kind;
    bool newScreen;
    std::string text;
};

struct TranscriptTest : ::testing::Test {
    support::TemporaryExecutable exe{picture::fixtures::onePixelPicture(), 1000};
    platform::ClockReading clock{};
    bool clockFixed = false;

    // The whole run with these bursts of keys on a new machine; gives what
    // its transcript holds.
    std::vector<Line> run(std::vector<std::string> bursts) {
        std::unique_ptr<Machine> pc = support::freshMachine();
        exe.attachTo(*pc);
        pc->clockFixed = clockFixed;
        pc->fixedClock = clock;
        BurstFrontEnd frontEnd(std::move(bursts));
        runProgramOn(*pc, frontEnd, [](Machine& m) { app::programEntry(m); });
        std::vector<Line> said;
        for (size_t i = pc->transcript.begin(); i < pc->transcript.end(); ++i) {
            const SaidLine line = pc->transcript.at(i);
            said.push_back(Line{line.kind, line.newScreen, std::string(line.text)});
        }
        return said;
    }

    // Fixes the clock at the first hundredth of the day whose pick is a pool
    // line of `length` characters; gives that line.
    std::string clockForReplyOf(uint8_t length) {
        Text255 line;
        if (!support::clockForReplyOf(length, clock, line)) ADD_FAILURE() << "no pick of " << int(length);
        clockFixed = true;
        return std::string(reinterpret_cast<const char*>(line.chars), line.length);
    }
};

// What was said after the picture: each line as "> typed" or "drawn".
std::vector<std::string> conversation(const std::vector<Line>& said) {
    std::vector<std::string> out;
    for (const Line& line : said) {
        if (line.kind == Said::Typed) out.push_back("> " + line.text);
        if (line.kind == Said::Drawn) out.push_back(line.text);
    }
    return out;
}

const std::string kGreeting = support::textString(app::kGreeting);

TEST_F(TranscriptTest, EveryLineAndEveryReplyOnceInOrderHoweverTheKeysCome) {
    // Replies that end at, and one past, the edge of the picture's 40 columns;
    // lines that do, and that fill the echo's rows and the line's limit.
    for (uint8_t replyLength : {39, 40, 41}) {
        const std::string reply = clockForReplyOf(replyLength);
        // Typed a key at a time, pasted a line, pasted several, typed again.
        std::vector<std::string> bursts = {" "};
        for (char c : std::string("typed one\r")) bursts.push_back(std::string(1, c));
        bursts.push_back("pasted two\r");
        std::string paste;
        std::vector<std::string> lines = {"typed one", "pasted two"};
        for (size_t length : {39, 40, 41, 80, 81, 126}) {
            lines.push_back(std::string(length - 3, 'a' + lines.size() % 26) + "end");
            paste += lines.back() + "\r";
        }
        bursts.push_back(paste);
        for (char c : std::string("typed six")) bursts.push_back(std::string(1, c));
        bursts.push_back("\r");
        lines.push_back("typed six");
        std::vector<std::string> expected = {kGreeting};
        for (const std::string& line : lines) {
            expected.push_back("> " + line);
            expected.push_back(reply);
        }
        EXPECT_EQ(conversation(run(bursts)), expected) << "replies of " << int(replyLength);
    }
}

TEST_F(TranscriptTest, ALongReplyIsOneLineAndEditedLinesAreWhatTheTurnGot) {
    const std::string reply = clockForReplyOf(41);
    const std::string longLine(130, 'x');  // the line input keeps 126
    const std::vector<Line> said =
        run({" ", "abc\b\bz\r", "\r", "gone\x1b  kept \r", "ab\r\x06\x06\r", longLine + "\r", "bye\r"});
    std::vector<std::string> lines = conversation(said);
    ASSERT_GT(lines.size(), 4u);
    lines.erase(lines.begin() + 4);  // the empty line's own answer, a keyword rule's
    EXPECT_EQ(lines, (std::vector<std::string>{kGreeting, "> az", reply, "> ", ">   kept ", reply, "> ab", reply,
                                        "> ab", reply, "> " + std::string(126, 'x'), reply, "> bye", reply}));
}

TEST_F(TranscriptTest, ScreensAsTheirLinesTheFarewellOnANewScreen) {
    const std::vector<Line> said = run({" ", "hi\r", "bye\r"});
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.front().kind, Said::ScreenLine);
    EXPECT_FALSE(said.front().newScreen);
    std::vector<std::string> titleLines, farewellLines;
    bool farewell = false;
    for (const Line& line : said) {
        if (line.kind != Said::ScreenLine) continue;
        farewell = farewell || line.newScreen;
        (farewell ? farewellLines : titleLines).push_back(line.text);
    }
    const std::string welcome = support::textString(app::kWelcomeLine);
    EXPECT_NE(std::find(titleLines.begin(), titleLines.end(), welcome), titleLines.end());
    // Every line as the screen wrote it, none cut at a row's end or blank.
    for (const std::string& line : titleLines) EXPECT_FALSE(line.empty() || line.front() == ' ' || line.back() == ' ');
    EXPECT_NE(std::find(farewellLines.begin(), farewellLines.end(), support::textString(app::kGoodbyeLine)),
              farewellLines.end());
}

// Past its bound the transcript forgets its oldest lines; the others keep
// their indices, so a reader that stopped at one carries on from there.
TEST(TranscriptBound, TheOldestLinesGoAndTheRestKeepTheirIndices) {
    std::unique_ptr<Machine> pc = support::freshMachine();
    platform::setVideoMode(*pc, kModeGraphics);
    const Transcript& transcript = pc->transcript;
    auto sayUpTo = [&](size_t said) {
        for (size_t i = transcript.end(); i < said; ++i) {
            const std::string text = "line " + std::to_string(i);
            pc->transcript.wrote(*pc, reinterpret_cast<const uint8_t*>(text.data()), uint8_t(text.size()), 15);
        }
    };
    const size_t said = Transcript::kKeptLines + 3;
    sayUpTo(said);
    EXPECT_EQ(transcript.begin(), 3u);
    EXPECT_EQ(transcript.end(), said);
    EXPECT_EQ(transcript.at(3).text, "line 3");
    EXPECT_EQ(transcript.at(said - 1).text, "line " + std::to_string(said - 1));
    // Every line kept reads as said (and ends in its 0 byte), also once the
    // store has moved what it keeps after forgetting as many again.
    for (size_t upTo : {said, said + Transcript::kKeptLines}) {
        sayUpTo(upTo);
        size_t wrong = 0;
        for (size_t i = transcript.begin(); i < transcript.end(); ++i) {
            const std::string_view text = transcript.at(i).text;
            if (text != "line " + std::to_string(i) || text.data()[text.size()] != 0) ++wrong;
        }
        EXPECT_EQ(wrong, 0u) << "after " << upTo << " lines";
        EXPECT_EQ(transcript.end() - transcript.begin(), Transcript::kKeptLines);
    }
}

}  // namespace
}  // namespace host
