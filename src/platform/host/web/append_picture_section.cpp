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

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/host/pc/picture_record.h"
#include "platform/host/web/module_sections.h"

namespace {

using Bytes = std::vector<uint8_t>;
using host::web::kPictureSectionName;

// A GIF header, the smallest colour table, an image descriptor, the code
// size, the terminator and the trailer.
constexpr size_t kSmallestImage = 13 + 3 * 2 + 10 + 1 + 1 + 1;

int fail(const std::string& message) {
    fprintf(stderr, "append_picture_section: %s\n", message.c_str());
    return 1;
}

bool readWhole(const char* path, Bytes& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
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
    if (image.size() < kSmallestImage ||
        (memcmp(image.data(), "GIF87a", 6) != 0 && memcmp(image.data(), "GIF89a", 6) != 0))
        return fail(std::string(imagePath) + " is not a GIF image");
    memcpy(image.data(), host::kBlockSignature, host::kBlockSignatureBytes);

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

    std::ofstream out(modulePath, std::ios::binary | std::ios::trunc);
    if (!out) return fail(std::string("cannot write ") + modulePath);
    out.write(reinterpret_cast<const char*>(module.data()), static_cast<std::streamsize>(module.size()));
    out.close();
    if (!out) return fail(std::string("writing ") + modulePath + " failed");
    return 0;
}
