// Writes the program's icon as a PNG for the desktop: the persona's picture
// as the window's icon shows it, decoded by the program's own picture code
// from the block carried in the built executable. Without a block (or with a
// damaged one) it writes the window's placeholder icon instead.
//
//   make_icon EXECUTABLE OUTPUT.png SIZE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "picture/container.h"
#include "picture/picture.h"
#include "platform/host/pc/dos.h"
#include "platform/host/pc/machine.h"
#include "platform/host/pc/run.h"
#include "picture_block.h"
#include "platform/host/present/icon.h"

namespace {

using host::present::Image;

bool drawCarriedPicture(host::Machine& pc) {
    try {
        picture::PictureState state;
        if (picture::openPicture(pc, state) != picture::OpenResult::Ready) return false;
        platform::setVideoMode(pc, host::kModeGraphics);
        picture::drawPicture(pc, state);
        picture::closePicture(pc, state);
    } catch (const host::RunEnd&) {
        return false;  // a buffer the platform refused
    }
    host::reclaimResources(pc);
    return true;
}

// --- PNG: 8-bit RGB, one zlib stream of stored (uncompressed) blocks ---------

uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void putBigEndian(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void putChunk(std::vector<uint8_t>& out, const char type[5], const std::vector<uint8_t>& data) {
    putBigEndian(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    putBigEndian(out, crc32(typed.data(), typed.size()));
}

std::vector<uint8_t> png(const Image& image) {
    std::vector<uint8_t> raw;  // each row: filter type 0, then R G B
    for (int y = 0; y < image.heightPx; ++y) {
        raw.push_back(0);
        for (int x = 0; x < image.widthPx; ++x) {
            const uint32_t c = image.pixels[static_cast<size_t>(y) * image.widthPx + x];
            raw.push_back(static_cast<uint8_t>(c >> 16));
            raw.push_back(static_cast<uint8_t>(c >> 8));
            raw.push_back(static_cast<uint8_t>(c));
        }
    }
    std::vector<uint8_t> zlib = {0x78, 0x01};
    for (size_t at = 0; at == 0 || at < raw.size();) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        zlib.push_back(at + n == raw.size() ? 1 : 0);  // BFINAL on the last block, BTYPE 00
        zlib.push_back(static_cast<uint8_t>(n));
        zlib.push_back(static_cast<uint8_t>(n >> 8));
        zlib.push_back(static_cast<uint8_t>(~n));
        zlib.push_back(static_cast<uint8_t>(~n >> 8));
        zlib.insert(zlib.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
        at += n;
        if (n == 0) break;
    }
    uint32_t a = 1, b = 0;  // Adler-32 of the uncompressed data
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putBigEndian(zlib, (b << 16) | a);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putBigEndian(header, static_cast<uint32_t>(image.widthPx));
    putBigEndian(header, static_cast<uint32_t>(image.heightPx));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter choice, no interlace
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", zlib);
    putChunk(out, "IEND", {});
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const int size = argc == 4 ? atoi(argv[3]) : 0;
    if (size < 16 || size > 1024) {
        fprintf(stderr, "usage: make_icon EXECUTABLE OUTPUT.png SIZE (16 to 1024)\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && !in) {
        fprintf(stderr, "make_icon: cannot read %s\n", argv[1]);
        return 1;
    }

    auto pc = std::make_unique<host::Machine>();
    pc->exePath = argv[1];
    pc->pictureOffset = picture_block::recordedOffset(file.data(), file.size());
    Image icon;
    if (pc->pictureOffset != 0 && drawCarriedPicture(*pc) && host::present::pictureShown(*pc)) {
        host::present::pictureIcon(*pc, host::present::kIconTopRow, size, icon);
    } else {
        fprintf(stderr, "make_icon: no picture in %s; writing the placeholder icon\n", argv[1]);
        host::present::placeholderIcon(size, icon);
    }

    const std::vector<uint8_t> bytes = png(icon);
    FILE* out = fopen(argv[2], "wb");
    if (!out || fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || fclose(out) != 0) {
        fprintf(stderr, "make_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
