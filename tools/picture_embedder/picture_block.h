// The picture block as the build makes it for every program that carries it
// (picture_embedder for the executable, the page's append_picture_section for
// its module): the stored GIF image with its signature replaced by the
// block's, and the whole-file reads and writes the two tools share.
#pragma once

#include <string.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/picture_record.h"

namespace picture_block {

using Bytes = std::vector<unsigned char>;

// A GIF header, the smallest colour table (2 colours), an image descriptor,
// the code size, the terminator and the trailer.
inline constexpr size_t kSmallestImage = 13 + 3 * 2 + 10 + 1 + 1 + 1;

inline bool readWhole(const char* path, Bytes& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Rewrites the file in place, so that it keeps its mode and owner.
inline bool writeWhole(const char* path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

// Turns a GIF image into the picture block; false, and the bytes unchanged,
// when they are not a GIF image.
inline bool makeBlock(Bytes& image) {
    if (image.size() < kSmallestImage || (memcmp(image.data(), "GIF87a", 6) != 0 && memcmp(image.data(), "GIF89a", 6) != 0))
        return false;
    memcpy(image.data(), platform::kBlockSignature, platform::kBlockSignatureBytes);
    return true;
}

// Every place in an executable's bytes where the picture record stands: its
// marker with room for the offset behind it.
inline std::vector<size_t> findRecords(const unsigned char* bytes, size_t size) {
    std::vector<size_t> found;
    for (size_t at = 0; at + sizeof(platform::PictureRecord) <= size; ++at)
        if (bytes[at] == CHATTERLODE_PICTURE_RECORD_MARKER[0] &&
            memcmp(bytes + at, CHATTERLODE_PICTURE_RECORD_MARKER, platform::kPictureRecordMarkerBytes) == 0)
            found.push_back(at);
    return found;
}

// The offset in the record that the build wrote, or 0 where there is no one
// record or nothing has been embedded yet.
inline uint32_t recordedOffset(const unsigned char* bytes, size_t size) {
    const std::vector<size_t> records = findRecords(bytes, size);
    if (records.size() != 1) return 0;
    uint32_t offset;
    memcpy(&offset, bytes + records[0] + offsetof(platform::PictureRecord, offset), sizeof offset);
    return offset;
}

}  // namespace picture_block
