// The terminal front end: the PC's screens on the alternate screen of the
// terminal that the program runs in, its keyboard from the terminal in raw mode.
//
// Whatever is changed on the terminal (its settings, the alternate screen,
// the hidden cursor, colours, auto-wrap) is given back on every way out: the
// program's end through finish(), and the signals that end a process, whose
// handlers restore with async-signal-safe calls only and then die of the
// signal so the parent sees the usual status. Between keys the program
// sleeps in poll(); resizes reach it through a self-pipe.
#include "platform/host/pc/keyboard.h"
#include "platform/host/terminal/terminal_front_end.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/host/terminal/key_decoder.h"
#include "platform/host/terminal/terminal_screen.h"

namespace host {

namespace {

// --- Giving the terminal back --------------------------------------------------
// Plain globals, because the signal handlers need them.

struct TerminalState {
    int inputFd = STDIN_FILENO;
    int outputFd = STDOUT_FILENO;
    termios original{};
    termios raw{};
    volatile sig_atomic_t changed = 0;
};

TerminalState gTerminal;
int gWakePipe[2] = {-1, -1};  // a byte here: redraw everything (resize, continue)

// The alternate screen, no auto-wrap (the bottom right cell must not scroll),
// cursor hidden, colours reset, cleared.
constexpr char kEnterSequence[] = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
// CAN first: it ends any sequence that an interrupted frame left half written.
constexpr char kLeaveSequence[] = "\x18\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// write() until done; gives up on an error (a terminal that has gone away).
bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void enterTerminal() {
    gTerminal.changed = 1;  // first, so a signal from here on restores
    tcsetattr(gTerminal.inputFd, TCSANOW, &gTerminal.raw);
    writeAll(gTerminal.outputFd, kEnterSequence, sizeof kEnterSequence - 1);
}

// Async-signal-safe: write() and tcsetattr() only. The flag is cleared last,
// so a signal that cuts in restores in full (twice does no harm).
void restoreTerminal() {
    if (!gTerminal.changed) return;
    writeAll(gTerminal.outputFd, kLeaveSequence, sizeof kLeaveSequence - 1);
    tcsetattr(gTerminal.inputFd, TCSANOW, &gTerminal.original);
    gTerminal.changed = 0;
}

void wake() {
    char byte = 'w';
    ssize_t ignored = write(gWakePipe[1], &byte, 1);  // a full pipe already holds a wake-up
    (void)ignored;
}

void setHandler(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

// Raises `signal` with its default action and lets it through: the process
// ends (or stops) here as if the signal had never been caught.
void actAsDefault(int signal) {
    setHandler(signal, SIG_DFL);
    raise(signal);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void onEndingSignal(int signal) {
    int savedErrno = errno;
    // A terminal that takes no output (stalled, not hung up) must not keep
    // the process from ending: SIGALRM ends it if the restore blocks.
    alarm(2);
    restoreTerminal();
    actAsDefault(signal);
    errno = savedErrno;  // reached only for a fault that returns to fault again
}

void onResize(int) {
    int savedErrno = errno;
    wake();
    errno = savedErrno;
}

// Stopped from outside (Ctrl-Z is a key in raw mode): the shell gets its
// terminal back while we are stopped, and we take it again on continuing.
void onStop(int signal) {
    int savedErrno = errno;
    bool wasChanged = gTerminal.changed;
    restoreTerminal();
    actAsDefault(signal);  // stops here until SIGCONT
    setHandler(signal, onStop);
    if (wasChanged) {
        enterTerminal();
        wake();
    }
    errno = savedErrno;
}

// Continued after a stop that we could not see (SIGSTOP): the shell may have
// set the terminal to its liking meanwhile, so take it again and redraw.
void onContinue(int) {
    int savedErrno = errno;
    if (gTerminal.changed) {
        enterTerminal();
        wake();
    }
    errno = savedErrno;
}

// A signal ignored from the start (nohup, a shell's background job) stays
// ignored, as it would be without us.
void catchUnlessIgnored(int signal, void (*handler)(int)) {
    struct sigaction previous {};
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) return;
    setHandler(signal, handler);
}

// --- The front end --------------------------------------------------------------

class TerminalFrontEnd final : public FrontEnd {
public:
    explicit TerminalFrontEnd(ColourDepth depth) : depth_(depth) { measure(); }
    ~TerminalFrontEnd() override { restoreTerminal(); }

    KeyWait awaitKey(Machine& pc) override {
        // With keys typed ahead, the program is not waiting yet: show the
        // screen once it has caught up.
        while (pc.keys.count == 0) {
            present(pc);
            if (!readInput(pc)) return KeyWait::InputEnded;
        }
        return KeyWait::KeyReady;
    }

    void finish(Machine& pc, int, bool inputEnded) override {
        restoreTerminal();
        // The last text screen stays on the normal screen, as the PC's did
        // after a program ended; a terminal that went away is left alone.
        if (!inputEnded && pc.mode == kModeText) {
            std::string transcript = textTranscript(pc, depth_);
            writeAll(gTerminal.outputFd, transcript.data(), transcript.size());
        }
    }

private:
    void measure() {
        winsize size{};
        uint16_t columns = kMinTerminalColumns, rows = kMinTerminalRows;
        if (ioctl(gTerminal.outputFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
            // Beyond any real screen, a reported size only costs memory: the
            // part past these bounds stays blank.
            constexpr uint16_t kMostColumns = 1024, kMostRows = 512;
            columns = size.ws_col < kMostColumns ? size.ws_col : kMostColumns;
            rows = size.ws_row < kMostRows ? size.ws_row : kMostRows;
        }
        columns_ = columns;
        rows_ = rows;
        redrawAll_ = true;
    }

    void present(const Machine& pc) {
        if (!redrawAll_ && pc.screenVersion == shownVersion_) return;
        shownVersion_ = pc.screenVersion;
        composeScreen(pc, columns_, rows_, screen_);

        std::string out;
        bool hideCursor = cursorShown_;  // no cursor flying about while rows are drawn
        if (redrawAll_) {
            out += "\x1b[0m\x1b[H\x1b[2J";
            shownRows_.assign(rows_, std::string());
            hideCursor = true;
            cursorShown_ = false;
            redrawAll_ = false;
        }
        std::string rows;
        for (uint16_t row = 0; row < rows_; ++row) {
            std::string encoded = encodeRow(screen_, row, depth_);
            if (encoded == shownRows_[row]) continue;
            rows += encoded;
            shownRows_[row] = std::move(encoded);
        }
        bool cursorMoved = screen_.cursorVisible != cursorShown_ ||
                           (screen_.cursorVisible && (screen_.cursorColumn != cursorColumn_ || screen_.cursorRow != cursorRow_));
        if (rows.empty() && !cursorMoved && out.empty()) return;
        if (hideCursor) out += "\x1b[?25l";
        out += rows;
        if (screen_.cursorVisible) {
            out += "\x1b[" + std::to_string(screen_.cursorRow + 1) + ";" + std::to_string(screen_.cursorColumn + 1) +
                   "H\x1b[?25h";
        }
        cursorShown_ = screen_.cursorVisible;
        cursorColumn_ = screen_.cursorColumn;
        cursorRow_ = screen_.cursorRow;
        writeAll(gTerminal.outputFd, out.data(), out.size());
    }

    void push(Machine& pc, const KeyDecoder::Keys& keys) {
        for (int i = 0; i < keys.count; ++i) pushKey(pc.keys, keys.keys[i]);
    }

    // Sleeps until the terminal sends something, the screen must be redrawn,
    // or a pending Esc times out. False when no more input can come.
    bool readInput(Machine& pc) {
        pollfd fds[2] = {{gTerminal.inputFd, POLLIN, 0}, {gWakePipe[0], POLLIN, 0}};
        int ready = poll(fds, 2, decoder_.timeoutMs());
        if (ready < 0) return errno == EINTR || errno == EAGAIN;
        if (ready == 0) {
            push(pc, decoder_.timedOut());
            return true;
        }
        if (fds[1].revents & POLLIN) {
            char drain[64];
            while (read(gWakePipe[0], drain, sizeof drain) > 0) {
            }
            measure();
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
            uint8_t bytes[512];
            ssize_t n = read(gTerminal.inputFd, bytes, sizeof bytes);
            if (n == 0) return false;  // end of input: the terminal hung up
            if (n < 0) return errno == EINTR || errno == EAGAIN;
            for (ssize_t i = 0; i < n; ++i) push(pc, decoder_.feed(bytes[i]));
        }
        return true;
    }

    ColourDepth depth_;
    KeyDecoder decoder_;
    uint16_t columns_ = 0;
    uint16_t rows_ = 0;
    bool redrawAll_ = true;
    uint32_t shownVersion_ = 0;
    TerminalScreen screen_;
    std::vector<std::string> shownRows_;  // each row's bytes as last drawn
    bool cursorShown_ = false;
    uint16_t cursorColumn_ = 0;
    uint16_t cursorRow_ = 0;
};

}  // namespace

std::unique_ptr<FrontEnd> makeTerminalFrontEnd() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return nullptr;
    if (tcgetattr(STDIN_FILENO, &gTerminal.original) != 0) return nullptr;
    if (gWakePipe[0] < 0 && pipe2(gWakePipe, O_NONBLOCK | O_CLOEXEC) != 0) return nullptr;

    // Raw mode: bytes as typed, one at a time; no echo, no line editing, no
    // signals from keys (Ctrl-C, Ctrl-Z and Ctrl-\ arrive as codes), no flow
    // control (Ctrl-S and Ctrl-Q are keys), no CR/LF translation either way.
    termios raw = gTerminal.original;
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON | IXOFF);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_cflag |= CS8;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    gTerminal.raw = raw;

    for (int signal : kEndingSignals) catchUnlessIgnored(signal, onEndingSignal);
    catchUnlessIgnored(SIGTSTP, onStop);
    setHandler(SIGWINCH, onResize);
    setHandler(SIGCONT, onContinue);
    enterTerminal();
    return std::make_unique<TerminalFrontEnd>(colourDepthFor(getenv("COLORTERM"), getenv("TERM")));
}

}  // namespace host
