// The program on a modern host: an emulated PC, shown by the front end that
// fits where it runs.
#include <stdio.h>
#include <unistd.h>

#include <memory>

#include "app/program.h"
#include "platform/host/headless/headless_front_end.h"
#include "platform/host/machine.h"

namespace {

void entry(platform::Machine& pc) { app::programEntry(pc); }

}  // namespace

int main() {
    auto pc = std::make_unique<platform::Machine>();
    platform::resetMachine(*pc);
    pc->exePath = platform::runningExecutablePath();

    platform::HeadlessFrontEnd headless(STDIN_FILENO, stdout);
    return platform::runProgramOn(*pc, headless, entry);
}
