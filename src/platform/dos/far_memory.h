// Reaching memory outside the program's segment. The compiler addresses
// everything through DS (and assumes ES = DS and SS = DS), so a far byte is
// read through FS, and a block goes to a far segment with ES loaded for the
// one `rep movsb` and put back right after. g++ has no far pointers in C++
// (it rejects __seg_fs there), hence these few accessors in inline assembly.
//
// The string instructions here have 16-bit addresses (SI, DI, CX), so DI
// wraps at 65,536 as the window does; the callers split a copy there all the
// same, so that no piece depends on the wrap.
#pragma once

#include <stdint.h>

namespace platform::dos {

inline constexpr uint16_t kFramebufferSegment = 0xA000;
inline constexpr uint16_t kParagraphBytes = 16;

inline uint16_t dataSegment() {
    uint16_t segment;
    asm("movw %%ds, %0" : "=r"(segment));
    return segment;
}

// A pointer of the program as the 16-bit offset in its segment that DOS takes.
inline uint16_t near(const void* pointer) { return static_cast<uint16_t>(reinterpret_cast<uint32_t>(pointer)); }
inline uint16_t near(void (*handler)()) { return static_cast<uint16_t>(reinterpret_cast<uint32_t>(handler)); }

inline uint8_t readFarByte(uint16_t segment, uint16_t offset) {
    uint8_t value;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
                 : "=q"(value)
                 : "r"(segment), "r"(static_cast<uint32_t>(offset))
                 : "memory");
    return value;
}

inline void writeFarByte(uint16_t segment, uint16_t offset, uint8_t value) {
    asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%1)"
                 :
                 : "r"(segment), "r"(static_cast<uint32_t>(offset)), "q"(value)
                 : "memory");
}

// `count` bytes from DS:source to segment:offset, four at a time and then
// the last one to three; source and destination do not overlap.
inline void copyToFar(uint16_t segment, uint16_t offset, const uint8_t* source, uint16_t count) {
    uint32_t to = offset, from = reinterpret_cast<uint32_t>(source), n = count >> 2;
    asm volatile("pushw %%es\n\tmovw %w3, %%es\n\trep movsl\n\tmovw %w4, %%cx\n\trep movsb\n\tpopw %%es"
                 : "+D"(to), "+S"(from), "+c"(n)
                 : "r"(segment), "r"(static_cast<uint16_t>(count & 3))
                 : "memory");
}

// `count` bytes from segment:offset to DS:destination, rising; DS is the
// far segment for the one `rep movsb` and put back right after.
inline void copyFromFar(uint16_t segment, uint16_t offset, uint8_t* destination, uint16_t count) {
    uint32_t to = reinterpret_cast<uint32_t>(destination), from = offset, n = count;
    asm volatile("pushw %%ds\n\tmovw %w3, %%ds\n\trep movsb\n\tpopw %%ds"
                 : "+D"(to), "+S"(from), "+c"(n)
                 : "r"(segment)
                 : "memory");
}

// `count` bytes within one far segment, in rising byte order: a copy to a
// higher, overlapping offset repeats its source, as `rep movsb` does.
inline void copyWithinFar(uint16_t segment, uint16_t to, uint16_t from, uint16_t count) {
    uint32_t t = to, f = from, n = count;
    asm volatile("pushw %%ds\n\tpushw %%es\n\tmovw %w3, %%ds\n\tmovw %w3, %%es\n\trep movsb\n\tpopw %%es\n\tpopw %%ds"
                 : "+D"(t), "+S"(f), "+c"(n)
                 : "r"(segment)
                 : "memory");
}

}  // namespace platform::dos
