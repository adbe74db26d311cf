// The terminal as a keyboard alone, for a run whose screens go elsewhere
// (standard input a terminal, standard output not): the terminal is read
// raw on a thread of its own, decoded as the terminal front end decodes it,
// and handed over through a pipe as the headless protocol's key bytes (a
// character code, or 0 and a scan code; Enter is 13). The terminal is given
// back on every way out (terminal_control.h).
#pragma once

#include <memory>

#include "platform/host/pc/front_end.h"

namespace host {

// `screens` makes the front end that shows the screens, reading its keys from
// the descriptor it is given; the one returned is that front end with the
// terminal taken around it. Null when standard input is no terminal or
// standard output is one.
std::unique_ptr<FrontEnd> makeTerminalKeyboardFrontEnd(std::unique_ptr<FrontEnd> (*screens)(int keysFd));

}  // namespace host
