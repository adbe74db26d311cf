// The page's keyboard events as the PC's keyboard firmware gives them, the
// same keys as the desktop window: typed characters in CP852, the editing keys
// and Ctrl+letter as control codes, the other keys as extended keys (code 0
// and the BIOS scan code), all from the PC's key_codes.h.
#pragma once

#include <stdint.h>

#include "platform/host/pc/machine.h"

namespace host::web {

// The modifier state of a keyboard event, as the page's script passes it.
enum EventModifier : uint32_t {
    kShiftHeld = 1,
    kCtrlHeld = 2,
    kAltHeld = 4,
    kAltGraphHeld = 8,  // AltGr: its characters come as text
};

// The key of a key press, from the event's `key` (`name`: what the layout
// makes of it) and `code` (`physical`: the key's place); false for keys that type text, modifiers
// alone, and keys the PC lacks. Alt with a letter or a digit is an extended
// key: the browser cannot tell the left Alt from the right one, so it is AltGr
// whenever the event says so, and text.
bool keyForPress(const char* name, const char* physical, uint32_t modifiers, Key& out);

}  // namespace host::web
