// The LZW decoder: turns the picture's image data, GIF's variable-width LZW
// codes gathered by the chunked reader, into pixels written straight into the
// framebuffer from its first byte on, in stream order. How it works, and its
// two layouts, is told in this folder's README.
#pragma once

#include <stdint.h>

#include "picture/chunk_reader.h"
#include "platform/services.h"

namespace picture {

inline constexpr uint8_t kMaxCodeWidth = 12;            // GIF's widest code
inline constexpr uint16_t kTableEntries = 4096;         // 1 << kMaxCodeWidth
inline constexpr uint8_t kLargestMinimumCodeSize = 11;  // a first width of 12 bits
inline constexpr uint16_t kNoCode = 0xFFFF;             // previousCode after a reset

// How a decoding ended. The program takes no notice (an image that ends
// early leaves what was drawn); the tests do.
enum class DecodeEnd : uint8_t {
    EndCode,        // the end code
    DataExhausted,  // the code bytes ran out (a code ending on their last bit is none)
    InvalidCode,    // a code with no string: not a root, no entry made and not the next one
    BrokenChain,    // an entry whose chain meets a code not made yet, or runs in a circle
    WideFirstCode,  // a minimum code size above 11: codes would start wider than 12 bits
};

// Decodes the image whose minimum code size byte stands at the reader's
// chunkCursor, refilling through readChunk and unpackSubBlocks, until the end
// code, an invalid code or the end of the data; the pixels are the same in
// either layout. The segment's layout is the DOS program's, the roomy one a
// host's.
DecodeEnd decodeInSegmentLayout(platform::Machine& pc, ChunkReader& reader);
DecodeEnd decodeInRoomyLayout(platform::Machine& pc, ChunkReader& reader);

// The same in the layout for `room`. A build whose platform names the segment
// carries that layout alone and uses it whatever `room` says; a build with room
// carries both, so that its tests run the DOS program's too.
inline DecodeEnd decodeImageIn(platform::DecoderRoom room, platform::Machine& pc, ChunkReader& reader) {
    if constexpr (platform::kDecoderRoom == platform::DecoderRoom::Segment) {
        (void)room;
        return decodeInSegmentLayout(pc, reader);
    } else {
        return room == platform::DecoderRoom::Segment ? decodeInSegmentLayout(pc, reader)
                                                      : decodeInRoomyLayout(pc, reader);
    }
}

// The same in the platform's own layout. The descriptor's values and
// bitsPerPixel are taken and not used: the pixels always start at
// framebuffer offset 0 and wrap at 65,536.
inline DecodeEnd decodeImage(platform::Machine& pc, ChunkReader& reader, uint16_t imageLeft, uint16_t imageTop,
                             uint16_t imageWidth, uint16_t imageHeight, uint8_t bitsPerPixel) {
    (void)imageLeft, (void)imageTop, (void)imageWidth, (void)imageHeight, (void)bitsPerPixel;
    return decodeImageIn(platform::kDecoderRoom, pc, reader);
}

}  // namespace picture
