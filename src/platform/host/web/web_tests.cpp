// The page's key map, held against the window's for the same keys, and the
// module layout in which the page finds its picture.
#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "platform/host/web/module_sections.h"
#include "platform/host/web/web_keys.h"
#include "platform/host/window/keyboard_map.h"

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

}  // namespace
}  // namespace host::web
