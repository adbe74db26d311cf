// reply_clock LENGTH: the first time of day HH:MM:SS.hh whose clock draws a
// pool line of LENGTH characters, and that line, for the tests that fix a
// run's clock there (fixed_clock.c).
#include <stdio.h>
#include <stdlib.h>

#include "support/reply_clock.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: reply_clock LENGTH\n");
        return 2;
    }
    return support::printClockForReplyOf(static_cast<uint8_t>(atoi(argv[1]))) ? 0 : 1;
}
