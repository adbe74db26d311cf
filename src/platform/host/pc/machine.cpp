#include "platform/host/pc/machine.h"

#include "platform/host/pc/console.h"
#include "platform/host/pc/dos.h"
#include "platform/host/pc/vga.h"

namespace platform {

Machine::Machine() {
    host::resetMachine(*this);
    host::reclaimResources(*this);  // DOS's memory with no block in it
}

}  // namespace platform

namespace host {

void resetMachine(Machine& pc) {
    platform::setVideoMode(pc, platform::kModeText);
    pc.textAttribute = kStartAttribute;
}

}  // namespace host
