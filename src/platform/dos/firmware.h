// The firmware and DOS calls the services make: INT 10h (video), INT 16h
// (keyboard) and INT 21h (DOS), each an inline `int` with the registers the
// call takes. A video call keeps BP, which some video firmware loses while it
// scrolls. Real mode, so nothing here touches the upper halves of ESP or the
// segment registers.
#pragma once

#include <stdint.h>

namespace platform::dos {

struct Registers {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};

inline void video(Registers& r) {
    asm volatile("pushw %%bp\n\tint $0x10\n\tpopw %%bp"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx)
                 :
                 : "si", "di", "memory", "cc");
}

inline void video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Registers r{ax, bx, cx, dx};
    video(r);
}

// DOS, INT 21h: true when the call succeeded (carry clear).
inline bool dos(Registers& r) {
    bool failed;
    asm volatile("int $0x21"
                 : "=@ccc"(failed), "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx)
                 :
                 : "si", "di", "memory");
    return !failed;
}

inline bool dos(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Registers r{ax, bx, cx, dx};
    return dos(r);
}

}  // namespace platform::dos
