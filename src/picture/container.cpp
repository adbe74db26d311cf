#include "picture/container.h"

#include "picture/picture.h"

namespace picture {

OpenResult openPicture(platform::Machine&, PictureState&) { return OpenResult::Ready; }
void drawPicture(platform::Machine&, PictureState&) {}
void closePicture(platform::Machine&, PictureState&) {}

}  // namespace picture
