// What the window and the page share in presenting the PC: the icon's crop
// and the rules that make the PC's keys of key presses and typed text.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "app/program.h"
#include "app/screen_texts.h"
#include "platform/host/pc/font.h"
#include "platform/host/pc/keyboard.h"
#include "platform/host/present/icon.h"
#include "platform/host/present/key_map.h"
#include "support/machine_fixture.h"

namespace host::present {
namespace {

using support::freshMachine;

// The conversation writes down to its last blanked row, whose blanking text
// wraps into the next row; the icon starts below that.
TEST(PresentIcon, StartsBelowEveryRowTheConversationWritesOn) {
    constexpr int kLastWrittenRow =
        app::kLastBlankedRow + (app::kReplyColumn + app::kBlankingText.length - 1) / kGraphicsColumns;
    EXPECT_EQ(kIconTopRow, kLastWrittenRow + 1);

    auto pc = freshMachine();
    pc->mode = kModeGraphics;
    pc->dac[1][0] = 63;                                   // the picture: red
    pc->dac[2][0] = pc->dac[2][1] = pc->dac[2][2] = 63;  // text: white
    for (int y = 0; y < kScreenHeightPx; ++y)
        for (int x = 0; x < kScreenWidthPx; ++x)
            pc->pixels[y * kScreenWidthPx + x] = y < kIconTopRow * kGlyphHeight8x8 ? 2 : 1;
    ASSERT_TRUE(pictureShown(*pc));
    Image icon;
    pictureIcon(*pc, kIconTopRow, 64, icon);
    for (int y = 0; y < icon.heightPx; ++y)
        ASSERT_EQ(icon.pixels[static_cast<size_t>(y) * icon.widthPx + icon.widthPx / 2],
                  toPixel(registerColour(*pc, 1)))
            << "icon row " << y;
}

// A key stroke with the modifiers named in `held` ('s', 'c', 'a').
KeyStroke stroke(NamedKey named, const char* held = "", char letter = 0, char place = 0,
                 ExtendedKey extended = ExtendedKey::F1) {
    KeyStroke k;
    k.named = named;
    k.extended = extended;
    k.letter = letter;
    k.place = place;
    k.shift = strchr(held, 's') != nullptr;
    k.ctrl = strchr(held, 'c') != nullptr;
    k.alt = strchr(held, 'a') != nullptr;
    return k;
}

TEST(PresentKeys, StrokesFollowTheFirmwaresModifierRules) {
    struct Case {
        KeyStroke stroke;
        bool gives;
        uint8_t code, scan;
    };
    const NamedKey E = NamedKey::Extended, T = NamedKey::Typing;
    const Case cases[] = {
        {stroke(E), true, 0, 0x3B},                              // F1
        {stroke(E, "sca"), true, 0, 0x68},                       // Alt wins over Ctrl and Shift
        {stroke(E, "c", 0, 0, ExtendedKey::Up), true, 0, 0x8D},
        {stroke(NamedKey::KeypadCentre), true, 0, 0x4C},
        {stroke(NamedKey::Enter, "c"), true, 10, 0},
        {stroke(NamedKey::Backspace, "c"), true, 127, 0},
        {stroke(NamedKey::Tab, "s"), true, 0, 0x0F},
        {stroke(NamedKey::Backslash, "c"), true, 28, 0},
        {stroke(NamedKey::Backslash), false, 0, 0},          // a character: text
        {stroke(NamedKey::RightBracket, "ca"), false, 0, 0},  // Ctrl with Alt: neither
        {stroke(T, "c", 'q', 'a'), true, 17, 0},              // Ctrl by the layout's letter
        {stroke(T, "a", 'q', 'a'), true, 0, 0x1E},            // Alt by the key's place
        {stroke(T, "a", 0, '1'), true, 0, 0x78},
        {stroke(T, "c", 0, '1'), false, 0, 0},                // Ctrl with a digit
        {stroke(T, "ca", 'a', 'a'), false, 0, 0},
        {stroke(T, "", 'a', 'a'), false, 0, 0},
    };
    for (const Case& c : cases) {
        Key key{0xEE, 0xEE};
        ASSERT_EQ(keyForPress(c.stroke, key), c.gives) << int(c.stroke.named) << " " << c.stroke.place;
        if (c.gives) {
            EXPECT_TRUE(key.code == c.code && key.scan == c.scan) << int(key.code) << "/" << int(key.scan);
        }
    }
}

TEST(PresentKeys, CharactersComeThroughTheCodePage) {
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

// The keys of UTF-8 text, as the program takes them through the waiting keys.
std::vector<uint8_t> typed(const char* utf8) {
    auto pc = freshMachine();
    WaitingKeys waiting;
    EXPECT_TRUE(waiting.addText(utf8, strlen(utf8)));
    std::vector<uint8_t> codes;
    Key key;
    for (waiting.feed(pc->keys); popKey(pc->keys, key); waiting.feed(pc->keys)) {
        EXPECT_EQ(key.scan, 0);
        codes.push_back(key.code);
    }
    return codes;
}

TEST(PresentKeys, TextIsTypedInCp852) {
    using Codes = std::vector<uint8_t>;
    EXPECT_EQ(typed("cze\xC5\x9B\xC4\x87"), (Codes{'c', 'z', 'e', 0x98, 0x86}));  // cześć
    EXPECT_EQ(typed("\xC5\x9A\xC4\x86\xC3\x93\xC3\xB3"), (Codes{0x97, 0x8F, 0xE0, 0xA2}));  // ŚĆÓó
    EXPECT_EQ(typed("a\xE2\x82\xAC" "b"), (Codes{'a', 'b'}));  // the euro sign is not in CP852
    EXPECT_EQ(typed("\xF0\x9F\x98\x80"), Codes{});              // nor an emoji
    // Broken UTF-8 gives nothing for the broken part and keeps what follows.
    EXPECT_EQ(typed("a\xFF" "b\xC5" "c\xC0\x80" "d\xE2\x82"), (Codes{'a', 'b', 'c', 'd'}));
    // Pasted line breaks and tabs are the keys that type them.
    EXPECT_EQ(typed("hi\r\nyo\nx\ty\r"), (Codes{'h', 'i', 13, 'y', 'o', 13, 'x', 9, 'y', 13}));
    EXPECT_EQ(typed("\x01\x1B\x7F"), Codes{});  // other control characters are not text
}

// What the program takes of a paste that waits for room, and of keys typed
// behind it, as the queue drains a key at a time.
std::string takenThroughWaiting(WaitingKeys& waiting, platform::Machine& pc) {
    std::string taken;
    Key key;
    for (waiting.feed(pc.keys); popKey(pc.keys, key); waiting.feed(pc.keys))
        taken += static_cast<char>(key.code == 13 ? '\n' : key.code);
    return taken;
}

TEST(PresentKeys, AWaitingPasteTypesAllOfItInOrderWithTheKeysTypedAfterIt) {
    auto pc = freshMachine();
    std::string lines;
    // A NUL inside types nothing, and the text goes on after it.
    for (int i = 0; i < 10000; ++i) lines += "line " + std::to_string(i) + std::string(1, '\0') + "\r\n";
    WaitingKeys waiting;
    ASSERT_TRUE(waiting.addText(lines.data(), lines.size()));
    ASSERT_TRUE(waiting.add(Key{'!', 0}));
    std::string want;
    for (int i = 0; i < 10000; ++i) want += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(takenThroughWaiting(waiting, *pc), want + "!");
    EXPECT_TRUE(waiting.empty());
    EXPECT_EQ(pc->keys.dropped, 0u);
}

TEST(PresentKeys, APastePastTheWaitingLimitTypesNothing) {
    auto pc = freshMachine();
    WaitingKeys waiting;
    const std::string most(WaitingKeys::kLimit - 1, 'x');
    ASSERT_TRUE(waiting.addText(most.data(), most.size()));
    EXPECT_FALSE(waiting.addText("yz", 2));  // one key past it: none of them
    EXPECT_TRUE(waiting.addText("\xE2\x82\xAC" "y", 4));  // the euro sign gives no key, so this fits
    EXPECT_FALSE(waiting.add(Key{'z', 0}));
    const std::string taken = takenThroughWaiting(waiting, *pc);
    EXPECT_EQ(taken.size(), WaitingKeys::kLimit);
    EXPECT_EQ(taken.back(), 'y');
}

}  // namespace
}  // namespace host::present
