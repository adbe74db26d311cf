// The patchable record through which the build tells the program where its
// picture block begins. The linker cannot know that offset: the block is
// appended to the executable after linking, so the record is linked in with
// offset 0 and the embedding step (picture_embedder) finds it by its marker
// and writes the block's offset into it.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace host {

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

// The block's signature, which replaces the image's "GIF87a" or "GIF89a".
inline constexpr char kBlockSignature[7] = "Vomel!";
inline constexpr size_t kBlockSignatureBytes = 6;

}  // namespace host
