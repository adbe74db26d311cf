/*
 * A run's end travels as a thrown RunEnd to one cleanup path, which a plain return from the entry
 * also takes, with code 0.
 */
#include "platform/host/pc/run.h"

#include <stdio.h>

#include "platform/host/pc/dos.h"

namespace host {

void endRun(RunEnd end) { throw end; }

int runProgramOn(Machine& pc, FrontEnd& frontEnd, void (*entry)(Machine&)) {
    pc.frontEnd = &frontEnd;
    RunEnd end{0};
    try {
        entry(pc);
    } catch (const RunEnd& ended) {
        end = ended;
    }
    reclaimResources(pc);
    pc.transcript.ended();
    frontEnd.finish(pc, end.code, end.inputEnded);
    // Asked after finish, so a loss while finishing can still count; it replaces even a nonzero
    // code.
    if (frontEnd.outputLost()) end.code = kOutputLostExitCode;
    pc.frontEnd = nullptr;
    if (!pc.exitReport.empty()) fprintf(stderr, "%s\n", pc.exitReport.c_str());
    return end.code;
}

}  // namespace host
