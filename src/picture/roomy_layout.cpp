// A host's decoder layout: room for an 8 KiB window and, for each entry, its
// string's tail (its bytes past the last whole block of 8, as one value), the
// entry whose string is the rest, and its length.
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
// longer, that byte alone once the tail was a whole block.
inline uint64_t extendTail(uint64_t tail, uint16_t length, uint8_t byte) {
    const uint16_t kept = length % kTailBytes;
    return kept != 0 ? tail | static_cast<uint64_t>(byte) << (8 * kept) : byte;
}

// Entry k, from clearCode + 2 to nextFree - 1: the code whose string it
// extends (a root, an entry, or for a damaged stream a code above the entries
// made when k was), and the byte it adds. The roots' slots hold the root
// itself, as prefix and as suffix. Nothing at or above nextFree is read, so
// nothing needs clearing.
struct RoomyTables {
    static constexpr uint16_t kWindowBytes = 8192;
    static constexpr uint16_t kLongString = 1024;  // a long string goes through the window too
    static constexpr uint16_t kStoreSlack = kTailBytes - 1;  // a tail's store writes a whole block

    uint16_t prefix[kTableEntries];
    uint8_t suffix[kTableEntries];
    // For each root and entry k: its string's last tailLength bytes (the
    // bytes past them 0); the entry whose string is the rest, a whole number
    // of blocks long (for a string of one block, none: 0); and its length.
    // The clear and end codes' slots hold only a length, kNoCode, above every
    // limit.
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
        tables_.length[clearCode_] = tables_.length[endCode_] = kNoCode;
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
        uint8_t* const to = tables_.window + windowCount_;
        uint16_t at = static_cast<uint16_t>(length - tailLength(length));
        uint64_t block = tables_.tail[code];
        store64(to + at, block);
        for (uint16_t k = tables_.rest[code]; at != 0; k = tables_.rest[k]) {
            at = static_cast<uint16_t>(at - kTailBytes);
            block = tables_.tail[k];
            store64(to + at, block);
        }
        latestTail_ = tables_.tail[code];
        latestLength_ = length;
        latestFirst_ = static_cast<uint8_t>(block);  // the first block's first byte
        advance(length);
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
        const uint16_t length = static_cast<uint16_t>(pixelOffset() - from + 1);
        const uint64_t tail = extendTail(latestTail_, static_cast<uint16_t>(length - 1), latestFirst_);
        if (length <= kTailBytes) return emitTail(tail, length);
        latestTail_ = tail;
        latestLength_ = length;
        emitOutputAgain(from, length);
    }

    void noteFirstString(Note) {}

    // Entry nextFree's tail, rest and length: the previous string's (the
    // code before this one) and this string's first byte.
    void keepEntry(Note previous) {
        tables_.tail[nextFree_] = extendTail(previous.tail, previous.length, latestFirst_);
        // A whole block makes the previous string the rest; else its own rest
        // stays (a root's, or a code's above the entries, is root 0's: none).
        const uint16_t own = tables_.rest[previousCode_ < nextFree_ ? previousCode_ : 0];
        tables_.rest[nextFree_] = previous.length % kTailBytes != 0 ? own : previousCode_;
        tables_.length[nextFree_] = static_cast<uint16_t>(previous.length + 1);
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

    // The latest string's tail and length, previousCode_'s between codes.
    uint64_t latestTail_ = 0;
    uint16_t latestLength_ = 0;
};

}  // namespace

DecodeEnd decodeInRoomyLayout(platform::Machine& pc, ChunkReader& reader) {
    return decodeWith<RoomyLayout>(pc, reader);
}

}  // namespace picture
