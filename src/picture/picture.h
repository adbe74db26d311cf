// The persona's picture, carried inside the program's own executable: the
// loading sequence that opens it and tests its header, draws it after the
// switch to the graphics mode, and closes it at the end of the run.
#pragma once

#include <stdint.h>

#include "picture/chunk_reader.h"
#include "platform/services.h"

namespace picture {

// How opening the picture ended; each failure has its own message.
enum class OpenResult : uint8_t {
    Ready,            // header tested; the picture can be drawn
    FileAccessError,  // the executable could not be opened
    ProgramDamaged,   // no picture signature at the picture's offset
    PictureDamaged,   // the header is not that of a picture the program can show
};

// The picture's state for the run: the reader with the ExeFile and its
// ChunkBuffer, and the values taken from the header.
struct PictureState {
    ChunkReader reader;
    // Closed, then Open once ExeFile is open and ChunkBuffer obtained, then
    // Ready once openPicture gave Ready; closePicture returns it to Closed.
    enum class Stage : uint8_t { Closed, Open, Ready } stage = Stage::Closed;
    uint8_t bitsPerPixel = 0;   // 1 to 8
    uint16_t colourCount = 0;   // 2 to 256
    uint16_t imageLeft = 0;
    uint16_t imageTop = 0;
    uint16_t imageWidth = 0;
    uint16_t imageHeight = 0;
};

// Takes the path, opens the executable, reads the first chunk and tests the
// signature and the header. Before the graphics mode is set. The program reads
// in chunks of kChunkSize; tests pass other sizes (from 1 byte up).
OpenResult openPicture(platform::Machine& pc, PictureState& state, uint16_t chunkSize = kChunkSize);

// Loads the colour table, finds the image and decodes it into the framebuffer.
// After the graphics mode is set; does nothing unless openPicture gave Ready.
void drawPicture(platform::Machine& pc, PictureState& state);

// Closes the executable and releases the chunk buffer, at the normal end.
void closePicture(platform::Machine& pc, PictureState& state);

}  // namespace picture
