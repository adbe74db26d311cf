// The front end for a text terminal: the alternate screen in raw mode.
#pragma once

#include <memory>

#include "platform/host/front_end.h"

namespace platform {

// Null when standard input and output are not both terminals.
std::unique_ptr<FrontEnd> makeTerminalFrontEnd();

}  // namespace platform
