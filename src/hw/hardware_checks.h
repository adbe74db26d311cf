// The processor class and the display adapter test.
#pragma once

#include <stdint.h>

#include "platform/services.h"
#include "platform/text255.h"

namespace hw {

using CpuClass = uint8_t;  // 0 to 15

// The base test on the 16-bit flags and, for class 2, the refinement.
CpuClass detectCpuClass(platform::Machine& pc);

// The display name of a class, 0 to 15.
TextRef cpuClassName(CpuClass cpuClass);

// True when the video firmware knows the display-combination service.
bool vgaPresent(platform::Machine& pc);

}  // namespace hw
