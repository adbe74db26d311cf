// The page's keyboard events as the PC's keyboard firmware gives them, the
// same keys as the desktop window: typed characters in CP852, the editing keys
// and Ctrl+letter as control codes, the other keys as extended keys (code 0
// and the BIOS scan code).
#pragma once

#include <stdint.h>

#include "platform/host/machine.h"

namespace platform::web {

// The modifier state of a keyboard event, as the page's script passes it.
enum Modifier : uint32_t {
    kShift = 1,
    kCtrl = 2,
    kAlt = 4,
    kAltGraph = 8,  // AltGr: its characters come as text
};

// The key of a key press, from the event's `key` (the layout's meaning) and
// `code` (the physical key); false for keys that type text, modifiers alone,
// and keys the PC lacks. Left Alt with a letter or a digit is an extended key;
// the browser cannot tell the left Alt from the right one, so AltGr counts as
// text whenever the event reports it.
bool keyForPress(const char* key, const char* code, uint32_t modifiers, Key& out);

// The key of one typed character: its CP852 byte, Enter for a line break and
// Tab for a tab; false for a character the code page lacks.
bool keyForCharacter(uint32_t codepoint, Key& out);

}  // namespace platform::web
