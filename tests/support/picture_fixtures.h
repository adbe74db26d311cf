// Test and tool support (host only, full library): picture blocks built from
// parts (laid out as picture_layout.h says by default), an LZW encoder, and the
// executable-like files the loading sequence reads them from.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "picture/container.h"
#include "picture/lzw_decoder.h"
#include "picture/picture.h"
#include "platform/picture_record.h"
#include "platform/host/pc/machine.h"
#include "support/machine_fixture.h"
#include "support/picture_layout.h"

namespace picture::fixtures {

using Bytes = std::vector<uint8_t>;

// Codes packed least significant bit first, each at the width given.
struct BitWriter {
    Bytes bytes;
    uint32_t accumulator = 0;
    int bitCount = 0;

    void put(uint16_t code, int width) {
        accumulator |= static_cast<uint32_t>(code) << bitCount;
        bitCount += width;
        while (bitCount >= 8) {
            bytes.push_back(static_cast<uint8_t>(accumulator));
            accumulator >>= 8;
            bitCount -= 8;
        }
    }
    Bytes finish() {
        if (bitCount > 0) bytes.push_back(static_cast<uint8_t>(accumulator));
        bitCount = 0;
        accumulator = 0;
        return bytes;
    }
};

// Codes all of one width, for hand-written streams.
inline Bytes packCodes(const std::vector<uint16_t>& codes, int width) {
    BitWriter writer;
    for (uint16_t code : codes) writer.put(code, width);
    return writer.finish();
}

// The code bytes cut into sub-blocks of `blockSize` (1-255), without a terminator.
inline Bytes subBlocks(const Bytes& codeBytes, size_t blockSize = 255) {
    Bytes out;
    for (size_t at = 0; at < codeBytes.size(); at += blockSize) {
        size_t n = codeBytes.size() - at < blockSize ? codeBytes.size() - at : blockSize;
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), codeBytes.begin() + static_cast<long>(at), codeBytes.begin() + static_cast<long>(at + n));
    }
    return out;
}

enum class ClearPolicy {
    WhenFull,    // a clear code once the table is full, as common encoders do
    At4095,      // a clear code whenever the decoder's next free code reaches 4095
    Never,       // the table fills and stays full
};

// GIF's LZW for `pixels` (each below 1 << minimumCodeSize), with a clear code
// first and the end code last. Widths follow the decoder's table exactly.
inline Bytes lzwEncode(const Bytes& pixels, uint8_t minimumCodeSize, ClearPolicy policy = ClearPolicy::WhenFull) {
    const uint16_t clearCode = static_cast<uint16_t>(1u << minimumCodeSize);
    BitWriter writer;
    // The encoder's table: child code for (prefix, byte), -1 where none.
    std::vector<int32_t> child(static_cast<size_t>(kTableEntries) * 256, -1);
    uint16_t encoderNext = 0;    // next entry the encoder makes
    uint16_t decoderNext = 0;    // the decoder's nextFree, one step behind
    int width = minimumCodeSize + 1;
    bool first = true;
    auto reset = [&] {
        std::fill(child.begin(), child.end(), -1);
        encoderNext = static_cast<uint16_t>(clearCode + 2);
        decoderNext = static_cast<uint16_t>(clearCode + 2);
        width = minimumCodeSize + 1;
        first = true;
    };
    auto emit = [&](uint16_t code) {
        writer.put(code, width);
        if (first) {
            first = false;
            return;
        }
        if (decoderNext < kTableEntries) {
            ++decoderNext;
            if (decoderNext >= (1u << width) && width < kMaxCodeWidth) ++width;
        }
    };
    auto clear = [&] {
        writer.put(clearCode, width);
        reset();
    };
    clear();
    if (pixels.empty()) {
        writer.put(static_cast<uint16_t>(clearCode + 1), width);
        return writer.finish();
    }
    int32_t current = pixels[0];
    for (size_t i = 1; i < pixels.size(); ++i) {
        uint8_t next = pixels[i];
        int32_t found = child[static_cast<size_t>(current) * 256 + next];
        if (found >= 0) {
            current = found;
            continue;
        }
        emit(static_cast<uint16_t>(current));
        if (encoderNext < kTableEntries) child[static_cast<size_t>(current) * 256 + next] = encoderNext++;
        bool full = encoderNext == kTableEntries;
        if ((policy == ClearPolicy::WhenFull && full) || (policy == ClearPolicy::At4095 && decoderNext >= 4095)) {
            // The decoder must have made the entry the encoder made last.
            clear();
        }
        current = next;
    }
    emit(static_cast<uint16_t>(current));
    writer.put(static_cast<uint16_t>(clearCode + 1), width);
    return writer.finish();
}

struct BlockParts {
    std::string signature{platform::kBlockSignature, platform::kBlockSignature + sizeof platform::kBlockSignature};
    uint16_t screenWidth = 320, screenHeight = 200;
    uint8_t packed = 0xF7;
    Bytes colourTable;           // 3 x colourCount bytes; made up when empty
    Bytes tagBytes;              // bytes ahead of the image separator
    uint16_t left = 0, top = 0, width = 320, height = 200;
    uint8_t imagePacked = 0;
    uint8_t minimumCodeSize = 8;
    Bytes data;                  // sub-blocks, terminator and trailer are added
    bool terminator = true;
};

inline Bytes buildBlock(const BlockParts& parts) {
    Bytes out(parts.signature.begin(), parts.signature.end());
    auto put16 = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    put16(parts.screenWidth);
    put16(parts.screenHeight);
    out.push_back(parts.packed);
    out.push_back(0);  // background
    out.push_back(0);  // aspect
    if (parts.colourTable.empty()) {
        size_t count = size_t{1} << ((parts.packed & 7) + 1);
        for (size_t i = 0; i < count * 3; ++i) out.push_back(static_cast<uint8_t>(i * 7));
    } else {
        out.insert(out.end(), parts.colourTable.begin(), parts.colourTable.end());
    }
    out.insert(out.end(), parts.tagBytes.begin(), parts.tagBytes.end());
    out.push_back(kImageSeparator);
    put16(parts.left);
    put16(parts.top);
    put16(parts.width);
    put16(parts.height);
    out.push_back(parts.imagePacked);
    out.push_back(parts.minimumCodeSize);
    out.insert(out.end(), parts.data.begin(), parts.data.end());
    if (parts.terminator) {
        out.push_back(0);
        out.push_back(';');
    }
    return out;
}

// The smallest picture: one pixel, for runs of the program that are about
// the conversation rather than the picture.
inline Bytes onePixelPicture() {
    BlockParts parts;
    parts.screenWidth = parts.screenHeight = parts.width = parts.height = 1;
    parts.packed = 0x80;
    parts.minimumCodeSize = 2;
    parts.data = subBlocks(lzwEncode({1}, 2));
    return buildBlock(parts);
}

// An executable-like file: `offset` bytes of filler, then the block.
inline constexpr uint32_t kFixtureOffset = 100;

using support::TempFile;

inline Bytes executableWith(const Bytes& block, uint32_t offset = kFixtureOffset) {
    return support::executableWith(block, offset);
}

// Both layouts of the decoder: the DOS program's segment and a host's room.
inline constexpr platform::DecoderRoom kDecoderRooms[] = {platform::DecoderRoom::Segment,
                                                          platform::DecoderRoom::Roomy};
inline const char* roomName(platform::DecoderRoom room) {
    return room == platform::DecoderRoom::Segment ? "segment layout" : "roomy layout";
}

// The pixel stream as the framebuffer holds it: later pixels overwrite
// earlier ones from offset 0 again after 65,536.
inline Bytes foldPixels(const Bytes& pixels, const Bytes& before) {
    Bytes fb = before;
    for (size_t i = 0; i < pixels.size(); ++i) fb[i % host::kFramebufferBytes] = pixels[i];
    return fb;
}

// Runs only the decoder over the image data that starts with the minimum code
// size byte at `dataOffset` of the file, read in chunks of `chunkSize`: the way
// to read a stream in chunks too small for its header. `room` picks the
// decoder's layout: the platform's, or the other one's.
inline DecodeEnd decodeDataAt(host::Machine& pc, const std::string& path, uint32_t dataOffset, uint16_t chunkSize,
                              platform::DecoderRoom room = platform::kDecoderRoom, ChunkReader* readerOut = nullptr) {
    ChunkReader reader;
    reader.chunkSize = chunkSize;
    if (platform::openFile(pc, path.c_str(), reader.ExeFile) != 0) abort();
    platform::seekFile(pc, reader.ExeFile, dataOffset);
    reader.ChunkBuffer = platform::obtainBuffer(pc, chunkSize);
    readChunk(pc, reader);
    const DecodeEnd end = decodeImageIn(room, pc, reader);
    if (readerOut) *readerOut = reader;
    platform::releaseBuffer(pc, reader.ChunkBuffer, chunkSize);
    platform::closeFile(pc, reader.ExeFile);
    return end;
}

}  // namespace picture::fixtures
