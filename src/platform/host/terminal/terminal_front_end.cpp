// The terminal front end: the PC's screens on the alternate screen of the
// terminal that the program runs in, its keyboard from the terminal in raw
// mode; and the terminal keyboard alone, for a run whose output goes elsewhere.
//
// Whatever is changed on the terminal (its settings, the alternate screen,
// the hidden cursor, colours, auto-wrap) is given back on every way out: the
// program's end through finish(), and the signals that end a process, whose
// handlers restore with async-signal-safe calls only and then die of the
// signal so the parent sees the usual status. The terminal is touched only
// while the program's process group is the terminal's foreground group: a
// run in the background or stopped leaves the terminal to the shell, and
// takes it (again) when it is continued in the foreground. On leaving, the
// leave sequence is drained to the terminal before the settings change, and
// the keys that raise signals (Ctrl-C, Ctrl-\, Ctrl-Z) stay plain keys until
// the program is stopped or done. Between keys the program sleeps in poll();
// resizes and continues reach it through a self-pipe.
//
// Once the terminal is its own, the front end asks what it has (see
// terminal_probe.h) and waits for the answers a short while; keys typed
// meanwhile stay keys. Characters go both ways in the locale's character set
// (terminal_charset.h). On a normal end the conversation and the last text
// screen are left on the normal screen.
#include "platform/host/pc/keyboard.h"
#include "platform/host/terminal/terminal_front_end.h"

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>

#include "platform/host/headless/headless_front_end.h"
#include "platform/host/terminal/conversation_log.h"
#include "platform/host/terminal/key_decoder.h"
#include "platform/host/terminal/terminal_charset.h"
#include "platform/host/terminal/terminal_probe.h"
#include "platform/host/terminal/terminal_output.h"
#include "platform/host/terminal/terminal_screen.h"

namespace host {

namespace {

// --- Giving the terminal back --------------------------------------------------
// Plain globals, because the signal handlers need them.

struct TerminalState {
    int inputFd = STDIN_FILENO;
    int outputFd = STDOUT_FILENO;
    bool screen = false;  // the output is the terminal too: the alternate screen is ours
    termios original{};
    termios raw{};
    volatile sig_atomic_t wanted = 0;   // the front end runs and wants the terminal
    volatile sig_atomic_t changed = 0;  // the terminal has our settings now
};

TerminalState gTerminal;
int gWakePipe[2] = {-1, -1};  // a byte here: redraw everything (resize, continue)

// The alternate screen, no auto-wrap (the bottom right cell must not scroll),
// cursor hidden, colours reset, cleared.
constexpr char kEnterSequence[] = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
// CAN first: it ends any sequence that an interrupted frame left half written.
constexpr char kLeaveSequence[] = "\x18\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// SIGPIPE for the keyboard alone: the headless screens' reader may go away
// in the middle of a write.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
// The signals that the terminal's keys raise once the original settings are back.
constexpr int kKeySignals[] = {SIGINT, SIGQUIT};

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

// Whether the terminal is ours to use: our process group is its foreground
// group. A terminal that is not the controlling one (no job control on it)
// is always ours.
bool inForeground() {
    pid_t group = tcgetpgrp(gTerminal.inputFd);
    if (group < 0) return errno == ENOTTY;
    return group == getpgrp();
}

// Async-signal-safe. In the background it does nothing: the terminal is the
// shell's, and touching it would stop the process (SIGTTOU).
bool enterTerminal() {
    if (!gTerminal.wanted || !inForeground()) return false;
    gTerminal.changed = 1;  // first, so a signal from here on restores
    tcsetattr(gTerminal.inputFd, TCSANOW, &gTerminal.raw);
    if (gTerminal.screen) writeAll(gTerminal.outputFd, kEnterSequence, sizeof kEnterSequence - 1);
    return true;
}

// Async-signal-safe: write(), tcdrain() and tcsetattr() only. `before` is
// written after the leave sequence (the last screen's transcript). The flag
// is cleared last, so a signal that cuts in restores in full (twice does no
// harm). A run that has lost the foreground leaves the terminal to the shell,
// which has put its own settings back.
void restoreTerminal(const char* before = nullptr, size_t size = 0) {
    if (!gTerminal.changed) return;
    if (inForeground()) {
        if (gTerminal.screen) {
            writeAll(gTerminal.outputFd, kLeaveSequence, sizeof kLeaveSequence - 1);
            if (before) writeAll(gTerminal.outputFd, before, size);
        }
        // Out to the terminal before the settings change, so that no flush
        // of the line discipline can throw the leave sequence away.
        tcdrain(gTerminal.screen ? gTerminal.outputFd : gTerminal.inputFd);
        tcsetattr(gTerminal.inputFd, TCSADRAIN, &gTerminal.original);
    }
    gTerminal.changed = 0;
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

void onEndingSignal(int signal, siginfo_t* info, void*) {
    // A Ctrl-C or Ctrl-\ that the terminal itself turned into a signal (its
    // settings given back for a stop, or not yet raw again after one) is a
    // key: only a kill() ends the run. The terminal's signals come from the
    // kernel, a kill()'s from a process.
    if ((signal == SIGINT || signal == SIGQUIT) && info->si_code == SI_KERNEL) return;
    int savedErrno = errno;
    // A terminal that takes no output (stalled, not hung up) must not keep
    // the process from ending: SIGALRM ends it if the restore blocks.
    alarm(2);
    restoreTerminal();
    actAsDefault(signal);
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
    alarm(2);  // a terminal that takes no output must not hold the process here
    restoreTerminal();
    alarm(0);
    actAsDefault(signal);  // stops here until SIGCONT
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

// A signal ignored from the start (nohup, a shell's background job) stays
// ignored, as it would be without us.
bool ignoredFromTheStart(int signal) {
    struct sigaction previous {};
    return sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN;
}

// Takes the terminal on standard input: raw mode, the handlers, and (with
// `screen`) the alternate screen on standard output. False when standard
// input is no terminal.
bool takeTerminal(bool screen) {
    if (!isatty(STDIN_FILENO)) return false;
    if (tcgetattr(STDIN_FILENO, &gTerminal.original) != 0) return false;
    if (gWakePipe[0] < 0 && pipe2(gWakePipe, O_NONBLOCK | O_CLOEXEC) != 0) return false;
    gTerminal.screen = screen;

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

// The last of the terminal: `transcript` after the leave sequence, and the
// original settings, with nothing that could end the run between the two.
void giveTerminalBack(const std::string& transcript = std::string()) {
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
    alarm(5);  // a terminal that takes no output (stalled, not hung up) ends it by SIGALRM
    restoreTerminal(transcript.data(), transcript.size());
    alarm(0);
    sigprocmask(SIG_UNBLOCK, &all, nullptr);
}

// --- The front end --------------------------------------------------------------

int64_t nowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

class TerminalFrontEnd final : public FrontEnd {
public:
    TerminalFrontEnd(ColourDepth depth, bool askColour, std::unique_ptr<TerminalCharset> charset)
        : depth_(depth), askColour_(askColour), charset_(std::move(charset)) {
        measure();
    }
    ~TerminalFrontEnd() override { giveTerminalBack(); }

    KeyWait awaitKey(const Machine& pc) override {
        if (!probed_ && gTerminal.changed) probe(pc);
        log_.observe(pc);
        // With keys typed ahead, the program is not waiting yet: show the
        // screen once it has caught up.
        while (pc.keys.count == 0) {
            if (leave_) return KeyWait::Closed;
            present(pc);
            if (!readInput(pc)) return KeyWait::InputEnded;
        }
        return KeyWait::KeyReady;
    }

    // Keys typed ahead are taken with no wait between them: the screen as
    // each is taken, so that the line it ends is seen whole.
    void keyRead(const Machine& pc, uint8_t, bool) override { log_.observe(pc); }

    void finish(const Machine& pc, int, bool inputEnded) override {
        // The last text screen stays on the normal screen, as the PC's did
        // after a program ended; a terminal that went away is left alone, and
        // so is one left from the too-small message.
        // Above it, the conversation, where the scrollback keeps it.
        std::string transcript;
        log_.observe(pc);
        if (!inputEnded && !leave_ && pc.mode == kModeText) {
            for (const std::u32string& line : log_.lines()) {
                for (char32_t c : line) charset_->append(transcript, c);
                transcript += "\r\n";
            }
            transcript += textTranscript(pc, depth_, charset_.get());
        }
        giveTerminalBack(transcript);
    }

private:
    void measure() {
        winsize size{};
        uint16_t columns = kMinTerminalColumns, rows = 25;
        cellFromSize_ = CellShape{};
        if (ioctl(gTerminal.outputFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
            // Beyond any real screen, a reported size only costs memory: the
            // part past these bounds stays blank.
            constexpr uint16_t kMostColumns = 1024, kMostRows = 512;
            columns = size.ws_col < kMostColumns ? size.ws_col : kMostColumns;
            rows = size.ws_row < kMostRows ? size.ws_row : kMostRows;
            // The cell's size in pixels, where the terminal fills them in.
            if (size.ws_xpixel >= size.ws_col && size.ws_ypixel >= size.ws_row)
                cellFromSize_ = CellShape{uint16_t(size.ws_xpixel / size.ws_col), uint16_t(size.ws_ypixel / size.ws_row)};
        }
        columns_ = columns;
        rows_ = rows;
        redrawAll_ = true;
    }

    CellShape cell() const {
        if (cellFromSize_.widthPx && cellFromSize_.heightPx) return cellFromSize_;
        return CellShape{traits_.cellWidthPx, traits_.cellHeightPx};
    }

    // The questions of terminal_probe.h, once the terminal is ours: the
    // answers are awaited until the last one comes or the deadline passes;
    // keys typed meanwhile are kept in order, and answers that come later
    // still count.
    void probe(const Machine& pc) {
        probed_ = true;
        ProbeQuestions questions;
        questions.directColour = askColour_;
        questions.palette = depth_ == ColourDepth::Basic16;
        questions.cellSize = !(cellFromSize_.widthPx && cellFromSize_.heightPx);
        const std::string queries = probeQueries(questions);
        if (!writeAll(gTerminal.outputFd, queries.data(), queries.size())) return;
        const int64_t deadline = nowMs() + kProbeDeadlineMs;
        while (!traits_.attributesSeen) {
            int64_t left = deadline - nowMs();
            if (left <= 0) break;
            pollfd fd{gTerminal.inputFd, POLLIN, 0};
            int ready = poll(&fd, 1, int(left));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break;
            uint8_t bytes[512];
            ssize_t n = read(gTerminal.inputFd, bytes, sizeof bytes);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) break;  // an end of input shows at the first wait for a key
            takeBytes(pc, bytes, size_t(n));
        }
    }

    // Bytes from the terminal, in its character set: keys for the PC,
    // answers for the traits.
    void takeBytes(const Machine& pc, const uint8_t* bytes, size_t n) {
        std::string utf8;
        charset_->decode(bytes, n, utf8);
        for (char byte : utf8) {
            KeyDecoder::Keys keys = decoder_.feed(static_cast<uint8_t>(byte));
            if (keys.answered && takeAnswer(decoder_.answer(), traits_)) applyTraits();
            push(pc, keys);
        }
    }

    void applyTraits() {
        if (traits_.directColour && depth_ != ColourDepth::Direct24) {
            depth_ = ColourDepth::Direct24;
            redrawAll_ = true;
        }
        if (traits_.paletteKnown == 0xFFFF && !paletteTaken_) {
            paletteTaken_ = true;
            setBasicPalette(traits_.basic);
            redrawAll_ = true;
        }
        const CellShape now = cell();
        if (now.widthPx != shownCell_.widthPx || now.heightPx != shownCell_.heightPx) redrawAll_ = true;
    }

    void present(const Machine& pc) {
        if (!gTerminal.changed) {  // in the background: drawn in full once back
            redrawAll_ = true;
            return;
        }
        if (!redrawAll_ && pc.screenVersion == shownVersion_) return;
        shownVersion_ = pc.screenVersion;
        shownCell_ = cell();
        composeTerminalScreen(pc, columns_, rows_, TerminalLook{depth_, shownCell_, charset_->has(0x2580)}, screen_);

        std::string out;
        if (redrawAll_) {
            out += "\x1b[0m\x1b[H\x1b[2J";
            blankScreen(columns_, rows_, depth_, shown_);
            pen_ = TerminalPen{0, 0, true, true, kTerminalDefault, kTerminalDefault};
            cursorShown_ = false;
            redrawAll_ = false;
        }
        std::string cells = encodeChanges(shown_, screen_, pen_, charset_.get());
        std::swap(shown_, screen_);
        const TerminalScreen& now = shown_;
        bool cursorMoved = now.cursorVisible != cursorShown_ ||
                           (now.cursorVisible && (now.cursorColumn != pen_.column || now.cursorRow != pen_.row));
        if (cells.empty() && !cursorMoved && out.empty()) return;
        // No cursor flying about while cells are drawn.
        if (cursorShown_ && !cells.empty()) {
            out += "\x1b[?25l";
            cursorShown_ = false;
        }
        out += cells;
        if (now.cursorVisible) {
            if (now.cursorColumn != pen_.column || now.cursorRow != pen_.row) {
                out += "\x1b[" + std::to_string(now.cursorRow + 1) + ";" + std::to_string(now.cursorColumn + 1) + "H";
                pen_.column = now.cursorColumn;
                pen_.row = now.cursorRow;
            }
            if (!cursorShown_) out += "\x1b[?25h";
        } else if (cursorShown_) {
            out += "\x1b[?25l";
        }
        cursorShown_ = now.cursorVisible;
        writeAll(gTerminal.outputFd, out.data(), out.size());
    }

    void push(const Machine& pc, const KeyDecoder::Keys& keys) {
        for (int i = 0; i < keys.count && i < 4; ++i) {
            // While the terminal is too small to show the PC, its keys would be
            // typed blind: they are dropped, and one of them leaves.
            if (shown_.tooSmall) {
                if (keys.keys[i].code == kLeaveWhileTooSmall) leave_ = true;
                continue;
            }
            pushKey(pc.keys, keys.keys[i]);
        }
    }

    // Sleeps until the terminal sends something, the screen must be redrawn,
    // or a pending Esc times out. False when no more input can come.
    bool readInput(const Machine& pc) {
        // In the background the terminal's input is not ours: reading it would
        // stop the process, so only a wake-up (continued, resized) is awaited.
        const bool mine = gTerminal.changed;
        pollfd fds[2] = {{gWakePipe[0], POLLIN, 0}, {gTerminal.inputFd, POLLIN, 0}};
        int ready = poll(fds, mine ? 2 : 1, mine ? decoder_.timeoutMs() : -1);
        if (ready < 0) return errno == EINTR || errno == EAGAIN;
        if (ready == 0) {
            push(pc, decoder_.timedOut());
            return true;
        }
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (read(gWakePipe[0], drain, sizeof drain) > 0) {
            }
            measure();
        }
        if (mine && (fds[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
            uint8_t bytes[512];
            ssize_t n = read(gTerminal.inputFd, bytes, sizeof bytes);
            if (n == 0) return false;  // end of input: the terminal hung up
            if (n < 0) return errno == EINTR || errno == EAGAIN;
            takeBytes(pc, bytes, size_t(n));
        }
        return true;
    }

    ColourDepth depth_;
    bool askColour_;
    std::unique_ptr<TerminalCharset> charset_;
    ConversationLog log_;
    bool probed_ = false;
    bool paletteTaken_ = false;
    TerminalTraits traits_;
    CellShape cellFromSize_;
    CellShape shownCell_;
    KeyDecoder decoder_;
    uint16_t columns_ = 0;
    uint16_t rows_ = 0;
    bool redrawAll_ = true;
    bool leave_ = false;
    uint32_t shownVersion_ = 0;
    TerminalScreen screen_;  // composed
    TerminalScreen shown_;   // what the terminal shows
    TerminalPen pen_;
    bool cursorShown_ = false;
};

// --- The keyboard alone -----------------------------------------------------------
// Output not a terminal: the headless protocol writes the screens, and the
// terminal on standard input is read raw, decoded as the terminal front end
// decodes it, and handed over as the protocol's key bytes through a pipe.

void readKeyboard(int keysFd, std::unique_ptr<TerminalCharset> charset) {
    // The handlers run on the program's thread. SIGTTIN stays open: a read in
    // the background stops the process (as it would any program) instead of
    // failing, until the shell brings it to the foreground.
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGTTIN);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    KeyDecoder decoder;
    auto forward = [&](const KeyDecoder::Keys& keys) {
        for (int i = 0; i < keys.count; ++i) {
            char bytes[2] = {static_cast<char>(keys.keys[i].code), static_cast<char>(keys.keys[i].scan)};
            if (!writeAll(keysFd, bytes, keys.keys[i].code == 0 ? 2 : 1)) return false;
        }
        return true;
    };
    for (;;) {
        pollfd fd{gTerminal.inputFd, POLLIN, 0};
        int ready = poll(&fd, 1, decoder.timeoutMs());
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        if (ready == 0) {
            if (!forward(decoder.timedOut())) break;
            continue;
        }
        uint8_t bytes[512];
        ssize_t n = read(gTerminal.inputFd, bytes, sizeof bytes);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;  // the terminal hung up
        std::string utf8;
        charset->decode(bytes, size_t(n), utf8);
        bool open = true;
        for (size_t i = 0; i < utf8.size() && open; ++i) open = forward(decoder.feed(static_cast<uint8_t>(utf8[i])));
        if (!open) break;
    }
    close(keysFd);  // the end of input, for the headless side
}

class TerminalKeyboardFrontEnd final : public FrontEnd {
public:
    explicit TerminalKeyboardFrontEnd(int keysFd) : headless_(keysFd, stdout) {}
    ~TerminalKeyboardFrontEnd() override { giveTerminalBack(); }

    KeyWait awaitKey(const Machine& pc) override { return headless_.awaitKey(pc); }

    void finish(const Machine& pc, int code, bool inputEnded) override {
        headless_.finish(pc, code, inputEnded);
        giveTerminalBack();
    }

private:
    HeadlessFrontEnd headless_;
};

// The terminal's character set from the locale (LC_ALL, LC_CTYPE, LANG).
std::unique_ptr<TerminalCharset> localeCharset() {
    setlocale(LC_CTYPE, "");
    auto charset = std::make_unique<TerminalCharset>();
    std::string problem;
    if (!charset->open(nl_langinfo(CODESET), &problem)) fprintf(stderr, "chatterlode: %s\n", problem.c_str());
    return charset;
}

}  // namespace

std::unique_ptr<FrontEnd> makeTerminalFrontEnd() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return nullptr;
    std::unique_ptr<TerminalCharset> charset = localeCharset();
    if (!takeTerminal(true)) return nullptr;
    const char* colorterm = getenv("COLORTERM");
    const ColourDepth depth = colourDepthFor(colorterm, getenv("TERM"));
    return std::make_unique<TerminalFrontEnd>(depth, colourQueryWanted(colorterm, depth), std::move(charset));
}

std::unique_ptr<FrontEnd> makeTerminalKeyboardFrontEnd() {
    if (!isatty(STDIN_FILENO) || isatty(STDOUT_FILENO)) return nullptr;
    int keys[2];
    if (pipe2(keys, O_CLOEXEC) != 0) return nullptr;
    if (!takeTerminal(false)) {
        close(keys[0]);
        close(keys[1]);
        return nullptr;
    }
    std::thread(readKeyboard, keys[1], localeCharset()).detach();
    return std::make_unique<TerminalKeyboardFrontEnd>(keys[0]);
}

}  // namespace host
