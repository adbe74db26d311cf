// Temporary: stands in for the LZW decoder while it still writes through a
// direct framebuffer pointer, which a 16-bit program cannot hold. The build
// links this only then; the picture stays black until the decoder moves to the
// framebuffer copy services.
#include "picture/lzw_decoder.h"

namespace picture {

void decodeImage(platform::Machine&, ChunkReader&, uint16_t, uint16_t, uint16_t, uint16_t, uint8_t) {}

}  // namespace picture
