// The reference decoder's picture of a block, in a file of its own so that
// the fuzz targets build it without the comparison hooks that guide the
// fuzzer: it is the oracle, and its bit-by-bit loop under those hooks took
// more of each run than everything it checks.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace fuzz {

// How the reference's picture ended; Cut where it was left unfinished.
enum class ReferenceEnd : uint8_t { Cut, EndCode, InvalidCode, DataExhausted };

// Clears the 65,536 bytes of `framebuffer` and draws into it the image data
// whose minimum code size byte is data[minimumCodeSizeAt], the whole of
// `data` taken as one chunk; Cut, the picture left unfinished, where the
// stream makes more than `mostPixels` pixels.
ReferenceEnd referencePicture(const uint8_t* data, size_t size, size_t minimumCodeSizeAt, uint8_t* framebuffer,
                              size_t mostPixels);

}  // namespace fuzz
