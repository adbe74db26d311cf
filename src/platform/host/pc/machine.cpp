#include "platform/host/pc/machine.h"

#include "platform/host/pc/console.h"
#include "platform/host/pc/dos.h"
#include "platform/host/pc/vga.h"

namespace platform {

Machine::Machine() {
    host::resetMachine(*this);
    host::reclaimResources(*this);  // DOS's memory with no block in it
    // DOS's tables of files and blocks are there before the program asks for
    // either: the first ones it opens and obtains take no allocation.
    openFiles.reserve(host::kTablesRoom);
    blocks.reserve(host::kTablesRoom);
}

}  // namespace platform

namespace host {

void resetMachine(Machine& pc) {
    platform::setVideoMode(pc, platform::kModeText);
    pc.textAttribute = kStartAttribute;
}

}  // namespace host
