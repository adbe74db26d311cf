// The persona's picture, carried inside the program's own executable: the
// loading sequence that opens it and tests its header, draws it after the
// switch to the graphics mode, and closes it at the end of the run.
#pragma once

#include <stdint.h>

#include "platform/services.h"

namespace picture {

// How opening the picture ended; each failure has its own message.
enum class OpenResult : uint8_t {
    Ready,            // header tested; the picture can be drawn
    FileAccessError,  // the executable could not be opened
    ProgramDamaged,   // no picture signature at the picture's offset
    PictureDamaged,   // the header is not that of a picture the program can show
};

struct PictureState;  // defined in picture/container.h

// Takes the path, opens the executable, reads the first chunk and tests the
// signature and the screen descriptor. Before the graphics mode is set.
OpenResult openPicture(platform::Machine& pc, PictureState& state);

// Loads the colour table, finds the image and decodes it into the framebuffer.
// After the graphics mode is set.
void drawPicture(platform::Machine& pc, PictureState& state);

// Closes the executable and releases the chunk buffer, at the normal end.
void closePicture(platform::Machine& pc, PictureState& state);

}  // namespace picture
