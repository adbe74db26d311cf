#include "platform/host/window/window_front_end.h"

namespace platform {

std::unique_ptr<FrontEnd> makeWindowFrontEnd() { return nullptr; }

}  // namespace platform
