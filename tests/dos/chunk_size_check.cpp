// The DOS program reads its picture in smaller chunks than the program's
// kChunkSize, since both buffers must fit in its one segment. This draws each
// block given (the carried picture, the fuzz seeds) on the host's PC in both
// chunk sizes and fails unless the pixels, and how opening ended, are the same.
//
// usage: chunk_size_check CHUNK_BYTES PICTURE.gif BLOCK...
// A .gif gets the block's signature in place of its own; other files are
// blocks as they are.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <iterator>
#include <string>

#include "picture/container.h"
#include "picture/picture.h"
#include "platform/host/pc/machine.h"
#include "support/machine_fixture.h"

namespace {

constexpr uint32_t kOffset = 32;  // the executable's own bytes ahead of the block

struct Drawn {
    picture::OpenResult result;
    support::Bytes pixels;
};

Drawn draw(const support::Bytes& block, uint16_t chunkSize) {
    support::FreshMachine fresh;
    host::Machine& pc = fresh.pc;
    support::TemporaryExecutable exe(block, kOffset);
    exe.attachTo(pc);
    picture::PictureState state;
    Drawn drawn{picture::openPicture(pc, state, chunkSize), {}};
    if (drawn.result == picture::OpenResult::Ready) {
        platform::setVideoMode(pc, host::kModeGraphics);
        picture::drawPicture(pc, state);
        picture::closePicture(pc, state);
    }
    host::reclaimResources(pc);
    drawn.pixels.assign(pc.pixels, pc.pixels + sizeof pc.pixels);
    return drawn;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: chunk_size_check CHUNK_BYTES BLOCK...\n");
        return 2;
    }
    const long chunk = strtol(argv[1], nullptr, 10);
    if (chunk < 1 || chunk > 0xFFFF) {
        fprintf(stderr, "chunk_size_check: %s is no chunk size\n", argv[1]);
        return 2;
    }
    int faults = 0;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        support::Bytes block((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            fprintf(stderr, "chunk_size_check: cannot read %s\n", argv[i]);
            return 2;
        }
        const std::string name = argv[i];
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".gif") == 0 && block.size() >= 6)
            memcpy(block.data(), platform::kBlockSignature, platform::kBlockSignatureBytes);
        const Drawn whole = draw(block, picture::kChunkSize);
        const Drawn small = draw(block, static_cast<uint16_t>(chunk));
        const bool same = whole.result == small.result && whole.pixels == small.pixels;
        printf("%s: %s in chunks of %u and of %ld bytes\n", argv[i], same ? "the same pixels" : "OTHER PIXELS",
               picture::kChunkSize, chunk);
        if (!same) ++faults;
    }
    return faults ? 1 : 0;
}
