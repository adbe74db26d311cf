// A host's decoder layout: room for an 8 KiB window and, for each entry, its
// string's tail (its bytes past the last whole block of 8, as one value), the
// entry whose string is the rest, and its length.
#include <stddef.h>

#include "picture/lzw_loop.h"

namespace picture {

namespace {

inline constexpr uint16_t kTailBytes = 8;

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "a tail holds its first byte in its low byte");

// Eight bytes as one value, the first in its low byte, and back.
inline uint64_t load64(const uint8_t* p) {
    uint64_t value;
    __builtin_memcpy(&value, p, sizeof value);
    return value;
}
inline void store64(uint8_t* p, uint64_t value) { __builtin_memcpy(p, &value, sizeof value); }

// How many bytes a string of `length` (1 or more) keeps as its tail: 1 to kTailBytes.
inline uint16_t tailLength(uint16_t length) { return static_cast<uint16_t>((length - 1) % kTailBytes + 1); }

// A string's tail followed by one more byte: the tail of the string one byte
// longer, that byte alone once the tail was a whole block. The tail by
// reference, so that one in the tables is read only where it is kept.
inline uint64_t extendTail(const uint64_t& tail, size_t length, uint8_t byte) {
    const size_t kept = length % kTailBytes;
    return kept != 0 ? tail | static_cast<uint64_t>(byte) << (8 * kept) : byte;
}

// Entry k, from clearCode + 2 to nextFree - 1: the code whose string it
// extends (a root, an entry, or for a damaged stream a code above the entries
// made when k was), and the byte it adds. The roots' slots hold the root
// itself, as prefix and as suffix.
struct RoomyTables {
    static constexpr uint16_t kWindowBytes = 8192;
    static constexpr uint16_t kLongString = 1024;  // a long string goes through the window too
    static constexpr uint16_t kStoreSlack = kTailBytes - 1;  // a tail's store writes a whole block

    uint16_t prefix[kTableEntries];
    uint8_t suffix[kTableEntries];
    // For each root and entry k: its string's last tailLength bytes (the
    // bytes past them 0); the entry whose string is the rest, a whole number
    // of blocks long (for a string of one block, none: 0); and its length.
    // Every other slot (the clear and end codes', those at or above nextFree)
    // holds only a length, kNoCode, above every limit, so that one test of a
    // code's length finds a made string short enough.
    uint64_t tail[kTableEntries];
    uint16_t rest[kTableEntries];
    uint16_t length[kTableEntries];
    // The output since the window was last flushed, its last byte just
    // before pixelOffset, on its way to the framebuffer in block moves.
    // Behind the output, a walked string is built from its last byte down.
    uint8_t window[kWindowBytes];
};

class RoomyLayout : public DecoderCore<RoomyLayout, RoomyTables> {
    using Core = DecoderCore<RoomyLayout, RoomyTables>;
    friend Core;

public:
    using Tables = RoomyTables;

    RoomyLayout(platform::Machine& pc, Tables& tables, uint8_t minimumCodeSize) : Core(pc, tables, minimumCodeSize) {
        for (uint16_t root = 0; root < clearCode_; ++root) {
            tables_.tail[root] = static_cast<uint8_t>(root);  // roots above 255 draw their low byte
            tables_.rest[root] = 0;
            tables_.length[root] = 1;
        }
        for (uint16_t k = clearCode_; k < kTableEntries; ++k) tables_.length[k] = kNoCode;
    }

private:
    static_assert(kLongString > kTailBytes);

    // The previous string, for the next entry's tail.
    struct Note {
        uint64_t tail;    // its last tailLength bytes and 0s
        uint16_t length;  // 1 to 65,535
    };
    // A short string, stored as one tail, is emitted unchecked.
    static constexpr uint16_t kUncheckedAfterReset = kTailBytes;

    Note note() const { return {latestTail_, latestLength_}; }

    // The commonest codes of a busy picture, decided before any other: a
    // root or an entry of at most kTailBytes bytes (a root alone after a code
    // above nextFree; the clear and end codes' lengths lie above every limit),
    // one store of its tail.
    bool isShort(uint16_t code) const { return code < nextFree_ && tables_.length[code] <= uncheckedLength_; }
    void emitShort(uint16_t code) { emitTail(tables_.tail[code], tables_.length[code]); }

    // Any other entry made: not the clear or end code.
    bool isEntry(uint16_t code) const { return code > endCode_ && code < nextFree_; }
    // Nothing at or above nextFree is read.
    void forgetEntries() {}
    void windowFlushed() {}

    // A string of at most kTailBytes bytes as one store of its tail, the
    // bytes after it within the window's slack.
    void emitTail(uint64_t tail, uint16_t length) {
        latestTail_ = tail;
        latestLength_ = length;
        latestFirst_ = static_cast<uint8_t>(tail);
        store64(tables_.window + windowCount_, tail);
        advance(length);
    }

    // A longer entry: by blocks while every chain ends in a root, else by the
    // checked walk.
    bool emitEntry(uint16_t code) {
        if (walkByBytes()) return emitByWalk(code);
        emitByBlocks(code);
        return true;
    }

    // Its tail and then its rests' whole blocks stored from the last down.
    void emitByBlocks(uint16_t code) {
        const uint16_t length = tables_.length[code];
        if (length > kLongString) {
            flushWindow();
            const uint8_t first = emitLongBlocks(pc_, tables_, code, length, pixelOffset());
            latestTail_ = tables_.tail[code];
            latestLength_ = length;
            latestFirst_ = first;
            passOver(length);
            return;
        }
        latestFirst_ = static_cast<uint8_t>(storeBlocks(tables_, tables_.window + windowCount_, code, length));
        latestTail_ = tables_.tail[code];
        latestLength_ = length;
        advance(length);
    }

    // A made string longer than kTailBytes, up to kLongString, stored at
    // `to`: its tail, then its rests' whole blocks from the last down. Gives
    // the first block, whose low byte is the string's first.
    static uint64_t storeBlocks(const Tables& tables, uint8_t* to, size_t code, size_t length) {
        size_t at = (length - 1) & ~size_t{kTailBytes - 1};
        uint64_t block = tables.tail[code];
        store64(to + at, block);
        size_t k = tables.rest[code];
        do {
            at -= kTailBytes;
            block = tables.tail[k];
            store64(to + at, block);
            k = tables.rest[k];
        } while (at != 0);
        return block;
    }

    // The same for a string longer than the window takes: stored block by
    // block into the framebuffer at pixelOffset. Gives its first byte. Kept
    // out of the loop's function, given values, so that the decoder's address
    // is never taken.
    __attribute__((noinline)) static uint8_t emitLongBlocks(platform::Machine& pc, const Tables& tables,
                                                            uint16_t code, uint16_t length, uint16_t pixelOffset) {
        uint8_t block[kTailBytes];
        uint16_t at = static_cast<uint16_t>(length - tailLength(length));
        store64(block, tables.tail[code]);
        platform::copyToFramebuffer(pc, static_cast<uint16_t>(pixelOffset + at), block, tailLength(length));
        for (uint16_t k = tables.rest[code]; at != 0; k = tables.rest[k]) {
            at = static_cast<uint16_t>(at - kTailBytes);
            store64(block, tables.tail[k]);
            platform::copyToFramebuffer(pc, static_cast<uint16_t>(pixelOffset + at), block, kTailBytes);
        }
        return block[0];  // the first block's first byte
    }

    // The latest string was written its length back; a short result is one
    // store of its tail, made in a register.
    void emitPreviousExtended() {
        const uint16_t from = static_cast<uint16_t>(pixelOffset() - latestLength_);
        const uint16_t length = static_cast<uint16_t>(latestLength_ + 1);
        const uint64_t tail = extendTail(latestTail_, static_cast<uint16_t>(length - 1), latestFirst_);
        if (length <= kTailBytes) return emitTail(tail, length);
        latestTail_ = tail;
        latestLength_ = length;
        emitOutputAgain(from, length);
    }

    // After a reset, the entries made before it are no strings any more.
    void noteFirstString(Note) {
        for (uint16_t k = nextFree_; k < madeEnd_; ++k) tables_.length[k] = kNoCode;
        madeEnd_ = nextFree_;
    }

    // Entry nextFree's tail, rest and length: the previous string's (the
    // code before this one) and this string's first byte.
    void keepEntry(Note previous) {
        // A code above the entries counts as root 0, whose rest is none (as a
        // root's is).
        const uint16_t restOf = previousCode_ < nextFree_ ? previousCode_ : 0;
        keepExtended(tables_, nextFree_, previousCode_, restOf, previous.tail, previous.length, latestFirst_);
        madeEnd_ = static_cast<uint16_t>(nextFree_ + 1);
    }

    // Entry `next`: string `previous` (its tail and length) and the byte
    // `first`. A whole block makes the previous string the rest; else its own
    // rest stays, entry `restOf`'s.
    static void keepExtended(Tables& tables, size_t next, size_t previous, size_t restOf, const uint64_t& tail,
                             size_t length, uint8_t first) {
        tables.tail[next] = extendTail(tail, length, first);
        tables.rest[next] = length % kTailBytes != 0 ? tables.rest[restOf] : static_cast<uint16_t>(previous);
        tables.length[next] = static_cast<uint16_t>(length + 1);
    }

    // The walked string's tail, from its last bytes: in the window where it
    // went through it, else in the framebuffer.
    void noteWalked(uint16_t length) {
        const uint16_t kept = tailLength(length);
        uint8_t bytes[kTailBytes] = {};
        if (windowCount_ >= kept)
            copyBytes(bytes, tables_.window + windowCount_ - kept, kept);
        else
            platform::copyFromFramebuffer(pc_, bytes, static_cast<uint16_t>(pixelOffset() - kept), kept);
        latestTail_ = load64(bytes);
        latestLength_ = length;
    }

    // --- The run of made codes ---

    // While every chain ends in a root: code after code whose string is made
    // (up to kLongString bytes, or the entry about to be made) and whose entry
    // is made plainly, for as many codes as all begin below the reader's fast
    // bits (each of up to 16 bits) and make entries below plainBelow_ (so
    // that the width stays), while the window has room for the longest
    // string it takes. Each code's previous string is the previous code's
    // entry, read back from the tables rather than carried. Its strings and
    // entries are stored as the loop's are (storeBlocks, keepExtended).
    void runMadeCodes(CodeReader& codes) {
        const CodeReader::Run r = codes.run();
        if (r.bit >= r.fastBits || nextFree_ >= plainBelow_ || walkByBytes()) return;
        size_t budget = ((r.fastBits - r.bit) >> 4) + 1;
        const size_t entries = static_cast<size_t>(plainBelow_ - nextFree_);
        if (entries < budget) budget = entries;
        const MadeRun run = kMadeCodes[r.width](tables_, r.bytes, {r.bit, windowCount_, nextFree_, previousCode_},
                                                nextFree_ + budget);
        if (run.next == nextFree_) return;  // none: the latest string is as it was
        codes.resumeAt(static_cast<uint32_t>(run.bit));
        windowCount_ = static_cast<uint16_t>(run.count);
        nextFree_ = madeEnd_ = static_cast<uint16_t>(run.next);
        previousCode_ = static_cast<uint16_t>(run.previous);
        latestTail_ = tables_.tail[previousCode_];
        latestLength_ = tables_.length[previousCode_];
        uint16_t first = previousCode_;  // its first block, at the end of its rests
        for (uint16_t k = previousCode_; k >= clearCode_; k = tables_.rest[k]) first = k;
        latestFirst_ = static_cast<uint8_t>(tables_.tail[first]);
        if (windowCount_ > kWindowFull) flushWindow();
    }

    struct MadeRun {
        size_t bit;       // the next code's first bit
        size_t count;     // the window's bytes
        size_t next;      // nextFree
        size_t previous;  // the latest code
    };

    // The run's loop for codes `width` bits wide, a function of its own for
    // each width, so that its few values have the registers to themselves.
    template <uint8_t width>
    static MadeRun madeCodes(Tables& tables, const uint8_t* bytes, MadeRun at, size_t nextEnd) {
        constexpr uint32_t mask = (1u << width) - 1;
        size_t bit = at.bit;
        size_t count = at.count;
        size_t next = at.next;
        size_t previous = at.previous;
        size_t previousLength = tables.length[previous];
        while (next != nextEnd && count <= kWindowFull) {
            const size_t code = (CodeReader::load32(bytes + (bit >> 3)) >> (bit & 7)) & mask;
            size_t length = tables.length[code];
            uint64_t block = tables.tail[code];
            uint8_t* const to = tables.window + count;
            if (length <= kTailBytes) [[likely]] {
                store64(to, block);
            } else if (code == next) {
                // The entry about to be made: the previous string and its
                // first byte, one store of a short one's tail, else copied
                // from where it was just written, a block at a time (each
                // block read lies wholly before the one stored).
                if (previousLength < kTailBytes) {
                    const uint64_t tail = tables.tail[previous];
                    block = tail | (tail & 0xFF) << (8 * previousLength);
                    store64(to, block);
                } else {
                    if (previousLength >= kLongString || previousLength > count) break;
                    const uint8_t* const from = to - previousLength;
                    for (size_t i = 0; i < previousLength; i += kTailBytes) store64(to + i, load64(from + i));
                    block = from[0];
                    to[previousLength] = from[0];
                }
                length = previousLength + 1;
            } else {
                if (length > kLongString) break;  // not made, or long
                block = storeBlocks(tables, to, code, length);
            }
            bit += width;
            count += length;
            // Entry next: the previous string and this one's first byte.
            const uint8_t first = static_cast<uint8_t>(block);  // the first block's first byte
            tables.prefix[next] = static_cast<uint16_t>(previous);
            tables.suffix[next] = first;
            keepExtended(tables, next, previous, previous, tables.tail[previous], previousLength, first);
            ++next;
            previous = code;
            previousLength = length;
        }
        return {bit, count, next, previous};
    }

    using MadeCodes = MadeRun (*)(Tables&, const uint8_t*, MadeRun, size_t);
    static constexpr MadeCodes kMadeCodes[kMaxCodeWidth + 1] = {
        nullptr,        &madeCodes<1>, &madeCodes<2>, &madeCodes<3>,  &madeCodes<4>,  &madeCodes<5>, &madeCodes<6>,
        &madeCodes<7>, &madeCodes<8>, &madeCodes<9>, &madeCodes<10>, &madeCodes<11>, &madeCodes<12>};

    // The latest string's tail and length, previousCode_'s between codes.
    uint64_t latestTail_ = 0;
    uint16_t latestLength_ = 0;
    // Slots below this may hold a length from before the latest reset.
    uint16_t madeEnd_ = 0;
};

}  // namespace

DecodeEnd decodeInRoomyLayout(platform::Machine& pc, ChunkReader& reader) {
    return decodeWith<RoomyLayout>(pc, reader);
}

}  // namespace picture
