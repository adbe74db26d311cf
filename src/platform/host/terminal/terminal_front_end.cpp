#include "platform/host/terminal/terminal_front_end.h"

namespace platform {

std::unique_ptr<FrontEnd> makeTerminalFrontEnd() { return nullptr; }

}  // namespace platform
