// The front end for a text terminal: the alternate screen in raw mode; and
// the terminal as a keyboard alone.
#pragma once

#include <memory>

#include "platform/host/pc/front_end.h"

namespace host {

// Null when standard input and output are not both terminals.
std::unique_ptr<FrontEnd> makeTerminalFrontEnd();

// For standard input a terminal and standard output not: the headless
// protocol's screens on standard output, and keys from the terminal read raw
// as the terminal front end reads them (Enter is 13), the terminal restored
// on every way out. Null otherwise.
std::unique_ptr<FrontEnd> makeTerminalKeyboardFrontEnd();

}  // namespace host
