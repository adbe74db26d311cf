// The window's key presses in the terms of the shared key map
// (present/key_map.h), which makes them the PC's keys: the editing keys and
// Ctrl+letter as control codes, the other keys as extended keys (code 0 and
// the BIOS scan code). Typed text goes through present::WaitingKeys.
#pragma once

#include <SDL2/SDL_keycode.h>
#include <SDL2/SDL_scancode.h>
#include <stdint.h>

#include "platform/host/pc/machine.h"

namespace host::window {

// The key of a key press that gives no text (control codes, extended keys);
// false for keys that give text, modifiers alone, and keys the PC lacks.
// Left Alt with a letter or digit is an extended key: some systems also send
// its letter as text, which the caller then drops (altSwallowsText).
bool keyForPress(SDL_Keycode sym, uint16_t modifiers, Key& key);

// The window's own keys (Ctrl+Shift+C, Ctrl+Shift+V), which the program
// never gets.
enum class Shortcut : uint8_t { Neither, Copy, Paste };

// Which of them a press is: Ctrl and Shift with the letter the layout puts
// on the key, or, on a key the layout gives no Latin letter (Cyrillic,
// Greek), with the letter's place, as desktops match their shortcuts.
Shortcut shortcutOf(SDL_Keycode sym, SDL_Scancode place, uint16_t modifiers);

// Whether a press gave an Alt+letter or Alt+digit key, whose text is not typed.
bool altSwallowsText(SDL_Keycode sym, uint16_t modifiers);

}  // namespace host::window
