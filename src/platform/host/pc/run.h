// A run of the program on the emulated PC, and how it ends: exitProgram, or a
// front end that ends the key wait (keyboard.cpp), unwinds to runProgramOn
// with the exit code. The core holds no resources across that unwinding; the
// machine takes back its files and blocks as DOS does.
#pragma once

#include "platform/host/pc/front_end.h"
#include "platform/host/pc/machine.h"

namespace host {

inline constexpr int kInputEndedExitCode = 1;
// The front end's output failed (a full disk, a closed descriptor, a pipe with
// no reader): sysexits' EX_IOERR, apart from every code the program gives.
inline constexpr int kOutputLostExitCode = 74;

struct RunEnd {
    int code;
    bool inputEnded = false;  // the front end had no more keys to give
};

[[noreturn]] void endRun(RunEnd end);

// Runs `entry` (the program) on `pc` with `frontEnd` presenting it, until it
// ends; gives its exit code. What the program left open is reclaimed, the front
// end's finish() has run, and a memory report has gone to standard error.
// A front end whose output was lost turns the code into kOutputLostExitCode.
int runProgramOn(Machine& pc, FrontEnd& frontEnd, void (*entry)(Machine&));

}  // namespace host
