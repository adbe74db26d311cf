// The layout of a WebAssembly module as far as the picture needs it: a
// header, then sections, each an id byte, its size as unsigned LEB128 and its
// payload; a custom section (id 0) begins its payload with its name.
//
// The page's module carries the picture block as the payload of its last
// section, a custom section of the name kPictureSectionName, after the name.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace host::web {

inline constexpr char kPictureSectionName[] = "chatterlode.picture";
inline constexpr uint8_t kModuleHeader[8] = {0x00, 0x61, 0x73, 0x6D, 0x01, 0x00, 0x00, 0x00};  // "\0asm", version 1
inline constexpr uint8_t kCustomSectionId = 0;

struct PictureSection {
    size_t sectionAt = 0;  // where the section's id byte stands
    size_t blockAt = 0;    // where its payload after the name, the block, begins
};

enum class ModuleLayout : uint8_t {
    WithPicture,     // the last section is the picture section
    WithoutPicture,  // a valid layout whose last section is another
    Broken,          // no module header, or a section that runs past the end
};

// Walks the sections of `module` (`size` bytes). With WithPicture, `found`
// tells where the last section and its block begin.
ModuleLayout findPictureSection(const uint8_t* module, size_t size, PictureSection& found);

}  // namespace host::web
