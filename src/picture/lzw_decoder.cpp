// GIF's LZW, decoded straight into the framebuffer.
//
// Every string that a code stands for is a copy of earlier output: the entry
// made after code p is p's string followed by the next string's first byte,
// which is the output from where p's string began, one byte longer. So the
// decoder notes for each entry the framebuffer offset where that output
// began, and emits a known code as one copy within the framebuffer. Lengths
// need no table: entry k + 1 was made one code after entry k, so entry k's
// string is the output from its own offset to entry k + 1's, and one byte.
//
// The framebuffer is the platform's, reached through block copies only, so
// the output goes through a window of the latest bytes in the core's memory:
// a short string is copied from there while its source is still in it (else
// from the framebuffer) and gathers there, and the window goes on to the
// framebuffer in block moves. A longer string is one copy within the
// framebuffer itself. How large the window is, and so how often a source is
// still in it, is the layout that the platform's room allows.
//
// The framebuffer holds only the last 65,536 pixels, and a stream may make an
// entry whose string was never written as such (the one after a code above
// nextFree). Entries below copyFloor are therefore emitted the plain way, by
// walking their chains through the prefix and suffix tables. Entries are made
// in stream order, so those whose output has been written over are always the
// oldest ones, and one floor tells them apart.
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
// layout that keeps string heads uses them, and it is built little-endian.
inline uint64_t load64(const uint8_t* p) {
    uint64_t value;
    __builtin_memcpy(&value, p, sizeof value);
    return value;
}
inline void store64(uint8_t* p, uint64_t value) { __builtin_memcpy(p, &value, sizeof value); }

// --- The code reader -------------------------------------------------------------

// Cuts the codes from the fillings of the CodeBuffer, which laid end to end are
// one stream of bits, each byte's least significant bit first. A code is taken
// only while at least one bit of the data stands behind it; otherwise the
// buffer is refilled first, and the bits that this filling still holds become
// the code's low bits.
class CodeReader {
public:
    CodeReader(Machine& pc, ChunkReader& chunks, CodeBuffer& codes)
        : refill_{&pc, &chunks, &codes}, bytes_(codes.bytes), cursor_{0, codes.codeEnd, 0} {}

    // The next code of `width` bits (1 to 12); false when the data is
    // exhausted, and the bits left over are then no code. Inlined even where
    // the build favours size: a call for every code would cost more.
    __attribute__((always_inline)) bool read(uint8_t width, uint16_t& code) {
        // Four bytes in hand hold a code of 12 bits from any bit offset, and more.
        if (static_cast<uint32_t>(cursor_.position) + 4 <= cursor_.end) {
            code = static_cast<uint16_t>((load32(bytes_ + cursor_.position) >> cursor_.bitOffset) & ((1u << width) - 1));
            cursor_.skip(width);
            return true;
        }
        // The slow path takes and gives back values, so that the reader's
        // address is never taken and the fast path keeps it in registers.
        const SlowRead slow = readSlowly(refill_, bytes_, cursor_, width);
        cursor_ = slow.cursor;
        code = slow.code;
        return slow.more;
    }

private:
    // Where the next code's first bit stands in this filling.
    struct Cursor {
        uint16_t position;  // its byte: 0 to end
        uint16_t end;       // code bytes in this filling: 0 to the reader's chunkSize
        uint8_t bitOffset;  // its place in the byte: 0 (least significant) to 7

        void skip(uint32_t bits) {
            bits += bitOffset;
            position = static_cast<uint16_t>(position + (bits >> 3));
            bitOffset = static_cast<uint8_t>(bits & 7);
        }
        // Bits of this filling from the next code's first bit on.
        uint32_t bitsLeft() const { return (static_cast<uint32_t>(end) - position) * 8 - bitOffset; }
    };
    // What a refill needs: the chunked reader and the buffer it fills.
    struct Refill {
        Machine* pc;
        ChunkReader* chunks;
        CodeBuffer* codes;
    };
    struct SlowRead {
        Cursor cursor;
        uint16_t code;
        bool more;
    };

    // The next `count` bits of this filling, 0 to 12 and at most bitsLeft(),
    // gathered byte by byte: they span at most three bytes.
    static uint16_t take(const uint8_t* bytes, Cursor& cursor, uint32_t count) {
        uint32_t window = 0;
        for (uint32_t i = 0; i < 3 && cursor.position + i < cursor.end; ++i)
            window |= static_cast<uint32_t>(bytes[cursor.position + i]) << (8 * i);
        window = (window >> cursor.bitOffset) & ((1u << count) - 1);
        cursor.skip(count);
        return static_cast<uint16_t>(window);
    }

    // Near a filling's end and across refills: the code is put together from
    // the rest of this filling and the start of the next (or of several, when
    // a filling brings fewer bits than the code still needs).
    __attribute__((noinline)) static SlowRead readSlowly(Refill refill, const uint8_t* bytes, Cursor cursor,
                                                         uint8_t width) {
        uint16_t gathered = 0;      // the code's low bits, from the fillings before
        uint32_t gatheredBits = 0;  // 0 to width
        for (;;) {
            const uint32_t wanted = width - gatheredBits;
            const uint32_t left = cursor.bitsLeft();
            if (wanted < left) {
                gathered = static_cast<uint16_t>(gathered | take(bytes, cursor, wanted) << gatheredBits);
                return {cursor, gathered, true};
            }
            gathered = static_cast<uint16_t>(gathered | take(bytes, cursor, left) << gatheredBits);
            gatheredBits += left;
            if (refill.chunks->chunkShort) return {cursor, 0, false};  // nothing more to read
            readChunk(*refill.pc, *refill.chunks);
            unpackSubBlocks(*refill.chunks, *refill.codes);
            cursor = {0, refill.codes->codeEnd, 0};
        }
    }

    Refill refill_;
    const uint8_t* bytes_;  // the CodeBuffer, the same for every filling
    Cursor cursor_;
};

// --- The decoder -------------------------------------------------------------------

// How much of the latest output the decoder keeps in the core's memory, from
// the room that the platform gives it. The window is the string scratch too:
// a walked string is built in its free end.
struct WindowLayout {
    uint16_t bytes;       // the window
    uint16_t kept;        // what a full window keeps of itself when it slides
    // Strings up to this long go through the window; longer ones are copied
    // within the framebuffer itself, one block move each.
    uint16_t longString;
    // Whether each entry keeps its string's first kHeadBytes bytes as one
    // value, so that a short string is one store of it rather than a copy of
    // output just written, and the next entry's head is made from it in a
    // register.
    bool heads;
};

inline constexpr uint16_t kHeadBytes = 8;

constexpr WindowLayout windowLayoutFor(platform::DecoderRoom room) {
    // The DOS program's segment holds the tables and the window on its stack
    // beside everything else; a host keeps in its window the sources of all
    // but a table's oldest strings, and takes long strings through it too.
    return room == platform::DecoderRoom::Segment ? WindowLayout{1024, 256, 64, false}
                                                  : WindowLayout{16384, 4096, 2048, true};
}

constexpr bool littleEndian() { return __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__; }

// A string's head followed by one more byte: the head of the string one
// byte longer (the same head once it is full).
inline uint64_t extendHead(uint64_t head, uint16_t length, uint8_t byte) {
    return length < kHeadBytes ? head | static_cast<uint64_t>(byte) << (8 * length) : head;
}

inline constexpr uint16_t kCopySlack = 15;  // bytes that a copy in the window may write past a string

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
    // Entry k's string was written at framebuffer offset start[k], and its
    // length is start[k + 1] - start[k] + 1 (modulo 65,536). start[nextFree]
    // is where the latest code's string was written: the next entry's start.
    uint16_t start[kTableEntries + 1];
    // The latest output in stream order, its last byte just before
    // pixelOffset: short strings are copied from here and gather here, and
    // go to the framebuffer in block moves. Behind the output, a walked
    // string is built from its last byte down.
    uint8_t window[layout.bytes];
    // Entry k's string's first kHeadBytes bytes (all of a shorter one, the
    // bytes past it 0), from clearCode + 2 to nextFree - 1, where the layout
    // keeps them.
    uint64_t head[layout.heads ? kTableEntries : 1];
};

// The 16-bit program keeps code, data and stack in one 64 KiB segment.
static_assert(sizeof(LzwTables<windowLayoutFor(platform::DecoderRoom::Segment)>) <= 24 * 1024,
              "the decoder's tables take at most 24 KB in the segment");

// The decoder's state; its tables live apart, so that nothing takes this
// object's address and its fields stay in registers.
template <WindowLayout layout>
class LzwDecoder {
    static_assert(!layout.heads || littleEndian(), "heads hold a string's first byte in their low byte");

    // A string just written.
    struct String {
        uint64_t head;    // its first kHeadBytes bytes, or all of it and 0s (where kept)
        uint16_t length;  // 1 to 65,535 (where heads are kept)
        uint8_t first;    // its first byte
    };

public:
    LzwDecoder(Machine& pc, LzwTables<layout>& tables, uint8_t minimumCodeSize)
        : pc_(pc),
          tables_(tables),
          clearCode_(static_cast<uint16_t>(1u << minimumCodeSize)),
          firstWidth_(static_cast<uint8_t>(minimumCodeSize + 1)) {
        for (uint16_t root = 0; root < clearCode_; ++root) {
            tables_.prefix[root] = root;
            tables_.suffix[root] = static_cast<uint8_t>(root);
        }
        reset();
    }

    // Code after code until an ending; then what the window holds back goes
    // to the framebuffer.
    void run(CodeReader codes) {
        decodeCodes(codes);
        flushWindow();
    }

private:
    // The decision for each code, in the format's order.
    void decodeCodes(CodeReader& codes) {
        for (;;) {
            uint16_t code;
            if (!codes.read(codeWidth_, code)) return;  // the data is exhausted
            const uint16_t at = pixelOffset_;  // where this code's string goes
            const String before = latest_;     // the previous string
            if (code == clearCode_) {
                reset();
                continue;
            }
            if (code == clearCode_ + 1) return;  // the end code
            if (code < nextFree_) {              // a root or an entry made
                if (layout.heads && code < clearCode_) {
                    emitRoot(code);
                } else if (!layout.heads && tables_.prefix[code] < clearCode_) {
                    emitShort(code);
                } else if (code >= copyFloor_) {
                    emitCopy(code);
                } else if (!emitByWalk(code)) {
                    return;  // its chain is broken
                }
            } else if (previousCode_ < nextFree_) {
                emitPreviousExtended(code);  // the entry about to be made (or a code above it)
            } else {
                return;  // a bad code: no string before it to extend
            }
            recordString(code, at, before);
        }
    }

    // The state after a clear code, and at the start.
    void reset() {
        codeWidth_ = firstWidth_;
        nextFree_ = static_cast<uint16_t>(clearCode_ + 2);
        copyFloor_ = nextFree_;
        previousCode_ = kNoCode;
    }

    // After a code's string was written at `at`: the entry that it completes.
    void recordString(uint16_t code, uint16_t at, String previous) {
        if (nextFree_ < kTableEntries) {
            if (previousCode_ != kNoCode) {
                tables_.prefix[nextFree_] = previousCode_;
                tables_.suffix[nextFree_] = latest_.first;
                if constexpr (layout.heads)
                    tables_.head[nextFree_] = extendHead(previous.head, previous.length, latest_.first);
                ++nextFree_;
                // Past the codes of this width: the next one is a bit wider, up to 12.
                if ((nextFree_ >> codeWidth_) != 0 && codeWidth_ < kMaxCodeWidth) ++codeWidth_;
            }
            tables_.start[nextFree_] = at;
        }
        previousCode_ = code;
        if (windowCount_ > kWindowFull) slideWindow();
    }

    // --- Each way of emitting a string ---

    // A root, or an entry of a root and one byte: most codes of a busy
    // picture. A root's slots hold the root itself as prefix and suffix, so
    // both are the same two stores, the root's landing on one place.
    void emitShort(uint16_t code) {
        const uint16_t length = code > clearCode_ ? 2 : 1;
        uint8_t* const to = tables_.window + windowCount_;
        latest_.first = static_cast<uint8_t>(tables_.prefix[code]);
        to[0] = latest_.first;
        to[length - 1] = tables_.suffix[code];
        advance(length);
    }

    // A root where entries keep heads: its one byte.
    void emitRoot(uint16_t code) {
        const uint8_t byte = static_cast<uint8_t>(code);  // a minimum code size above 8 has roots above 255
        latest_ = {byte, 1, byte};
        tables_.window[windowCount_] = latest_.first;
        advance(1);
    }

    // Where entries keep heads: a string of at most kHeadBytes bytes as one
    // store of its head, the bytes after it within the window's slack.
    void emitHead(uint64_t head, uint16_t length) {
        latest_ = {head, length, static_cast<uint8_t>(head)};
        store64(tables_.window + windowCount_, head);
        advance(length);
    }

    // An entry whose string still stands where it was written.
    void emitCopy(uint16_t code) {
        const uint16_t from = tables_.start[code];
        const uint16_t length = static_cast<uint16_t>(tables_.start[code + 1] - from + 1);
        if constexpr (layout.heads) {
            if (length <= kHeadBytes) return emitHead(tables_.head[code], length);
            latest_ = {tables_.head[code], length, static_cast<uint8_t>(tables_.head[code])};
        }
        if (length <= kLongString) {
            const uint8_t first = appendOutput(from, length);
            if constexpr (!layout.heads) latest_.first = first;
        } else {
            flushWindow();
            closeWindow();
            if constexpr (!layout.heads) {
                platform::copyFromFramebuffer(pc_, tables_.window, from, 1);
                latest_.first = tables_.window[0];
            }
            platform::copyWithinFramebuffer(pc_, pixelOffset_, from, length);
            pixelOffset_ = static_cast<uint16_t>(pixelOffset_ + length);
        }
    }

    // The previous string and its own first byte: the previous string copied
    // from where it was just written, one byte longer; its first byte stays.
    // Within the framebuffer that is one copy that runs into the bytes it
    // writes, so that its last byte repeats its first.
    void emitPreviousExtended(uint16_t code) {
        // Above nextFree, the code's own string was never written: the entry
        // after the one that this code makes extends it, so that one is
        // walked, and this one with it.
        if (code > nextFree_) copyFloor_ = static_cast<uint16_t>(nextFree_ + 2);
        const uint16_t from = tables_.start[nextFree_];
        const uint16_t length = static_cast<uint16_t>(pixelOffset_ - from + 1);
        if constexpr (layout.heads) {
            const uint64_t head = extendHead(latest_.head, static_cast<uint16_t>(length - 1), latest_.first);
            if (length <= kHeadBytes) return emitHead(head, length);
            latest_ = {head, length, latest_.first};
        }
        if (length <= kLongString) {
            appendOutput(from, static_cast<uint16_t>(length - 1));
            tables_.window[windowCount_] = latest_.first;
            advance(1);
        } else {
            flushWindow();
            closeWindow();
            platform::copyWithinFramebuffer(pc_, pixelOffset_, from, length);
            pixelOffset_ = static_cast<uint16_t>(pixelOffset_ + length);
        }
    }

    // An entry below copyFloor, through the tables: its chain is walked into
    // the window's free end, last byte first, and moved to its place. False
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
                closeWindow();
                const uint16_t length = emitLongWalk(pc_, tables_, code, clearCode_, nextFree_, pixelOffset_);
                if (length == 0) return false;
                // Longer than the window, so a whole head long.
                if constexpr (layout.heads) platform::copyFromFramebuffer(pc_, tables_.window, pixelOffset_, kHeadBytes);
                latest_ = {load64(tables_.window), length, tables_.window[0]};
                pixelOffset_ = static_cast<uint16_t>(pixelOffset_ + length);
                return true;
            }
            *--p = tables_.suffix[k];
            k = tables_.prefix[k];
        }
        *--p = static_cast<uint8_t>(k);
        const uint16_t length = static_cast<uint16_t>(end - p);
        latest_ = {headOfWalk(p, length), length, *p};
        if (length <= kLongString) {
            __builtin_memmove(to, p, length);
            advance(length);
        } else {
            flushWindow();  // the window's output, which the walked string follows
            platform::copyToFramebuffer(pc_, pixelOffset_, p, length);
            closeWindow();
            pixelOffset_ = static_cast<uint16_t>(pixelOffset_ + length);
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

    // The head of a string walked into the window's end: its first kHeadBytes
    // bytes, or all of it shifted down from the window's last ones.
    uint64_t headOfWalk(const uint8_t* p, uint16_t length) const {
        if constexpr (!layout.heads) return 0;
        if (length >= kHeadBytes) return load64(p);
        return load64(tables_.window + kWindowBytes - kHeadBytes) >> (8 * (kHeadBytes - length));
    }

    // --- The window ---

    // Appends `length` bytes (1 to kLongString) of the output from offset
    // `from`, at least `length` bytes back: from the window where they still
    // are, else from the framebuffer, or the first of them from there. Gives
    // the first byte, read from the source so that it need not wait for the copy.
    uint8_t appendOutput(uint16_t from, uint16_t length) {
        uint8_t* const to = tables_.window + windowCount_;
        const uint16_t back = static_cast<uint16_t>(pixelOffset_ - from);  // length to 65535
        uint8_t first;
        if (back <= windowCount_) {
            first = to[-back];
            copyAhead(to, to - back, length);
        } else if (back - windowCount_ >= length) {
            platform::copyFromFramebuffer(pc_, to, from, length);
            first = to[0];
        } else {
            const uint16_t before = static_cast<uint16_t>(back - windowCount_);  // ahead of the window
            platform::copyFromFramebuffer(pc_, to, from, before);
            copyAhead(to + before, tables_.window, static_cast<uint16_t>(length - before));
            first = to[0];
        }
        advance(length);
        return first;
    }

    // Copies `length` bytes forward within the window, 16 at a time, so up to
    // kCopySlack bytes past them are written too. `to` lies at least
    // `length` bytes past `from`, so every byte that must come out right is
    // read before this copy writes anything there.
    static void copyAhead(uint8_t* to, const uint8_t* from, uint16_t length) {
        for (uint16_t i = 0; i < length; i = static_cast<uint16_t>(i + kCopySlack + 1)) {
            uint8_t block[kCopySlack + 1];
            __builtin_memcpy(block, from + i, sizeof block);
            __builtin_memcpy(to + i, block, sizeof block);
        }
    }

    void advance(uint16_t length) {
        windowCount_ = static_cast<uint16_t>(windowCount_ + length);
        pixelOffset_ = static_cast<uint16_t>(pixelOffset_ + length);
    }

    // The bytes that the window holds back go to the framebuffer, and the
    // copy floor rises.
    void flushWindow() {
        const uint16_t held = static_cast<uint16_t>(windowCount_ - flushedCount_);
        platform::copyToFramebuffer(pc_, static_cast<uint16_t>(pixelOffset_ - held), tables_.window + flushedCount_,
                                    held);
        flushedCount_ = windowCount_;
        raiseCopyFloor();
    }

    // A string about to go straight to the framebuffer: the window starts
    // afresh behind it.
    void closeWindow() { windowCount_ = flushedCount_ = 0; }

    // A full window: flushed, and its last kWindowKept bytes moved to its start.
    void slideWindow() {
        flushWindow();
        __builtin_memmove(tables_.window, tables_.window + windowCount_ - kWindowKept, kWindowKept);
        windowCount_ = flushedCount_ = kWindowKept;
    }

    // At each flush. Until the next one, at most a window's worth of bytes and
    // one long string (of at most kTableEntries bytes) are written, so the
    // floor rises past every entry written further back than kCopyReach: the
    // others stay where they were written until then, and their 16-bit
    // distances exact.
    void raiseCopyFloor() {
        while (copyFloor_ < nextFree_ && static_cast<uint16_t>(pixelOffset_ - tables_.start[copyFloor_]) > kCopyReach)
            ++copyFloor_;
    }

    static constexpr uint16_t kWindowBytes = layout.bytes;
    static constexpr uint16_t kWindowKept = layout.kept;
    static constexpr uint16_t kLongString = layout.longString;
    // The window takes a string and its slack while it holds at most this much.
    static constexpr uint16_t kWindowFull = kWindowBytes - kLongString - kCopySlack;
    static_assert(kWindowKept <= kWindowFull && kLongString <= kTableEntries);
    static constexpr uint16_t kCopyReach = static_cast<uint16_t>(0xFFFF - kWindowBytes - kTableEntries);
    static_assert(kWindowBytes + kTableEntries < 0xFFFF - kTableEntries, "copies reach back past a table's strings");

    Machine& pc_;
    LzwTables<layout>& tables_;
    // Fixed for the call.
    const uint16_t clearCode_;  // 1 << minimum code size: 1 to 2048; the end code follows it
    const uint8_t firstWidth_;  // minimum code size + 1: 1 to 12
    // Reset by a clear code.
    uint8_t codeWidth_ = 0;      // firstWidth_ to 12
    uint16_t nextFree_ = 0;      // the next entry to make: clearCode_ + 2 to 4096
    uint16_t copyFloor_ = 0;     // entries from here to nextFree_ - 1 are copied: clearCode_ + 2 to 4097
    uint16_t previousCode_ = 0;  // the code before this one, below 4096, or kNoCode after a reset
    // Running through the whole call.
    // The latest string, previousCode_'s between codes; its head and length
    // only where entries keep heads.
    String latest_ = {0, 0, 0};
    uint16_t pixelOffset_ = 0;   // the next pixel's framebuffer offset: 0 to 65535, wrapping
    // Bytes in tables_.window: 0 to kWindowFull when a code begins, so that
    // its string and the slack fit behind them.
    uint16_t windowCount_ = 0;
    // The window's bytes from here on are not yet in the framebuffer: 0 to windowCount_.
    uint16_t flushedCount_ = 0;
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
