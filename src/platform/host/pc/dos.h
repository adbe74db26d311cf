// What DOS keeps for the program: its files, memory blocks, the clock, its
// own path and the exit. Resources the program leaves behind are taken back
// when it ends, as DOS does.
#pragma once

#include "platform/host/pc/machine.h"

namespace host {

// Closes the files and frees the blocks that the program left behind.
void reclaimResources(Machine& pc);

// The running program's own image, for `pc`: the path it shows, and a handle
// opened now, so that the picture is read from the image that runs even when
// the file is replaced or deleted while the program waits.
void attachRunningImage(Machine& pc);

// The picture offset that the build recorded in this executable.
uint32_t builtPictureOffset();

}  // namespace host
