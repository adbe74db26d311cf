// A selection's text (the clipboard, the primary selection) read from X11 on
// a connection of its own, for the texts SDL's clipboard cannot take: those
// that their owner hands over in parts (INCR), as GTK programs do past
// 256 KiB and xclip past a megabyte.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace host::window {

enum class SelectionRead : uint8_t {
    Text,      // the whole text
    Nothing,   // no owner, no UTF-8 text, or an owner silent for the quiet time
    TooLong,   // more than the limit: reading stopped there
};

// The selection's UTF-8 text, up to `limitBytes`, its owner answering at
// least every `quietMs`.
SelectionRead readX11Selection(const char* selection, size_t limitBytes, int quietMs, std::string& text);

}  // namespace host::window
