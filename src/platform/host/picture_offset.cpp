// Where the build put the picture block into the executable.
#include "platform/host/machine.h"

namespace platform {

uint32_t pictureOffset(Machine& pc) { return pc.pictureOffset; }

uint32_t builtPictureOffset() { return 0; }

}  // namespace platform
