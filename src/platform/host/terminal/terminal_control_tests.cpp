// Taking and giving back the terminal, through a pty of the test's own: a
// small shell (a session whose controlling terminal is the pty) runs a child
// as its foreground job, the child takes the terminal, and the test plays
// the terminal's other end, sends the signals and reads back the settings.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/host/terminal/terminal_control.h"

namespace host {
namespace {

constexpr int kWaitMs = 10000;
constexpr int kLeavingStallMs = 5000;  // the control's, for a terminal that takes nothing
constexpr char kEnter[] = "\x1b[?1049h";
constexpr char kLeave[] = "\x1b[?1049l";

// What the child does once the terminal is its own, at each byte the test
// types: 'q' gives the terminal back (with "after" behind the leave sequence)
// and then waits for a cooked line before it exits with 7; 'w' writes "woken"
// if a wake-up is waiting; 'f' aborts.
void child(bool screen) {
    if (!takeTerminal(screen)) _exit(90);
    for (;;) {
        char byte;
        ssize_t n = read(terminalInputFd(), &byte, 1);
        if (n < 0) continue;  // interrupted by a stop and continue
        if (n == 0) _exit(91);
        if (byte == 'w') {
            pollfd fd{terminalWakeFd(), POLLIN, 0};
            if (poll(&fd, 1, 0) == 1) {
                drainWakeUps();
                writeAll(terminalOutputFd(), "woken", 5);
            }
        } else if (byte == 'f') {
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            abort();
        } else if (byte == 'q') {
            giveTerminalBack("after");
            char line[64];
            while (read(STDIN_FILENO, line, sizeof line) < 0) {
            }
            _exit(7);
        }
    }
}

// The child's state changes as its shell sees them.
struct Event {
    char kind = 0;  // 'S' stopped, 'K' killed, 'E' exited, 0 nothing in time
    int value = 0;
};

// The shell's `fg`, on SIGUSR1: the job's group in the foreground, continued.
int gShellTty = -1;
pid_t gShellJob = -1;
void onForeground(int) {
    tcsetpgrp(gShellTty, gShellJob);
    kill(gShellJob, SIGCONT);
}

class PtySession {
public:
    // `foreground`: the job starts as the terminal's foreground, as a command
    // does; else in the background, as `command &` does.
    explicit PtySession(bool screen = true, bool foreground = true) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        const std::string slaveName = ptsname(master_);
        slave_ = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
        tcgetattr(slave_, &original_);
        fcntl(master_, F_SETFL, O_NONBLOCK);
        int events[2], pids[2];
        if (pipe(events) != 0 || pipe(pids) != 0) return;
        shell_ = fork();
        if (shell_ == 0) {
            // The shell: a session on the pty, the child a job of its own in
            // the foreground (a stop needs a group that is not orphaned).
            setsid();
            int tty = open(slaveName.c_str(), O_RDWR);
            ioctl(tty, TIOCSCTTY, 0);
            pid_t job = fork();
            if (job == 0) {
                setpgid(0, 0);
                if (foreground) {
                    signal(SIGTTOU, SIG_IGN);
                    tcsetpgrp(tty, getpid());
                    signal(SIGTTOU, SIG_DFL);
                }
                dup2(tty, STDIN_FILENO);
                dup2(tty, STDOUT_FILENO);
                close(tty);
                child(screen);
            }
            setpgid(job, job);
            gShellTty = tty;
            gShellJob = job;
            struct sigaction fg {};
            fg.sa_handler = onForeground;
            fg.sa_flags = SA_RESTART;
            sigemptyset(&fg.sa_mask);
            sigaction(SIGUSR1, &fg, nullptr);
            if (write(pids[1], &job, sizeof job) != sizeof job) _exit(92);
            for (;;) {
                int status = 0;
                if (waitpid(job, &status, WUNTRACED) != job) _exit(93);
                Event event;
                if (WIFSTOPPED(status)) event = {'S', WSTOPSIG(status)};
                if (WIFSIGNALED(status)) event = {'K', WTERMSIG(status)};
                if (WIFEXITED(status)) event = {'E', WEXITSTATUS(status)};
                if (write(events[1], &event, sizeof event) != sizeof event || event.kind != 'S') _exit(0);
            }
        }
        close(events[1]);
        close(pids[1]);
        events_ = events[0];
        pollfd fd{pids[0], POLLIN, 0};
        if (poll(&fd, 1, kWaitMs) == 1 && read(pids[0], &job_, sizeof job_) != sizeof job_) job_ = -1;
        close(pids[0]);
    }

    ~PtySession() {
        if (held_) tcflow(slave_, TCOON);
        if (job_ > 0) kill(job_, SIGKILL);
        if (shell_ > 0) {
            kill(shell_, SIGKILL);
            waitpid(shell_, nullptr, 0);
        }
        for (int fd : {master_, slave_, events_})
            if (fd >= 0) close(fd);
    }

    bool started() const { return job_ > 0; }
    void bringToForeground() { kill(shell_, SIGUSR1); }
    pid_t job() const { return job_; }

    termios settings() const {
        termios now{};
        tcgetattr(slave_, &now);
        return now;
    }
    bool raw() const { return (settings().c_lflag & (ICANON | ECHO | ISIG)) == 0; }
    bool original() const {
        const termios now = settings();
        return now.c_iflag == original_.c_iflag && now.c_oflag == original_.c_oflag &&
               now.c_cflag == original_.c_cflag && now.c_lflag == original_.c_lflag &&
               memcmp(now.c_cc, original_.c_cc, sizeof now.c_cc) == 0;
    }

    // The terminal takes no more output, as a stalled link (TCOOFF); the
    // destructor lets it go.
    void holdOutput() {
        tcflow(slave_, TCOOFF);
        held_ = true;
    }

    void type(const char* bytes) { ASSERT_EQ(write(master_, bytes, strlen(bytes)), ssize_t(strlen(bytes))); }

    // All the bytes the terminal has received.
    const std::string& received() {
        char bytes[4096];
        ssize_t n;
        while ((n = read(master_, bytes, sizeof bytes)) > 0) received_.append(bytes, size_t(n));
        return received_;
    }
    size_t count(const char* text) {
        size_t found = 0;
        for (size_t at = received().find(text); at != std::string::npos; at = received_.find(text, at + 1)) ++found;
        return found;
    }

    template <typename Condition>
    bool waitUntil(Condition condition) {
        for (const int64_t deadline = nowMs() + kWaitMs; nowMs() < deadline;) {
            received();
            if (condition()) return true;
            pollfd fd{master_, POLLIN, 0};
            poll(&fd, 1, 10);
        }
        return false;
    }

    Event nextEvent() {
        Event event;
        const bool came = waitUntil([&] {
            pollfd fd{events_, POLLIN, 0};
            return poll(&fd, 1, 0) == 1;
        });
        if (!came || read(events_, &event, sizeof event) != sizeof event) event = Event{};
        return event;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    int events_ = -1;
    pid_t shell_ = -1;
    pid_t job_ = -1;
    termios original_{};
    std::string received_;
    bool held_ = false;
};

// Taken: raw, on the alternate screen.
void expectTaken(PtySession& pty) {
    ASSERT_TRUE(pty.started());
    ASSERT_TRUE(pty.waitUntil([&] { return pty.raw() && pty.count(kEnter) == 1; })) << pty.received();
}

TEST(TerminalControl, GivenBackAtTheEndWithTheTextBehindTheLeaveSequence) {
    PtySession pty;
    expectTaken(pty);
    pty.type("q");
    ASSERT_TRUE(pty.waitUntil([&] { return pty.original() && pty.received().find("after") != std::string::npos; }));
    const std::string& out = pty.received();
    EXPECT_LT(out.find(kLeave), out.find("after"));
    // Ctrl-C is the shell's business now: the finished program is not ended by it.
    pty.type("\x03line\n");
    const Event end = pty.nextEvent();
    EXPECT_EQ(end.kind, 'E');
    EXPECT_EQ(end.value, 7);
}

TEST(TerminalControl, EndingSignalsGiveItBackAndEndTheProcessByTheSignal) {
    struct Case {
        const char* what;
        int signal;  // sent by the test; 0: the child aborts
    };
    const Case cases[] = {{"kill", SIGTERM}, {"hang-up", SIGHUP}, {"kill -INT", SIGINT}, {"abort", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PtySession pty;
        expectTaken(pty);
        if (c.signal)
            kill(pty.job(), c.signal);
        else
            pty.type("f");
        const Event end = pty.nextEvent();
        EXPECT_EQ(end.kind, 'K');
        EXPECT_EQ(end.value, c.signal ? c.signal : SIGABRT);
        EXPECT_TRUE(pty.original());
        EXPECT_EQ(pty.count(kLeave), 1u) << pty.received();
    }
}

TEST(TerminalControl, AStalledTerminalGetsItsSettingsBackByTheDeadline) {
    PtySession pty;
    expectTaken(pty);
    pty.holdOutput();
    const int64_t start = nowMs();
    kill(pty.job(), SIGTERM);
    const Event end = pty.nextEvent();
    const int64_t took = nowMs() - start;
    EXPECT_EQ(end.kind, 'K');
    EXPECT_EQ(end.value, SIGTERM);
    EXPECT_GE(took, kLeavingStallMs - 500);
    EXPECT_LT(took, kLeavingStallMs + 2000);
    EXPECT_TRUE(pty.original());
}

TEST(TerminalControl, AStopGivesItBackAndTheContinueTakesItAgain) {
    PtySession pty;
    expectTaken(pty);
    kill(pty.job(), SIGTSTP);
    const Event stop = pty.nextEvent();
    EXPECT_EQ(stop.kind, 'S');
    EXPECT_EQ(stop.value, SIGTSTP);
    EXPECT_TRUE(pty.original());
    EXPECT_EQ(pty.count(kLeave), 1u);

    kill(pty.job(), SIGCONT);
    ASSERT_TRUE(pty.waitUntil([&] { return pty.raw() && pty.count(kEnter) == 2; })) << pty.received();
    pty.type("w");  // the continue asks for a redraw
    EXPECT_TRUE(pty.waitUntil([&] { return pty.received().find("woken") != std::string::npos; }));
    pty.type("q");
    EXPECT_TRUE(pty.waitUntil([&] { return pty.original(); }));
}

TEST(TerminalControl, StartedInTheBackgroundItIsTakenOnlyInTheForeground) {
    PtySession pty(true, false);
    ASSERT_TRUE(pty.started());
    // Taking the terminal stops it at once, as the kernel stops a job that
    // touches it, with the terminal untouched: the shell knows to continue it.
    const Event stop = pty.nextEvent();
    EXPECT_EQ(stop.kind, 'S');
    EXPECT_EQ(stop.value, SIGTTOU);
    EXPECT_TRUE(pty.original());
    EXPECT_EQ(pty.received(), "");
    pty.bringToForeground();
    ASSERT_TRUE(pty.waitUntil([&] { return pty.raw() && pty.count(kEnter) == 1; })) << pty.received();
    pty.type("q");
    EXPECT_TRUE(pty.waitUntil([&] { return pty.original(); }));
}

TEST(TerminalControl, TheKeyboardAloneLeavesTheScreenAlone) {
    PtySession pty(false);
    ASSERT_TRUE(pty.started());
    ASSERT_TRUE(pty.waitUntil([&] { return pty.raw(); }));
    kill(pty.job(), SIGTERM);
    const Event end = pty.nextEvent();
    EXPECT_EQ(end.kind, 'K');
    EXPECT_TRUE(pty.original());
    EXPECT_EQ(pty.received().find('\x1b'), std::string::npos) << pty.received();
}

}  // namespace
}  // namespace host
