// GIF's LZW, decoded straight into the framebuffer.
//
// Codes are cut from a 32-bit little-endian window at codePos while four bytes
// of the filling remain; near a filling's end, and across a refill with the
// up to two bytes carried from the filling before, they are gathered byte by
// byte. A code's string is built once in the scratch, last byte first, by
// walking its chain through the tables, and copied to the framebuffer with one
// block move (two where it wraps from offset 65535 to 0).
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

        LzwTables tables;  // filled as decoding goes; nothing at or above nextFree is read
        uint8_t* const scratch = tables.stringScratch;
        uint8_t* const scratchEnd = scratch + kScratchBytes;
        uint8_t* const framebuffer = platform::framebuffer(pc);
        uint16_t pixelOffset = 0;
        uint8_t previousFirstByte = 0;
        CodeStream stream;
        stream.bytes = codes.bytes;
        stream.codeEnd = codes.codeEnd;

        uint8_t codeWidth;
        uint16_t widthLimit, nextFree, previousCode, code;

// The next code into `code`, or the end of decoding when the data is exhausted.
#define READ_CODE()                                                                                       \
    do {                                                                                                  \
        if (stream.codePos >= 0 && stream.codePos + 4 <= stream.codeEnd) {                                \
            const uint32_t window = load32(stream.bytes + stream.codePos) >> stream.bitOffset;            \
            code = static_cast<uint16_t>(window & ((1u << codeWidth) - 1));                               \
            const uint32_t bits = stream.bitOffset + codeWidth;                                           \
            stream.codePos += static_cast<int32_t>(bits >> 3);                                            \
            stream.bitOffset = static_cast<uint8_t>(bits & 7);                                            \
        } else if (!readCodeSlowly(pc, reader, codes, stream, codeWidth, code)) {                         \
            goto finished;                                                                                \
        }                                                                                                 \
    } while (false)

    reset:
        codeWidth = firstWidth;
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

        for (;;) {
            READ_CODE();
            uint8_t firstByte;
            if (code < clearCode) {
                firstByte = static_cast<uint8_t>(code);
                framebuffer[pixelOffset++] = firstByte;
            } else if (code == clearCode) {
                goto reset;
            } else if (code == endCode) {
                goto finished;
            } else {
                uint8_t* p = scratchEnd;
                uint16_t k = code;
                if (code >= nextFree) {
                    if (previousCode >= nextFree) goto finished;
                    *--p = previousFirstByte;
                    k = previousCode;
                }
                while (k >= clearCode) {
                    if (k >= nextFree) goto finished;
                    if (p == scratch) break;
                    *--p = tables.suffixTable[k];
                    k = tables.prefixTable[k];
                }
                if (p != scratch) {
                    firstByte = static_cast<uint8_t>(k);
                    *--p = firstByte;
                    const uint32_t length = static_cast<uint32_t>(scratchEnd - p);
                    putPixels(framebuffer, pixelOffset, p, length);
                    pixelOffset = static_cast<uint16_t>(pixelOffset + length);
                } else {
                    const uint32_t entrySteps = code >= nextFree ? kScratchBytes - 1 : kScratchBytes;
                    uint32_t length;
                    if (!putLongString(tables, framebuffer, pixelOffset, k, entrySteps, clearCode, nextFree,
                                       firstByte, length))
                        goto finished;
                    pixelOffset = static_cast<uint16_t>(pixelOffset + length);
                }
            }
            if (nextFree < kTableEntries) {
                tables.prefixTable[nextFree] = previousCode;
                tables.suffixTable[nextFree] = firstByte;
                ++nextFree;
                if (nextFree >= widthLimit && codeWidth < kMaxCodeWidth) {
                    ++codeWidth;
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
