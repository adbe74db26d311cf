// GIF's LZW, decoded straight into the framebuffer.
//
// Each code stands for a string: a root for its own byte, an entry for the
// string of the code that it extends (its prefix) and one byte more (its
// suffix). The decoder builds every string from its tables, not from the
// output: the framebuffer holds only the last 65,536 pixels, and a stream may
// make an entry whose string was never written as such (the one after a code
// above nextFree). The one string taken from the output is that of a code
// that extends the string just written: that string and its own first byte.
//
// The framebuffer is the platform's, reached through block copies only, so
// the strings gather in a window in the core's memory, which goes on to the
// framebuffer in block moves; a string too long for the window goes there
// straight.
//
// How the tables know a string beyond its chain is the layout that the
// platform's room allows:
// - The roomy layout (a host's) keeps each entry's tail, its last bytes up
//   to a block of 8, the entry whose string is the rest, and its length. A
//   string of up to 8 bytes is one store of its tail, a longer one its
//   blocks stored from the last down, and the next entry's tail is made in a
//   register.
// - The smaller layout (the DOS program's) keeps the framebuffer offset where
//   each entry's string was written, and so its length: entry k + 1 was made
//   one code after entry k, so entry k's string is the output from its own
//   offset to entry k + 1's, and one byte. An entry longer than a root and a
//   byte is walked through the prefix and suffix tables straight into its
//   place, from its last byte down, which for the short strings of a picture
//   costs a 16-bit processor fewer instructions than a copy.
// Once a code above nextFree has come, the chains through the entry that it
// made change as entries are made, and can run in a circle: until the next
// clear code, the longer strings are walked byte by byte, every step checked.
//
// Decisions for streams that the format leaves open:
// - A code above nextFree decodes as nextFree would: the previous string and
//   its own first byte.
// - A chain that meets an entry at or above nextFree ends decoding, and so
//   does one that runs longer than the table has entries: only a circle
//   through entries made from codes above nextFree does that.
// - A string longer than the scratch (the window), which a legal stream of
//   more than 64,000 pixels can build, is walked into place a scratch-full
//   at a time.
// - A minimum code size above 11 would start the codes wider than 12 bits:
//   decoding ends before the first pixel.
#include "picture/lzw_decoder.h"

namespace picture {

namespace {

using platform::Machine;

inline uint32_t load32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Eight bytes as one value, the first in its low byte, and back; only the
// layout that keeps string tails uses them, and it is built little-endian.
inline uint64_t load64(const uint8_t* p) {
    uint64_t value;
    __builtin_memcpy(&value, p, sizeof value);
    return value;
}
inline void store64(uint8_t* p, uint64_t value) { __builtin_memcpy(p, &value, sizeof value); }

// --- The code reader -------------------------------------------------------------

// Cuts the codes from the fillings of the CodeBuffer, which laid end to end are
// one stream of bits, each byte's least significant bit first. Within a
// filling a code is cut from the four bytes at its first bit, until those
// would run past the filling's end; the codes there, and the one across the
// next refill, are gathered byte by byte. A code is cut only while at least
// one bit of the data stands behind it, so that a code ending on the data's
// last bit is no code.
class CodeReader {
public:
    CodeReader(Machine& pc, ChunkReader& chunks, CodeBuffer& codes)
        : refill_{&pc, &chunks, &codes}, bytes_(codes.bytes), cursor_{0, fastBitsFor(codes.codeEnd), codes.codeEnd} {}

    // The width of the codes from here on: 1 to 12 bits.
    void setWidth(uint8_t width) {
        width_ = width;
        mask_ = static_cast<uint16_t>((1u << width) - 1);
    }
    uint8_t width() const { return width_; }

    // The next code; false when the data is exhausted, and the bits left over
    // are then no code. Inlined even where the build favours size: a call for
    // every code would cost more.
    __attribute__((always_inline)) bool read(uint16_t& code) {
        if (cursor_.bit < cursor_.fastBits) [[likely]] {
            code = static_cast<uint16_t>((load32(bytes_ + (cursor_.bit >> 3)) >> (cursor_.bit & 7)) & mask_);
            cursor_.bit += width_;
            return true;
        }
        // The slow path takes and gives back values, so that the reader's
        // address is never taken and the fast path keeps it in registers.
        const SlowRead slow = readSlowly(refill_, bytes_, cursor_, width_);
        cursor_ = slow.cursor;
        code = static_cast<uint16_t>(slow.bits & mask_);
        return slow.more;
    }

private:
    // Where the next code begins in this filling.
    struct Cursor {
        uint32_t bit;       // its first bit: 0 to 8 * end
        uint32_t fastBits;  // codes beginning below this bit are cut from four whole bytes of the filling
        uint16_t end;       // code bytes in this filling: 0 to the reader's chunkSize
    };
    // What a refill needs: the chunked reader and the buffer it fills.
    struct Refill {
        Machine* pc;
        ChunkReader* chunks;
        CodeBuffer* codes;
    };

    // Four bytes from the code's first byte stand in the filling.
    static uint32_t fastBitsFor(uint16_t end) { return end >= 4 ? 8u * (end - 3u) : 0; }

    struct SlowRead {
        Cursor cursor;
        uint32_t bits;  // the code in its low `width` bits
        bool more;
    };
    // Near a filling's end and across refills: byte by byte until more than
    // `width` bits stand from the code's first bit on, from the rest of this
    // filling and the start of the next (or of several, when a filling is
    // empty). False when the data ends first.
    __attribute__((noinline)) static SlowRead readSlowly(Refill refill, const uint8_t* bytes, Cursor cursor,
                                                         uint8_t width) {
        uint16_t next = static_cast<uint16_t>(cursor.bit >> 3);  // the next byte to take
        const uint8_t skipped = cursor.bit & 7;                   // bits of it that went to the codes before
        uint32_t bits = 0;
        int8_t count = static_cast<int8_t>(-skipped);  // bits gathered: -7 to 19
        while (count <= width) {
            if (next < cursor.end) {
                const uint32_t byte = bytes[next++];
                bits = count < 0 ? byte >> skipped : bits | byte << count;
                count = static_cast<int8_t>(count + 8);
                continue;
            }
            if (refill.chunks->chunkShort) return {cursor, bits, false};  // nothing more to read
            readChunk(*refill.pc, *refill.chunks);
            unpackSubBlocks(*refill.chunks, *refill.codes);
            next = 0;
            cursor.end = refill.codes->codeEnd;
            cursor.fastBits = fastBitsFor(cursor.end);
        }
        // The next code begins `count - width` bits (1 to 8) before the next byte.
        cursor.bit = 8u * next - static_cast<uint8_t>(count - width);
        return {cursor, bits, true};
    }

    Refill refill_;
    const uint8_t* bytes_;  // the CodeBuffer, the same for every filling
    Cursor cursor_;
    uint8_t width_ = 1;   // 1 to 12
    uint16_t mask_ = 1;   // its low width_ bits set
};

// --- The decoder -------------------------------------------------------------------

// The window and the tables that the room the platform gives allows. The
// window is the string scratch too: a walked string is built in its free end.
struct WindowLayout {
    uint16_t bytes;  // the window
    // Strings up to this long go through the window; longer ones are written
    // straight into the framebuffer.
    uint16_t longString;
    // Whether each entry keeps its string's tail, the bytes past the last
    // whole kTailBytes block, as one value, the entry whose string is the
    // rest, and its length; else where its string was written.
    bool tails;
};

inline constexpr uint16_t kTailBytes = 8;

constexpr WindowLayout windowLayoutFor(platform::DecoderRoom room) {
    // The DOS program's segment holds the tables and the window on its stack
    // beside everything else; a host's window takes a long string too.
    return room == platform::DecoderRoom::Segment ? WindowLayout{992, 64, false} : WindowLayout{8192, 1024, true};
}

constexpr bool littleEndian() { return __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__; }

// How many bytes a string of `length` (1 or more) keeps as its tail: 1 to kTailBytes.
inline uint16_t tailLength(uint16_t length) { return static_cast<uint16_t>((length - 1) % kTailBytes + 1); }

// A string's tail followed by one more byte: the tail of the string one byte
// longer, that byte alone once the tail was a whole block.
inline uint64_t extendTail(uint64_t tail, uint16_t length, uint8_t byte) {
    const uint16_t kept = length % kTailBytes;
    return kept != 0 ? tail | static_cast<uint64_t>(byte) << (8 * kept) : byte;
}

inline constexpr uint16_t kStoreSlack = kTailBytes - 1;  // bytes that a tail's store may write past its string

// What the tables know of each string beyond its chain. Where the layout
// keeps tails, for each root and entry k from clearCode + 2 to nextFree - 1:
// its string's last tailLength bytes (the bytes past them 0); the entry
// whose string is the rest, a whole number of blocks long (for a string of
// one block, none: 0); and its length. The clear and end codes' slots hold
// only a length, kNoCode, above every limit.
template <bool tails>
struct StringTables {
    uint64_t tail[kTableEntries];
    uint16_t rest[kTableEntries];
    uint16_t length[kTableEntries];
};
// Elsewhere, entry k's string was written at framebuffer offset start[k], and
// its length is start[k + 1] - start[k] + 1 (modulo 65,536). start[nextFree]
// is where the latest code's string was written: the next entry's start.
template <>
struct StringTables<false> {
    uint16_t start[kTableEntries + 1];
};

// The working storage of one decodeImage call. Nothing at or above nextFree
// is read, so nothing needs clearing.
template <WindowLayout layout>
struct LzwTables {
    // Entry k, from clearCode + 2 to nextFree - 1: the code whose string it
    // extends (a root, an entry, or for a damaged stream a code above the
    // entries made when k was), and the byte it adds. The roots' slots hold
    // the root itself, as prefix and as suffix.
    uint16_t prefix[kTableEntries];
    uint8_t suffix[kTableEntries];
    StringTables<layout.tails> strings;
    // The output since the window was last flushed, its last byte just
    // before pixelOffset, on its way to the framebuffer in block moves.
    // Behind the output, a walked string is built from its last byte down.
    uint8_t window[layout.bytes];
};

// The 16-bit program keeps code, data and stack in one 64 KiB segment.
static_assert(sizeof(LzwTables<windowLayoutFor(platform::DecoderRoom::Segment)>) <= 24 * 1024,
              "the decoder's tables take at most 24 KB in the segment");

// The decoder's state; its tables live apart, so that nothing takes this
// object's address and its fields stay in registers.
template <WindowLayout layout>
class LzwDecoder {
    static_assert(!layout.tails || littleEndian(), "a tail holds its first byte in its low byte");

    // A string just written.
    struct String {
        uint64_t tail;    // its last tailLength bytes and 0s (where tails are kept)
        uint16_t length;  // 1 to 65,535 (where tails are kept)
        uint8_t first;    // its first byte
    };

public:
    LzwDecoder(Machine& pc, LzwTables<layout>& tables, uint8_t minimumCodeSize)
        : pc_(pc),
          tables_(tables),
          clearCode_(static_cast<uint16_t>(1u << minimumCodeSize)),
          endCode_(static_cast<uint16_t>(clearCode_ + 1)),
          firstWidth_(static_cast<uint8_t>(minimumCodeSize + 1)) {
        for (uint16_t root = 0; root < clearCode_; ++root) {
            tables_.prefix[root] = root;
            tables_.suffix[root] = static_cast<uint8_t>(root);
            if constexpr (layout.tails) {
                tables_.strings.tail[root] = static_cast<uint8_t>(root);  // roots above 255 draw their low byte
                tables_.strings.rest[root] = 0;
                tables_.strings.length[root] = 1;
            }
        }
        if constexpr (layout.tails) tables_.strings.length[clearCode_] = tables_.strings.length[endCode_] = kNoCode;
    }

    // Code after code until an ending; then what the window holds back goes
    // to the framebuffer.
    void run(CodeReader codes) {
        reset(codes);
        decodeCodes(codes);
        flushWindow();
    }

private:
    // The decision for each code: the commonest strings first, then the rest
    // in the format's order.
    void decodeCodes(CodeReader& codes) {
        for (;;) {
            uint16_t code;
            if (!codes.read(code)) return;  // the data is exhausted
            // Where this code's string goes, for the entry's start, and the
            // previous string, for its tail: each where the layout keeps it.
            const uint16_t at = layout.tails ? 0 : pixelOffset();
            const String before = layout.tails ? latest_ : String{};
            if (isShort(code)) [[likely]] {
                emitShort(code);
            } else if (code == clearCode_) [[unlikely]] {
                reset(codes);
                continue;
            } else if (code == endCode_) [[unlikely]] {
                return;  // the end code
            } else if (code < nextFree_) {  // an entry made, longer where entries keep tails
                if (!layout.tails && isPair(code)) [[likely]] {
                    emitPair(code);
                } else if (!emitFromTables(code)) {
                    return;  // its chain is broken
                }
            } else if (previousCode_ < nextFree_) {
                emitPreviousExtended(code);  // the entry about to be made (or a code above it)
            } else {
                return;  // a bad code: no string before it to extend
            }
            recordString(codes, code, at, before);
        }
    }

    // The state after a clear code, and at the start.
    void reset(CodeReader& codes) {
        codes.setWidth(firstWidth_);
        nextFree_ = static_cast<uint16_t>(clearCode_ + 2);
        previousCode_ = kNoCode;
        plainBelow_ = 0;
        uncheckedLength_ = layout.tails ? kTailBytes : kLongString;
    }

    // After a code's string was written: the entry that it completes.
    void recordString(CodeReader& codes, uint16_t code, uint16_t at, String previous) {
        if (nextFree_ < plainBelow_ || makesEntryRarely(codes, at)) [[likely]] makeEntry(at, previous);
        previousCode_ = code;
        if (windowCount_ > kWindowFull) [[unlikely]] flushWindow();
    }

    // Entry nextFree: the previous code's string and this string's first byte.
    void makeEntry(uint16_t at, String previous) {
        tables_.prefix[nextFree_] = previousCode_;
        tables_.suffix[nextFree_] = latest_.first;
        if constexpr (layout.tails)
            recordTail(previous);
        else
            tables_.strings.start[nextFree_ + 1] = at;
        ++nextFree_;
    }

    // The codes that make no plain entry, and whether they make one: the
    // first after a reset makes none but notes where the next entry starts;
    // the one whose entry makes the codes a bit wider does, the codes
    // widening before it; those after the table is full make none.
    bool makesEntryRarely(CodeReader& codes, uint16_t at) {
        if (nextFree_ >= kTableEntries) return false;
        const bool makes = previousCode_ != kNoCode;
        if (!makes) {
            if constexpr (!layout.tails) tables_.strings.start[nextFree_] = at;
        } else {
            codes.setWidth(static_cast<uint8_t>(codes.width() + 1));
        }
        plainBelow_ = plainBelowFor(codes.width());
        return makes;
    }

    // Entries below this are made plainly while codes are `width` bits wide:
    // up to the one whose making widens them, and every one below
    // kTableEntries once they are 12 bits wide.
    static uint16_t plainBelowFor(uint8_t width) {
        return width < kMaxCodeWidth ? static_cast<uint16_t>((1u << width) - 1) : kTableEntries;
    }

    // Entry nextFree's tail, rest and length, where entries keep tails: the
    // previous string's (the code before this one) and this string's first
    // byte.
    void recordTail(String previous) {
        tables_.strings.tail[nextFree_] = extendTail(previous.tail, previous.length, latest_.first);
        // A whole block makes the previous string the rest; else its own rest
        // stays (a root's, or a code's above the entries, is root 0's: none).
        const uint16_t own = tables_.strings.rest[previousCode_ < nextFree_ ? previousCode_ : 0];
        tables_.strings.rest[nextFree_] = previous.length % kTailBytes != 0 ? own : previousCode_;
        tables_.strings.length[nextFree_] = static_cast<uint16_t>(previous.length + 1);
    }

    // Whether a code above nextFree came since the reset: the longer entries
    // are then walked byte by byte, through the chains as they stand, and not
    // by blocks or lengths made before.
    bool walkByBytes() const { return uncheckedLength_ == kWalkingLength; }

    // --- Each way of emitting a string ---

    // The commonest codes of a busy picture, decided before any other: where
    // entries keep tails, a root or an entry of at most kTailBytes bytes (a
    // root alone after a code above nextFree; the clear and end codes' lengths
    // lie above every limit); elsewhere a root.
    bool isShort(uint16_t code) const {
        if constexpr (layout.tails)
            return code < nextFree_ && tables_.strings.length[code] <= uncheckedLength_;
        return code < clearCode_;
    }

    // A short string: where entries keep tails, one store of its tail;
    // elsewhere a root's one byte (the low byte of a root above 255).
    void emitShort(uint16_t code) {
        if constexpr (layout.tails) return emitTail(tables_.strings.tail[code], tables_.strings.length[code]);
        latest_.first = static_cast<uint8_t>(code);
        tables_.window[windowCount_] = latest_.first;
        advance(1);
    }

    // Where entries keep no tails, the commonest entry: a root and a byte.
    bool isPair(uint16_t code) const { return tables_.prefix[code] < clearCode_; }

    // Such an entry: its root and its byte.
    void emitPair(uint16_t code) {
        uint8_t* const to = tables_.window + windowCount_;
        latest_.first = static_cast<uint8_t>(tables_.prefix[code]);
        to[0] = latest_.first;
        to[1] = tables_.suffix[code];
        advance(2);
    }

    // Where entries keep tails: a string of at most kTailBytes bytes as one
    // store of its tail, the bytes after it within the window's slack.
    void emitTail(uint64_t tail, uint16_t length) {
        latest_ = {tail, length, static_cast<uint8_t>(tail)};
        store64(tables_.window + windowCount_, tail);
        advance(length);
    }

    // A longer entry: while every chain ends in a root, by blocks where
    // entries keep tails and by its length where they do not; else by walk.
    // False for a broken chain.
    bool emitFromTables(uint16_t code) {
        if constexpr (layout.tails) {
            if (walkByBytes()) return emitByWalk(code);
            emitByBlocks(code);
            return true;
        } else {
            return emitByLength(code);
        }
    }

    // Where entries keep no tails: an entry of a stream whose chains all end
    // in roots, walked straight into its place from its last byte down. Its
    // length is known, and its chain is then exactly that long. Past
    // uncheckedLength_, by walk where chains must be walked byte by byte or
    // the string is longer than the window takes.
    bool emitByLength(uint16_t code) {
        const uint16_t length = static_cast<uint16_t>(tables_.strings.start[code + 1] - tables_.strings.start[code] + 1);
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
        latest_.first = static_cast<uint8_t>(k);
        *to = latest_.first;
        advance(length);
        return true;
    }

    // Where entries keep tails: an entry of a stream whose chains all end in
    // roots, its tail and then its rests' whole blocks stored from the last
    // down.
    void emitByBlocks(uint16_t code) {
        const uint16_t length = tables_.strings.length[code];
        if (length > kLongString) {
            flushWindow();
            const uint8_t first = emitLongBlocks(pc_, tables_, code, length, pixelOffset());
            latest_ = {tables_.strings.tail[code], length, first};
            passOver(length);
            return;
        }
        uint8_t* const to = tables_.window + windowCount_;
        uint16_t at = static_cast<uint16_t>(length - tailLength(length));
        uint64_t block = tables_.strings.tail[code];
        store64(to + at, block);
        for (uint16_t k = tables_.strings.rest[code]; at != 0; k = tables_.strings.rest[k]) {
            at = static_cast<uint16_t>(at - kTailBytes);
            block = tables_.strings.tail[k];
            store64(to + at, block);
        }
        latest_ = {tables_.strings.tail[code], length, static_cast<uint8_t>(block)};  // the first block's first byte
        advance(length);
    }

    // The same for a string longer than the window takes: stored block by
    // block into the framebuffer at pixelOffset. Gives its first byte. A
    // function of its own, given values, so that the decoder's address is
    // never taken.
    __attribute__((noinline)) static uint8_t emitLongBlocks(Machine& pc, const LzwTables<layout>& tables,
                                                            uint16_t code, uint16_t length, uint16_t pixelOffset) {
        uint8_t block[kTailBytes];
        uint16_t at = static_cast<uint16_t>(length - tailLength(length));
        store64(block, tables.strings.tail[code]);
        platform::copyToFramebuffer(pc, static_cast<uint16_t>(pixelOffset + at), block, tailLength(length));
        for (uint16_t k = tables.strings.rest[code]; at != 0; k = tables.strings.rest[k]) {
            at = static_cast<uint16_t>(at - kTailBytes);
            store64(block, tables.strings.tail[k]);
            platform::copyToFramebuffer(pc, static_cast<uint16_t>(pixelOffset + at), block, kTailBytes);
        }
        return block[0];  // the first block's first byte
    }

    // The previous string and its own first byte: the previous string copied
    // from where it was just written, one byte longer; its first byte stays.
    // Within the framebuffer that is one copy that runs into the bytes it
    // writes, so that its last byte repeats its first.
    void emitPreviousExtended(uint16_t code) {
        // Above nextFree, the code's own string was never written: the entry
        // after the one that this code makes extends it, so that one is
        // walked, and this one with it.
        if (code > nextFree_) {
            uncheckedLength_ = kWalkingLength;  // the chains through that one change as entries are made
        }
        const uint16_t from = latestStart();
        const uint16_t length = static_cast<uint16_t>(pixelOffset() - from + 1);
        if constexpr (layout.tails) {
            const uint64_t tail = extendTail(latest_.tail, static_cast<uint16_t>(length - 1), latest_.first);
            if (length <= kTailBytes) return emitTail(tail, length);
            latest_ = {tail, length, latest_.first};
        }
        if (length <= kLongString) {
            appendOutput(from, static_cast<uint16_t>(length - 1));
            tables_.window[windowCount_] = latest_.first;
            advance(1);
        } else {
            flushWindow();
            platform::copyWithinFramebuffer(pc_, pixelOffset(), from, length);
            passOver(length);
        }
    }

    // Where the latest string was written: its length back, where entries
    // keep tails, and else where the next entry starts.
    uint16_t latestStart() const {
        if constexpr (layout.tails) return static_cast<uint16_t>(pixelOffset() - latest_.length);
        else return tables_.strings.start[nextFree_];
    }

    // An entry through its chain, every step checked: walked into the
    // window's free end, last byte first, and moved to its place. False
    // for a chain that meets a code at or above nextFree or runs in a circle
    // (longer than there are entries).
    bool emitByWalk(uint16_t code) {
        const uint16_t entries = static_cast<uint16_t>(nextFree_ - clearCode_ - 2);
        uint8_t* const to = tables_.window + windowCount_;
        uint8_t* const end = tables_.window + kWindowBytes;
        uint8_t* p = end;
        uint16_t steps = 0;
        uint16_t k = code;
        while (k >= clearCode_) {
            if (k >= nextFree_ || ++steps > entries) return false;
            if (p == to + 1) {  // no place left for the root
                flushWindow();
                const uint16_t length = emitLongWalk(pc_, tables_, code, clearCode_, nextFree_, pixelOffset());
                if (length == 0) return false;
                const uint8_t first = tables_.window[0];
                uint64_t tail = 0;
                if constexpr (layout.tails) {
                    const uint16_t kept = tailLength(length);
                    platform::copyFromFramebuffer(pc_, tables_.window, static_cast<uint16_t>(pixelOffset() + length - kept),
                                                  kept);
                    tail = load64(tables_.window) & (~uint64_t{0} >> (8 * (kTailBytes - kept)));
                }
                latest_ = {tail, length, first};
                passOver(length);
                return true;
            }
            *--p = tables_.suffix[k];
            k = tables_.prefix[k];
        }
        *--p = static_cast<uint8_t>(k);
        const uint16_t length = static_cast<uint16_t>(end - p);
        latest_ = {tailOfWalk(length), length, *p};
        if (length <= kLongString) {
            __builtin_memmove(to, p, length);
            advance(length);
        } else {
            flushWindow();  // the window's output, which the walked string follows
            platform::copyToFramebuffer(pc_, pixelOffset(), p, length);
            passOver(length);
        }
        return true;
    }

    // A walked string longer than the window can take, which a legal stream
    // of more than 64,000 pixels can build, written at pixelOffset straight
    // into the framebuffer with the window as its scratch: measured first,
    // then walked into place a window-full at a time, its last piece first.
    // Gives its length, or 0 for a broken chain, and leaves its first byte in
    // window[0]. A function of its own, given values, so that the decoder's
    // address is never taken.
    __attribute__((noinline)) static uint16_t emitLongWalk(Machine& pc, LzwTables<layout>& tables, uint16_t code,
                                                           uint16_t clearCode, uint16_t nextFree, uint16_t pixelOffset) {
        const uint16_t entries = static_cast<uint16_t>(nextFree - clearCode - 2);
        uint16_t length = 1;
        uint16_t k = code;
        while (k >= clearCode) {
            if (k >= nextFree || length > entries) return 0;
            ++length;
            k = tables.prefix[k];
        }
        tables.window[0] = static_cast<uint8_t>(k);
        platform::copyToFramebuffer(pc, pixelOffset, tables.window, 1);
        uint16_t unwritten = static_cast<uint16_t>(length - 1);  // the bytes after the first
        uint8_t* const end = tables.window + kWindowBytes;
        k = code;
        while (unwritten > 0) {
            const uint16_t piece = unwritten < kWindowBytes - 1 ? unwritten : kWindowBytes - 1;
            uint8_t* p = end;
            for (uint16_t i = 0; i < piece; ++i) {
                *--p = tables.suffix[k];
                k = tables.prefix[k];
            }
            unwritten = static_cast<uint16_t>(unwritten - piece);
            platform::copyToFramebuffer(pc, static_cast<uint16_t>(pixelOffset + 1 + unwritten), p, piece);
        }
        return length;
    }

    // The tail of a string walked into the window's end, shifted down from
    // the window's last bytes.
    uint64_t tailOfWalk(uint16_t length) const {
        if constexpr (!layout.tails) return 0;
        return load64(tables_.window + kWindowBytes - kTailBytes) >> (8 * (kTailBytes - tailLength(length)));
    }

    // --- The window ---

    // Appends `length` bytes (1 to kLongString) of the output from offset
    // `from`, at least `length` bytes back: from the window where they still
    // are, else from the framebuffer, or the first of them from there.
    void appendOutput(uint16_t from, uint16_t length) {
        uint8_t* const to = tables_.window + windowCount_;
        const uint16_t back = static_cast<uint16_t>(pixelOffset() - from);  // length to 65535
        if (back <= windowCount_) {
            copyBytes(to, to - back, length);
        } else if (back - windowCount_ >= length) {
            platform::copyFromFramebuffer(pc_, to, from, length);
        } else {
            const uint16_t before = static_cast<uint16_t>(back - windowCount_);  // ahead of the window
            platform::copyFromFramebuffer(pc_, to, from, before);
            copyBytes(to + before, tables_.window, static_cast<uint16_t>(length - before));
        }
        advance(length);
    }

    void advance(uint16_t length) { windowCount_ = static_cast<uint16_t>(windowCount_ + length); }

    // The next pixel's framebuffer offset.
    uint16_t pixelOffset() const { return static_cast<uint16_t>(windowStart_ + windowCount_); }

    // A string written straight to the framebuffer, just after a flush: the
    // window starts behind it.
    void passOver(uint16_t length) { windowStart_ = static_cast<uint16_t>(windowStart_ + length); }

    // The window's output goes to the framebuffer, and the window starts
    // afresh behind it. Inlined even where the build favours size: a call
    // would take the decoder's address, and its fields would then all live
    // in memory rather than in registers.
    __attribute__((always_inline)) void flushWindow() {
        platform::copyToFramebuffer(pc_, windowStart_, tables_.window, windowCount_);
        windowStart_ = pixelOffset();
        windowCount_ = 0;
    }

    static constexpr uint16_t kWindowBytes = layout.bytes;
    static constexpr uint16_t kLongString = layout.longString;
    static constexpr uint16_t kWalkingLength = 1;  // uncheckedLength_ while chains are walked byte by byte
    // The window takes a string and its slack while it holds at most this much.
    static constexpr uint16_t kWindowFull = kWindowBytes - kLongString - kStoreSlack;
    static_assert(kLongString > kTailBytes && kLongString <= kTableEntries && kLongString < kWindowFull);

    Machine& pc_;
    LzwTables<layout>& tables_;
    // Fixed for the call.
    const uint16_t clearCode_;  // 1 << minimum code size: 1 to 2048
    const uint16_t endCode_;    // clearCode_ + 1
    const uint8_t firstWidth_;  // minimum code size + 1: 1 to 12
    // Reset by a clear code; the code width with them, in the reader.
    // Entries below this are made with nothing more to do: 0 until the first
    // code after a reset has come, so that none is made for it; then the one
    // whose making widens the codes ((1 << their width) - 1), or
    // kTableEntries once they are 12 bits wide.
    uint16_t plainBelow_ = 0;
    uint16_t nextFree_ = 0;      // the next entry to make: clearCode_ + 2 to 4096
    uint16_t previousCode_ = 0;  // the code before this one, below 4096, or kNoCode after a reset
    // The longest string emitted without a test of walkByBytes(): where
    // entries keep tails, kTailBytes (a short string), else kLongString (an
    // entry walked by its length alone); kWalkingLength, a root's, once a code
    // above nextFree came since the reset.
    uint16_t uncheckedLength_ = 0;
    // Running through the whole call.
    // The latest string, previousCode_'s between codes; its tail and length
    // only where entries keep tails.
    String latest_ = {0, 0, 0};
    uint16_t windowStart_ = 0;   // the framebuffer offset of the window's first byte: 0 to 65535, wrapping
    // Bytes in tables_.window: 0 to kWindowFull when a code begins, so that
    // its string and the slack fit behind them.
    uint16_t windowCount_ = 0;
};

// Inlined into decodeImageIn, so that the call adds nothing to the stack's depth.
template <platform::DecoderRoom room>
__attribute__((always_inline)) inline void decodeWithLayout(Machine& pc, ChunkReader& reader) {
    if (reader.chunkCursor >= reader.chunkEnd) return;  // the loading sequence never lets this happen
    const uint8_t minimumCodeSize = reader.ChunkBuffer[reader.chunkCursor++];

    CodeBuffer codes;
    codes.bytes = platform::obtainBuffer(pc, reader.chunkSize);
    unpackSubBlocks(reader, codes);
    if (minimumCodeSize <= kLargestMinimumCodeSize) {
        constexpr WindowLayout layout = windowLayoutFor(room);
        LzwTables<layout> tables;
        LzwDecoder<layout> decoder(pc, tables, minimumCodeSize);
        decoder.run(CodeReader(pc, reader, codes));
    }
    platform::releaseBuffer(pc, codes.bytes, reader.chunkSize);
}

// One layout as a function of its own, so that each keeps its own registers
// and frame where a build carries both.
template <platform::DecoderRoom room>
__attribute__((noinline)) void decodeApart(Machine& pc, ChunkReader& reader) {
    decodeWithLayout<room>(pc, reader);
}

// A build whose platform names the segment carries that layout alone; one
// with room carries both, so that its tests run the segment's too.
template <platform::DecoderRoom platformRoom>
__attribute__((always_inline)) inline void decodeInRoom(Machine& pc, ChunkReader& reader, platform::DecoderRoom room) {
    if constexpr (platformRoom == platform::DecoderRoom::Segment) {
        (void)room;
        decodeWithLayout<platform::DecoderRoom::Segment>(pc, reader);
    } else if (room == platform::DecoderRoom::Segment) {
        decodeApart<platform::DecoderRoom::Segment>(pc, reader);
    } else {
        decodeApart<platform::DecoderRoom::Roomy>(pc, reader);
    }
}

}  // namespace

void decodeImageIn(platform::DecoderRoom room, Machine& pc, ChunkReader& reader) {
    decodeInRoom<platform::kDecoderRoom>(pc, reader, room);
}

}  // namespace picture
