// Where the build put the picture block into the executable.
#include "platform/host/machine.h"
#include "platform/host/picture_record.h"

namespace platform {

namespace {

// Volatile: the value is written into the file after linking, so the compiler
// must read it rather than fold the 0 it sees; used: it must survive even when
// nothing else references it (link-time optimisation included).
[[gnu::used]] volatile const PictureRecord builtRecord = {CHATTERLODE_PICTURE_RECORD_MARKER, 0};

}  // namespace

uint32_t pictureOffset(Machine& pc) { return pc.pictureOffset; }

uint32_t builtPictureOffset() { return builtRecord.offset; }

}  // namespace platform
