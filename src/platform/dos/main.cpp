// The program's entry on DOS, the picture's offset in CHATTER.COM, and the
// three memory routines that the compiler calls on its own.
#include "app/program.h"
#include "platform/dos/machine.h"
#include "platform/dos/start.h"
#include "platform/picture_record.h"

namespace platform {

namespace {

// The embedder writes the block's offset here after linking (see
// picture_record.h); volatile, so the 0 it is linked with is never folded in.
[[gnu::used]] volatile const PictureRecord builtRecord = {CHATTERLODE_PICTURE_RECORD_MARKER, 0};

// The one machine; constant-initialised, so the start-up runs no constructor.
constinit Machine machine;

}  // namespace

uint32_t pictureOffset(Machine&) { return builtRecord.offset; }

}  // namespace platform

extern "C" {

[[noreturn]] void dosMain() {
    platform::dos::takeCriticalErrors();
    app::programEntry(platform::machine);
}

// The compiler's block moves by string instructions (16-bit SI, DI and CX:
// every block lies in the one segment); a copy four bytes at a time, and
// then the last one to three.
void* memcpy(void* to, const void* from, size_t count) {
    void* d = to;
    size_t words = count >> 2;
    asm volatile("rep movsl\n\tmovw %w3, %%cx\n\trep movsb"
                 : "+D"(d), "+S"(from), "+c"(words)
                 : "r"(static_cast<uint16_t>(count & 3))
                 : "memory");
    return to;
}

void* memmove(void* to, const void* from, size_t count) {
    auto* d = static_cast<unsigned char*>(to);
    auto* s = static_cast<const unsigned char*>(from);
    if (d >= s + count) return memcpy(to, from, count);
    if (d <= s) {  // forward, byte by byte, so that an overlap comes out right
        asm volatile("rep movsb" : "+D"(d), "+S"(s), "+c"(count) : : "memory");
        return to;
    }
    // Overlapping with the destination above: from the last byte down.
    d += count - 1;
    s += count - 1;
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(count) : : "memory");
    return to;
}

// Four bytes at a time too, the value in each byte of EAX.
void* memset(void* to, int value, size_t count) {
    void* d = to;
    size_t words = count >> 2;
    asm volatile("rep stosl\n\tmovw %w2, %%cx\n\trep stosb"
                 : "+D"(d), "+c"(words)
                 : "r"(static_cast<uint16_t>(count & 3)), "a"(static_cast<uint8_t>(value) * 0x01010101u)
                 : "memory");
    return to;
}

}
