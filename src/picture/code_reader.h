// The LZW decoder's code reader, which both layouts share.
#pragma once

#include <stdint.h>

#include "picture/chunk_reader.h"
#include "platform/services.h"

namespace picture {

// An address of bits: a byte's address times 8 and the bit's place in it.
// The DOS program's addresses (32-bit pointers into its one segment) lie
// below 65,536; a host's may take all of 32 bits, or more, and a host's build
// of the segment's layout (the tests') has 64-bit pointers.
template <bool segment>
struct BitAddressFor {
    using Type = uint64_t;
};
template <>
struct BitAddressFor<true> {
    using Type = uint32_t;
};
using BitAddress =
    BitAddressFor<platform::kDecoderRoom == platform::DecoderRoom::Segment && sizeof(uintptr_t) <= 4>::Type;

// Cuts the codes from the fillings of the CodeBuffer, which laid end to end are
// one stream of bits, each byte's least significant bit first. Within a
// filling a code is cut from the four bytes at its first bit, until those
// would run past the filling's end; the codes there, and the one across the
// next refill, are gathered byte by byte. A code is cut only while at least
// one bit of the data stands behind it, so that a code ending on the data's
// last bit is no code.
class CodeReader {
public:
    // Where the next code begins in this filling.
    struct Cursor {
        uint32_t bit;       // its first bit: 0 to 8 * end
        uint32_t fastBits;  // codes beginning below this bit are cut from four whole bytes of the filling
        uint16_t end;       // code bytes in this filling: 0 to the reader's chunkSize
    };
    // What a refill needs: the chunked reader and the buffer it fills.
    struct Refill {
        platform::Machine* pc;
        ChunkReader* chunks;
        CodeBuffer* codes;
    };
    struct SlowRead {
        Cursor cursor;
        uint32_t bits;  // the code in its low `width` bits
        bool more;
    };

    CodeReader(platform::Machine& pc, ChunkReader& chunks, CodeBuffer& codes)
        : refill_{&pc, &chunks, &codes}, bytes_(codes.bytes), end_(codes.codeEnd) {
        place({0, fastBitsFor(codes.codeEnd), codes.codeEnd});
    }

    // The width of the codes from here on: 1 to 12 bits.
    void setWidth(uint8_t width) {
        width_ = width;
        mask_ = static_cast<uint16_t>((1u << width) - 1);
    }
    uint8_t width() const { return width_; }

    // What read() gives once the data is exhausted: the bits left over are
    // then no code. Above every code.
    static constexpr uint32_t kExhausted = 0x10000;

    // The next code, or kExhausted. Called once, in the decoding loop, which
    // takes it in. A value rather than an out-parameter, so that the code
    // stays in a register.
    uint32_t read() {
        if (at_ >= fastAt_) [[unlikely]] {
            // The slow path takes and gives back values, so that the reader's
            // address is never taken and the fast path keeps it in registers.
            const Cursor cursor{static_cast<uint32_t>(at_ - base()), static_cast<uint32_t>(fastAt_ - base()), end_};
            const SlowRead slow = readSlowly(refill_, bytes_, cursor, width_);
            place(slow.cursor);
            return slow.more ? (slow.bits & mask_) : kExhausted;
        }
        const auto* const bytes = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(at_ >> 3));
        const uint32_t code = (load32(bytes) >> (at_ & 7)) & mask_;
        at_ += width_;
        return code;
    }

    // Where the fast path stands, for a layout that cuts a run of codes
    // itself, each without the test of read(): the filling's bytes, the next
    // code's first bit, the bit below which a code is cut from four whole
    // bytes, and the width; resumeAt() takes the bit the run ended at.
    struct Run {
        const uint8_t* bytes;
        uint32_t bit;
        uint32_t fastBits;
        uint8_t width;
    };
    Run run() const {
        return {bytes_, static_cast<uint32_t>(at_ - base()), static_cast<uint32_t>(fastAt_ - base()), width_};
    }
    void resumeAt(uint32_t bit) { at_ = base() + bit; }

    static uint32_t load32(const uint8_t* p) {
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[3]) << 24;
    }

    // Four bytes from the code's first byte stand in the filling.
    static uint32_t fastBitsFor(uint16_t end) { return end >= 4 ? 8u * (end - 3u) : 0; }

private:

    // Near a filling's end and across refills: byte by byte until more than
    // `width` bits stand from the code's first bit on, from the rest of this
    // filling and the start of the next (or of several, when a filling is
    // empty). False when the data ends first.
    static SlowRead readSlowly(Refill refill, const uint8_t* bytes, Cursor cursor, uint8_t width);

    // The CodeBuffer's first bit.
    BitAddress base() const { return static_cast<BitAddress>(reinterpret_cast<uintptr_t>(bytes_)) * 8; }
    // The reader at `cursor` in the current filling.
    void place(Cursor cursor) {
        at_ = base() + cursor.bit;
        fastAt_ = base() + cursor.fastBits;
        end_ = cursor.end;
    }

    Refill refill_;
    const uint8_t* bytes_;  // the CodeBuffer, the same for every filling
    // The next code's first bit and the fast codes' bound, each as an address
    // of bits, so that a code is cut with no base added.
    BitAddress at_ = 0;
    BitAddress fastAt_ = 0;
    uint16_t end_;  // code bytes in this filling
    uint8_t width_ = 1;  // 1 to 12
    uint16_t mask_ = 1;  // its low width_ bits set
};

}  // namespace picture
