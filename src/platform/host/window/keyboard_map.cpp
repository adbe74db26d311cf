#include "platform/host/pc/keyboard.h"
#include "platform/host/window/keyboard_map.h"

#include "platform/host/pc/cp852.h"
#include "platform/host/pc/font.h"

namespace host::window {

namespace {

enum : uint8_t { kTab = 9, kEnter = 13, kBackspace = 8, kEscape = 27 };

// BIOS scan codes of the extended keys, by modifier: plain, Shift, Ctrl, Alt
// (0 where the firmware gives nothing).
struct ExtendedKey {
    SDL_Keycode sym;
    uint8_t plain, shift, ctrl, alt;
};

constexpr ExtendedKey kExtendedKeys[] = {
    {SDLK_F1, 0x3B, 0x54, 0x5E, 0x68},     {SDLK_F2, 0x3C, 0x55, 0x5F, 0x69},
    {SDLK_F3, 0x3D, 0x56, 0x60, 0x6A},     {SDLK_F4, 0x3E, 0x57, 0x61, 0x6B},
    {SDLK_F5, 0x3F, 0x58, 0x62, 0x6C},     {SDLK_F6, 0x40, 0x59, 0x63, 0x6D},
    {SDLK_F7, 0x41, 0x5A, 0x64, 0x6E},     {SDLK_F8, 0x42, 0x5B, 0x65, 0x6F},
    {SDLK_F9, 0x43, 0x5C, 0x66, 0x70},     {SDLK_F10, 0x44, 0x5D, 0x67, 0x71},
    {SDLK_F11, 0x85, 0x87, 0x89, 0x8B},    {SDLK_F12, 0x86, 0x88, 0x8A, 0x8C},
    {SDLK_HOME, 0x47, 0x47, 0x77, 0x97},   {SDLK_UP, 0x48, 0x48, 0x8D, 0x98},
    {SDLK_PAGEUP, 0x49, 0x49, 0x84, 0x99}, {SDLK_LEFT, 0x4B, 0x4B, 0x73, 0x9B},
    {SDLK_RIGHT, 0x4D, 0x4D, 0x74, 0x9D},  {SDLK_END, 0x4F, 0x4F, 0x75, 0x9F},
    {SDLK_DOWN, 0x50, 0x50, 0x91, 0xA0},   {SDLK_PAGEDOWN, 0x51, 0x51, 0x76, 0xA1},
    {SDLK_INSERT, 0x52, 0x52, 0x92, 0xA2}, {SDLK_DELETE, 0x53, 0x53, 0x93, 0xA3},
};

// The keypad's digits move the cursor while Num Lock is off.
constexpr struct {
    SDL_Keycode keypad, as;
} kKeypadCursor[] = {
    {SDLK_KP_7, SDLK_HOME}, {SDLK_KP_8, SDLK_UP},    {SDLK_KP_9, SDLK_PAGEUP},   {SDLK_KP_4, SDLK_LEFT},
    {SDLK_KP_6, SDLK_RIGHT}, {SDLK_KP_1, SDLK_END},  {SDLK_KP_2, SDLK_DOWN},     {SDLK_KP_3, SDLK_PAGEDOWN},
    {SDLK_KP_0, SDLK_INSERT}, {SDLK_KP_PERIOD, SDLK_DELETE},
};

constexpr uint8_t kKeypadCentreScan = 0x4C;  // keypad 5 without Num Lock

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

// One UTF-8 character from `s`; advances past it, or past one byte of a
// broken sequence (giving false).
bool nextCodepoint(const unsigned char*& s, uint32_t& c) {
    const unsigned char lead = *s++;
    int more;
    if (lead < 0x80) {
        c = lead;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        c = lead & 0x1F;
        more = 1;
    } else if ((lead & 0xF0) == 0xE0) {
        c = lead & 0x0F;
        more = 2;
    } else if ((lead & 0xF8) == 0xF0) {
        c = lead & 0x07;
        more = 3;
    } else {
        return false;
    }
    for (int i = 0; i < more; ++i) {
        if ((s[i] & 0xC0) != 0x80) return false;  // s[i] may be the NUL: it stops here
    }
    for (int i = 0; i < more; ++i) c = (c << 6) | (s[i] & 0x3F);
    s += more;
    static constexpr uint32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
    return c >= kSmallest[more] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

}  // namespace

bool keyForPress(SDL_Keycode sym, uint16_t modifiers, Key& key) {
    const bool shift = modifiers & KMOD_SHIFT;
    const bool ctrl = modifiers & KMOD_CTRL;
    const bool alt = modifiers & KMOD_ALT;

    if (!(modifiers & KMOD_NUM)) {
        if (sym == SDLK_KP_5) return extended(kKeypadCentreScan, key);
        for (const auto& entry : kKeypadCursor)
            if (entry.keypad == sym) sym = entry.as;
    }
    for (const ExtendedKey& entry : kExtendedKeys) {
        if (entry.sym != sym) continue;
        return extended(alt ? entry.alt : ctrl ? entry.ctrl : shift ? entry.shift : entry.plain, key);
    }

    switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: key = Key{static_cast<uint8_t>(ctrl ? 10 : kEnter), 0}; return true;
    case SDLK_BACKSPACE: key = Key{static_cast<uint8_t>(ctrl ? 127 : kBackspace), 0}; return true;
    case SDLK_ESCAPE: key = Key{kEscape, 0}; return true;
    case SDLK_TAB: return shift ? extended(0x0F, key) : (key = Key{kTab, 0}, true);
    default: break;
    }

    // The left Alt only: the right one is AltGr on many layouts, whose
    // characters come as text.
    if ((modifiers & KMOD_LALT) && !(modifiers & (KMOD_RALT | KMOD_MODE)) && !ctrl) {
        if (sym >= SDLK_a && sym <= SDLK_z) return extended(kAltLetterScans[sym - SDLK_a], key);
        if (sym >= SDLK_0 && sym <= SDLK_9) return extended(kAltDigitScans[sym - SDLK_0], key);
    }

    // Ctrl+letter and its neighbours; Ctrl with Alt is AltGr on some systems,
    // whose character comes as text.
    if (ctrl && !alt) {
        if (sym >= SDLK_a && sym <= SDLK_z) {
            key = Key{static_cast<uint8_t>(sym - SDLK_a + 1), 0};
            return true;
        }
        switch (sym) {
        case SDLK_LEFTBRACKET: key = Key{27, 0}; return true;
        case SDLK_BACKSLASH: key = Key{28, 0}; return true;
        case SDLK_RIGHTBRACKET: key = Key{29, 0}; return true;
        default: break;
        }
    }
    return false;
}

bool altSwallowsText(SDL_Keycode sym, uint16_t modifiers) {
    return (modifiers & KMOD_LALT) && !(modifiers & (KMOD_RALT | KMOD_MODE | KMOD_CTRL)) &&
           ((sym >= SDLK_a && sym <= SDLK_z) || (sym >= SDLK_0 && sym <= SDLK_9));
}

size_t typeText(const char* utf8, KeyQueue& queue) {
    size_t typed = 0;
    auto push = [&](uint8_t code) {
        if (pushKey(queue, Key{code, 0})) ++typed;
    };
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    while (*s) {
        uint32_t c;
        if (!nextCodepoint(s, c)) continue;
        if (c == '\r') {
            if (*s == '\n') ++s;
            push(kEnter);
        } else if (c == '\n') {
            push(kEnter);
        } else if (c == '\t') {
            push(kTab);
        } else if (int byte = unicodeToCp852(c); byte >= 0) {
            push(static_cast<uint8_t>(byte));
        }
    }
    return typed;
}

}  // namespace host::window
