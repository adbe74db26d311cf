// Facts of the program's file that the program, the DOS start-up, the host and
// the build's tools all read: the signature that opens the picture block, and
// the patchable record through which the build tells the program where that
// block begins. The linker cannot know the offset: the block is appended to
// the executable after linking, so the record is linked in with offset 0 and
// the embedding step (picture_embedder) finds it by its marker and writes the
// block's offset into it.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace platform {

// The block's signature, which replaces the image's "GIF87a" or "GIF89a".
inline constexpr uint8_t kBlockSignature[6] = {'V', 'o', 'm', 'e', 'l', '!'};
inline constexpr uint8_t kBlockSignatureBytes = sizeof kBlockSignature;

// Sixteen bytes (the terminating NUL included) that occur once in the
// executable: at the record.
#define CHATTERLODE_PICTURE_RECORD_MARKER "<pictureOffset>"
inline constexpr size_t kPictureRecordMarkerBytes = 16;

struct PictureRecord {
    char marker[kPictureRecordMarkerBytes];
    uint32_t offset;  // host byte order; 0 until the block is embedded
};
static_assert(sizeof(CHATTERLODE_PICTURE_RECORD_MARKER) == kPictureRecordMarkerBytes);
static_assert(offsetof(PictureRecord, offset) == kPictureRecordMarkerBytes);

}  // namespace platform
