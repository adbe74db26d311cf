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
inline constexpr uint8_t kLargestMinimumCodeSize = 11;  // a first width of 12 bits
inline constexpr uint16_t kNoCode = 0xFFFF;           // previousCode after a reset

// Decodes the image whose minimum code size byte stands at the reader's
// chunkCursor, refilling through readChunk and unpackSubBlocks, until the end
// code, an invalid code or the end of the data. Never reports how it ended.
// How much of its latest output it keeps, and so how fast it copies strings,
// is the layout for `room`; the pixels are the same in each. A build whose
// platform names the segment carries that layout alone and uses it whatever
// `room` says; a build with room carries both, so that its tests run the DOS
// program's too.
void decodeImageIn(platform::DecoderRoom room, platform::Machine& pc, ChunkReader& reader);

// The same in the platform's own layout. The descriptor's values and
// bitsPerPixel are taken and not used: the pixels always start at
// framebuffer offset 0 and wrap at 65,536.
inline void decodeImage(platform::Machine& pc, ChunkReader& reader, uint16_t imageLeft, uint16_t imageTop,
                        uint16_t imageWidth, uint16_t imageHeight, uint8_t bitsPerPixel) {
    (void)imageLeft, (void)imageTop, (void)imageWidth, (void)imageHeight, (void)bitsPerPixel;
    decodeImageIn(platform::kDecoderRoom, pc, reader);
}

}  // namespace picture
