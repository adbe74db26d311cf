// The seam between the emulated PC and what shows it: a terminal, a window, or
// the headless text protocol. A front end never changes the machine's screens;
// it presents them and puts keys into the keyboard queue.
#pragma once

#include "platform/host/machine.h"

namespace platform {

class FrontEnd {
public:
    virtual ~FrontEnd() = default;

    // The program waits for a key and the queue is empty, or the program is
    // about to take the next key. Present the machine if it changed, then
    // return true once the queue holds a key, or false when no key can come
    // any more (the input has ended).
    virtual bool awaitKey(Machine& pc) = 0;

    // The program has ended with `code`; `inputEnded` when that is because
    // awaitKey gave false. Show the last screen and give back whatever the
    // front end changed on the host.
    virtual void finish(Machine& pc, int code, bool inputEnded) = 0;
};

}  // namespace platform
