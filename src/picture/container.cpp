#include "picture/container.h"

#include "picture/lzw_decoder.h"
#include "picture/picture.h"

namespace picture {

namespace {

// The cursor's work on plain pointers, outside it: so the 16-bit build inlines
// the cursor whole and keeps its two pointers in registers.
uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

const uint8_t* pastSeparator(const uint8_t* at, const uint8_t* end) {
    while (at < end && *at++ != kImageSeparator) {
    }
    return at;
}

// The header in the format's order, from chunkCursor on: each take moves on,
// and `has` says first whether the chunk holds the bytes, so that none is
// taken from beyond chunkEnd.
struct HeaderCursor {
    const uint8_t* at;
    const uint8_t* end;

    explicit HeaderCursor(const ChunkReader& reader)
        : at(reader.ChunkBuffer + reader.chunkCursor), end(reader.ChunkBuffer + reader.chunkEnd) {}

    bool has(uint16_t count) const { return end - at >= count; }
    uint8_t take8() { return *at++; }
    uint16_t take16() {
        const uint16_t value = read16(at);
        at += 2;
        return value;
    }
    void skip(uint16_t count) { at += count; }
    // Bytes up to and including the first image separator, or to the chunk's end.
    void passTagBytes() { at = pastSeparator(at, end); }
    void moveReader(ChunkReader& reader) const { reader.chunkCursor = static_cast<uint16_t>(at - reader.ChunkBuffer); }
};

bool signatureMatches(HeaderCursor& header) {
    if (!header.has(kSignatureBytes)) return false;
    for (uint8_t i = 0; i < kSignatureBytes; ++i)
        if (header.take8() != platform::kBlockSignature[i]) return false;
    return true;
}

// Sets bitsPerPixel and colourCount from the packed byte and gives whether the
// global colour table flag is set (and the descriptor lies within the chunk).
bool readScreenDescriptor(HeaderCursor& header, PictureState& state) {
    if (!header.has(5)) return false;  // no packed byte in the chunk
    header.skip(4);                    // the logical screen's width and height, not used
    const uint8_t packed = header.take8();
    state.bitsPerPixel = static_cast<uint8_t>((packed & kTableSizeMask) + 1);
    state.colourCount = static_cast<uint16_t>(1u << state.bitsPerPixel);
    if ((packed & kGlobalTableFlag) == 0 || !header.has(2)) return false;
    header.skip(2);  // the background colour index and the pixel aspect ratio
    return true;
}

// Whether the chunk holds the rest of the header, which loadPalette and
// findImage take unchecked: the colour table, an image separator after it, the
// image descriptor and the minimum code size byte. Reads a copy of the cursor.
bool imageHeaderInChunk(HeaderCursor header, const PictureState& state) {
    const uint16_t tableBytes = static_cast<uint16_t>(3u * state.colourCount);
    if (!header.has(tableBytes)) return false;
    header.skip(tableBytes);
    header.passTagBytes();
    return header.has(kImageDescriptorBytes + 1);
}

}  // namespace

void loadColourRegisters(platform::Machine& pc, uint8_t* table, uint16_t colourCount) {
    platform::writePort(pc, kPaletteIndexPort, 0);
    const uint16_t components = static_cast<uint16_t>(3u * colourCount);
    for (uint16_t i = 0; i < components; ++i) table[i] = static_cast<uint8_t>(table[i] >> 2);
    platform::writePortBytes(pc, kPaletteDataPort, table, components);
}

void loadPalette(platform::Machine& pc, PictureState& state) {
    ChunkReader& reader = state.reader;
    loadColourRegisters(pc, reader.ChunkBuffer + reader.chunkCursor, state.colourCount);
    reader.chunkCursor = static_cast<uint16_t>(reader.chunkCursor + 3u * state.colourCount);
}

void findImage(PictureState& state) {
    HeaderCursor header(state.reader);
    header.passTagBytes();
    // The bound only guards the buffer: openPicture found all of it in the chunk.
    if (!header.has(kImageDescriptorBytes)) return;
    state.imageLeft = header.take16();
    state.imageTop = header.take16();
    state.imageWidth = header.take16();
    state.imageHeight = header.take16();
    header.skip(1);  // the image's packed fields: no local table, no interlace
    header.moveReader(state.reader);
}

OpenResult openPicture(platform::Machine& pc, PictureState& state, uint16_t chunkSize) {
    const char* path = platform::ownPath(pc);
    platform::setFileAttributes(pc, path, platform::kArchiveAttribute);
    if (platform::openFile(pc, path, state.reader.ExeFile) != 0) return OpenResult::FileAccessError;
    platform::seekFile(pc, state.reader.ExeFile, platform::pictureOffset(pc));
    state.reader.chunkSize = chunkSize > 0 ? chunkSize : 1;  // a read of 0 bytes would never end
    state.reader.ChunkBuffer = platform::obtainBuffer(pc, state.reader.chunkSize);
    state.stage = PictureState::Stage::Open;
    readChunk(pc, state.reader);
    HeaderCursor header(state.reader);
    if (!signatureMatches(header)) return OpenResult::ProgramDamaged;
    if (!readScreenDescriptor(header, state) || !imageHeaderInChunk(header, state)) return OpenResult::PictureDamaged;
    header.moveReader(state.reader);
    state.stage = PictureState::Stage::Ready;
    return OpenResult::Ready;
}

void drawPicture(platform::Machine& pc, PictureState& state) {
    if (state.stage != PictureState::Stage::Ready) return;
    loadPalette(pc, state);
    findImage(state);
    // However decoding ends, what was drawn stays and the conversation starts over it.
    (void)decodeImage(pc, state.reader, state.imageLeft, state.imageTop, state.imageWidth, state.imageHeight,
                      state.bitsPerPixel);
}

void closePicture(platform::Machine& pc, PictureState& state) {
    if (state.stage == PictureState::Stage::Closed) return;
    platform::closeFile(pc, state.reader.ExeFile);
    // chunkSize is still the size that obtainBuffer was given, so it must not change while the
    // picture is open.
    platform::releaseBuffer(pc, state.reader.ChunkBuffer, state.reader.chunkSize);
    state.stage = PictureState::Stage::Closed;
}

}  // namespace picture
