/*
 * Walks a WebAssembly module section by section to tell whether it ends in the picture section.
 * The walk reads ids, sizes and custom section names, and jumps over the rest by each stated size.
 * Number reads and the walk share one offset, `at`, which stays within the limit given because
 * each size is checked before it moves `at`.
 */
#include "platform/host/web/module_sections.h"

#include <string.h>

namespace host::web {

namespace {

// An unsigned LEB128 number of at most 32 bits at `at`, which moves past it.
bool readLeb128(const uint8_t* module, size_t size, size_t& at, uint32_t& value) {
    value = 0;
    // Five groups of seven bits cover 32 bits, lowest group first: 0x80 0x01 gives 0 + (1 << 7) =
    // 128.
    for (int shift = 0; shift < 35; shift += 7) {
        if (at >= size) return false;
        const uint8_t byte = module[at++];
        if (shift == 28 && (byte & 0x70)) return false;  // beyond 32 bits
        value |= static_cast<uint32_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return true;
    }
    return false;
}

}  // namespace

ModuleLayout findPictureSection(const uint8_t* module, size_t size, PictureSection& found) {
    if (size < sizeof kModuleHeader || memcmp(module, kModuleHeader, sizeof kModuleHeader) != 0)
        return ModuleLayout::Broken;
    const size_t nameBytes = sizeof kPictureSectionName - 1;
    bool lastIsPicture = false;
    size_t at = sizeof kModuleHeader;
    while (at < size) {
        PictureSection section;
        section.sectionAt = at;
        const uint8_t id = module[at++];
        uint32_t sectionBytes;
        // Comparing with the bytes left, instead of adding to `at`, cannot wrap where size_t has
        // 32 bits.
        if (!readLeb128(module, size, at, sectionBytes) || sectionBytes > size - at) return ModuleLayout::Broken;
        const size_t end = at + sectionBytes;
        // Cleared for each section, so a picture section with another after it gives
        // WithoutPicture, even though `found` is already filled.
        lastIsPicture = false;
        if (id == kCustomSectionId) {
            uint32_t nameLength;
            if (!readLeb128(module, end, at, nameLength) || nameLength > end - at) return ModuleLayout::Broken;
            if (nameLength == nameBytes && memcmp(module + at, kPictureSectionName, nameBytes) == 0) {
                lastIsPicture = true;
                section.blockAt = at + nameLength;
                found = section;
            }
        }
        at = end;
    }
    return lastIsPicture ? ModuleLayout::WithPicture : ModuleLayout::WithoutPicture;
}

}  // namespace host::web
