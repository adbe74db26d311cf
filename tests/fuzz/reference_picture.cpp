#include "reference_picture.h"

#include <string.h>

#include "support/lzw_reference.h"

namespace fuzz {

bool referencePicture(const uint8_t* data, size_t size, size_t minimumCodeSizeAt, uint8_t* framebuffer,
                      size_t mostPixels) {
    memset(framebuffer, 0, 65536);
    return !reference::decode(data[minimumCodeSizeAt], reference::gatherCodeBytes(data, size, minimumCodeSizeAt + 1),
                              framebuffer, mostPixels)
                .cut;
}

}  // namespace fuzz
