#include "picture/chunk_reader.h"

namespace picture {

void readChunk(platform::Machine& pc, ChunkReader& reader) {
    reader.chunkCursor = 0;
    uint16_t delivered = platform::readBlock(pc, reader.ExeFile, reader.ChunkBuffer, reader.chunkSize);
    // The platform never gives more than it was asked for; a count that did
    // would let the unpacker read past the buffer.
    if (delivered > reader.chunkSize) delivered = 0;
    reader.chunkEnd = delivered;
    reader.chunkShort = delivered < reader.chunkSize;
}

void unpackSubBlocks(ChunkReader& reader, CodeBuffer& codes) {
    const uint8_t* chunk = reader.ChunkBuffer;
    uint16_t cursor = reader.chunkCursor;
    const uint16_t end = reader.chunkEnd;
    if (cursor > end) cursor = end;  // keeps the invariant whatever the caller left
    uint16_t written = 0;
    uint16_t owed = reader.pendingBlockBytes;
    reader.pendingBlockBytes = 0;
    for (;;) {
        uint16_t left = static_cast<uint16_t>(end - cursor);
        if (owed > left) {
            // The sub-block runs past the chunk: the rest opens the next one.
            reader.pendingBlockBytes = static_cast<uint8_t>(owed - left);
            owed = left;
        }
        copyBytes(codes.bytes + written, chunk + cursor, owed);
        written = static_cast<uint16_t>(written + owed);
        cursor = static_cast<uint16_t>(cursor + owed);
        if (cursor == end) break;
        owed = chunk[cursor++];
    }
    reader.chunkCursor = cursor;
    codes.codeEnd = written;
}

}  // namespace picture
