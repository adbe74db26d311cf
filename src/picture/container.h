// The picture's state for the run: the executable it is read from, the chunk
// buffer and its bookkeeping, and the values taken from the container header.
#pragma once

#include <stdint.h>

#include "platform/services.h"

namespace picture {

struct PictureState {
    platform::FileHandle ExeFile = 0;
    bool fileOpen = false;
};

}  // namespace picture
