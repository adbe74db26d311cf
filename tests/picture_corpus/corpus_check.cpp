// Decodes each GIF file given, as the program's picture block, through the
// whole loading sequence, and compares the framebuffer with the pixel stream
// that giflib decodes, folded at 65,536 as the program's offsets wrap; the
// colour registers with giflib's global table; and the same image data read,
// in each of the decoder's layouts, in chunks of 1 and 7 bytes and of the DOS
// program's size.
//
// The program does not look at the interlace flag, so an interlaced image is
// compared with giflib's rows in the order they were sent. A file outside what
// the block allows (no global table, a 0x2C ahead of the image separator, a
// local table) is reported and skipped.
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "gif_reference.h"
#include "support/picture_fixtures.h"

namespace {

using picture::fixtures::Bytes, picture::fixtures::kHeaderBytes, picture::fixtures::kImageHeaderBytes,
    picture::fixtures::kPackedAt;

Bytes readFile(const char* path) {
    Bytes b;
    FILE* f = fopen(path, "rb");
    if (!f) return b;
    int ch;
    while ((ch = fgetc(f)) != EOF) b.push_back(static_cast<uint8_t>(ch));
    fclose(f);
    return b;
}

// Entries of the global colour table, as the packed byte gives them.
size_t globalColours(const Bytes& gif) { return size_t{1} << ((gif[kPackedAt] & 7) + 1); }

// Walks the blocks the way the format means them. Gives the offset of the
// minimum code size byte, or 0 with the reason the file is outside the block.
size_t imageDataOffset(const Bytes& gif, std::string& outside) {
    if (gif.size() < kHeaderBytes || (gif[kPackedAt] & 0x80) == 0) {
        outside = "no global colour table";
        return 0;
    }
    size_t at = kHeaderBytes + 3 * globalColours(gif);
    const size_t tags = at;
    while (at < gif.size() && gif[at] == 0x21) {  // extension: label, then sub-blocks
        at += 2;
        while (at < gif.size() && gif[at] != 0) at += gif[at] + 1u;
        ++at;
    }
    if (at + kImageHeaderBytes >= gif.size() || gif[at] != 0x2C) {
        outside = "no image";
        return 0;
    }
    if (memchr(gif.data() + tags, 0x2C, at - tags)) {
        outside = "a 0x2C ahead of the image separator";
        return 0;
    }
    if (gif[at + 9] & 0x80) {
        outside = "a local colour table";
        return 0;
    }
    return at + kImageHeaderBytes;
}

}  // namespace

int main(int argc, char** argv) {
    int passed = 0, failed = 0, skipped = 0;
    constexpr uint32_t kOffset = 1000;  // the executable's own bytes ahead of the block
    for (int i = 1; i < argc; ++i) {
        const char* name = argv[i];
        const Bytes gif = readFile(name);
        std::string outside, why;
        const size_t dataOffset = imageDataOffset(gif, outside);
        if (!dataOffset) {
            printf("SKIP %s: %s\n", name, outside.c_str());
            ++skipped;
            continue;
        }
        Bytes pixels;
        if (!gif_reference::decodeFirstImage(gif, pixels, why)) {
            printf("FAIL %s: giflib: %s\n", name, why.c_str());
            ++failed;
            continue;
        }
        Bytes block = gif;
        memcpy(block.data(), platform::kBlockSignature, platform::kBlockSignatureBytes);
        picture::fixtures::TempFile file(picture::fixtures::executableWith(block, kOffset));
        auto pc = support::freshMachine();
        pc->exePath = file.path();
        pc->pictureOffset = kOffset;

        std::vector<std::string> faults;
        picture::PictureState state;
        if (picture::openPicture(*pc, state) != picture::OpenResult::Ready) {
            faults.push_back("the loading sequence refused it");
        } else {
            platform::setVideoMode(*pc, host::kModeGraphics);
            picture::drawPicture(*pc, state);
            picture::closePicture(*pc, state);
            const Bytes expected = picture::fixtures::foldPixels(pixels, Bytes(host::kFramebufferBytes, 0));
            if (memcmp(pc->pixels, expected.data(), expected.size()) != 0) {
                size_t first = 0;
                while (pc->pixels[first] == expected[first]) ++first;
                faults.push_back("pixels differ from offset " + std::to_string(first));
            }
            for (size_t c = 0; c < globalColours(gif) * 3; ++c)
                if (pc->dac[c / 3][c % 3] != gif[kHeaderBytes + c] >> 2) {
                    faults.push_back("colour register " + std::to_string(c / 3) + " differs");
                    break;
                }
            for (platform::DecoderRoom room : picture::fixtures::kDecoderRooms)
                for (uint16_t chunkSize : {uint16_t{1}, uint16_t{7}, uint16_t{CHATTERLODE_DOS_CHUNK_BYTES}}) {
                    memset(pc->pixels, 0, sizeof pc->pixels);
                    picture::fixtures::decodeDataAt(*pc, file.path(), kOffset + static_cast<uint32_t>(dataOffset),
                                                    chunkSize, room);
                    if (memcmp(pc->pixels, expected.data(), expected.size()) != 0)
                        faults.push_back(std::string(picture::fixtures::roomName(room)) + ", chunks of " +
                                         std::to_string(chunkSize) + " bytes give other pixels");
                }
        }
        if (faults.empty()) {
            printf("PASS %s: %zu pixels%s\n", name, pixels.size(),
                   gif[dataOffset - 1] & 0x40 ? ", interlaced, in stream order" : "");
            ++passed;
        } else {
            printf("FAIL %s:", name);
            for (const std::string& f : faults) printf(" %s;", f.c_str());
            printf("\n");
            ++failed;
        }
    }
    printf("%d passed, %d failed, %d skipped\n", passed, failed, skipped);
    return failed == 0 && passed > 0 ? 0 : 1;
}
