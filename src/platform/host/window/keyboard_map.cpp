/*
 * Turns SDL key presses and UTF-8 text into the PC's keys, each a code and a scan code. A press
 * goes through keyForPress, which settles cursor and function keys first, then the editing keys,
 * then Alt and Ctrl combinations; a false result leaves the press to the text route. Text goes
 * through typeText, which queues one key per character with scan code 0. altSwallowsText repeats
 * the Alt condition of keyForPress, so the two must change together. No state is kept between
 * calls.
 */
#include "platform/host/pc/keyboard.h"
#include "platform/host/window/keyboard_map.h"

#include <string.h>

#include "platform/host/pc/cp852.h"
#include "platform/host/pc/key_codes.h"

namespace host::window {

namespace {

// The PC's extended keys by their SDL key.
struct ExtendedSym {
    SDL_Keycode sym;
    ExtendedKey key;
};

// A key without an entry here matches nothing in the loop of keyForPress and falls through to the
// later cases.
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

// ASCII's control codes of Ctrl with Backspace and with the bracket keys.
constexpr uint8_t kCtrlBackspace = 127, kCtrlBackslash = 28, kCtrlRightBracket = 29;

// A scan code of 0 means the combination has no key: the result is false and `key` keeps its old
// value.
bool extended(uint8_t scan, Key& key) {
    if (scan == 0) return false;
    key = Key{key::kExtended, scan};
    return true;
}

}  // namespace

bool keyForPress(SDL_Keycode sym, uint16_t modifiers, Key& key) {
    const bool shift = modifiers & KMOD_SHIFT;
    const bool ctrl = modifiers & KMOD_CTRL;
    // Either Alt counts here, so right Alt with F1 is still Alt+F1; the letters and digits below
    // need the left one.
    const bool alt = modifiers & KMOD_ALT;

    // This comes before the table search so that keypad 7 becomes SDLK_HOME and is found there
    // with its modifiers. With Num Lock on, the digits match nothing and give false.
    if (!(modifiers & KMOD_NUM)) {
        if (sym == SDLK_KP_5) return extended(scan::kKeypadCentre, key);
        for (const auto& entry : kKeypadCursor)
            if (entry.keypad == sym) sym = entry.as;
    }
    for (const ExtendedSym& entry : kExtendedKeys) {
        if (entry.sym != sym) continue;
        // One modifier counts when several are held: Ctrl+Shift+F1 is looked up as Ctrl+F1.
        const Modifier held = alt ? Modifier::Alt : ctrl ? Modifier::Ctrl : shift ? Modifier::Shift : Modifier::None;
        return extended(scanCode(entry.key, held), key);
    }

    switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: key = Key{ctrl ? key::kLineFeed : key::kEnter, 0}; return true;
    case SDLK_BACKSPACE: key = Key{ctrl ? kCtrlBackspace : key::kBackspace, 0}; return true;
    case SDLK_ESCAPE: key = Key{key::kEscape, 0}; return true;
    case SDLK_TAB: return shift ? extended(scan::kShiftTab, key) : (key = Key{key::kTab, 0}, true);
    default: break;
    }

    // The left Alt only: the right one is AltGr on many layouts, whose
    // characters come as text.
    if ((modifiers & KMOD_LALT) && !(modifiers & (KMOD_RALT | KMOD_MODE)) && !ctrl) {
        if ((sym >= SDLK_a && sym <= SDLK_z) || (sym >= SDLK_0 && sym <= SDLK_9))
            return extended(altScan(static_cast<char>(sym)), key);
    }

    // Ctrl+letter and its neighbours; Ctrl with Alt is AltGr on some systems,
    // whose character comes as text.
    if (ctrl && !alt) {
        // Shift makes no difference, as the key symbol stays lower case: Ctrl+Q and Ctrl+Shift+Q
        // both give 17.
        if (sym >= SDLK_a && sym <= SDLK_z) {
            key = Key{ctrlCode(static_cast<char>(sym)), 0};
            return true;
        }
        switch (sym) {
        case SDLK_LEFTBRACKET: key = Key{key::kEscape, 0}; return true;
        case SDLK_BACKSLASH: key = Key{kCtrlBackslash, 0}; return true;
        case SDLK_RIGHTBRACKET: key = Key{kCtrlRightBracket, 0}; return true;
        default: break;
        }
    }
    return false;
}

bool altSwallowsText(SDL_Keycode sym, uint16_t modifiers) {
    return (modifiers & KMOD_LALT) && !(modifiers & (KMOD_RALT | KMOD_MODE | KMOD_CTRL)) &&
           ((sym >= SDLK_a && sym <= SDLK_z) || (sym >= SDLK_0 && sym <= SDLK_9));
}

// Gives the number of keys the queue accepted; a refused key is not counted, and the loop still
// goes on to the end of the text.
size_t typeText(const char* utf8, KeyQueue& queue) {
    size_t typed = 0;
    auto push = [&](uint8_t code) {
        if (pushKey(queue, Key{code, 0})) ++typed;
    };
    const auto* s = reinterpret_cast<const uint8_t*>(utf8);
    size_t left = strlen(utf8);
    while (left > 0) {
        size_t used = 0;
        const int32_t c = decodeUtf8(s, left, used);
        s += used;
        left -= used;
        // Malformed input is skipped, its bytes already consumed above, so the loop moves on.
        if (c < 0) continue;
        if (c == '\r') {
            // CR LF is one line break: "a\r\nb" gives three keys, a, Enter and b. A pair split
            // over two calls gives two Enters.
            if (left > 0 && *s == '\n') ++s, --left;
            push(key::kEnter);
        } else if (c == '\n') {
            push(key::kEnter);
        } else if (c == '\t') {
            push(key::kTab);
        } else if (int byte = unicodeToCp852(static_cast<uint32_t>(c)); byte >= 0) {
            push(static_cast<uint8_t>(byte));
        }
    }
    return typed;
}

}  // namespace host::window
