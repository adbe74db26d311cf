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

// INT 21h AH=49h: gives a block back to DOS (ES = its segment).
inline void freeBlock(uint16_t segment) {
    asm volatile("pushw %%es\n\tmovw %w1, %%es\n\tint $0x21\n\tpopw %%es"
                 :
                 : "a"(static_cast<uint16_t>(0x4900)), "r"(segment)
                 : "memory", "cc");
}

}  // namespace platform::dos
