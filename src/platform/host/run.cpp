/*
 * Runs a program with a front end attached and turns its return or ProgramExit into an exit code.
 */
#include <stdio.h>

#include "platform/host/front_end.h"
#include "platform/host/machine.h"

namespace platform {

int runProgramOn(Machine& pc, FrontEnd& frontEnd, void (*entry)(Machine&)) {
    pc.frontEnd = &frontEnd;
    // Stands when entry returns without throwing: code 0.
    ProgramExit end{0};
    try {
        entry(pc);
    } catch (const ProgramExit& exit) {
        end = exit;
    }
    reclaimResources(pc);
    frontEnd.finish(pc, end.code, end.inputEnded);
    // Cleared only after finish, which still runs with the front end attached.
    pc.frontEnd = nullptr;
    if (!pc.exitReport.empty()) fprintf(stderr, "%s\n", pc.exitReport.c_str());
    return end.code;
}

}  // namespace platform
