/*
 * Translates SDL key presses into the emulated PC's keys and answers two questions about modifier
 * combinations. The key map only describes a press, as a named key, a letter, a place and the
 * modifiers that count; the shared map in present, which the page's key map uses too, picks the PC
 * key from that. The two smaller functions judge a press from their arguments alone, and nothing
 * here keeps state between calls.
 */
#include "platform/host/window/keyboard_map.h"

#include "platform/host/pc/key_codes.h"
#include "platform/host/present/key_map.h"

namespace host::window {

namespace {

// The PC's extended keys by their SDL key.
struct ExtendedSym {
    SDL_Keycode sym;
    ExtendedKey key;
};

constexpr ExtendedSym kExtendedKeys[] = {
    {SDLK_F1, ExtendedKey::F1},         {SDLK_F2, ExtendedKey::F2},       {SDLK_F3, ExtendedKey::F3},
    {SDLK_F4, ExtendedKey::F4},         {SDLK_F5, ExtendedKey::F5},       {SDLK_F6, ExtendedKey::F6},
    {SDLK_F7, ExtendedKey::F7},         {SDLK_F8, ExtendedKey::F8},       {SDLK_F9, ExtendedKey::F9},
    {SDLK_F10, ExtendedKey::F10},       {SDLK_F11, ExtendedKey::F11},     {SDLK_F12, ExtendedKey::F12},
    {SDLK_HOME, ExtendedKey::Home},     {SDLK_UP, ExtendedKey::Up},       {SDLK_PAGEUP, ExtendedKey::PageUp},
    {SDLK_LEFT, ExtendedKey::Left},     {SDLK_RIGHT, ExtendedKey::Right}, {SDLK_END, ExtendedKey::End},
    {SDLK_DOWN, ExtendedKey::Down},     {SDLK_PAGEDOWN, ExtendedKey::PageDown},
    {SDLK_INSERT, ExtendedKey::Insert}, {SDLK_DELETE, ExtendedKey::Delete},
};

// The keypad's digits move the cursor while Num Lock is off.
constexpr struct {
    SDL_Keycode keypad, as;
} kKeypadCursor[] = {
    {SDLK_KP_7, SDLK_HOME}, {SDLK_KP_8, SDLK_UP},    {SDLK_KP_9, SDLK_PAGEUP},   {SDLK_KP_4, SDLK_LEFT},
    {SDLK_KP_6, SDLK_RIGHT}, {SDLK_KP_1, SDLK_END},  {SDLK_KP_2, SDLK_DOWN},     {SDLK_KP_3, SDLK_PAGEDOWN},
    {SDLK_KP_0, SDLK_INSERT}, {SDLK_KP_PERIOD, SDLK_DELETE},
};

}  // namespace

// The order matters: the keypad is rewritten first, so that the later lookups see a cursor key,
// and Alt is narrowed last, once it is known whether the key types.
bool keyForPress(SDL_Keycode sym, uint16_t modifiers, Key& key) {
    present::KeyStroke press;
    press.shift = modifiers & KMOD_SHIFT;
    press.ctrl = modifiers & KMOD_CTRL;
    press.alt = modifiers & KMOD_ALT;

    // Without Num Lock, SDLK_KP_7 becomes SDLK_HOME here and then ExtendedKey::Home below. Keypad
    // 5 has no cursor key to become, so it is named directly. With Num Lock on, a keypad digit
    // matches nothing below and leaves without a name, letter or place.
    if (!(modifiers & KMOD_NUM)) {
        if (sym == SDLK_KP_5) press.named = present::NamedKey::KeypadCentre;
        for (const auto& entry : kKeypadCursor)
            if (entry.keypad == sym) sym = entry.as;
    }
    for (const ExtendedSym& entry : kExtendedKeys) {
        if (entry.sym != sym) continue;
        press.named = present::NamedKey::Extended;
        press.extended = entry.key;
    }
    switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: press.named = present::NamedKey::Enter; break;
    case SDLK_BACKSPACE: press.named = present::NamedKey::Backspace; break;
    case SDLK_ESCAPE: press.named = present::NamedKey::Escape; break;
    case SDLK_TAB: press.named = present::NamedKey::Tab; break;
    case SDLK_LEFTBRACKET: press.named = present::NamedKey::LeftBracket; break;
    case SDLK_BACKSLASH: press.named = present::NamedKey::Backslash; break;
    case SDLK_RIGHTBRACKET: press.named = present::NamedKey::RightBracket; break;
    default: break;
    }
    // Brackets and backslash count as typing although they are named, since many layouts reach
    // them through AltGr. For the other named keys either Alt counts.
    const bool typing = press.named == present::NamedKey::Typing || press.named == present::NamedKey::LeftBracket ||
                        press.named == present::NamedKey::Backslash || press.named == present::NamedKey::RightBracket;
    if (typing) {
        // With the keys that type, the right Alt is AltGr on many layouts,
        // whose characters come as text: Alt is the left one alone.
        const bool altGraph = modifiers & (KMOD_RALT | KMOD_MODE);
        // Ctrl goes as well, because some systems report AltGr as left Ctrl with right Alt.
        press.ctrl = press.ctrl && !altGraph;
        press.alt = (modifiers & KMOD_LALT) && !altGraph;
        // SDL's codes for these keys are their ASCII characters, lower case even with Shift held.
        if (sym >= SDLK_a && sym <= SDLK_z) press.letter = press.place = static_cast<char>(sym);
        if (sym >= SDLK_0 && sym <= SDLK_9) press.place = static_cast<char>(sym);
    }
    return present::keyForPress(press, key);
}

Shortcut shortcutOf(SDL_Keycode sym, SDL_Scancode place, uint16_t modifiers) {
    if (!(modifiers & KMOD_CTRL) || !(modifiers & KMOD_SHIFT)) return Shortcut::Neither;
    const bool latin = sym >= SDLK_a && sym <= SDLK_z;
    // A Latin layout decides by its letter, any other by the key's place: on Dvorak the C place
    // gives j and is no shortcut, while on a Cyrillic layout the same place copies.
    if (latin ? sym == SDLK_c : place == SDL_SCANCODE_C) return Shortcut::Copy;
    if (latin ? sym == SDLK_v : place == SDL_SCANCODE_V) return Shortcut::Paste;
    return Shortcut::Neither;
}

// True only for left Alt without Ctrl or AltGr on a letter or digit: left Alt+D gives true,
// Ctrl+Alt+D false. Shift makes no difference.
bool altSwallowsText(SDL_Keycode sym, uint16_t modifiers) {
    return (modifiers & KMOD_LALT) && !(modifiers & (KMOD_RALT | KMOD_MODE | KMOD_CTRL)) &&
           ((sym >= SDLK_a && sym <= SDLK_z) || (sym >= SDLK_0 && sym <= SDLK_9));
}

}  // namespace host::window
