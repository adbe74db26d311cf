#include "platform/host/web/web_keys.h"

#include <string.h>

#include "platform/host/pc/cp852.h"
#include "platform/host/pc/key_codes.h"

namespace host::web {

namespace {

// The extended keys by the name that a keyboard event's `key` gives them. The
// keypad's cursor keys come with these names while Num Lock is off.
struct NamedKey {
    const char* name;
    ExtendedKey key;
};

constexpr NamedKey kExtendedKeyNames[] = {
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

bool extended(uint8_t scan, Key& out) {
    if (scan == 0) return false;
    out = Key{key::kExtended, scan};
    return true;
}

bool plain(uint8_t value, Key& out) {
    out = Key{value, 0};
    return true;
}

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
    const bool shift = modifiers & kShiftHeld;
    const bool ctrl = (modifiers & kCtrlHeld) && !altGraph;
    const bool alt = (modifiers & kAltHeld) && !altGraph;
    const Modifier held = alt ? Modifier::Alt : ctrl ? Modifier::Ctrl : shift ? Modifier::Shift : Modifier::None;

    for (const NamedKey& entry : kExtendedKeyNames)
        if (strcmp(entry.name, name) == 0) return extended(scanCode(entry.key, held), out);
    if (strcmp(name, "Clear") == 0) return extended(scan::kKeypadCentre, out);  // keypad 5 without Num Lock
    if (strcmp(name, "Enter") == 0) return plain(ctrl ? key::kLineFeed : key::kEnter, out);
    if (strcmp(name, "Backspace") == 0) return plain(ctrl ? 127 : key::kBackspace, out);  // Ctrl gives DEL
    if (strcmp(name, "Escape") == 0) return plain(key::kEscape, out);
    if (strcmp(name, "Tab") == 0) return shift ? extended(scan::kShiftTab, out) : plain(key::kTab, out);

    // Ctrl with Alt is AltGr on some systems, whose character comes as text.
    if (alt && !ctrl) {
        if (const char c = physicalLetterOrDigit(physical)) return extended(altScan(c), out);
    }
    if (ctrl && !alt) {
        if (const char letter = letterOf(name, physical)) return plain(ctrlCode(letter), out);
        // Ctrl with the keys beside the letters: Esc, FS and GS.
        if (strcmp(name, "[") == 0) return plain(key::kEscape, out);
        if (strcmp(name, "\\") == 0) return plain(28, out);
        if (strcmp(name, "]") == 0) return plain(29, out);
    }
    return false;
}

bool keyForCharacter(uint32_t codepoint, Key& out) {
    if (codepoint == '\r' || codepoint == '\n') return plain(key::kEnter, out);
    if (codepoint == '\t') return plain(key::kTab, out);
    const int byte = unicodeToCp852(codepoint);
    if (byte < 0) return false;
    out = Key{static_cast<uint8_t>(byte), 0};
    return true;
}

}  // namespace host::web
