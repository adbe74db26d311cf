// GIF's LZW, decoded straight into the framebuffer.
//
// Codes are cut from a 32-bit little-endian window at codePos while four bytes
// of the filling remain; near a filling's end, and across a refill with the
// up to two bytes carried from the filling before, they are gathered byte by
// byte. A string of one to four bytes is written by a fixed set of stores
// (the roots' table slots make that possible, see decodeImage); a longer one
// is built once in the scratch, last byte first, by walking its chain through
// the tables, and copied to the framebuffer with one block move (two where it
// wraps from offset 65535 to 0). Two long strings in a row are walked side by
// side, one in each half of the scratch, so that their table reads overlap.
// A code equal to nextFree extends the previous string where it stands in the
// scratch instead of walking the chain again.
//
// Decisions for streams that the format leaves open:
// - A code above nextFree decodes as nextFree would: the previous string and
//   its own first byte.
// - A chain that meets an entry at or above nextFree ends decoding, and so
//   does one that runs longer than the table has entries: only a circle
//   through entries made from codes above nextFree does that.
// - A string longer than the scratch, which a legal stream of more than
//   64,000 pixels can build, is measured first and then emitted in pieces of
//   the scratch's size, each to its place.
// - A minimum code size above 11 would start the codes wider than 12 bits:
//   decoding ends before the first pixel.
#include "picture/lzw_decoder.h"

namespace picture {

namespace {

using platform::Machine;

constexpr uint32_t kFramebufferBytes = platform::kFramebufferBytes;  // offsets wrap here

// The working storage of one decodeImage call.
struct LzwTables {
    uint16_t prefixTable[kTableEntries];  // entry k extends the string of this code by one byte
    uint8_t suffixTable[kTableEntries];   // that byte
    uint8_t stringScratch[kScratchBytes];
};

// Where the next code's bits are. After a refill the bytes carried over from
// the filling before stand at codePos -2 and -1, directly ahead of the new one.
struct CodeStream {
    const uint8_t* bytes = nullptr;
    int32_t codePos = 0;  // -2 to codeEnd
    int32_t codeEnd = 0;
    uint8_t bitOffset = 0;  // 0 to 7, 0 the least significant bit
    uint8_t carried[2] = {};
    uint8_t carriedCount = 0;  // 0 to 2

    uint8_t byteAt(int32_t position) const {
        return position < 0 ? carried[carriedCount + position] : bytes[position];
    }
};

inline uint32_t load32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The refill rule and the window gathered byte by byte: a code that needs the
// filling's last bit, or more bits than are left, waits for the next chunk.
// False when there is none: the data is exhausted and the code is not used.
__attribute__((noinline)) bool readCodeSlowly(Machine& pc, ChunkReader& reader, CodeBuffer& codes,
                                              CodeStream& stream, uint8_t width, uint16_t& code) {
    const int32_t bits = stream.bitOffset + width;
    while (stream.codePos + (bits >> 3) >= stream.codeEnd) {
        if (reader.chunkShort) return false;
        // At most 2 bytes: a code of up to 12 bits from bit 7 spans 3 bytes.
        const int32_t keep = stream.codeEnd - stream.codePos;
        uint8_t kept[2] = {};
        for (int32_t i = 0; i < keep; ++i) kept[i] = stream.byteAt(stream.codePos + i);
        readChunk(pc, reader);
        unpackSubBlocks(reader, codes);
        stream.carried[0] = kept[0];
        stream.carried[1] = kept[1];
        stream.carriedCount = static_cast<uint8_t>(keep);
        stream.codePos = -keep;
        stream.codeEnd = codes.codeEnd;
    }
    uint32_t window = 0;
    for (int32_t i = 0; i < 4 && stream.codePos + i < stream.codeEnd; ++i)
        window |= static_cast<uint32_t>(stream.byteAt(stream.codePos + i)) << (8 * i);
    code = static_cast<uint16_t>((window >> stream.bitOffset) & ((1u << width) - 1));
    stream.codePos += bits >> 3;
    stream.bitOffset = static_cast<uint8_t>(bits & 7);
    return true;
}

// Copies a string of 1 or more bytes to `to` without a call for short ones.
inline void copyString(uint8_t* to, const uint8_t* from, uint32_t length) {
    if (length > 16) {
        copyBytes(to, from, length);
    } else if (length >= 8) {
        __builtin_memcpy(to, from, 8);
        __builtin_memcpy(to + length - 8, from + length - 8, 8);
    } else if (length >= 4) {
        __builtin_memcpy(to, from, 4);
        __builtin_memcpy(to + length - 4, from + length - 4, 4);
    } else if (length >= 2) {
        __builtin_memcpy(to, from, 2);
        __builtin_memcpy(to + length - 2, from + length - 2, 2);
    } else {
        to[0] = from[0];
    }
}

// Writes `length` bytes (at most the scratch) at `offset`, wrapping at 65,536.
inline void putPixels(uint8_t* framebuffer, uint16_t offset, const uint8_t* from, uint32_t length) {
    const uint32_t room = kFramebufferBytes - offset;
    if (length <= room) {
        copyString(framebuffer + offset, from, length);
    } else {
        copyBytes(framebuffer + offset, from, room);
        copyBytes(framebuffer, from + room, length - room);
    }
}

// A string that the scratch cannot hold. The scratch holds its last
// kScratchBytes bytes, of which `entrySteps` came from table entries; the rest
// is the string of `head`. Measures that rest, bounded by the table's entries,
// and gives false for a circle. Otherwise writes the whole string at
// pixelOffset, gives its first byte and length, and leaves pixelOffset as it is.
__attribute__((noinline)) bool putLongString(const LzwTables& tables, uint8_t* framebuffer, uint16_t pixelOffset,
                                             uint16_t head, uint32_t entrySteps, uint16_t clearCode,
                                             uint16_t nextFree, uint8_t& firstByte, uint32_t& length) {
    const uint32_t entries = static_cast<uint32_t>(nextFree - clearCode - 2);
    uint32_t headLength = 1;
    uint16_t k = head;
    while (k >= clearCode) {
        if (k >= nextFree || ++entrySteps > entries) return false;
        ++headLength;
        k = tables.prefixTable[k];
    }
    firstByte = static_cast<uint8_t>(k);
    length = headLength + kScratchBytes;

    uint8_t* scratch = const_cast<uint8_t*>(tables.stringScratch);
    uint8_t* const scratchEnd = scratch + kScratchBytes;
    putPixels(framebuffer, static_cast<uint16_t>(pixelOffset + headLength), scratch, kScratchBytes);
    // The rest, last byte first, one scratch-full at a time.
    uint32_t unwritten = headLength;
    uint8_t* p = scratchEnd;
    k = head;
    for (;;) {
        const bool root = k < clearCode;
        *--p = root ? static_cast<uint8_t>(k) : tables.suffixTable[k];
        if (!root) k = tables.prefixTable[k];
        if (p == scratch || root) {
            const uint32_t count = static_cast<uint32_t>(scratchEnd - p);
            unwritten -= count;
            putPixels(framebuffer, static_cast<uint16_t>(pixelOffset + unwritten), p, count);
            p = scratchEnd;
            if (root) break;
        }
    }
    return true;
}

}  // namespace

void decodeImage(Machine& pc, ChunkReader& reader, uint16_t imageLeft, uint16_t imageTop, uint16_t imageWidth,
                 uint16_t imageHeight, uint8_t bitsPerPixel) {
    // The picture always starts at offset 0 and runs on in stream order.
    (void)imageLeft, (void)imageTop, (void)imageWidth, (void)imageHeight, (void)bitsPerPixel;
    if (reader.chunkCursor >= reader.chunkEnd) return;  // the loading sequence never lets this happen
    const uint8_t minimumCodeSize = reader.ChunkBuffer[reader.chunkCursor++];

    CodeBuffer codes;
    codes.bytes = platform::obtainBuffer(pc, reader.chunkSize);
    unpackSubBlocks(reader, codes);
    if (minimumCodeSize <= kLargestMinimumCodeSize) {
        const uint16_t clearCode = static_cast<uint16_t>(1u << minimumCodeSize);
        const uint16_t endCode = static_cast<uint16_t>(clearCode + 1);
        const uint8_t firstWidth = static_cast<uint8_t>(minimumCodeSize + 1);

        // Entries are filled as decoding goes; nothing at or above nextFree is
        // read. The slots of the roots, which no entry uses, say what a root
        // is: its own prefix, and its low byte as suffix. So a string of one
        // or two bytes (a root, or an entry whose prefix is a root) is written
        // by the same two stores, and one of three or four by the same four.
        // The clear and end codes have no prefix.
        LzwTables tables;
        for (uint16_t root = 0; root < clearCode; ++root) {
            tables.prefixTable[root] = root;
            tables.suffixTable[root] = static_cast<uint8_t>(root);
        }
        tables.prefixTable[clearCode] = tables.prefixTable[endCode] = kNoCode;
        tables.suffixTable[clearCode] = tables.suffixTable[endCode] = 0;

        uint8_t* const scratch = tables.stringScratch;
        uint8_t* const scratchEnd = scratch + kScratchBytes;
        uint8_t* const framebuffer = platform::framebuffer(pc);
        uint16_t pixelOffset = 0;
        uint8_t previousFirstByte = 0;
        // Bytes of the previous code's string that end the scratch, 0 when it
        // was not built there: a code equal to nextFree extends it in place.
        uint32_t previousInScratch = 0;

        // The code window, kept in locals; the slow reader takes a copy.
        const uint8_t* bytes = codes.bytes;
        int32_t codePos = 0;
        uint32_t codeEnd = codes.codeEnd;
        uint32_t bitOffset = 0;
        CodeStream stream;

        uint32_t codeWidth, codeMask;
        uint16_t widthLimit, nextFree, previousCode, code;

// The next code into `code`, or the end of decoding when the data is exhausted.
#define READ_CODE()                                                                                       \
    do {                                                                                                  \
        if (static_cast<uint32_t>(codePos) + 4 <= codeEnd) {                                              \
            code = static_cast<uint16_t>((load32(bytes + codePos) >> bitOffset) & codeMask);              \
            const uint32_t bits = bitOffset + codeWidth;                                                  \
            codePos += static_cast<int32_t>(bits >> 3);                                                   \
            bitOffset = bits & 7;                                                                         \
        } else {                                                                                          \
            stream.bytes = bytes;                                                                         \
            stream.codePos = codePos;                                                                     \
            stream.codeEnd = static_cast<int32_t>(codeEnd);                                               \
            stream.bitOffset = static_cast<uint8_t>(bitOffset);                                           \
            uint16_t slowCode = 0;                                                                        \
            const bool more =                                                                             \
                readCodeSlowly(pc, reader, codes, stream, static_cast<uint8_t>(codeWidth), slowCode);     \
            bytes = stream.bytes;                                                                         \
            codePos = stream.codePos;                                                                     \
            codeEnd = static_cast<uint32_t>(stream.codeEnd);                                              \
            bitOffset = stream.bitOffset;                                                                 \
            if (!more) goto finished;                                                                     \
            code = slowCode;                                                                              \
        }                                                                                                 \
    } while (false)

    reset:
        codeWidth = firstWidth;
        codeMask = (1u << codeWidth) - 1;
        widthLimit = static_cast<uint16_t>(1u << codeWidth);
        nextFree = static_cast<uint16_t>(clearCode + 2);
        // The first code after a reset has no previous code: a root is drawn,
        // a clear resets again, and anything else ends decoding.
        READ_CODE();
        if (code == clearCode) goto reset;
        if (code > clearCode) goto finished;  // the end code, or a chain from no previous code
        previousFirstByte = static_cast<uint8_t>(code);
        framebuffer[pixelOffset++] = previousFirstByte;
        previousCode = code;
        previousInScratch = 0;

        for (;;) {
            READ_CODE();
            uint8_t firstByte;
            const uint16_t head = code < nextFree ? tables.prefixTable[code] : kNoCode;
            uint16_t k2, k3;
            if (head < clearCode) {
                // A root or an entry of two bytes: most codes of a busy picture.
                const uint8_t last = tables.suffixTable[code];
                const uint16_t length = code > clearCode ? 2 : 1;
                firstByte = static_cast<uint8_t>(head);
                framebuffer[pixelOffset] = firstByte;
                framebuffer[static_cast<uint16_t>(pixelOffset + length - 1)] = last;
                pixelOffset = static_cast<uint16_t>(pixelOffset + length);
                previousInScratch = 0;
            } else if (head < nextFree && (k2 = tables.prefixTable[head]) < nextFree &&
                       (k3 = tables.prefixTable[k2]) < clearCode) {
                // Three or four bytes, without a branch on which: a root's slot
                // leads to itself, so a step past the root repeats the first
                // byte, and every byte past the first lands on the first.
                const uint8_t s0 = tables.suffixTable[code];
                const uint8_t s1 = tables.suffixTable[head];
                const uint8_t s2 = tables.suffixTable[k2];
                const uint16_t length = static_cast<uint16_t>(3 + (k2 >= clearCode));
                firstByte = static_cast<uint8_t>(k3);
                framebuffer[static_cast<uint16_t>(pixelOffset + length - 1)] = s0;
                framebuffer[static_cast<uint16_t>(pixelOffset + length - 2)] = s1;
                framebuffer[static_cast<uint16_t>(pixelOffset + length - 3)] = s2;
                framebuffer[pixelOffset] = firstByte;
                pixelOffset = static_cast<uint16_t>(pixelOffset + length);
                previousInScratch = 0;
            } else if (code == clearCode) {
                goto reset;
            } else if (code == endCode) {
                goto finished;
            } else {
                // A walk of three bytes or more, and the next code another: the
                // two chains are walked side by side, each in its half of the
                // scratch, so that their table reads overlap. Anything out of
                // the ordinary (a chain that leaves the entries made before
                // this code, a string of half the scratch) leaves the pair to
                // the one-at-a-time walk below, which decides what it means.
                if (code < nextFree && nextFree < kTableEntries && static_cast<uint32_t>(codePos) + 4 <= codeEnd) {
                    const uint16_t nextFree2 = static_cast<uint16_t>(nextFree + 1);
                    const uint32_t width2 = codeWidth + (nextFree2 >= widthLimit && codeWidth < kMaxCodeWidth ? 1 : 0);
                    const uint16_t code2 =
                        static_cast<uint16_t>((load32(bytes + codePos) >> bitOffset) & ((1u << width2) - 1));
                    const uint16_t range = static_cast<uint16_t>(nextFree - clearCode);
                    // code2 below nextFree: not the entry this code makes, whose
                    // byte is not known yet.
                    if (code2 > endCode && code2 < nextFree && tables.prefixTable[code2] >= clearCode) {
                        uint8_t* const middle = scratch + kScratchBytes / 2;
                        uint8_t* pa = middle;
                        uint8_t* pb = scratchEnd;
                        uint16_t ka = code, kb = code2;
                        uint32_t room = kScratchBytes / 2 - 1;  // steps, leaving a place for each root
                        for (;;) {
                            const bool walkA = static_cast<uint16_t>(ka - clearCode) < range;
                            const bool walkB = static_cast<uint16_t>(kb - clearCode) < range;
                            if (!(walkA & walkB) || room == 0) break;
                            --room;
                            *--pa = tables.suffixTable[ka];
                            *--pb = tables.suffixTable[kb];
                            ka = tables.prefixTable[ka];
                            kb = tables.prefixTable[kb];
                        }
                        uint32_t roomA = room, roomB = room;
                        while (static_cast<uint16_t>(ka - clearCode) < range && roomA != 0) {
                            --roomA;
                            *--pa = tables.suffixTable[ka];
                            ka = tables.prefixTable[ka];
                        }
                        while (static_cast<uint16_t>(kb - clearCode) < range && roomB != 0) {
                            --roomB;
                            *--pb = tables.suffixTable[kb];
                            kb = tables.prefixTable[kb];
                        }
                        if (ka < clearCode && kb < clearCode) {
                            *--pa = static_cast<uint8_t>(ka);
                            *--pb = static_cast<uint8_t>(kb);
                            const uint8_t firstA = *pa;
                            tables.prefixTable[nextFree] = previousCode;
                            tables.suffixTable[nextFree] = firstA;
                            nextFree = nextFree2;
                            if (width2 != codeWidth) {
                                codeWidth = width2;
                                codeMask = (1u << codeWidth) - 1;
                                widthLimit = static_cast<uint16_t>(widthLimit << 1);
                            }
                            const uint32_t lengthA = static_cast<uint32_t>(middle - pa);
                            const uint32_t lengthB = static_cast<uint32_t>(scratchEnd - pb);
                            putPixels(framebuffer, pixelOffset, pa, lengthA);
                            pixelOffset = static_cast<uint16_t>(pixelOffset + lengthA);
                            putPixels(framebuffer, pixelOffset, pb, lengthB);
                            pixelOffset = static_cast<uint16_t>(pixelOffset + lengthB);
                            const uint32_t bits = bitOffset + codeWidth;
                            codePos += static_cast<int32_t>(bits >> 3);
                            bitOffset = bits & 7;
                            previousCode = code;
                            code = code2;
                            firstByte = *pb;
                            previousInScratch = lengthB;
                            goto addEntry;
                        }
                    }
                }
                uint8_t* p = scratchEnd;
                uint16_t k = code;
                bool built = false;
                if (code >= nextFree) {
                    if (previousCode >= nextFree) goto finished;
                    if (previousInScratch != 0 && previousInScratch < kScratchBytes) {
                        // The previous string and its own first byte, built by
                        // moving the previous string one place down the scratch.
                        uint8_t* from = scratchEnd - previousInScratch;
                        __builtin_memmove(from - 1, from, previousInScratch);
                        scratchEnd[-1] = previousFirstByte;
                        p = from - 1;
                        built = true;
                    } else {
                        *--p = previousFirstByte;
                        k = previousCode;
                    }
                }
                if (!built) {
                    // Entries run from clearCode + 2 to nextFree - 1; a chain
                    // that leaves them for anything but a root is invalid.
                    const uint16_t range = static_cast<uint16_t>(nextFree - clearCode);
                    while (static_cast<uint16_t>(k - clearCode) < range && p != scratch) {
                        *--p = tables.suffixTable[k];
                        k = tables.prefixTable[k];
                    }
                    if (p != scratch && k >= clearCode) goto finished;
                    if (p == scratch) {
                        const uint32_t entrySteps = code >= nextFree ? kScratchBytes - 1 : kScratchBytes;
                        uint32_t length;
                        if (!putLongString(tables, framebuffer, pixelOffset, k, entrySteps, clearCode, nextFree,
                                           firstByte, length))
                            goto finished;
                        pixelOffset = static_cast<uint16_t>(pixelOffset + length);
                        previousInScratch = 0;
                        goto addEntry;
                    }
                    *--p = static_cast<uint8_t>(k);
                }
                firstByte = *p;
                const uint32_t length = static_cast<uint32_t>(scratchEnd - p);
                putPixels(framebuffer, pixelOffset, p, length);
                pixelOffset = static_cast<uint16_t>(pixelOffset + length);
                previousInScratch = length;
            }
        addEntry:
            if (nextFree < kTableEntries) {
                tables.prefixTable[nextFree] = previousCode;
                tables.suffixTable[nextFree] = firstByte;
                ++nextFree;
                if (nextFree >= widthLimit && codeWidth < kMaxCodeWidth) {
                    ++codeWidth;
                    codeMask = (1u << codeWidth) - 1;
                    widthLimit = static_cast<uint16_t>(widthLimit << 1);
                }
            }
            previousFirstByte = firstByte;
            previousCode = code;
        }
#undef READ_CODE
    }
finished:
    platform::releaseBuffer(pc, codes.bytes, reader.chunkSize);
}

}  // namespace picture
