// The keyboard and the break keys on the real PC: the firmware's INT 16h, and
// the handlers of INT 1Bh (the firmware's Ctrl-Break) and INT 23h (DOS's Ctrl-C).
#include "platform/dos/far_memory.h"
#include "platform/dos/firmware.h"
#include "platform/dos/machine.h"
#include "platform/dos/start.h"

namespace platform {

// DOS's Ctrl-C goes to a handler that returns at once, so DOS neither ends the
// program nor prints ^C; the firmware's Ctrl-Break likewise, and that vector is
// put back at the exit (DOS puts INT 23h back itself). A Ctrl-C key still
// reads as the code 3.
void disableBreak(Machine& pc) {
    pc.savedBreakVector = dos::interruptVector(dos::kBreakInterrupt);
    const uint16_t handler = dos::near(&dos::ignoreBreak);
    dos::setInterruptVector(dos::kDosBreakInterrupt, dos::dataSegment(), handler);
    dos::setInterruptVector(dos::kBreakInterrupt, dos::dataSegment(), handler);
}

uint8_t readKey(Machine& pc) {
    if (pc.scanPending) {
        pc.scanPending = false;
        return pc.pendingScan;
    }
    const uint16_t ax = dos::readKeyboard();
    const uint8_t code = static_cast<uint8_t>(ax);
    if (code == 0) {
        pc.scanPending = true;
        pc.pendingScan = static_cast<uint8_t>(ax >> 8);
    }
    return code;
}

}  // namespace platform
