// The program on a modern host: an emulated PC, shown by the front end that
// fits where it runs: a window where there is a display, else the terminal
// where standard input and output are terminals, else the headless protocol.
#include <stdio.h>
#include <unistd.h>

#include <memory>

#include "app/program.h"
#include "platform/host/headless/headless_front_end.h"
#include "platform/host/machine.h"
#include "platform/host/terminal/terminal_front_end.h"
#include "platform/host/window/window_front_end.h"

namespace {

void entry(platform::Machine& pc) { app::programEntry(pc); }

}  // namespace

int main() {
    auto pc = std::make_unique<platform::Machine>();
    platform::resetMachine(*pc);
    pc->exePath = platform::runningExecutablePath();
    pc->pictureOffset = platform::builtPictureOffset();

    std::unique_ptr<platform::FrontEnd> frontEnd = platform::makeWindowFrontEnd();
    if (!frontEnd) frontEnd = platform::makeTerminalFrontEnd();
    if (!frontEnd) frontEnd = std::make_unique<platform::HeadlessFrontEnd>(STDIN_FILENO, stdout);
    return platform::runProgramOn(*pc, *frontEnd, entry);
}
