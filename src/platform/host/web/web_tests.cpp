// The page's key map, held against the window's for the same keys, the
// module layout in which the page finds its picture, and the conversation's
// transcript from whole runs of the program.
#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>

#include <vector>

#include "app/program.h"
#include "app/screen_texts.h"
#include "platform/host/pc/run.h"
#include "platform/host/web/module_sections.h"
#include "platform/host/web/transcript.h"
#include "platform/host/web/web_keys.h"
#include "platform/host/window/keyboard_map.h"
#include "support/machine_fixture.h"
#include "support/picture_fixtures.h"
#include "web/reply_clock.h"

namespace host::web {
namespace {

struct SameKey {
    const char* name;      // KeyboardEvent.key
    const char* physical;  // KeyboardEvent.code
    uint32_t page;         // the page's modifier bits
    SDL_Keycode sym;       // the same key as SDL gives it to the window
    uint16_t window;       // and its modifiers (Num Lock off)
};

TEST(WebKeys, GiveTheWindowsKeyForTheSameKey) {
    const SameKey cases[] = {
        {"F1", "F1", 0, SDLK_F1, 0},
        {"F1", "F1", kShiftHeld, SDLK_F1, KMOD_LSHIFT},
        {"F1", "F1", kCtrlHeld, SDLK_F1, KMOD_LCTRL},
        {"F1", "F1", kAltHeld, SDLK_F1, KMOD_LALT},
        {"F12", "F12", 0, SDLK_F12, 0},
        {"ArrowUp", "ArrowUp", 0, SDLK_UP, 0},
        {"ArrowUp", "ArrowUp", kCtrlHeld, SDLK_UP, KMOD_LCTRL},
        {"Home", "Home", kAltHeld, SDLK_HOME, KMOD_LALT},
        {"Home", "Numpad7", 0, SDLK_KP_7, 0},  // the keypad without Num Lock
        {"Clear", "Numpad5", 0, SDLK_KP_5, 0},
        {"Delete", "Delete", 0, SDLK_DELETE, 0},
        {"Enter", "Enter", 0, SDLK_RETURN, 0},
        {"Enter", "NumpadEnter", kCtrlHeld, SDLK_KP_ENTER, KMOD_LCTRL},
        {"Backspace", "Backspace", 0, SDLK_BACKSPACE, 0},
        {"Backspace", "Backspace", kCtrlHeld, SDLK_BACKSPACE, KMOD_LCTRL},
        {"Escape", "Escape", 0, SDLK_ESCAPE, 0},
        {"Tab", "Tab", 0, SDLK_TAB, 0},
        {"Tab", "Tab", kShiftHeld, SDLK_TAB, KMOD_LSHIFT},
        {"d", "KeyD", kAltHeld, SDLK_d, KMOD_LALT},
        {"1", "Digit1", kAltHeld, SDLK_1, KMOD_LALT},
        {"a", "KeyA", kCtrlHeld, SDLK_a, KMOD_LCTRL},
        {"S", "KeyS", kCtrlHeld | kShiftHeld, SDLK_s, KMOD_LCTRL | KMOD_LSHIFT},
        {"[", "BracketLeft", kCtrlHeld, SDLK_LEFTBRACKET, KMOD_LCTRL},
        {"\\", "Backslash", kCtrlHeld, SDLK_BACKSLASH, KMOD_LCTRL},
        {"]", "BracketRight", kCtrlHeld, SDLK_RIGHTBRACKET, KMOD_LCTRL},
        {"a", "KeyA", 0, SDLK_a, 0},                        // text, no key
        {"a", "KeyA", kCtrlHeld | kAltHeld, SDLK_a, KMOD_LCTRL | KMOD_LALT},  // AltGr on some systems: text
        {"Shift", "ShiftLeft", kShiftHeld, SDLK_LSHIFT, KMOD_LSHIFT},
    };
    for (const SameKey& c : cases) {
        Key page{0xEE, 0xEE}, window{0xEE, 0xEE};
        const bool pageKey = keyForPress(c.name, c.physical, c.page, page);
        const bool windowKey = host::window::keyForPress(c.sym, c.window, window);
        EXPECT_EQ(pageKey, windowKey) << c.name << " " << c.physical << " " << c.page;
        if (pageKey && windowKey) {
            EXPECT_TRUE(page.code == window.code && page.scan == window.scan)
                << c.name << " " << c.physical << ": page " << int(page.code) << "/" << int(page.scan) << ", window "
                << int(window.code) << "/" << int(window.scan);
        }
    }
}

TEST(WebKeys, AltGraphTypesTextAndTheLayoutsLetterGivesCtrl) {
    Key key;
    EXPECT_FALSE(keyForPress("ą", "KeyA", kAltGraphHeld, key));
    EXPECT_FALSE(keyForPress("ą", "KeyA", kAltGraphHeld | kCtrlHeld | kAltHeld, key));  // AltGr as Ctrl+Alt
    // Ctrl with the letter that the layout puts on the key (here Q on A's place).
    ASSERT_TRUE(keyForPress("q", "KeyA", kCtrlHeld, key));
    EXPECT_EQ(key.code, 17);
    // Alt goes by the key's place, as the firmware's scan codes do.
    ASSERT_TRUE(keyForPress("q", "KeyA", kAltHeld, key));
    EXPECT_TRUE(key.code == 0 && key.scan == 0x1E);
    EXPECT_FALSE(keyForPress("Unidentified", "", 0, key));
    EXPECT_FALSE(keyForPress("", "", kCtrlHeld, key));
}

TEST(WebKeys, CharactersComeThroughTheCodePage) {
    struct Case {
        uint32_t codepoint;
        bool typed;
        uint8_t code;
    };
    for (Case c : {Case{'a', true, 'a'}, Case{0x0105, true, 0xA5} /* ą */, Case{0x0141, true, 0x9D} /* Ł */,
                   Case{'\r', true, 13}, Case{'\n', true, 13}, Case{'\t', true, 9}, Case{0x20AC, false, 0} /* € */,
                   Case{0x01, false, 0}, Case{0x1F600, false, 0}}) {
        Key key{0xEE, 0xEE};
        EXPECT_EQ(keyForCharacter(c.codepoint, key), c.typed) << std::hex << c.codepoint;
        if (c.typed) {
            EXPECT_TRUE(key.code == c.code && key.scan == 0) << std::hex << c.codepoint;
        }
    }
}

// --- Module layout ---------------------------------------------------------------

using Bytes = std::vector<uint8_t>;

Bytes header() { return Bytes(kModuleHeader, kModuleHeader + sizeof kModuleHeader); }

void customSection(Bytes& module, const char* name, const Bytes& payload) {
    const size_t nameBytes = strlen(name);
    module.push_back(kCustomSectionId);
    module.push_back(static_cast<uint8_t>(1 + nameBytes + payload.size()));  // below 128: one LEB byte
    module.push_back(static_cast<uint8_t>(nameBytes));
    module.insert(module.end(), name, name + nameBytes);
    module.insert(module.end(), payload.begin(), payload.end());
}

TEST(WebModuleSections, FindTheBlockOfTheLastSection) {
    Bytes module = header();
    module.insert(module.end(), {0x01, 0x04, 0x01, 0x60, 0x00, 0x00});  // a type section: one type, () -> ()
    customSection(module, "name", {0x00});
    const size_t pictureAt = module.size();
    customSection(module, kPictureSectionName, {'V', 'o', 'm', 'e', 'l', '!'});
    PictureSection found;
    ASSERT_EQ(findPictureSection(module.data(), module.size(), found), ModuleLayout::WithPicture);
    EXPECT_EQ(found.sectionAt, pictureAt);
    EXPECT_EQ(found.blockAt, module.size() - 6);
}

TEST(WebModuleSections, TellAModuleWithoutItAndABrokenOne) {
    PictureSection found;
    Bytes plain = header();
    EXPECT_EQ(findPictureSection(plain.data(), plain.size(), found), ModuleLayout::WithoutPicture);

    Bytes notLast = header();
    customSection(notLast, kPictureSectionName, {1, 2, 3});
    customSection(notLast, "other", {4});
    EXPECT_EQ(findPictureSection(notLast.data(), notLast.size(), found), ModuleLayout::WithoutPicture);

    Bytes sameStart = header();
    customSection(sameStart, "chatterlode.pictures", {1});  // a longer name is another section
    EXPECT_EQ(findPictureSection(sameStart.data(), sameStart.size(), found), ModuleLayout::WithoutPicture);

    Bytes cut = header();
    customSection(cut, kPictureSectionName, {1, 2, 3});
    cut.pop_back();  // the section runs past the end
    EXPECT_EQ(findPictureSection(cut.data(), cut.size(), found), ModuleLayout::Broken);

    Bytes longSize = header();
    longSize.insert(longSize.end(), {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});  // a size beyond 32 bits
    EXPECT_EQ(findPictureSection(longSize.data(), longSize.size(), found), ModuleLayout::Broken);

    Bytes nameTooLong = header();
    nameTooLong.insert(nameTooLong.end(), {0x00, 0x02, 0x05, 'x'});  // a name longer than its section
    EXPECT_EQ(findPictureSection(nameTooLong.data(), nameTooLong.size(), found), ModuleLayout::Broken);

    const uint8_t gif[] = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
    EXPECT_EQ(findPictureSection(gif, sizeof gif, found), ModuleLayout::Broken);
    EXPECT_EQ(findPictureSection(gif, 0, found), ModuleLayout::Broken);
}

// --- The transcript ---------------------------------------------------------

struct SaidLine {
    Said kind;
    std::string text;
    bool newScreen;
};

// A front end that puts each of `bursts` into the queue at one key wait, as a
// paste or fast typing hands the program many keys in one go, and keeps what
// the transcript says.
class BurstFrontEnd final : public FrontEnd {
public:
    explicit BurstFrontEnd(std::vector<std::string> bursts) : bursts_(std::move(bursts)) {}

    KeyWait awaitKey(const Machine& pc) override {
        if (next_ == bursts_.size()) return KeyWait::InputEnded;
        for (Key key : support::ScriptedFrontEnd::keysFromBytes(bursts_[next_++])) pushKey(pc.keys, key);
        return KeyWait::KeyReady;
    }
    void finish(const Machine&, int, bool) override { transcript.ended(); }
    void wrote(const Machine& pc, const uint8_t* chars, uint8_t length, uint8_t colour) override {
        transcript.wrote(pc, chars, length, colour);
    }
    void echoed(const Machine& pc, uint8_t ch) override { transcript.echoed(pc, ch); }
    void keyRead(const Machine& pc, uint8_t code, bool scan) override { transcript.keyRead(pc, code, scan); }

    std::vector<SaidLine> said;
    Transcript transcript{[](void* to, Said kind, const char* text, bool newScreen) {
                              static_cast<BurstFrontEnd*>(to)->said.push_back(SaidLine{kind, text, newScreen});
                          },
                          this};

private:
    std::vector<std::string> bursts_;
    size_t next_ = 0;
};

struct TranscriptTest : ::testing::Test, support::FreshMachine {
    support::TemporaryExecutable exe{tinyPicture(), 1000};

    static support::Bytes tinyPicture() {
        picture::fixtures::BlockParts parts;
        parts.screenWidth = parts.screenHeight = parts.width = parts.height = 1;
        parts.packed = 0x80;
        parts.minimumCodeSize = 2;
        parts.data = picture::fixtures::subBlocks(picture::fixtures::lzwEncode({1}, 2));
        return picture::fixtures::buildBlock(parts);
    }

    // The whole run with these bursts of keys; gives what was said.
    std::vector<SaidLine> run(std::vector<std::string> bursts) {
        exe.attachTo(pc);
        BurstFrontEnd frontEnd(std::move(bursts));
        runProgramOn(pc, frontEnd, [](Machine& m) { app::programEntry(m); });
        return frontEnd.said;
    }

    // Fixes the clock at the first hundredth of the day whose pick is a pool
    // line of `length` characters; gives that line.
    std::string clockForReplyOf(uint8_t length) {
        Text255 line;
        if (!support::clockForReplyOf(length, pc.fixedClock, line)) ADD_FAILURE() << "no pick of " << int(length);
        pc.clockFixed = true;
        return std::string(reinterpret_cast<const char*>(line.chars), line.length);
    }
};

// What was said after the picture: each line as "> typed" or "drawn".
std::vector<std::string> conversation(const std::vector<SaidLine>& said) {
    std::vector<std::string> out;
    for (const SaidLine& line : said) {
        if (line.kind == Said::Typed) out.push_back("> " + line.text);
        if (line.kind == Said::Drawn) out.push_back(line.text);
    }
    return out;
}

const std::string kGreeting = support::textString(app::kGreeting);

TEST_F(TranscriptTest, EveryLineAndEveryReplyOnceInOrderHoweverTheKeysCome) {
    const std::string reply = clockForReplyOf(40);
    // Typed a key at a time, pasted a line, pasted three lines, typed again.
    std::vector<std::string> bursts = {" "};
    for (char c : std::string("typed one\r")) bursts.push_back(std::string(1, c));
    bursts.push_back("pasted two\r");
    bursts.push_back("pasted three\rpasted four\rpasted five\r");
    for (char c : std::string("typed six")) bursts.push_back(std::string(1, c));
    bursts.push_back("\r");
    const std::vector<SaidLine> said = run(bursts);
    std::vector<std::string> expected = {kGreeting};
    for (const char* line : {"typed one", "pasted two", "pasted three", "pasted four", "pasted five", "typed six"}) {
        expected.push_back(std::string("> ") + line);
        expected.push_back(reply);
    }
    EXPECT_EQ(conversation(said), expected);
}

TEST_F(TranscriptTest, ALongReplyIsOneLineAndEditedLinesAreWhatTheTurnGot) {
    const std::string reply = clockForReplyOf(41);
    const std::string longLine(130, 'x');  // the line input keeps 126
    const std::vector<SaidLine> said =
        run({" ", "abc\b\bz\r", "\r", "gone\x1b  kept \r", "ab\r\x06\x06\r", longLine + "\r", "bye\r"});
    std::vector<std::string> lines = conversation(said);
    ASSERT_GT(lines.size(), 4u);
    lines.erase(lines.begin() + 4);  // the empty line's own answer, a keyword rule's
    EXPECT_EQ(lines, (std::vector<std::string>{kGreeting, "> az", reply, "> ", ">   kept ", reply, "> ab", reply,
                                        "> ab", reply, "> " + std::string(126, 'x'), reply, "> bye", reply}));
}

TEST_F(TranscriptTest, ScreensAsTheirLinesTheFarewellOnANewScreen) {
    const std::vector<SaidLine> said = run({" ", "hi\r", "bye\r"});
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.front().kind, Said::ScreenLine);
    EXPECT_FALSE(said.front().newScreen);
    std::vector<std::string> titleLines, farewellLines;
    bool farewell = false;
    for (const SaidLine& line : said) {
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

}  // namespace
}  // namespace host::web
