/*
 * Opens the picture block inside the program's own executable, checks its header, loads its
 * colours into the VGA palette and hands the image to the LZW decoder. openPicture reads the first
 * chunk and makes sure that the whole header lies in it; drawPicture relies on that as it steps
 * through the colour table and the image descriptor. The steps share PictureState, and each starts
 * at the chunkCursor that the last one left, so their order is fixed. closePicture gives back the
 * file and the buffer.
 */
#include "picture/container.h"

#include "picture/lzw_decoder.h"
#include "picture/picture.h"

namespace picture {

namespace {

inline uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// A cursor at or past the end gives 0; the bare subtraction would wrap, 5 - 6 becoming 65535.
uint16_t bytesLeft(const ChunkReader& reader) {
    return reader.chunkCursor < reader.chunkEnd ? static_cast<uint16_t>(reader.chunkEnd - reader.chunkCursor) : 0;
}

}  // namespace

bool signatureMatches(ChunkReader& reader) {
    if (bytesLeft(reader) < kSignatureBytes) return false;
    const uint8_t* bytes = reader.ChunkBuffer + reader.chunkCursor;
    for (uint8_t i = 0; i < kSignatureBytes; ++i)
        if (bytes[i] != platform::kBlockSignature[i]) return false;
    reader.chunkCursor = static_cast<uint16_t>(reader.chunkCursor + kSignatureBytes);
    return true;
}

bool readScreenDescriptor(PictureState& state) {
    ChunkReader& reader = state.reader;
    const uint16_t left = bytesLeft(reader);
    const uint8_t* bytes = reader.ChunkBuffer + reader.chunkCursor;
    if (left < 5) return false;  // no packed byte in the chunk
    // The logical screen's width and height (bytes 0-3) are not used.
    const uint8_t packed = bytes[4];
    // A packed byte of 0xF7 gives 7 + 1 = 8 bits and 1 << 8 = 256 colours, with the table flag
    // set.
    state.bitsPerPixel = static_cast<uint8_t>((packed & kTableSizeMask) + 1);
    state.colourCount = static_cast<uint16_t>(1u << state.bitsPerPixel);
    if ((packed & kGlobalTableFlag) == 0 || left < kScreenDescriptorBytes) return false;
    // The background colour index and the pixel aspect ratio are skipped.
    reader.chunkCursor = static_cast<uint16_t>(reader.chunkCursor + kScreenDescriptorBytes);
    return true;
}

bool imageHeaderInChunk(const PictureState& state) {
    const ChunkReader& reader = state.reader;
    // The colour table is stepped over whole, since a component in it may itself be 0x2C. With 256
    // colours the cursor of 13 gives 13 + 768 = 781, and the chunk must hold at least 781 + 1 + 9
    // + 1 = 792 bytes. Without a separator the search runs to chunkEnd and the sum below exceeds
    // it.
    uint32_t at = reader.chunkCursor + 3u * state.colourCount;
    while (at < reader.chunkEnd && reader.ChunkBuffer[at] != kImageSeparator) ++at;
    // The separator, the descriptor and the minimum code size byte.
    return at + 1u + kImageDescriptorBytes + 1u <= reader.chunkEnd;
}

void loadColourRegisters(platform::Machine& pc, const uint8_t* table, uint16_t colourCount) {
    // One index write is enough: the DAC moves on to the next entry by itself after three data
    // writes. It holds 6 bits a component, so 255 becomes 63.
    platform::writePort(pc, kPaletteIndexPort, 0);
    const uint16_t components = static_cast<uint16_t>(3u * colourCount);
    for (uint16_t i = 0; i < components; ++i) platform::writePort(pc, kPaletteDataPort, table[i] >> 2);
}

void loadPalette(platform::Machine& pc, PictureState& state) {
    ChunkReader& reader = state.reader;
    loadColourRegisters(pc, reader.ChunkBuffer + reader.chunkCursor, state.colourCount);
    reader.chunkCursor = static_cast<uint16_t>(reader.chunkCursor + 3u * state.colourCount);
}

void findImage(PictureState& state) {
    ChunkReader& reader = state.reader;
    // The bound only guards the buffer; imageHeaderInChunk found a separator.
    while (reader.chunkCursor < reader.chunkEnd && reader.ChunkBuffer[reader.chunkCursor++] != kImageSeparator) {
    }
    if (bytesLeft(reader) < kImageDescriptorBytes) return;
    const uint8_t* bytes = reader.ChunkBuffer + reader.chunkCursor;
    state.imageLeft = read16(bytes);
    state.imageTop = read16(bytes + 2);
    state.imageWidth = read16(bytes + 4);
    state.imageHeight = read16(bytes + 6);
    // bytes[8], the image's packed fields, is not used: no local table, no interlace.
    reader.chunkCursor = static_cast<uint16_t>(reader.chunkCursor + kImageDescriptorBytes);
}

OpenResult openPicture(platform::Machine& pc, PictureState& state, uint16_t chunkSize) {
    const char* path = platform::ownPath(pc);
    platform::setFileAttributes(pc, path, platform::kArchiveAttribute);
    if (platform::openFile(pc, path, state.reader.ExeFile) != 0) return OpenResult::FileAccessError;
    platform::seekFile(pc, state.reader.ExeFile, platform::pictureOffset(pc));
    state.reader.chunkSize = chunkSize > 0 ? chunkSize : 1;  // a read of 0 bytes would never end
    state.reader.ChunkBuffer = platform::obtainBuffer(pc, state.reader.chunkSize);
    // Set once both the file and the buffer are held, so that closePicture releases them after a
    // damaged result too; a failed open returns before this.
    state.stage = PictureState::Stage::Open;
    readChunk(pc, state.reader);
    if (!signatureMatches(state.reader)) return OpenResult::ProgramDamaged;
    if (!readScreenDescriptor(state) || !imageHeaderInChunk(state)) return OpenResult::PictureDamaged;
    state.stage = PictureState::Stage::Ready;
    return OpenResult::Ready;
}

void drawPicture(platform::Machine& pc, PictureState& state) {
    if (state.stage != PictureState::Stage::Ready) return;
    loadPalette(pc, state);
    findImage(state);
    decodeImage(pc, state.reader, state.imageLeft, state.imageTop, state.imageWidth, state.imageHeight,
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
