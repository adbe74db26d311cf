// The program on a modern host: an emulated PC, shown by the front end that
// fits where it runs: a window where there is a display, else the terminal
// where standard input and output are terminals, else the headless protocol
// (with a terminal on standard input read raw as its keyboard).
#include <stdio.h>
#include <unistd.h>

#include <memory>

#include "app/program.h"
#include "platform/host/headless/headless_front_end.h"
#include "platform/host/pc/dos.h"
#include "platform/host/pc/machine.h"
#include "platform/host/pc/run.h"
#include "platform/host/terminal/terminal_front_end.h"
#include "platform/host/window/window_module.h"

namespace {

void entry(host::Machine& pc) { app::programEntry(pc); }

}  // namespace

int main() {
    auto pc = std::make_unique<host::Machine>();
    host::attachRunningImage(*pc);
    pc->pictureOffset = host::builtPictureOffset();

    std::unique_ptr<host::FrontEnd> frontEnd = host::loadWindowFrontEnd();
    if (!frontEnd) frontEnd = host::makeTerminalFrontEnd();
    if (!frontEnd) frontEnd = host::makeTerminalKeyboardFrontEnd();
    if (!frontEnd) frontEnd = std::make_unique<host::HeadlessFrontEnd>(STDIN_FILENO, stdout);
    return host::runProgramOn(*pc, *frontEnd, entry);
}
