/*
 * Runs the reference LZW decoder over a block's image data and reduces the flags it returns to one
 * ending.
 */
#include "reference_picture.h"

#include <string.h>

#include "support/lzw_reference.h"

namespace fuzz {

ReferenceEnd referencePicture(const uint8_t* data, size_t size, size_t minimumCodeSizeAt, uint8_t* framebuffer,
                              size_t mostPixels) {
    memset(framebuffer, 0, 65536);
    // The index must be below `size`: the byte there is read unchecked.
    const reference::Walk walk = reference::decode(
        data[minimumCodeSizeAt], reference::gatherCodeBytes(data, size, minimumCodeSizeAt + 1), framebuffer, mostPixels);
    // Cut is tested first, so it wins over any other flag set.
    return walk.cut       ? ReferenceEnd::Cut
           : walk.endCode ? ReferenceEnd::EndCode
           : walk.invalid ? ReferenceEnd::InvalidCode
                          : ReferenceEnd::DataExhausted;
}

}  // namespace fuzz
