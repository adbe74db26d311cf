// The processor class and the display adapter test.
#pragma once

#include <stdint.h>

#include "platform/services.h"
#include "platform/text255.h"

namespace hw {

// 0 to 15: 0, 1, 3 or 4 from the flags probes, else the CPUID family field.
using CpuClass = uint8_t;
inline constexpr CpuClass kClass8086 = 0;
inline constexpr CpuClass kClass286 = 1;  // the 80186 and 80286 too: the first class the program runs on

// The base test on the 16-bit flags and, where it gives 2, the refinement
// on the 32-bit flags and CPUID. Each facility is used only after an earlier
// probe proved it is there.
CpuClass detectCpuClass(platform::Machine& pc);

// The display name of a class: its ProcessorNames row for 0 to 6, and
// kLaterProcessorName for every class above 6.
TextRef cpuClassName(CpuClass cpuClass);

// True when the video firmware knows the display-combination service
// (INT 10h AX=1A00h gives AL = 1Ah); BL and BH are not looked at.
bool vgaPresent(platform::Machine& pc);

}  // namespace hw
