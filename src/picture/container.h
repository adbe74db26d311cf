// The picture block inside the executable (the picture library's own view;
// the program sees picture.h): a GIF-layout stream whose
// signature-and-version field reads "Vomel!", at the picture's offset. Its
// header (signature, logical screen descriptor, global colour table, the tag
// bytes ahead of the image separator and the image descriptor) is read from the
// first chunk alone.
//
// Where the block parts from GIF: a global colour table is required; bytes
// other than 0x2C after the table are passed over one at a time, so the first
// 0x2C is the image separator wherever it stands (an extension ahead of the
// image must not hold one); only the first image is decoded, with no local
// colour table and no interlace; its position and size are not used.
#pragma once

#include <stdint.h>

#include "picture/chunk_reader.h"
#include "picture/picture.h"
#include "platform/picture_record.h"
#include "platform/services.h"

namespace picture {

inline constexpr uint8_t kSignatureBytes = platform::kBlockSignatureBytes;
inline constexpr uint8_t kGlobalTableFlag = 0x80;     // packed byte bit 7
inline constexpr uint8_t kTableSizeMask = 0x07;       // packed byte bits 0-2
inline constexpr uint8_t kImageSeparator = 0x2C;      // ','
inline constexpr uint8_t kImageDescriptorBytes = 9;   // left, top, width, height, packed
inline constexpr uint16_t kPaletteIndexPort = platform::kDacWriteIndexPort;
inline constexpr uint16_t kPaletteDataPort = platform::kDacDataPort;

// The signature, the logical screen descriptor and the check that the first
// chunk holds the rest of the header are openPicture's (picture.h): it reads
// them in the format's order and moves chunkCursor past the descriptor.

// Port 0x3C8 to 0, then red, green, blue of each entry to port 0x3C9, each
// component shifted from 8 to 6 bits in the table itself first, so that they
// go out in one block.
void loadColourRegisters(platform::Machine& pc, uint8_t* table, uint16_t colourCount);

// Loads the colour table and moves chunkCursor past it.
void loadPalette(platform::Machine& pc, PictureState& state);

// Passes over the bytes up to the image separator, reads the image descriptor
// and leaves chunkCursor on the minimum code size byte. No byte is taken from
// beyond chunkEnd.
void findImage(PictureState& state);

}  // namespace picture
