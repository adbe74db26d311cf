#include "hw/hardware_checks.h"

namespace hw {

CpuClass detectCpuClass(platform::Machine&) { return 1; }
TextRef cpuClassName(CpuClass) { return text::ref(""); }
bool vgaPresent(platform::Machine&) { return true; }

}  // namespace hw
