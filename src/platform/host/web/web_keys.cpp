#include "platform/host/web/web_keys.h"

#include <string.h>

#include "platform/host/font.h"

namespace platform::web {

namespace {

enum : uint8_t { kTab = 9, kEnter = 13, kBackspace = 8, kEscape = 27 };

// BIOS scan codes of the extended keys, by modifier: plain, Shift, Ctrl, Alt
// (0 where the firmware gives nothing), by the event's key name. The keypad's
// cursor keys come with these names while Num Lock is off.
struct ExtendedKey {
    const char* name;
    uint8_t plain, shift, ctrl, alt;
};

constexpr ExtendedKey kExtendedKeys[] = {
    {"F1", 0x3B, 0x54, 0x5E, 0x68},       {"F2", 0x3C, 0x55, 0x5F, 0x69},
    {"F3", 0x3D, 0x56, 0x60, 0x6A},       {"F4", 0x3E, 0x57, 0x61, 0x6B},
    {"F5", 0x3F, 0x58, 0x62, 0x6C},       {"F6", 0x40, 0x59, 0x63, 0x6D},
    {"F7", 0x41, 0x5A, 0x64, 0x6E},       {"F8", 0x42, 0x5B, 0x65, 0x6F},
    {"F9", 0x43, 0x5C, 0x66, 0x70},       {"F10", 0x44, 0x5D, 0x67, 0x71},
    {"F11", 0x85, 0x87, 0x89, 0x8B},      {"F12", 0x86, 0x88, 0x8A, 0x8C},
    {"Home", 0x47, 0x47, 0x77, 0x97},     {"ArrowUp", 0x48, 0x48, 0x8D, 0x98},
    {"PageUp", 0x49, 0x49, 0x84, 0x99},   {"ArrowLeft", 0x4B, 0x4B, 0x73, 0x9B},
    {"ArrowRight", 0x4D, 0x4D, 0x74, 0x9D}, {"End", 0x4F, 0x4F, 0x75, 0x9F},
    {"ArrowDown", 0x50, 0x50, 0x91, 0xA0}, {"PageDown", 0x51, 0x51, 0x76, 0xA1},
    {"Insert", 0x52, 0x52, 0x92, 0xA2},   {"Delete", 0x53, 0x53, 0x93, 0xA3},
    {"Clear", 0x4C, 0x4C, 0x4C, 0x4C},  // keypad 5 without Num Lock
};

// Alt with a letter or a digit: the firmware gives the key's scan code alone.
constexpr uint8_t kAltLetterScans[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // A-M
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // N-Z
};
constexpr uint8_t kAltDigitScans[10] = {0x81, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x80};  // 0-9

bool extended(uint8_t scan, Key& key) {
    if (scan == 0) return false;
    key = Key{0, scan};
    return true;
}

// The letter (0-25) of a physical key "KeyA".."KeyZ", or -1.
int physicalLetter(const char* code) {
    if (strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && code[4] == '\0') return code[3] - 'A';
    return -1;
}

// The digit of a physical key "Digit0".."Digit9", or -1.
int physicalDigit(const char* code) {
    if (strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9' && code[6] == '\0') return code[5] - '0';
    return -1;
}

// The letter (0-25) that the layout gives the key, else the physical key's.
int layoutLetter(const char* key, const char* code) {
    if (key[0] != '\0' && key[1] == '\0') {
        const char c = key[0];
        if (c >= 'a' && c <= 'z') return c - 'a';
        if (c >= 'A' && c <= 'Z') return c - 'A';
    }
    return physicalLetter(code);
}

}  // namespace

bool keyForPress(const char* key, const char* code, uint32_t modifiers, Key& out) {
    const bool shift = modifiers & kShift;
    const bool altGraph = modifiers & kAltGraph;
    const bool ctrl = (modifiers & kCtrl) && !altGraph;
    const bool alt = (modifiers & kAlt) && !altGraph;

    for (const ExtendedKey& entry : kExtendedKeys) {
        if (strcmp(entry.name, key) != 0) continue;
        return extended(alt ? entry.alt : ctrl ? entry.ctrl : shift ? entry.shift : entry.plain, out);
    }
    if (strcmp(key, "Enter") == 0) return out = Key{static_cast<uint8_t>(ctrl ? 10 : kEnter), 0}, true;
    if (strcmp(key, "Backspace") == 0) return out = Key{static_cast<uint8_t>(ctrl ? 127 : kBackspace), 0}, true;
    if (strcmp(key, "Escape") == 0) return out = Key{kEscape, 0}, true;
    if (strcmp(key, "Tab") == 0) return shift ? extended(0x0F, out) : (out = Key{kTab, 0}, true);

    if (alt && !ctrl) {
        if (int letter = physicalLetter(code); letter >= 0) return extended(kAltLetterScans[letter], out);
        if (int digit = physicalDigit(code); digit >= 0) return extended(kAltDigitScans[digit], out);
    }
    // Ctrl+letter and its neighbours; Ctrl with Alt is AltGr on some systems,
    // whose character comes as text.
    if (ctrl && !alt) {
        if (int letter = layoutLetter(key, code); letter >= 0) return out = Key{static_cast<uint8_t>(letter + 1), 0}, true;
        if (strcmp(key, "[") == 0) return out = Key{27, 0}, true;
        if (strcmp(key, "\\") == 0) return out = Key{28, 0}, true;
        if (strcmp(key, "]") == 0) return out = Key{29, 0}, true;
    }
    return false;
}

bool keyForCharacter(uint32_t codepoint, Key& out) {
    if (codepoint == '\r' || codepoint == '\n') return out = Key{kEnter, 0}, true;
    if (codepoint == '\t') return out = Key{kTab, 0}, true;
    const int byte = unicodeToCp852(codepoint);
    if (byte < 0) return false;
    out = Key{static_cast<uint8_t>(byte), 0};
    return true;
}

}  // namespace platform::web
