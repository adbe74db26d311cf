// How a run ends in the page: as on the desktop (run.cpp) the machine takes
// back what the program left open and the front end shows the last screen,
// but the program's stack is not unwound by an exception: it is suspended for
// good (pageHalt), so the module needs no exception support. A new run is a
// new instance of the module. This file takes the place of run.cpp here.
#include "platform/host/pc/run.h"

#include "platform/host/pc/dos.h"
#include "platform/host/web/web_imports.h"

namespace host {

namespace {

Machine* running = nullptr;
FrontEnd* shownBy = nullptr;

}  // namespace

void endRun(RunEnd end) {
    reclaimResources(*running);
    running->transcript.ended();
    shownBy->finish(*running, end.code, end.inputEnded);
    running->frontEnd = nullptr;
    for (;;) pageHalt();
}

int runProgramOn(Machine& pc, FrontEnd& frontEnd, void (*entry)(Machine&)) {
    running = &pc;
    shownBy = &frontEnd;
    pc.frontEnd = &frontEnd;
    entry(pc);
    endRun(RunEnd{0});
}

}  // namespace host
