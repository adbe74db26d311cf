// The window's keys as the PC's keyboard firmware gives them: typed text in
// CP852, the editing keys and Ctrl+letter as control codes, the other keys as
// extended keys (code 0 and the BIOS scan code).
#pragma once

#include <SDL2/SDL_keycode.h>
#include <stddef.h>
#include <stdint.h>

#include "platform/host/pc/machine.h"

namespace host::window {

// The key of a key press that gives no text (control codes, extended keys);
// false for keys that give text, modifiers alone, and keys the PC lacks.
// Left Alt with a letter or digit is an extended key: some systems also send
// its letter as text, which the caller then drops (altSwallowsText).
bool keyForPress(SDL_Keycode sym, uint16_t modifiers, Key& key);

// Types UTF-8 text into the queue, one key per character, through CP852: a
// character the code page lacks gives no key, and so does a broken sequence.
// A line break (CR, LF or CR LF) is an Enter and a tab a Tab, as when the
// text was typed. Gives the count of keys queued.
size_t typeText(const char* utf8, KeyQueue& queue);

// Whether a press gave an Alt+letter or Alt+digit key, whose text is not typed.
bool altSwallowsText(SDL_Keycode sym, uint16_t modifiers);

}  // namespace host::window
