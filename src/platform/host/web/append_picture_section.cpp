// Gives a freshly linked page module its picture block, as a build step after
// linking: the stored GIF image with its signature replaced by the block's,
// appended as the module's last section, a custom section (module_sections.h).
//
// usage: append_picture_section MODULE.wasm IMAGE.gif
//
// The engine skips a custom section, so the module stays valid and the bytes
// the page compiles are the same bytes the program reads its picture from, as
// the executable is on the desktop. A module that already ends with a picture
// section gets it replaced.
//
// Built by the same toolchain as the page and run by node, with the host's
// files reached directly (NODERAWFS).
#include <stdio.h>
#include <string.h>

#include <string>

#include "picture_block.h"
#include "platform/host/web/module_sections.h"

namespace {

using picture_block::Bytes;
using picture_block::readWhole;
using host::web::kPictureSectionName;

int fail(const std::string& message) {
    fprintf(stderr, "append_picture_section: %s\n", message.c_str());
    return 1;
}

void appendLeb128(Bytes& out, size_t value) {
    do {
        const uint8_t byte = value & 0x7F;
        value >>= 7;
        out.push_back(value ? (byte | 0x80) : byte);
    } while (value);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return fail("usage: append_picture_section MODULE.wasm IMAGE.gif");
    const char* modulePath = argv[1];
    const char* imagePath = argv[2];

    Bytes image;
    if (!readWhole(imagePath, image)) return fail(std::string("cannot read ") + imagePath);
    if (!picture_block::makeBlock(image)) return fail(std::string(imagePath) + " is not a GIF image");

    Bytes module;
    if (!readWhole(modulePath, module)) return fail(std::string("cannot read ") + modulePath);
    host::web::PictureSection earlier;
    switch (host::web::findPictureSection(module.data(), module.size(), earlier)) {
    case host::web::ModuleLayout::Broken: return fail(std::string(modulePath) + " is not a WebAssembly module");
    case host::web::ModuleLayout::WithPicture: module.resize(earlier.sectionAt); break;
    case host::web::ModuleLayout::WithoutPicture: break;
    }

    const size_t nameBytes = sizeof kPictureSectionName - 1;
    Bytes payload;
    appendLeb128(payload, nameBytes);
    payload.insert(payload.end(), kPictureSectionName, kPictureSectionName + nameBytes);
    payload.insert(payload.end(), image.begin(), image.end());
    module.push_back(host::web::kCustomSectionId);
    appendLeb128(module, payload.size());
    module.insert(module.end(), payload.begin(), payload.end());
    if (module.size() > UINT32_MAX) return fail(std::string(modulePath) + " is too large for a 32-bit offset");

    if (!picture_block::writeWhole(modulePath, module)) return fail(std::string("cannot write ") + modulePath);
    return 0;
}
