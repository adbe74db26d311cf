// The chunked reader and the sub-block unpacker: the picture block is read
// from the executable in chunks into the ChunkBuffer, and the data bytes of the
// image's sub-blocks are gathered from each chunk, without their length bytes,
// into the CodeBuffer that the LZW decoder reads.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/services.h"

namespace picture {

// Bytes that every chunk read asks for, and the size of both buffers.
inline constexpr uint16_t kChunkSize = 31841;

// The ChunkBuffer and its bookkeeping, for the whole run.
struct ChunkReader {
    platform::FileHandle ExeFile = 0;
    uint8_t* ChunkBuffer = nullptr;
    // Bytes each read asks for, set by whoever opens the stream: kChunkSize in
    // the program; tests read the same stream in chunks of any size from 1
    // byte up. (0 until then: a run's state that is all zeros is cleared, where
    // one non-zero default has 16-bit builds copy the whole of it from an image.)
    uint16_t chunkSize = 0;
    uint16_t chunkCursor = 0;  // next byte to take, 0 to chunkEnd
    uint16_t chunkEnd = 0;     // bytes the last read delivered, 0 to chunkSize
    bool chunkShort = false;   // the last read delivered fewer than chunkSize: nothing more follows
    // Data bytes of a sub-block that the last chunk cut short, which the next
    // chunk begins with; 0 to 255, and never reset during the run.
    uint8_t pendingBlockBytes = 0;
};

// The code bytes of one unpacking; `bytes` holds the reader's chunkSize bytes.
struct CodeBuffer {
    uint8_t* bytes = nullptr;
    uint16_t codeEnd = 0;  // code bytes written from index 0, at most the chunk's chunkEnd
};

// One readBlock of chunkSize bytes at the file's position; chunkCursor to 0.
void readChunk(platform::Machine& pc, ChunkReader& reader);

// Gathers the sub-block data bytes from chunkCursor up to chunkEnd into the
// CodeBuffer from index 0, and leaves chunkCursor at chunkEnd. Length bytes of
// 0 are passed over like any other: only the chunk's end stops the unpacking.
void unpackSubBlocks(ChunkReader& reader, CodeBuffer& codes);

// One block move; the picture code has no C library to call.
inline void copyBytes(uint8_t* to, const uint8_t* from, size_t count) { __builtin_memcpy(to, from, count); }

}  // namespace picture
