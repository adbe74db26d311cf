// Checks of the carried picture, against giflib and against the rules our
// encoder promises the program's decoder.
//
//   picture_check image IMAGE.gif          the stored image
//   picture_check embedded EXE IMAGE.gif   the block inside a built program
//   picture_check codes M CODES PIXELS     code bytes (no sub-block lengths) of
//                                          minimum code size M read with the
//                                          reference decoder: what it met on
//                                          standard output, the pixels to PIXELS
//
// Prints what fails and exits 1; exits 0 when everything holds.
#include <gif_lib.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/picture_record.h"
#include "support/lzw_reference.h"
#include "support/picture_layout.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Shared by both checks: expect() raises it, checkImage and checkEmbedded stop early once it is
// nonzero, and main turns it into the exit code. The early stops rely on one process running one
// check, so the count starts at 0.
int failures = 0;

// Reports and carries on, so one run can list several failures. Where later lines index bytes that
// a check vouches for, the caller has to return by itself.
void expect(bool ok, const std::string& what) {
    if (!ok) {
        fprintf(stderr, "FAILED: %s\n", what.c_str());
        ++failures;
    }
}

// A path that can't be opened gives an empty vector, just like an empty file; the checks then fail
// on size or on the missing record.
Bytes readWhole(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Bounds are the caller's business: at + 1 must lie inside the vector. Bytes 40h 01h give 0x40 |
// 0x100 = 320.
unsigned le16(const Bytes& b, size_t at) { return b[at] | (b[at + 1] << 8); }

// --- giflib's reading ---------------------------------------------------------

struct MemoryReader {
    const Bytes* data;
    size_t at;
};

// Near the end it gives fewer bytes than asked, which is how giflib learns that the stream ran
// out. The position moves only by what was copied, so the subtraction can't wrap.
int readFromMemory(GifFileType* gif, GifByteType* out, int count) {
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    size_t n = std::min<size_t>(count, reader->data->size() - reader->at);
    memcpy(out, reader->data->data() + reader->at, n);
    reader->at += n;
    return static_cast<int>(n);
}

// Stays at these defaults, ok false, when giflib can't open or read the stream.
struct GiflibPicture {
    bool ok = false;
    int width = 0, height = 0, images = 0, extensions = 0, colours = 0;
    Bytes pixels;
    Bytes palette;  // 3 bytes per entry
};

// Pixels and palette are copied out because DGifCloseFile frees giflib's own. The reader lives on
// this stack frame and has to outlast the handle that points to it.
GiflibPicture decodeWithGiflib(const Bytes& stream) {
    GiflibPicture out;
    MemoryReader reader{&stream, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, readFromMemory, &error);
    if (!gif) return out;
    if (DGifSlurp(gif) == GIF_OK) {
        out.ok = true;
        out.width = gif->SWidth;
        out.height = gif->SHeight;
        out.images = gif->ImageCount;
        out.extensions = gif->ExtensionBlockCount;
        if (gif->SColorMap) {
            out.colours = gif->SColorMap->ColorCount;
            for (int i = 0; i < out.colours; ++i) {
                const GifColorType& c = gif->SColorMap->Colors[i];
                out.palette.insert(out.palette.end(), {c.Red, c.Green, c.Blue});
            }
        }
        if (gif->ImageCount > 0) {
            const SavedImage& image = gif->SavedImages[0];
            // giflib keeps the extension blocks ahead of an image with that image and those after
            // the last one with the file, so both counts are added.
            out.extensions += image.ExtensionBlockCount;
            size_t n = static_cast<size_t>(image.ImageDesc.Width) * image.ImageDesc.Height;
            out.pixels.assign(image.RasterBits, image.RasterBits + n);
        }
    }
    DGifCloseFile(gif, &error);
    return out;
}

// --- colours ------------------------------------------------------------------

double luminance(const Bytes& palette, int index) {
    auto channel = [](uint8_t v) {
        double c = v / 255.0;
        // Undoes the sRGB curve, since the weights below hold for linear light only. Black comes
        // out as 0 and white as 1.
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const uint8_t* c = &palette[index * 3];
    return 0.2126 * channel(c[0]) + 0.7152 * channel(c[1]) + 0.0722 * channel(c[2]);
}

// --- the stored image ---------------------------------------------------------

constexpr unsigned kWidth = 320, kHeight = 200;
using picture::fixtures::kHeaderBytes, picture::fixtures::kImageDataAt, picture::fixtures::kPackedAt,
    picture::fixtures::kSeparatorAt;

// Goes from fixed offsets to the sub-blocks, then to two independent decodings of the same pixels,
// and last to the palette that giflib read.
void checkImage(const Bytes& gif) {
    expect(gif.size() > kImageDataAt + 3, "the image holds more than its header");
    // The reads at fixed offsets below are within the file only because of this return.
    if (failures) return;
    expect(memcmp(gif.data(), "GIF87a", 6) == 0, "signature GIF87a (no extension block needs 89a)");
    expect(le16(gif, 6) == kWidth && le16(gif, 8) == kHeight, "logical screen 320x200");
    // F7h is 1111 0111b: bit 7 announces the global table, and the low three bits, 7, give 2^(7+1)
    // = 256 entries.
    expect(gif[kPackedAt] == 0xF7, "packed byte 0xF7: a global table of 256 colours");
    expect(gif[11] == 0 && gif[12] == 0, "background index 0, aspect byte 0");
    expect(gif[kSeparatorAt] == 0x2C, "the image separator right behind the table: no extension block");
    expect(le16(gif, kSeparatorAt + 1) == 0 && le16(gif, kSeparatorAt + 3) == 0, "image at 0,0");
    expect(le16(gif, kSeparatorAt + 5) == kWidth && le16(gif, kSeparatorAt + 7) == kHeight, "image 320x200");
    expect(gif[kSeparatorAt + 9] == 0, "image packed byte 0: no local table, not interlaced");
    expect(gif[kImageDataAt] == 8, "minimum code size 8");

    // The sub-blocks, then the terminator and the trailer as the last byte.
    Bytes codes;
    size_t at = kImageDataAt + 1;
    while (at < gif.size() && gif[at] != 0) {
        size_t n = gif[at];
        // A sub-block that runs past the end leaves `at` on its nonzero length byte, so the
        // terminator check below fails.
        if (at + 1 + n > gif.size()) break;
        codes.insert(codes.end(), gif.begin() + at + 1, gif.begin() + at + 1 + n);
        at += 1 + n;
    }
    // The size comparison comes first and keeps the two reads behind it inside the file.
    expect(at + 2 == gif.size() && gif[at] == 0 && gif[at + 1] == 0x3B,
           "the block terminator, then the trailer as the last byte");

    Bytes pixels;
    // No pixel limit is passed, so a stream that is too long shows up as a wrong pixel count
    // instead of being cut.
    const reference::Walk walk =
        reference::walk(8, codes, [&pixels](size_t, uint8_t pixel) { pixels.push_back(pixel); });
    // The walk wants a byte behind a code's last bit: a 9-bit code starting at bit 7 fills bytes 0
    // and 1, yet byte 2 must exist too.
    expect(walk.endCode, "the end code is reached, and read without needing a byte beyond the data");
    expect(!walk.invalid, "no invalid code");
    expect(!walk.codeAboveNextFree, "no code above the next free entry");
    // Equality asks for two things: the table got as far as 4095 at least once, and no further
    // entry took it to 4096. An end code read at 4095 also counts as a missed clear.
    expect(!walk.clearMissed && walk.highestNextFree == 4095,
           "a clear code whenever the next free entry reaches 4095, so the table never fills");
    expect(pixels.size() == kWidth * kHeight, "exactly 64000 pixels before the end code");

    GiflibPicture ref = decodeWithGiflib(gif);
    expect(ref.ok, "giflib reads the image");
    // Without giflib's reading the palette is empty, and the colour checks below index it.
    if (!ref.ok) return;
    expect(ref.width == 320 && ref.height == 200 && ref.images == 1, "giflib: one image on a 320x200 screen");
    expect(ref.extensions == 0, "giflib: no extension block");
    expect(ref.colours == 256, "giflib: a global table of 256 colours");
    expect(ref.pixels == pixels, "giflib and the program's rules give the same pixels");
    expect(Bytes(gif.begin() + kHeaderBytes, gif.begin() + kSeparatorAt) == ref.palette, "giflib's table is the file's");

    // The text colours, on the 6-bit registers that the program loads.
    const Bytes& pal = ref.palette;
    expect(pal[0] == 0 && pal[1] == 0 && pal[2] == 0, "index 0 (behind the text, blanked rows) is black");
    for (int index : {7, 8, 9}) {
        // The contrast ratio of the web accessibility guidelines. Over black the divisor is 0.05,
        // so 7.0 needs a luminance of at least 0.30.
        double contrast = (luminance(pal, index) + 0.05) / (luminance(pal, 0) + 0.05);
        expect(contrast >= 7.0, "text colour " + std::to_string(index) + " reads well on index 0 (contrast " +
                                    std::to_string(contrast) + ")");
    }
    for (int a : {7, 8, 9}) {
        for (int b : {7, 8, 9}) {
            // Takes each pair once: 7 and 8, 7 and 9, 8 and 9.
            if (a < b) {
                int d = 0;
                // Sums the differences of the three channels; 32 in each would just reach 96.
                for (int c = 0; c < 3; ++c) d += std::abs(pal[a * 3 + c] - pal[b * 3 + c]);
                expect(d >= 96, "text colours " + std::to_string(a) + " and " + std::to_string(b) + " are distinct");
            }
        }
    }
    // Every entry a colour of its own once the two low bits are dropped.
    std::vector<bool> seen(1u << 18);
    bool distinct = true;
    for (int i = 0; i < 256; ++i) {
        // Six bits a channel make an 18-bit key, hence the size of `seen`. Red 4 and red 7 both
        // become 1, so colours that differ only there count as the same.
        unsigned key = (pal[i * 3] >> 2) << 12 | (pal[i * 3 + 1] >> 2) << 6 | (pal[i * 3 + 2] >> 2);
        distinct &= !seen[key];
        seen[key] = true;
    }
    expect(distinct, "256 different colours in the 6-bit colour registers");
}

// --- the block in a built program ---------------------------------------------

void checkEmbedded(const Bytes& exe, const Bytes& gif) {
    const char* marker = CHATTERLODE_PICTURE_RECORD_MARKER;
    std::vector<size_t> found;
    // Tries every byte position, with no alignment assumed. The bound leaves room for a whole
    // record, so the offset field read later is inside the file as well.
    for (size_t at = 0; at + sizeof(platform::PictureRecord) <= exe.size(); ++at) {
        if (memcmp(&exe[at], marker, platform::kPictureRecordMarkerBytes) == 0) found.push_back(at);
    }
    expect(found.size() == 1, "one picture record in the executable (found " + std::to_string(found.size()) + ")");
    if (found.size() != 1) return;
    uint32_t offset = 0;
    // Copied bytewise because the record may start at any address in the buffer.
    memcpy(&offset, &exe[found[0] + offsetof(platform::PictureRecord, offset)], sizeof offset);
    expect(offset > found[0], "the recorded offset lies behind the program's own data");
    // Testing offset against the size first keeps the unsigned subtraction from wrapping.
    expect(offset <= exe.size() && exe.size() - offset == gif.size(),
           "the block ends the file (offset " + std::to_string(offset) + ", file " + std::to_string(exe.size()) +
               " bytes, image " + std::to_string(gif.size()) + ")");
    // Past this point gif.size() bytes are known to follow `offset`, which the comparisons below
    // depend on.
    if (failures) return;
    const size_t signatureBytes = platform::kBlockSignatureBytes;
    expect(memcmp(&exe[offset], platform::kBlockSignature, signatureBytes) == 0,
           "the block begins with its signature at the recorded offset");
    // The signature is left out here: the block carries the platform's own, which was compared
    // above, and only the bytes after it must match the image file.
    expect(memcmp(&exe[offset + signatureBytes], &gif[signatureBytes], gif.size() - signatureBytes) == 0,
           "the rest of the block is the stored image");
}

// --- code bytes read for our encoder's tests ---------------------------------

int reportCodes(const char* minimumCodeSize, const char* codesPath, const char* pixelsPath) {
    Bytes pixels;
    // Text that is no number becomes 0 through atoi. A size above 11 makes the walk return at
    // once, reported as exhausted data with no pixels.
    const reference::Walk walk = reference::walk(static_cast<uint8_t>(atoi(minimumCodeSize)), readWhole(codesPath),
                                                 [&pixels](size_t, uint8_t pixel) { pixels.push_back(pixel); });
    printf("ending %s\nhighest_next_free %u\ncode_above_next_free %d\nclear_missed %d\nclear_early %d\nclears %u\n",
           walk.endCode ? "end code" : walk.invalid ? "invalid code" : "data exhausted", walk.highestNextFree,
           walk.codeAboveNextFree, walk.clearMissed, walk.clearEarly, walk.clears);
    FILE* out = fopen(pixelsPath, "wb");
    // fclose is part of the test because buffered bytes may fail to reach the disk only then. No
    // pixels at all is fine and leaves an empty file.
    if (!out || fwrite(pixels.data(), 1, pixels.size(), out) != pixels.size() || fclose(out) != 0) {
        fprintf(stderr, "picture_check: cannot write %s\n", pixelsPath);
        return 2;
    }
    // Success means the report was written; a stream that ended on an invalid code gives 0 too, so
    // callers must read the ending line.
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Returns directly, as this mode reports what it met and never touches the failure count.
    if (argc == 5 && strcmp(argv[1], "codes") == 0) return reportCodes(argv[2], argv[3], argv[4]);
    if (argc == 3 && strcmp(argv[1], "image") == 0) {
        checkImage(readWhole(argv[2]));
    } else if (argc == 4 && strcmp(argv[1], "embedded") == 0) {
        checkEmbedded(readWhole(argv[2]), readWhole(argv[3]));
    } else {
        fprintf(stderr, "usage: picture_check image IMAGE.gif | embedded EXE IMAGE.gif | codes M CODES PIXELS\n");
        return 2;
    }
    if (failures == 0) printf("all checks hold\n");
    // 1 is kept for checks that failed; wrong usage and unwritable output give 2.
    return failures == 0 ? 0 : 1;
}
