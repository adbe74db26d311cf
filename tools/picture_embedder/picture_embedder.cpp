// Gives a freshly linked executable its picture block, as a build step after
// linking: the stored GIF image with its signature replaced by "Vomel!",
// appended as the file's last bytes at an offset aligned to 16, and that
// offset written into the executable's PictureRecord.
//
// usage: picture_embedder EXECUTABLE IMAGE.gif
//
// Running it again is harmless: a file that already ends with this block at
// the recorded offset is left alone, and an earlier block (another image) is
// cut off and replaced. A file whose recorded offset no longer points at a
// block (stripped, say) gets the block appended afresh.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "picture_block.h"
#include "platform/picture_record.h"

namespace {

using picture_block::Bytes;
using picture_block::readWhole;

constexpr size_t kBlockAlignment = 16;

int fail(const std::string& message) {
    fprintf(stderr, "picture_embedder: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return fail("usage: picture_embedder EXECUTABLE IMAGE.gif");
    const char* exePath = argv[1];
    const char* imagePath = argv[2];

    Bytes image;
    if (!readWhole(imagePath, image)) return fail(std::string("cannot read ") + imagePath);
    Bytes block = image;
    if (!picture_block::makeBlock(block)) return fail(std::string(imagePath) + " is not a GIF image");

    Bytes exe;
    if (!readWhole(exePath, exe)) return fail(std::string("cannot read ") + exePath);
    const std::vector<size_t> markers = picture_block::findRecords(exe.data(), exe.size());
    if (markers.size() != 1) {
        return fail(std::string(exePath) + ": expected one picture record, found " + std::to_string(markers.size()));
    }
    const size_t recordAt = markers[0];
    const size_t offsetAt = recordAt + offsetof(platform::PictureRecord, offset);
    uint32_t recorded = 0;
    memcpy(&recorded, &exe[offsetAt], sizeof recorded);

    if (recorded != 0 && recorded > offsetAt && recorded <= exe.size()) {
        const bool same = exe.size() - recorded == block.size() &&
                          memcmp(&exe[recorded], block.data(), block.size()) == 0;
        if (same) return 0;
        if (exe.size() - recorded >= platform::kBlockSignatureBytes &&
            memcmp(&exe[recorded], platform::kBlockSignature, platform::kBlockSignatureBytes) == 0) {
            exe.resize(recorded);  // an earlier block: replace it
        }
    }

    const size_t offset = (exe.size() + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment;
    if (offset + block.size() > UINT32_MAX) return fail(std::string(exePath) + " is too large for a 32-bit offset");
    exe.resize(offset, 0);
    exe.insert(exe.end(), block.begin(), block.end());
    const uint32_t value = static_cast<uint32_t>(offset);
    memcpy(&exe[offsetAt], &value, sizeof value);

    if (!picture_block::writeWhole(exePath, exe)) return fail(std::string("cannot write ") + exePath);
    return 0;
}
