// libFuzzer target: arbitrary bytes as the picture block of an executable,
// through the whole loading sequence and the decoder. Built with clang's
// -fsanitize=fuzzer,address,undefined; any read or write outside a buffer, any
// undefined behaviour, a hang or a leak of the platform's blocks is a finding.
//
// Beyond the sanitizers it checks what must hold for every input: the program
// leaves no block or file behind on its normal path; the picture drawn is the
// one that a plain decoder of the same rules draws; and the image data read
// again in a layout the input chooses, in chunks of 1 byte (a few, for a long
// stream) or of a size taken from the input, draws exactly the pixels that
// the program's own chunk size and layout drew, and ends as the plain
// decoder ended.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "picture/container.h"
#include "picture/lzw_decoder.h"
#include "picture/picture.h"
#include "platform/host/pc/dos.h"
#include "platform/host/pc/machine.h"
#include "platform/host/pc/run.h"
#include "reference_picture.h"

namespace {

constexpr uint32_t kOffset = 32;  // the executable's own bytes ahead of the block

struct World {
    std::unique_ptr<host::Machine> pc = std::make_unique<host::Machine>();
    int fd = -1;
    std::string path;
    unsigned char drawn[host::kFramebufferBytes];

    World() {
        fd = memfd_create("picture-fuzz", 0);
        if (fd < 0) abort();
        path = "/proc/self/fd/" + std::to_string(fd);
    }
    void writeExecutable(const uint8_t* data, size_t size) {
        if (ftruncate(fd, 0) != 0) abort();
        unsigned char filler[kOffset];
        memset(filler, 0x90, sizeof filler);
        if (pwrite(fd, filler, sizeof filler, 0) != static_cast<ssize_t>(sizeof filler)) abort();
        if (size > 0 && pwrite(fd, data, size, kOffset) != static_cast<ssize_t>(size)) abort();
    }
};

void fail(const char* what) {
    fprintf(stderr, "picture fuzzer: %s\n", what);
    abort();
}

// Decodes the image data from the file offset of its minimum code size byte,
// in chunks of `chunkSize`, and says how the decoding ended.
picture::DecodeEnd decodeFrom(host::Machine& pc, const std::string& path, uint32_t dataOffset, uint16_t chunkSize,
                platform::DecoderRoom room) {
    picture::ChunkReader reader;
    reader.chunkSize = chunkSize;
    if (platform::openFile(pc, path.c_str(), reader.ExeFile) != 0) fail("cannot reopen the file");
    platform::seekFile(pc, reader.ExeFile, dataOffset);
    reader.ChunkBuffer = platform::obtainBuffer(pc, chunkSize);
    picture::readChunk(pc, reader);
    const picture::DecodeEnd end = picture::decodeImageIn(room, pc, reader);
    platform::releaseBuffer(pc, reader.ChunkBuffer, chunkSize);
    platform::closeFile(pc, reader.ExeFile);
    return end;
}

// The ending that the reference's tells: it knows no broken chain from
// another invalid code, and starts no stream wider than 12 bits.
picture::DecodeEnd asReferenceTells(picture::DecodeEnd end) {
    using picture::DecodeEnd;
    return end == DecodeEnd::BrokenChain ? DecodeEnd::InvalidCode : end;
}
picture::DecodeEnd referenceEnding(fuzz::ReferenceEnd end, uint8_t minimumCodeSize) {
    using picture::DecodeEnd;
    if (minimumCodeSize > picture::kLargestMinimumCodeSize) return DecodeEnd::WideFirstCode;
    return end == fuzz::ReferenceEnd::EndCode       ? DecodeEnd::EndCode
           : end == fuzz::ReferenceEnd::InvalidCode ? DecodeEnd::InvalidCode
                                                    : DecodeEnd::DataExhausted;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    host::Machine& pc = *world.pc;
    host::resetMachine(pc);
    pc.exePath = world.path;
    pc.pictureOffset = kOffset;
    world.writeExecutable(data, size);

    picture::PictureState state;
    const picture::OpenResult result = picture::openPicture(pc, state);
    if (result != picture::OpenResult::Ready) {
        host::reclaimResources(pc);  // the program ends here; the platform reclaims
        return 0;
    }
    // Where the minimum code size byte stands, found on a copy of the state.
    picture::PictureState probe = state;
    probe.reader.chunkCursor = static_cast<uint16_t>(probe.reader.chunkCursor + 3u * probe.colourCount);
    picture::findImage(probe);
    const uint32_t dataOffset = kOffset + probe.reader.chunkCursor;

    platform::setVideoMode(pc, host::kModeGraphics);
    picture::drawPicture(pc, state);
    picture::closePicture(pc, state);
    if (!pc.blocks.empty() || !pc.openFiles.empty()) fail("a block or file left behind");
    memcpy(world.drawn, pc.pixels, sizeof world.drawn);

    // The reference reads the whole input as one chunk: only while the input
    // fits the program's chunk is that the same stream. It walks every chain
    // a byte at a time, where the layouts copy: a stream of more pixels than
    // the framebuffer holds (strings longer than the segment's window take
    // half a million) is held to the other layout's picture alone, and the
    // unit tests hold the wrap to the reference.
    constexpr size_t kMostReferencePixels = host::kFramebufferBytes;
    bool referenceDrew = false;
    fuzz::ReferenceEnd referenceEnd = fuzz::ReferenceEnd::Cut;
    if (size <= picture::kChunkSize) {
        static uint8_t expected[host::kFramebufferBytes];
        referenceEnd = fuzz::referencePicture(data, size, dataOffset - kOffset, expected, kMostReferencePixels);
        referenceDrew = referenceEnd != fuzz::ReferenceEnd::Cut;
        if (referenceDrew && memcmp(expected, world.drawn, sizeof expected) != 0)
            fail("the reference decoder drew another picture");
    }

    // Once more, in small chunks or in chunks of a size taken from the input,
    // and in the other layout or (where the reference drew the picture) the
    // program's own, the input's last byte choosing: between them the inputs
    // take both layouts through both, at a quarter of the work of all four in
    // every run, each of which cost as much as the rest of the run. Every read
    // is a system call, and read a byte at a time the few kilobytes of a long
    // stream took more than the rest of a run: streams of up to kBytewiseData
    // bytes are still read a byte at a time, which meets every way a chunk
    // can cut a code or a sub-block, and longer ones in chunks that keep to
    // about that many reads.
    constexpr size_t kBytewiseData = 64;
    const size_t dataBytes = size - (dataOffset - kOffset);
    const uint8_t last = size ? data[size - 1] : 0;
    using platform::DecoderRoom;
    const DecoderRoom other = platform::kDecoderRoom == DecoderRoom::Segment ? DecoderRoom::Roomy : DecoderRoom::Segment;
    const DecoderRoom room = referenceDrew && (last & 0x40) ? platform::kDecoderRoom : other;
    const uint16_t chunkSize = (last & 0x80) ? static_cast<uint16_t>(1 + dataBytes / kBytewiseData)
                                             : static_cast<uint16_t>(2 + (size * 131u + last) % 700);
    memset(pc.pixels, 0, sizeof pc.pixels);
    const picture::DecodeEnd end = decodeFrom(pc, world.path, dataOffset, chunkSize, room);
    if (memcmp(pc.pixels, world.drawn, sizeof world.drawn) != 0) fail("the chunk size or the layout changed the picture");
    if (referenceDrew && asReferenceTells(end) != referenceEnding(referenceEnd, data[dataOffset - kOffset]))
        fail("the decoding ended otherwise than the reference's");
    if (!pc.blocks.empty() || !pc.openFiles.empty()) fail("a block or file left behind");
    return 0;
}
