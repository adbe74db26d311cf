// The DOS program's decoder layout: the 16-bit segment holds the tables and a
// small window on its stack beside everything else, so each entry keeps only
// where its string was written; its length follows from the next entry's.
#include "picture/lzw_loop.h"

namespace picture {

namespace {

// Entry k, from clearCode + 2 to nextFree - 1: the code whose string it
// extends (a root, an entry, or for a damaged stream a code above the entries
// made when k was), and the byte it adds. The roots' slots hold the root
// itself, as prefix and as suffix. Nothing at or above nextFree is read, so
// nothing needs clearing.
struct SegmentTables {
    static constexpr uint16_t kWindowBytes = 992;
    static constexpr uint16_t kLongString = 64;
    static constexpr uint16_t kStoreSlack = 0;  // every string is stored byte for byte

    uint16_t prefix[kTableEntries];
    uint8_t suffix[kTableEntries];
    // Entry k's string was written at framebuffer offset start[k], and its
    // length is start[k + 1] - start[k] + 1 (modulo 65,536). start[nextFree]
    // is where the latest code's string was written: the next entry's start.
    uint16_t start[kTableEntries + 1];
    // The output since the window was last flushed, its last byte just
    // before pixelOffset, on its way to the framebuffer in block moves.
    // Behind the output, a walked string is built from its last byte down.
    uint8_t window[kWindowBytes];
};

// The 16-bit program keeps code, data and stack in one 64 KiB segment.
static_assert(sizeof(SegmentTables) <= 24 * 1024, "the decoder's tables take at most 24 KB in the segment");

class SegmentLayout : public DecoderCore<SegmentLayout, SegmentTables> {
    using Core = DecoderCore<SegmentLayout, SegmentTables>;
    friend Core;

public:
    using Tables = SegmentTables;
    using Core::Core;

private:
    // Where each code's string goes: the start of the entry that it completes.
    using Note = uint16_t;
    // An entry is walked by its length alone up to the longest string the
    // window takes.
    static constexpr uint16_t kUncheckedAfterReset = kLongString;

    Note note() const { return pixelOffset(); }

    // Every code goes through the loop's decision.
    void runMadeCodes(CodeReader&) {}

    // The commonest code of a busy picture: a root, its one byte (the low
    // byte of a root above 255), decided before the clear and end codes.
    bool isShort(uint16_t code) const { return code < clearCode_; }
    void emitShort(uint16_t code) {
        latestFirst_ = static_cast<uint8_t>(code);
        tables_.window[windowCount_] = latestFirst_;
        advance(1);
    }

    // The commonest entry is a root and a byte, two stores; every longer one
    // walked into its place.
    bool emitEntry(uint16_t code) {
        if (tables_.prefix[code] < clearCode_) [[likely]] {
            uint8_t* const to = tables_.window + windowCount_;
            latestFirst_ = static_cast<uint8_t>(tables_.prefix[code]);
            to[0] = latestFirst_;
            to[1] = tables_.suffix[code];
            advance(2);
            return true;
        }
        return emitByLength(code);
    }

    // An entry of a stream whose chains all end in roots, walked straight
    // into its place from its last byte down, which for the short strings of
    // a picture costs a 16-bit processor fewer instructions than a copy. Its
    // length is known, and its chain is then exactly that long. Past
    // uncheckedLength_, by the checked walk where chains must be walked byte
    // by byte or the string is longer than the window takes.
    bool emitByLength(uint16_t code) {
        const uint16_t length = static_cast<uint16_t>(tables_.start[code + 1] - tables_.start[code] + 1);
        if (length > uncheckedLength_) {
            if (walkByBytes() || length > kWindowBytes) return emitByWalk(code);
            flushWindow();
        }
        uint8_t* const to = tables_.window + windowCount_;
        // Two steps at a time, after one where the steps (2 or more: the
        // string has 3 bytes at least) are odd in number.
        uint16_t k = code;
        uint8_t* p = to + length - 1;
        if ((length & 1) == 0) {
            *p-- = tables_.suffix[k];
            k = tables_.prefix[k];
        }
        do {
            p[0] = tables_.suffix[k];
            k = tables_.prefix[k];
            p[-1] = tables_.suffix[k];
            k = tables_.prefix[k];
            p -= 2;
        } while (p != to);
        latestFirst_ = static_cast<uint8_t>(k);
        *to = latestFirst_;
        advance(length);
        return true;
    }

    // The latest string was written where the next entry starts.
    void emitPreviousExtended() {
        const uint16_t from = tables_.start[nextFree_];
        emitOutputAgain(from, static_cast<uint16_t>(pixelOffset() - from + 1));
    }

    void noteFirstString(Note at) { tables_.start[nextFree_] = at; }
    void keepEntry(Note at) { tables_.start[nextFree_ + 1] = at; }
    void noteWalked(uint16_t) {}
};

}  // namespace

DecodeEnd decodeInSegmentLayout(platform::Machine& pc, ChunkReader& reader) {
    return decodeWith<SegmentLayout>(pc, reader);
}

}  // namespace picture
