// The front end for a text terminal: the alternate screen in raw mode.
#pragma once

#include <memory>

#include "platform/host/pc/front_end.h"

namespace host {

// Null when standard input and output are not both terminals.
std::unique_ptr<FrontEnd> makeTerminalFrontEnd();

}  // namespace host
