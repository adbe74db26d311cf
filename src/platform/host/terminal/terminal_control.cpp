// Taking and giving back the terminal, and the signal handlers that give it
// back on the way out (terminal_control.h).
#include "platform/host/terminal/terminal_control.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "platform/host/pc/signal_default.h"

namespace host {

namespace {

// Plain globals, because the signal handlers need them.
struct TerminalState {
    int inputFd = STDIN_FILENO;
    int outputFd = STDOUT_FILENO;
    bool screen = false;  // the output is the terminal too: the alternate screen is ours
    termios original{};
    termios raw{};
    // The output terminal opened once more, non-blocking, for the last writes:
    // a flag on a description of its own leaves the shell's blocking. -1 where
    // it cannot be opened; the shared one is made non-blocking for the while.
    int leavingFd = -1;
    volatile sig_atomic_t wanted = 0;   // the front end runs and wants the terminal
    volatile sig_atomic_t changed = 0;  // the terminal has our settings now
};

TerminalState gTerminal;
int gWakePipe[2] = {-1, -1};  // a byte here: redraw everything (resize, continue)

// The alternate screen, no auto-wrap (the bottom right cell must not scroll),
// cursor hidden, colours reset, cleared; and no mouse or focus reports, which
// a program that died may have left on: a click's report would be typed.
constexpr char kEnterSequence[] =
    "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[0m\x1b[H\x1b[2J"
    "\x1b[?9l\x1b[?1000l\x1b[?1001l\x1b[?1002l\x1b[?1003l\x1b[?1004l\x1b[?1005l\x1b[?1006l\x1b[?1015l";
// CAN first: it ends any sequence that an interrupted frame left half written.
constexpr char kLeaveSequence[] = "\x18\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// SIGPIPE for the keyboard alone: the headless screens' reader may go away
// in the middle of a write.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
// The signals that the terminal's keys raise once the original settings are back.
constexpr int kKeySignals[] = {SIGINT, SIGQUIT};

// The last writes and the drain, each way out, go on while the terminal
// takes them: once it has taken nothing for kLeavingStallMs (a stalled link),
// or at the latest after kLeavingMostMs (a trickle), the settings go back
// anyway and whatever did not go out is lost. A slow link that keeps taking
// gets the whole scrollback.
constexpr int kLeavingStallMs = 5000;
constexpr int kLeavingMostMs = 60000;

// Async-signal-safe.
struct LeavingDeadline {
    int64_t start = nowMs();
    int64_t lastTaken = start;
    void taken() { lastTaken = nowMs(); }
    int64_t leftMs() const {
        const int64_t stall = lastTaken + kLeavingStallMs, most = start + kLeavingMostMs;
        return (stall < most ? stall : most) - nowMs();
    }
};

// Async-signal-safe: write() until done, waiting for room where the
// description is non-blocking (ours for the last writes, or one another
// program left so): with a deadline only until it passes, without as a
// blocking write would. False on an error (a terminal that has gone away)
// or when some is left at the deadline.
bool writeUntil(int fd, const char* data, size_t size, LeavingDeadline* deadline) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
            if (deadline) deadline->taken();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || errno != EAGAIN) return false;
        int64_t left = -1;  // no deadline: as long as it takes
        if (deadline) {
            left = deadline->leftMs();
            if (left <= 0) return false;
        }
        pollfd out{fd, POLLOUT, 0};
        poll(&out, 1, int(left));
    }
    return true;
}

// Async-signal-safe: until the terminal has sent all that was written to it,
// or the deadline. A line that cannot tell is taken as drained.
bool drainedBy(int fd, LeavingDeadline& deadline) {
    for (int before = -1;;) {
        int queued = 0;
        if (ioctl(fd, TIOCOUTQ, &queued) != 0 || queued == 0) return true;
        if (before >= 0 && queued < before) deadline.taken();
        before = queued;
        if (deadline.leftMs() <= 0) return false;
        poll(nullptr, 0, 10);
    }
}

// Async-signal-safe: the leave sequence and `after` out by the deadline,
// without ever blocking on a terminal that takes no more.
bool writeLeaving(const char* after, size_t size, LeavingDeadline& deadline) {
    int fd = gTerminal.leavingFd;
    int flags = -1;
    if (fd < 0) {
        fd = gTerminal.outputFd;
        flags = fcntl(fd, F_GETFL);
        if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    }
    bool out = writeUntil(fd, kLeaveSequence, sizeof kLeaveSequence - 1, &deadline) &&
               (!after || writeUntil(fd, after, size, &deadline));
    if (flags >= 0) fcntl(fd, F_SETFL, flags);
    return out;
}

// Whether the terminal is ours to use: our process group is its foreground
// group. A terminal that is not the controlling one (no job control on it)
// is always ours.
bool inForeground() {
    pid_t group = tcgetpgrp(gTerminal.inputFd);
    if (group < 0) return errno == ENOTTY;
    return group == getpgrp();
}

// A signal ignored from the start (nohup, a shell's background job) stays
// ignored, as it would be without us.
bool ignoredFromTheStart(int signal) {
    struct sigaction previous {};
    return sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN;
}

// Async-signal-safe. In the background the terminal is the shell's: the job
// stops itself as the kernel stops one that touches it (SIGTTOU), so that
// the shell's fg continues it. A job already running gets no SIGCONT from fg
// and would never learn that the terminal became its own. Continued in the
// foreground, the SIGCONT handler takes the terminal.
bool enterTerminal() {
    if (!gTerminal.wanted) return false;
    if (!inForeground()) {
        if (!ignoredFromTheStart(SIGTTOU)) kill(0, SIGTTOU);
        return false;
    }
    gTerminal.changed = 1;  // first, so a signal from here on restores
    tcsetattr(gTerminal.inputFd, TCSANOW, &gTerminal.raw);
    if (gTerminal.screen) writeAll(gTerminal.outputFd, kEnterSequence, sizeof kEnterSequence - 1);
    return true;
}

// Async-signal-safe, and bounded by the leaving deadline: a terminal that
// takes no output (stalled, not hung up) gets its settings back all the same.
// `after` is written after the leave sequence (the last screen's
// transcript). False when what was written did not all go out in time. The
// flag is cleared last, so a signal that cuts in restores in full (twice does
// no harm). A run that has lost the foreground leaves the terminal to the
// shell, which has put its own settings back.
bool restoreTerminal(const char* after = nullptr, size_t size = 0) {
    if (!gTerminal.changed) return true;
    bool out = true;
    if (inForeground()) {
        LeavingDeadline deadline;
        if (gTerminal.screen) {
            // Sent before the settings change, so that no flush of the line
            // discipline can throw the leave sequence away.
            out = writeLeaving(after, size, deadline) && drainedBy(gTerminal.outputFd, deadline);
        } else {
            drainedBy(gTerminal.inputFd, deadline);  // others' output, not ours to count
        }
        tcsetattr(gTerminal.inputFd, TCSANOW, &gTerminal.original);
    }
    gTerminal.changed = 0;
    return out;
}

void wake() {
    if (gWakePipe[1] < 0) return;
    char byte = 'w';
    ssize_t ignored = write(gWakePipe[1], &byte, 1);  // a full pipe already holds a wake-up
    (void)ignored;
}

// Every handler blocks all the others while it runs: none can cut into
// another's restore.
struct sigaction handlerAction() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    for (int s : kEndingSignals) sigaddset(&action.sa_mask, s);
    sigaddset(&action.sa_mask, SIGTSTP);
    sigaddset(&action.sa_mask, SIGCONT);
    sigaddset(&action.sa_mask, SIGWINCH);
    action.sa_flags = SA_RESTART;
    return action;
}

void setHandler(int signal, void (*handler)(int)) {
    struct sigaction action = handlerAction();
    action.sa_handler = handler;
    sigaction(signal, &action, nullptr);
}

void onEndingSignal(int signal, siginfo_t* info, void*) {
    // A Ctrl-C or Ctrl-\ that the terminal itself turned into a signal (its
    // settings given back for a stop, or not yet raw again after one) is a
    // key: only a kill() ends the run. The terminal's signals come from the
    // kernel, a kill()'s from a process.
    if ((signal == SIGINT || signal == SIGQUIT) && info->si_code == SI_KERNEL) return;
    int savedErrno = errno;
    restoreTerminal();
    raiseAsDefault(signal);
    errno = savedErrno;  // reached only for a fault that returns to fault again
}

void catchEnding(int signal) {
    struct sigaction action = handlerAction();
    action.sa_sigaction = onEndingSignal;
    action.sa_flags |= SA_SIGINFO;
    sigaction(signal, &action, nullptr);
}

void onResize(int) {
    int savedErrno = errno;
    wake();
    errno = savedErrno;
}

bool gKeySignalCaught[sizeof kKeySignals / sizeof kKeySignals[0]] = {};

// From the moment the original settings are back, Ctrl-C and Ctrl-\ raise
// signals; until the process is really stopped or done they must not end it.
void ignoreKeySignals() {
    for (int signal : kKeySignals) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(signal, &ignore, nullptr);
    }
}

// A SIGINT or SIGQUIT raised by a key while they were ignored but blocked
// (inside a handler) is still pending: ignoring discards it, then the
// handlers come back.
void catchKeySignals() {
    ignoreKeySignals();
    for (size_t i = 0; i < sizeof kKeySignals / sizeof kKeySignals[0]; ++i)
        if (gKeySignalCaught[i]) catchEnding(kKeySignals[i]);
}

// Stopped from outside (Ctrl-Z is a key in raw mode): the shell gets its
// terminal back while we are stopped. Taking it again is the continue's job.
void onStop(int signal) {
    int savedErrno = errno;
    ignoreKeySignals();
    restoreTerminal();
    raiseAsDefault(signal);  // stops here until SIGCONT
    setHandler(signal, onStop);
    errno = savedErrno;  // the keys' signals are caught again once the keys are plain keys
}

// Continued: after our own stop, or after one we could not see (SIGSTOP, when
// the shell may have set the terminal to its liking). In the foreground the
// terminal is taken again and redrawn; in the background it is left alone.
void onContinue(int) {
    int savedErrno = errno;
    if (gTerminal.wanted) {
        if (enterTerminal()) wake();
        // In raw mode, or in the background where the terminal's keys signal
        // the shell, a SIGINT or SIGQUIT comes from kill alone: it ends the run.
        catchKeySignals();
    }
    errno = savedErrno;
}

}  // namespace

int64_t nowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool writeAll(int fd, const char* data, size_t size) { return writeUntil(fd, data, size, nullptr); }

bool takeTerminal(bool screen) {
    if (!isatty(STDIN_FILENO)) return false;
    if (tcgetattr(STDIN_FILENO, &gTerminal.original) != 0) return false;
    if (gWakePipe[0] < 0 && pipe2(gWakePipe, O_NONBLOCK | O_CLOEXEC) != 0) return false;
    gTerminal.screen = screen;
    if (screen && gTerminal.leavingFd < 0) {
        char name[256];
        if (ttyname_r(gTerminal.outputFd, name, sizeof name) == 0)
            gTerminal.leavingFd = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    }

    // Raw mode: bytes as typed, one at a time; no echo, no line editing, no
    // signals from keys (Ctrl-C, Ctrl-Z and Ctrl-\ arrive as codes), no flow
    // control (Ctrl-S and Ctrl-Q are keys), no CR translation of the input.
    // The output's processing (LF to CR LF) goes only where the program
    // draws: with the keyboard alone, the terminal shows what others write
    // (a pipe's reader, standard error) as lines.
    termios raw = gTerminal.original;
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON | IXOFF);
    if (screen) raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_cflag |= CS8;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    gTerminal.raw = raw;

    for (int signal : kEndingSignals) {
        bool caught = !ignoredFromTheStart(signal);
        if (caught) catchEnding(signal);
        for (size_t i = 0; i < sizeof kKeySignals / sizeof kKeySignals[0]; ++i)
            if (kKeySignals[i] == signal) gKeySignalCaught[i] = caught;
    }
    if (!ignoredFromTheStart(SIGTSTP)) setHandler(SIGTSTP, onStop);
    setHandler(SIGWINCH, onResize);
    setHandler(SIGCONT, onContinue);
    gTerminal.wanted = 1;
    enterTerminal();  // or, started in the background, once continued in the foreground
    return true;
}

// The note for a terminal that took no more output. Standard error is most
// often that terminal: the note is then offered to it without a wait.
void noteStalled() {
    static const char kNote[] = "chatterlode: the terminal took no more output; its settings are given back\n";
    struct stat error {}, output {};
    const bool same = fstat(STDERR_FILENO, &error) == 0 && fstat(gTerminal.outputFd, &output) == 0 &&
                      S_ISCHR(error.st_mode) && error.st_rdev == output.st_rdev;
    if (same && gTerminal.leavingFd >= 0) {
        ssize_t ignored = write(gTerminal.leavingFd, kNote, sizeof kNote - 1);
        (void)ignored;
    } else if (!same) {
        writeAll(STDERR_FILENO, kNote, sizeof kNote - 1);
    }
}

bool giveTerminalBack(const std::string& after) {
    sigset_t all;
    sigemptyset(&all);
    for (int s : kEndingSignals) sigaddset(&all, s);
    sigaddset(&all, SIGTSTP);
    sigaddset(&all, SIGCONT);
    sigprocmask(SIG_BLOCK, &all, nullptr);
    gTerminal.wanted = 0;
    // The program is done: a Ctrl-C, Ctrl-\ or Ctrl-Z that the restored
    // settings turn into a signal from here on is the shell's business.
    ignoreKeySignals();
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGTSTP, &ignore, nullptr);
    const bool out = restoreTerminal(after.data(), after.size());
    sigprocmask(SIG_UNBLOCK, &all, nullptr);
    if (!out) noteStalled();
    return out;
}

bool terminalIsOurs() { return gTerminal.changed; }

int terminalInputFd() { return gTerminal.inputFd; }

int terminalOutputFd() { return gTerminal.outputFd; }

int terminalWakeFd() { return gWakePipe[0]; }

void drainWakeUps() {
    char drain[64];
    while (read(gWakePipe[0], drain, sizeof drain) > 0) {
    }
}

}  // namespace host
