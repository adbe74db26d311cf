// The LZW decoder's loop and what both layouts share: the decision for each
// code, the making of entries, the width, the window and the checked walk.
// A layout (segment_layout.cpp, roomy_layout.cpp) derives from DecoderCore
// and adds what its tables know of a string beyond its chain; the README
// tells both.
#pragma once

#include <stdint.h>

#include "picture/chunk_reader.h"
#include "picture/code_reader.h"
#include "picture/lzw_decoder.h"
#include "platform/services.h"

namespace picture {

// What the loop asks of a layout, here of `Layout`, which derives from
// DecoderCore<Layout, Tables>:
// - Tables: its tables, which decodeWith makes on the stack of the call.
// - Note, note(): what the layout keeps, as each code begins, for the entry
//   that the code completes (the previous string, or nothing).
// - runMadeCodes(codes): before each code's decision, a run of the commonest
//   codes that the layout decodes and makes entries for itself, as many as
//   it can; it leaves the rest to the loop (the segment's takes none).
// - isShort(code), emitShort(code): the commonest codes, decided first.
// - isEntry(code), emitEntry(code): any other entry below nextFree, decided
//   next (not the clear or end code); false for a broken chain.
// - forgetEntries(): at each reset, before the first code too.
// - windowFlushed(): the window's output is about to go to the framebuffer.
// - emitPreviousExtended(): the previous string and its own first byte.
// - noteFirstString(note), keepEntry(note): after the first code since a reset,
//   and as entry nextFree is made, what the layout's own tables keep.
// - noteWalked(length): the latest string was walked (and is `length` long).
// - kUncheckedAfterReset: the longest string emitted, after a reset, without
//   a test of walkByBytes().
// Tables has prefix, suffix and window arrays and kWindowBytes, kLongString
// (strings up to this long go through the window) and kStoreSlack (bytes a
// string's store may write past it: 7 at least, for a short copy).
template <class Layout, class Tables>
class DecoderCore {
public:
    DecoderCore(platform::Machine& pc, Tables& tables, uint8_t minimumCodeSize)
        : pc_(pc),
          tables_(tables),
          clearCode_(static_cast<uint16_t>(1u << minimumCodeSize)),
          endCode_(static_cast<uint16_t>(clearCode_ + 1)),
          firstWidth_(static_cast<uint8_t>(minimumCodeSize + 1)) {
        for (uint16_t root = 0; root < clearCode_; ++root) {
            tables_.prefix[root] = root;
            tables_.suffix[root] = static_cast<uint8_t>(root);
        }
    }

    // Code after code until an ending; then what the window holds back goes
    // to the framebuffer.
    DecodeEnd run(CodeReader codes) {
        reset(codes);
        const DecodeEnd end = decodeCodes(codes);
        flushWindow();
        return end;
    }

protected:
    static constexpr uint16_t kWindowBytes = Tables::kWindowBytes;
    static constexpr uint16_t kLongString = Tables::kLongString;
    static constexpr uint16_t kWalkingLength = 1;  // uncheckedLength_ while chains are walked byte by byte
    // The window takes a string and its slack while it holds at most this much.
    static constexpr uint16_t kWindowFull = kWindowBytes - kLongString - Tables::kStoreSlack;
    static_assert(kLongString <= kTableEntries && kLongString < kWindowFull);

    Layout& layout() { return static_cast<Layout&>(*this); }

    // Whether a code above nextFree came since the reset: the longer entries
    // are then walked byte by byte, through the chains as they stand, and not
    // by what the layout made of them before.
    bool walkByBytes() const { return uncheckedLength_ == kWalkingLength; }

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
                latestFirst_ = tables_.window[0];
                passOver(length);
                layout().noteWalked(length);
                return true;
            }
            *--p = tables_.suffix[k];
            k = tables_.prefix[k];
        }
        *--p = static_cast<uint8_t>(k);
        const uint16_t length = static_cast<uint16_t>(end - p);
        latestFirst_ = *p;
        if (length <= kLongString) {
            __builtin_memmove(to, p, length);
            advance(length);
        } else {
            flushWindow();  // the window's output, which the walked string follows
            platform::copyToFramebuffer(pc_, pixelOffset(), p, length);
            passOver(length);
        }
        layout().noteWalked(length);
        return true;
    }

    // The previous string and its own first byte, `length` bytes: the
    // previous string copied from `from`, where it was just written, one byte
    // longer; its first byte stays. Within the framebuffer that is one copy
    // that runs into the bytes it writes, so that its last byte repeats its
    // first.
    void emitOutputAgain(uint16_t from, uint16_t length) {
        if (length <= kLongString) {
            appendOutput(from, static_cast<uint16_t>(length - 1));
            tables_.window[windowCount_] = latestFirst_;
            advance(1);
        } else {
            flushWindow();
            platform::copyWithinFramebuffer(pc_, pixelOffset(), from, length);
            passOver(length);
        }
    }

    // --- The window ---

    // Appends `length` bytes (1 to kLongString) of the output from offset
    // `from`, at least `length` bytes back: from the window where they still
    // are, else from the framebuffer, or the first of them from there.
    void appendOutput(uint16_t from, uint16_t length) {
        uint8_t* const to = tables_.window + windowCount_;
        const uint16_t back = static_cast<uint16_t>(pixelOffset() - from);  // length to 65535
        if (back <= windowCount_) {
            if (length <= kShortCopy) {
                copyShort(to, to - back);
            } else {
                copyBytes(to, to - back, length);
            }
        } else if (back - windowCount_ >= length) {
            platform::copyFromFramebuffer(pc_, to, from, length);
        } else {
            const uint16_t before = static_cast<uint16_t>(back - windowCount_);  // ahead of the window
            platform::copyFromFramebuffer(pc_, to, from, before);
            copyBytes(to + before, tables_.window, static_cast<uint16_t>(length - before));
        }
        advance(length);
    }

    // Up to kShortCopy bytes as two words, both read before either is
    // written, so that a source closer than that behind comes out right for
    // the bytes copied; what lands past them is in the slack.
    static constexpr uint16_t kShortCopy = 8;
    static_assert(Tables::kStoreSlack >= kShortCopy - 1);
    // Gives the first byte, which the caller may keep without a load of its own.
    static uint8_t copyShort(uint8_t* to, const uint8_t* from) {
        uint32_t low, high;
        __builtin_memcpy(&low, from, 4);
        __builtin_memcpy(&high, from + 4, 4);
        __builtin_memcpy(to, &low, 4);
        __builtin_memcpy(to + 4, &high, 4);
        return static_cast<uint8_t>(low);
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
        layout().windowFlushed();
        platform::copyToFramebuffer(pc_, windowStart_, tables_.window, windowCount_);
        windowStart_ = pixelOffset();
        windowCount_ = 0;
    }

    platform::Machine& pc_;
    Tables& tables_;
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
    // The longest string emitted without a test of walkByBytes(): the
    // layout's kUncheckedAfterReset; kWalkingLength, a root's, once a code
    // above nextFree came since the reset.
    uint16_t uncheckedLength_ = 0;
    // Running through the whole call.
    uint8_t latestFirst_ = 0;   // the first byte of the latest string, previousCode_'s between codes
    uint16_t windowStart_ = 0;  // the framebuffer offset of the window's first byte: 0 to 65535, wrapping
    // Bytes in tables_.window: 0 to kWindowFull when a code begins, so that
    // its string and the slack fit behind them.
    uint16_t windowCount_ = 0;

private:
    // The decision for each code: the commonest strings first, then the rest
    // in the format's order.
    DecodeEnd decodeCodes(CodeReader& codes) {
        for (;;) {
            layout().runMadeCodes(codes);
            const uint32_t next = codes.read();
            if (next == CodeReader::kExhausted) return DecodeEnd::DataExhausted;
            const uint16_t code = static_cast<uint16_t>(next);
            const auto note = layout().note();
            if (layout().isShort(code)) [[likely]] {
                layout().emitShort(code);
            } else if (layout().isEntry(code)) {  // an entry made, longer than a short one
                if (!layout().emitEntry(code)) return DecodeEnd::BrokenChain;
            } else if (code != nextFree_ && code == clearCode_) [[unlikely]] {
                reset(codes);
                continue;
            } else if (code != nextFree_ && code == endCode_) [[unlikely]] {
                return DecodeEnd::EndCode;
            } else if (previousCode_ < nextFree_) {  // the entry about to be made (or a code above it)
                // Above nextFree, the code's own string was never written: the
                // entry after the one that this code makes extends it, so that
                // one is walked, and this one with it.
                if (code > nextFree_) uncheckedLength_ = kWalkingLength;
                layout().emitPreviousExtended();
            } else {
                return DecodeEnd::InvalidCode;  // no string before it to extend
            }
            recordString(codes, code, note);
        }
    }

    // The state after a clear code, and at the start.
    void reset(CodeReader& codes) {
        layout().forgetEntries();
        codes.setWidth(firstWidth_);
        nextFree_ = static_cast<uint16_t>(clearCode_ + 2);
        previousCode_ = kNoCode;
        plainBelow_ = 0;
        uncheckedLength_ = Layout::kUncheckedAfterReset;
    }

    // After a code's string was written: the entry that it completes.
    void recordString(CodeReader& codes, uint16_t code, auto note) {
        if (nextFree_ < plainBelow_ || makesEntryRarely(codes, note)) [[likely]] makeEntry(note);
        previousCode_ = code;
        if (windowCount_ > kWindowFull) [[unlikely]] flushWindow();
    }

    // Entry nextFree: the previous code's string and this string's first byte.
    void makeEntry(auto note) {
        tables_.prefix[nextFree_] = previousCode_;
        tables_.suffix[nextFree_] = latestFirst_;
        layout().keepEntry(note);
        ++nextFree_;
    }

    // The codes that make no plain entry, and whether they make one: the
    // first after a reset makes none but lets the layout note it; the one
    // whose entry makes the codes a bit wider does, the codes widening
    // before it; those after the table is full make none.
    bool makesEntryRarely(CodeReader& codes, auto note) {
        if (nextFree_ >= kTableEntries) return false;
        const bool makes = previousCode_ != kNoCode;
        if (!makes) {
            layout().noteFirstString(note);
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

    // A walked string longer than the window can take, which a legal stream
    // of more than 64,000 pixels can build, written at pixelOffset straight
    // into the framebuffer with the window as its scratch: measured first,
    // then walked into place a window-full at a time, its last piece first.
    // Gives its length, or 0 for a broken chain, and leaves its first byte in
    // window[0]. Given values, so that the decoder's address is never taken.
    // Kept out of the loop's function where the build favours speed (a
    // host's first decode in a fresh process is slower with it inside), and
    // taken in where it favours size (the DOS program is smaller so).
#ifndef __OPTIMIZE_SIZE__
    __attribute__((noinline))
#endif
    static uint16_t emitLongWalk(platform::Machine& pc, Tables& tables, uint16_t code,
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
};

// One decoding in `Layout`: the minimum code size byte, the CodeBuffer
// obtained and filled, the codes, the buffer released. Inlined into the
// layout's entry, so that the call adds nothing to the stack's depth.
template <class Layout>
__attribute__((always_inline)) inline DecodeEnd decodeWith(platform::Machine& pc, ChunkReader& reader) {
    if (reader.chunkCursor >= reader.chunkEnd) return DecodeEnd::DataExhausted;  // the loading sequence never lets this happen
    const uint8_t minimumCodeSize = reader.ChunkBuffer[reader.chunkCursor++];

    CodeBuffer codes;
    codes.bytes = platform::obtainBuffer(pc, reader.chunkSize);
    unpackSubBlocks(reader, codes);
    DecodeEnd end = DecodeEnd::WideFirstCode;
    if (minimumCodeSize <= kLargestMinimumCodeSize) {
        typename Layout::Tables tables;
        Layout decoder(pc, tables, minimumCodeSize);
        end = decoder.run(CodeReader(pc, reader, codes));
    }
    platform::releaseBuffer(pc, codes.bytes, reader.chunkSize);
    return end;
}

}  // namespace picture
