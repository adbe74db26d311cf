// The keys of a key press as the PC's keyboard firmware gives them, for the
// front ends whose keyboards name their keys (the window and the page): each
// says which key was pressed in these terms, and the rules of Shift, Ctrl and
// Alt are kept here once, over the PC's key_codes.h.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <deque>

#include "platform/host/pc/key_codes.h"
#include "platform/host/pc/machine.h"

namespace host::present {

// The keys that the PC knows by what they are rather than by a character.
enum class NamedKey : uint8_t {
    Typing,        // a letter, digit or other typing key: see `letter` and `place`
    Extended,      // see `extended`
    KeypadCentre,  // keypad 5 without Num Lock
    Enter,
    Backspace,
    Escape,
    Tab,
    LeftBracket,   // the keys beside the letters, which give control codes with Ctrl
    Backslash,
    RightBracket,
};

struct KeyStroke {
    NamedKey named = NamedKey::Typing;
    ExtendedKey extended = ExtendedKey::F1;  // when `named` is Extended
    char letter = 0;  // the letter ('a'-'z', either case) that the layout puts on the key, for Ctrl; else 0
    char place = 0;   // the letter or digit of the key's place, for Alt (as the scan codes go); else 0
    // The modifiers held; AltGr, whose characters come as text, counts as neither Ctrl nor Alt.
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// The key of a press that gives no text (control codes, extended keys);
// false for keys that give text and keys the PC lacks. Ctrl with a letter
// gives its control code and Alt with a letter or digit an extended key, each
// only without the other.
bool keyForPress(const KeyStroke& press, Key& key);

// The key of one typed or pasted character: its CP852 byte, Enter for a line
// break and Tab for a tab; false for a character the code page lacks.
bool keyForCharacter(uint32_t codepoint, Key& key);

// Keys on their way to the PC's queue, for a front end whose keys can come
// faster than the program takes them (a paste longer than the queue): they
// wait here in order and go in as the queue has room, so a paste of any
// length types all of it, and keys typed meanwhile come after it.
class WaitingKeys {
public:
    // A long paste, not a book: at most this many keys wait.
    static constexpr size_t kLimit = 1000000;

    // The keys of `length` bytes of UTF-8 text behind those waiting, one key
    // per character (keyForCharacter): a character the code page lacks gives
    // no key (a NUL none either), and so does a broken sequence; CR LF is one
    // Enter. False, and none of them kept, where they would pass the limit.
    bool addText(const char* utf8, size_t length);
    // One key behind those waiting; false (not kept) at the limit.
    bool add(Key key);
    // As many keys as the queue has room for, in order.
    void feed(KeyQueue& queue);
    bool empty() const { return keys_.empty(); }
    void clear() { keys_.clear(); }

private:
    std::deque<Key> keys_;
};

}  // namespace host::present
