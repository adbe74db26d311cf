// The LZW decoder: turns the picture's image data, GIF's variable-width LZW
// codes gathered by the chunked reader, into pixels written straight into the
// framebuffer from its first byte on, in stream order.
#pragma once

#include <stdint.h>

#include "picture/chunk_reader.h"
#include "platform/services.h"

namespace picture {

inline constexpr uint8_t kMaxCodeWidth = 12;          // GIF's widest code
inline constexpr uint16_t kTableEntries = 4096;       // 1 << kMaxCodeWidth
inline constexpr uint16_t kScratchBytes = 1024;       // the string scratch
inline constexpr uint8_t kLargestMinimumCodeSize = 11;  // a first width of 12 bits
inline constexpr uint16_t kNoCode = 0xFFFF;           // previousCode after a reset

// Decodes the image whose minimum code size byte stands at the reader's
// chunkCursor, refilling through readChunk and unpackSubBlocks, until the end
// code, an invalid code or the end of the data. Never reports how it ended.
// The descriptor's values and bitsPerPixel are taken and not used: the pixels
// always start at framebuffer offset 0 and wrap at 65,536.
// How much of its latest output it keeps, and so how fast it copies strings,
// follows the room that the platform gives it; the pixels are the same.
template <platform::DecoderRoom room>
void decodeImageIn(platform::Machine& pc, ChunkReader& reader, uint16_t imageLeft, uint16_t imageTop,
                   uint16_t imageWidth, uint16_t imageHeight, uint8_t bitsPerPixel);

inline void decodeImage(platform::Machine& pc, ChunkReader& reader, uint16_t imageLeft, uint16_t imageTop,
                        uint16_t imageWidth, uint16_t imageHeight, uint8_t bitsPerPixel) {
    decodeImageIn<platform::kDecoderRoom>(pc, reader, imageLeft, imageTop, imageWidth, imageHeight, bitsPerPixel);
}

}  // namespace picture
