// Where the build put the picture block into the executable.
#include "platform/host/machine.h"

namespace platform {

uint32_t pictureOffset(Machine&) { return 0; }

}  // namespace platform
