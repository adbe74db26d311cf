// The headless front end: keys from standard input, screens to standard
// output as text, for scripts and tests. The protocol is in the README.
#pragma once

#include <stdio.h>

#include <string>

#include "platform/host/pc/front_end.h"

namespace host {

// The screen in the headless protocol's form: a heading line and one line
// per row, each row's characters as UTF-8, a '|', and two hex digits per cell.
std::string screenAsText(const Machine& pc);

// Every write is checked: once one fails (a full disk, a closed descriptor, a
// pipe whose reader has gone with SIGPIPE ignored), the front end writes
// nothing more, says so once on standard error, and ends the run: its key wait
// gives OutputLost, and outputLost() turns the exit code into
// kOutputLostExitCode. An output that is a pipe or a socket is watched during
// the key wait too: once its reader has gone the run ends the same way.
class HeadlessFrontEnd final : public FrontEnd {
public:
    HeadlessFrontEnd(int inputFd, FILE* output) : inputFd_(inputFd), output_(output) {}

    KeyWait awaitKey(const Machine& pc) override;
    void finish(const Machine& pc, int code, bool inputEnded) override;
    bool outputLost() const override { return lost_; }

private:
    bool nextByte(uint8_t& byte);
    bool awaitInput();
    int watchedOutput();
    void printScreen(const Machine& pc, bool always);
    void emit(const std::string& text);
    void flush();
    void lose();

    int inputFd_;
    FILE* output_;
    bool lost_ = false;
    static constexpr int kOutputNotKnown = -2;
    int watchedOutputFd_ = kOutputNotKnown;  // -1: not watched
    uint8_t buffer_[4096];
    size_t bufferStart_ = 0;
    size_t bufferEnd_ = 0;
    std::string lastPrinted_;
    uint32_t lastVersion_ = 0xFFFFFFFF;
};

}  // namespace host
