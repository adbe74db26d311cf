// The seam between the emulated PC and what shows it: a window, a terminal, the
// headless text protocol or the page in a browser. A front end never changes
// the machine's screens: it sees the machine read-only, presents it, and puts
// keys into its keyboard queue (the one part that it may change).
#pragma once

#include "platform/host/pc/machine.h"

namespace host {

// What became of a wait for a key.
enum class KeyWait {
    KeyReady,    // the queue holds a key
    InputEnded,  // no key can come any more: the run ends with exit code 1
    Closed,      // the user closed the program's window: the run ends with 0
    OutputLost,  // what the front end writes cannot reach its reader any more:
                 // the run ends at once with kOutputLostExitCode (run.h)
};

class FrontEnd {
public:
    virtual ~FrontEnd() = default;

    // The program waits for a key and the queue is empty. Present the machine
    // if it changed, then wait until a key is queued or the run must end.
    virtual KeyWait awaitKey(const Machine& pc) = 0;

    // The program has ended with `code`; `inputEnded` when that is because
    // awaitKey gave InputEnded. Show the last screen and give back whatever the
    // front end changed on the host.
    virtual void finish(const Machine& pc, int code, bool inputEnded) = 0;

    // True once the front end could not show what it had to (a write failed),
    // during the run or in finish(): the run's exit code is then
    // kOutputLostExitCode, whatever the program's was.
    virtual bool outputLost() const { return false; }
};

}  // namespace host
