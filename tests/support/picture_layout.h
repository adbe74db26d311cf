// Where the parts of a picture block begin when its colour table has 256
// entries and no tag bytes stand ahead of the image separator: the carried
// picture's layout, and that of the blocks the fixtures build by default.
// harness.py reads these lines for the Python tests, so each value is written
// with + and * of numbers and of the names above it.
#pragma once

#include <stddef.h>

namespace picture::fixtures {

inline constexpr size_t kPackedAt = 10;           // the logical screen descriptor's packed fields
inline constexpr size_t kHeaderBytes = 13;        // the signature and the logical screen descriptor
inline constexpr size_t kFullTableBytes = 3 * 256;
inline constexpr size_t kSeparatorAt = kHeaderBytes + kFullTableBytes;
inline constexpr size_t kImageHeaderBytes = 10;   // the image separator and the image descriptor
// The minimum code size byte, with which the image data begins.
inline constexpr size_t kImageDataAt = kSeparatorAt + kImageHeaderBytes;

}  // namespace picture::fixtures
