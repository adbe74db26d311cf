// The terminal as lines, for a terminal that cannot address the cursor (TERM
// dumb or unset, or an entry without cursor addressing: Emacs' shell, a
// serial console, a log read later): not one escape sequence. Each screen's
// text is written once, as lines, from the PC's transcript: a text screen's
// lines, then the conversation, each reply on a line of its own after the
// line typed at a "> " prompt, then the farewell. The terminal keeps its own
// settings: keys come as lines, which the terminal edits and echoes itself.
#pragma once

#include <memory>

#include "platform/host/pc/front_end.h"
#include "platform/host/terminal/terminal_charset.h"

namespace host {

// Whether a terminal named `term` (TERM, null where unset) gets lines.
bool lineModeFor(const char* term);

// Lines on standard output, keys from standard input (both the terminal).
std::unique_ptr<FrontEnd> makeLineFrontEnd(std::unique_ptr<TerminalCharset> charset);

}  // namespace host
