#include "platform/host/terminal/terminal_keyboard.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <utility>

#include "platform/host/terminal/key_decoder.h"
#include "platform/host/terminal/terminal_charset.h"
#include "platform/host/terminal/terminal_control.h"

namespace host {

namespace {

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
    const int input = terminalInputFd();
    for (;;) {
        pollfd fd{input, POLLIN, 0};
        int ready = poll(&fd, 1, decoder.timeoutMs());
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        if (ready == 0) {
            if (!forward(decoder.timedOut())) break;
            continue;
        }
        uint8_t bytes[512];
        ssize_t n = read(input, bytes, sizeof bytes);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;  // the terminal hung up
        std::string utf8;
        charset->decode(bytes, size_t(n), utf8);
        bool open = true;
        for (size_t i = 0; i < utf8.size() && open; ++i) open = forward(decoder.feed(static_cast<uint8_t>(utf8[i])));
        if (!open) break;
    }
    close(keysFd);  // the end of input, for the screens' side
}

// The screens' front end, with the terminal given back after its last screen.
class TerminalKeyboardFrontEnd final : public FrontEnd {
public:
    explicit TerminalKeyboardFrontEnd(std::unique_ptr<FrontEnd> screens) : screens_(std::move(screens)) {}
    ~TerminalKeyboardFrontEnd() override { giveTerminalBack(); }

    KeyWait awaitKey(const Machine& pc) override { return screens_->awaitKey(pc); }

    void finish(const Machine& pc, int code, bool inputEnded) override {
        screens_->finish(pc, code, inputEnded);
        giveTerminalBack();
    }

    bool outputLost() const override { return screens_->outputLost(); }

private:
    std::unique_ptr<FrontEnd> screens_;
};

}  // namespace

std::unique_ptr<FrontEnd> makeTerminalKeyboardFrontEnd(std::unique_ptr<FrontEnd> (*screens)(int keysFd)) {
    if (!isatty(STDIN_FILENO) || isatty(STDOUT_FILENO)) return nullptr;
    int keys[2];
    if (pipe2(keys, O_CLOEXEC) != 0) return nullptr;
    if (!takeTerminal(false)) {
        close(keys[0]);
        close(keys[1]);
        return nullptr;
    }
    std::thread(readKeyboard, keys[1], openLocaleCharset()).detach();
    return std::make_unique<TerminalKeyboardFrontEnd>(screens(keys[0]));
}

}  // namespace host
