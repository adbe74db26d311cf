#include "platform/host/web/web_keys.h"

#include <string.h>

#include "platform/host/pc/key_codes.h"
#include "platform/host/present/key_map.h"

namespace host::web {

namespace {

// The extended keys by the name that a keyboard event's `key` gives them. The
// keypad's cursor keys come with these names while Num Lock is off.
struct ExtendedKeyName {
    const char* name;
    ExtendedKey key;
};

constexpr ExtendedKeyName kExtendedKeyNames[] = {
    {"F1", ExtendedKey::F1},     {"F2", ExtendedKey::F2},       {"F3", ExtendedKey::F3},
    {"F4", ExtendedKey::F4},     {"F5", ExtendedKey::F5},       {"F6", ExtendedKey::F6},
    {"F7", ExtendedKey::F7},     {"F8", ExtendedKey::F8},       {"F9", ExtendedKey::F9},
    {"F10", ExtendedKey::F10},   {"F11", ExtendedKey::F11},     {"F12", ExtendedKey::F12},
    {"Home", ExtendedKey::Home}, {"ArrowUp", ExtendedKey::Up},  {"PageUp", ExtendedKey::PageUp},
    {"ArrowLeft", ExtendedKey::Left}, {"ArrowRight", ExtendedKey::Right}, {"End", ExtendedKey::End},
    {"ArrowDown", ExtendedKey::Down}, {"PageDown", ExtendedKey::PageDown}, {"Insert", ExtendedKey::Insert},
    {"Delete", ExtendedKey::Delete},
};
static_assert(sizeof kExtendedKeyNames / sizeof kExtendedKeyNames[0] == static_cast<size_t>(ExtendedKey::Count),
              "every extended key has its name");

// The other keys that the PC names, by their `key`; "Clear" is keypad 5
// without Num Lock.
struct KeyName {
    const char* name;
    present::NamedKey key;
};

constexpr KeyName kKeyNames[] = {
    {"Clear", present::NamedKey::KeypadCentre}, {"Enter", present::NamedKey::Enter},
    {"Backspace", present::NamedKey::Backspace}, {"Escape", present::NamedKey::Escape},
    {"Tab", present::NamedKey::Tab},            {"[", present::NamedKey::LeftBracket},
    {"\\", present::NamedKey::Backslash},       {"]", present::NamedKey::RightBracket},
};

// The letter or digit of a physical key "KeyA".."KeyZ", "Digit0".."Digit9", or 0.
char physicalLetterOrDigit(const char* physical) {
    const char* p = physical;
    if (strncmp(p, "Key", 3) == 0 && p[3] >= 'A' && p[3] <= 'Z' && p[4] == '\0') return p[3];
    if (strncmp(p, "Digit", 5) == 0 && p[5] >= '0' && p[5] <= '9' && p[6] == '\0') return p[5];
    return 0;
}

// The letter that the layout gives the key, else the physical key's, or 0.
char letterOf(const char* name, const char* physical) {
    if (name[0] != '\0' && name[1] == '\0' && ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z')))
        return name[0];
    const char c = physicalLetterOrDigit(physical);
    return c >= 'A' ? c : 0;
}

}  // namespace

bool keyForPress(const char* name, const char* physical, uint32_t modifiers, Key& out) {
    const bool altGraph = modifiers & kAltGraphHeld;
    present::KeyStroke press;
    press.shift = modifiers & kShiftHeld;
    press.ctrl = (modifiers & kCtrlHeld) && !altGraph;
    press.alt = (modifiers & kAltHeld) && !altGraph;
    for (const ExtendedKeyName& entry : kExtendedKeyNames) {
        if (strcmp(entry.name, name) != 0) continue;
        press.named = present::NamedKey::Extended;
        press.extended = entry.key;
    }
    for (const KeyName& entry : kKeyNames)
        if (strcmp(entry.name, name) == 0) press.named = entry.key;
    press.letter = letterOf(name, physical);
    press.place = physicalLetterOrDigit(physical);
    return present::keyForPress(press, out);
}

}  // namespace host::web
