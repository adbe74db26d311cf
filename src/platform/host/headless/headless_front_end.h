// The headless front end: keys from standard input, screens to standard
// output as text, for scripts and tests. The protocol is in the README.
#pragma once

#include <stdio.h>

#include <string>

#include "platform/host/pc/front_end.h"

namespace host {

// The screen in the headless protocol's form: a heading line and one line
// per row, each row's characters as UTF-8, a '|', and two hex digits per cell.
std::string renderScreen(const Machine& pc);

class HeadlessFrontEnd final : public FrontEnd {
public:
    HeadlessFrontEnd(int inputFd, FILE* output) : inputFd_(inputFd), output_(output) {}

    KeyWait awaitKey(Machine& pc) override;
    void finish(Machine& pc, int code, bool inputEnded) override;

private:
    bool nextByte(uint8_t& byte);
    void printScreen(const Machine& pc, bool always);

    int inputFd_;
    FILE* output_;
    uint8_t buffer_[4096];
    size_t bufferStart_ = 0;
    size_t bufferEnd_ = 0;
    std::string lastPrinted_;
    uint32_t lastVersion_ = 0xFFFFFFFF;
};

}  // namespace host
