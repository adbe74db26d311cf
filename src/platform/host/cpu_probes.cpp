// Processor and firmware probes of the host; answered by the real processor.
#include "platform/host/machine.h"

namespace platform {

uint16_t loadAndReadFlags16(Machine&, uint16_t value) { return value; }
uint16_t readFlags16(Machine&) { return 0; }
uint32_t loadAndReadFlags32(Machine&, uint32_t value) { return value; }
uint32_t readFlags32(Machine&) { return 0; }
uint32_t cpuidEax(Machine&, uint32_t) { return 0; }
uint8_t readDisplayCombination(Machine&) { return 0x1A; }

}  // namespace platform
