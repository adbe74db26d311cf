// The front end for a desktop window.
#pragma once

#include <memory>

#include "platform/host/front_end.h"

namespace platform {

// Null when no display is available.
std::unique_ptr<FrontEnd> makeWindowFrontEnd();

}  // namespace platform
