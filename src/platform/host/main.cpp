// The program on a modern host: an emulated PC, shown by the front end that
// fits where it runs: a window where there is a display, else the terminal
// where standard input and output are terminals, else the headless protocol
// (with a terminal on standard input read raw as its keyboard).
//
// The command line takes -h or --help and -V or --version, which print and end
// before anything reads a key or touches the terminal; any other argument is a
// usage error, told in one line and a hint, as command-line tools do. (The DOS
// program keeps ignoring its command line.)
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <memory>

#include "app/program.h"
#include "platform/host/headless/headless_front_end.h"
#include "platform/host/pc/dos.h"
#include "platform/host/pc/machine.h"
#include "platform/host/pc/run.h"
#include "platform/host/terminal/terminal_front_end.h"
#include "platform/host/terminal/terminal_keyboard.h"
#include "platform/host/window/window_module.h"

namespace {

// sysexits' EX_USAGE: the command line was wrong.
constexpr int kUsageExitCode = 64;

constexpr char kUsage[] =
    "Usage: chatterlode [-h | --help | -V | --version]\n"
    "\n"
    "The Chatterlode ][: a conversation toy. Tovik Marlune greets you over his\n"
    "picture and answers every line you type; type \"bye\" to leave.\n"
    "\n"
    "It shows itself in a window where a display is named (DISPLAY or\n"
    "WAYLAND_DISPLAY) and its window module loads; else in the terminal where\n"
    "standard input and output are terminals; else headless: every byte of\n"
    "standard input a key, the screens as text on standard output.\n"
    "\n"
    "Keys: Enter ends a line; Backspace or Ctrl-S removes a character, Esc or\n"
    "Ctrl-A the line; Ctrl-D brings back one removed character, Ctrl-F all of\n"
    "them. In the window, Alt+Enter or F11 switches to the whole screen and back.\n"
    "\n"
    "Exit status: 0 for every ordinary end; 1 when the input ended; 64 for a\n"
    "wrong command line; 69 when the window lost its display; 74 when the\n"
    "screens could not be written; 203 when memory ran short; 128+N when\n"
    "ended by signal N.\n";

void entry(host::Machine& pc) { app::programEntry(pc); }

// The headless screens, for the terminal as a keyboard alone.
std::unique_ptr<host::FrontEnd> headlessScreens(int keysFd) {
    return std::make_unique<host::HeadlessFrontEnd>(keysFd, stdout);
}

// Standard output written in full, or a note and kOutputLostExitCode.
int print(const char* text) {
    if (fputs(text, stdout) >= 0 && fflush(stdout) == 0) return 0;
    fprintf(stderr, "chatterlode: standard output cannot be written: %s\n", strerror(errno));
    return host::kOutputLostExitCode;
}

// The exit code of a command line that ends the run at once, or -1 for a run.
int commandLine(int argc, char** argv) {
    if (argc < 2) return -1;
    const char* argument = argv[1];
    const bool help = strcmp(argument, "-h") == 0 || strcmp(argument, "--help") == 0;
    const bool version = strcmp(argument, "-V") == 0 || strcmp(argument, "--version") == 0;
    const bool endOfOptions = strcmp(argument, "--") == 0;
    if (argc == 2 && help) return print(kUsage);
    if (argc == 2 && version) return print("chatterlode " CHATTERLODE_VERSION "\n");
    if (argc == 2 && endOfOptions) return -1;
    if (help || version || endOfOptions) argument = argv[2];  // the one too many
    fprintf(stderr, "chatterlode: %s '%s'\nTry 'chatterlode --help'.\n",
            argument[0] == '-' && !endOfOptions ? "unknown option" : "unexpected argument", argument);
    return kUsageExitCode;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int code = commandLine(argc, argv); code >= 0) return code;

    auto pc = std::make_unique<host::Machine>();
    host::attachRunningImage(*pc);
    pc->pictureOffset = host::builtPictureOffset();

    std::unique_ptr<host::FrontEnd> frontEnd = host::loadWindowFrontEnd();
    if (!frontEnd) frontEnd = host::makeTerminalFrontEnd();
    if (!frontEnd) frontEnd = host::makeTerminalKeyboardFrontEnd(headlessScreens);
    if (!frontEnd) frontEnd = std::make_unique<host::HeadlessFrontEnd>(STDIN_FILENO, stdout);
    return host::runProgramOn(*pc, *frontEnd, entry);
}
