// The DOS program's decoder layout: the 16-bit segment holds the tables and
// the window on its stack beside everything else, so each entry keeps only
// where its string was written; its length follows from the next entry's, and
// an entry made since the window began is copied from it.
#include "picture/lzw_loop.h"

namespace picture {

namespace {

// Entry k, from clearCode + 2 to nextFree - 1: the code whose string it
// extends (a root, an entry, or for a damaged stream a code above the entries
// made when k was), and the byte it adds. The roots' slots hold the root
// itself, as prefix and as suffix; the clear and end codes' slots, and every
// one from nextFree on, hold kNoCode as their prefix (a reset marks again the
// entries it forgets), so that the prefix alone tells an entry made.
struct SegmentTables {
    static constexpr uint16_t kWindowBytes = 8192;
    static constexpr uint16_t kLongString = 64;
    static constexpr uint16_t kStoreSlack = 7;  // a short copy's second word

    uint16_t prefix[kTableEntries];
    uint8_t suffix[kTableEntries];
    // Entry k's string was written at framebuffer offset start[k], and its
    // length is start[k + 1] - start[k] + 1 (modulo 65,536). start[nextFree]
    // is where the latest code's string was written, the next entry's start,
    // and start[nextFree + 1] where the next code's goes, noted as each
    // string ends.
    uint16_t start[kTableEntries + 2];
    // The output since the window was last flushed, its last byte just
    // before pixelOffset, on its way to the framebuffer in block moves.
    // Behind the output, a walked string is built from its last byte down.
    uint8_t window[kWindowBytes];
};

// The 16-bit program keeps code, data and stack in one 64 KiB segment.
static_assert(sizeof(SegmentTables) <= 29 * 1024, "the decoder's tables take at most 29 KB in the segment");

class SegmentLayout : public DecoderCore<SegmentLayout, SegmentTables> {
    using Core = DecoderCore<SegmentLayout, SegmentTables>;
    friend Core;

public:
    using Tables = SegmentTables;
    using Core::Core;

private:
    // Nothing is kept as a code begins: where its string went is noted once
    // it is written.
    struct Note {};
    // An entry is walked by its length alone up to the longest string the
    // window takes.
    static constexpr uint16_t kUncheckedAfterReset = kLongString;

    Note note() const { return {}; }

    // Every code goes through the loop's decision.
    void runMadeCodes(CodeReader&) {}

    // The commonest codes of a busy picture, decided by one look at the
    // prefix (a root's slot holds the root): a root, its one byte (the low
    // byte of a root above 255), and an entry of a root and a byte.
    bool isShort(uint16_t code) const { return tables_.prefix[code] < clearCode_; }
    void emitShort(uint16_t code) {
        latestFirst_ = static_cast<uint8_t>(tables_.prefix[code]);
        if (code < clearCode_) {
            tables_.window[windowCount_] = latestFirst_;
            advance(1);
        } else {
            // Indexed from the window itself, so that each store takes its own displacement.
            tables_.window[windowCount_] = latestFirst_;
            tables_.window[windowCount_ + 1u] = tables_.suffix[code];
            advance(2);
        }
    }

    // An entry made: the clear and end codes' slots, and every one from
    // nextFree on, hold kNoCode as their prefix, so that one look decides.
    bool isEntry(uint16_t code) const { return tables_.prefix[code] != kNoCode; }
    // At a reset, the entries made since the last (before the first code,
    // every slot past the roots), and the window holds every entry's string
    // from here on. Inlined even where the build favours size, as flushWindow
    // is: a call would take the decoder's address.
    __attribute__((always_inline)) void forgetEntries() {
        markUnmade(tables_.prefix, clearCode_, nextFree_);
        firstInWindow_ = static_cast<uint16_t>(clearCode_ + 2);
    }
    // A function of its own, given values, so that the decoder's address is never taken.
    __attribute__((noinline)) static void markUnmade(uint16_t* prefix, uint16_t clearCode, uint16_t nextFree) {
        const uint16_t made = nextFree != 0 ? nextFree : kTableEntries;
        __builtin_memset(prefix + clearCode, 0xFF, 2u * (made - clearCode));
    }
    // The entry about to be made starts with the string just written, which
    // the window no longer holds; the one after it starts in the window.
    void windowFlushed() { firstInWindow_ = static_cast<uint16_t>(nextFree_ + 1); }

    // Every longer entry is copied or walked into its place.
    bool emitEntry(uint16_t code) { return emitByLength(code); }

    // An entry of a stream whose chains all end in roots: its length is
    // known, its string is the output from its start on, and its chain is
    // exactly that long. Made since the window began, it is copied from there
    // (two words for up to 8 bytes); else walked straight into its place from
    // its last byte down. Past uncheckedLength_, by the checked walk where
    // chains must be walked byte by byte or the string is longer than the
    // window takes.
    bool emitByLength(uint16_t code) {
        const uint16_t length = static_cast<uint16_t>(tables_.start[code + 1] - tables_.start[code] + 1);
        if (length > uncheckedLength_) {
            if (walkByBytes() || length > kWindowBytes) return emitByWalk(code);
            flushWindow();
        }
        uint8_t* const to = tables_.window + windowCount_;
        if (code >= firstInWindow_) {
            const uint8_t* const from = to - static_cast<uint16_t>(pixelOffset() - tables_.start[code]);
            if (length > kShortCopy) [[unlikely]] {
                copyBytes(to, from, length);
                latestFirst_ = *from;
            } else {
                latestFirst_ = copyShort(to, from);
            }
            advance(length);
            return true;
        }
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

    // The latest string was written where the next entry starts: copied
    // as two words while it lies in the window and has at most 7 bytes.
    void emitPreviousExtended() {
        const uint16_t from = tables_.start[nextFree_];
        const uint16_t back = static_cast<uint16_t>(pixelOffset() - from);  // its length
        if (back <= windowCount_ && back < kShortCopy) {
            uint8_t* const to = tables_.window + windowCount_;
            copyShort(to, to - back);
            to[back] = latestFirst_;
            advance(static_cast<uint16_t>(back + 1));
            return;
        }
        emitOutputAgain(from, static_cast<uint16_t>(back + 1));
    }

    // The first code after a reset is a root (any other ends decoding before
    // it is noted), so its string began one byte back.
    void noteFirstString(Note) {
        tables_.start[nextFree_] = static_cast<uint16_t>(pixelOffset() - 1);
        tables_.start[nextFree_ + 1] = pixelOffset();
    }
    void keepEntry(Note) { tables_.start[nextFree_ + 2] = pixelOffset(); }
    void noteWalked(uint16_t) {}

    // Entries from this one on were made since the window began, so their
    // strings all lie in it.
    uint16_t firstInWindow_ = 0;
};

}  // namespace

DecodeEnd decodeInSegmentLayout(platform::Machine& pc, ChunkReader& reader) {
    return decodeWith<SegmentLayout>(pc, reader);
}

}  // namespace picture
