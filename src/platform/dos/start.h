// What the start-up (start.S) provides to the rest of the DOS platform.
#pragma once

#include <stdint.h>

namespace platform::dos {

extern "C" {
// An interrupt handler that returns at once: the break handlers.
void ignoreBreak();
// INT 24h: fails the DOS call that met a critical error.
void failCriticalError();
}

// Puts failCriticalError on INT 24h for the run (DOS restores it at the exit).
void takeCriticalErrors();

}  // namespace platform::dos
