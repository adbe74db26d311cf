// The chunked reader, the LZW decoder and the loading sequence, on blocks built
// from their parts and written to files as the executable would hold them.
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/program.h"
#include "picture/container.h"
#include "picture/lzw_decoder.h"
#include "picture/picture.h"
#include "support/lzw_reference.h"
#include "support/picture_fixtures.h"
#include "platform/host/pc/dos.h"
#include "platform/host/pc/machine.h"
#include "platform/host/pc/run.h"
#include "support/scripted_front_end.h"

namespace picture {

// For the tests' messages.
void PrintTo(DecodeEnd end, std::ostream* out) {
    static const char* const names[] = {"EndCode", "DataExhausted", "InvalidCode", "BrokenChain", "WideFirstCode"};
    *out << names[static_cast<int>(end)];
}

namespace {

using namespace fixtures;
using host::Machine;

constexpr uint8_t kUntouched = 0xEE;  // framebuffer bytes before decoding
// The DOS program's chunk size, which its build names.
constexpr uint16_t kDosChunkSize = CHATTERLODE_DOS_CHUNK_BYTES;

// One way of reading image data: a layout of the decoder and a chunk size.
struct Reading {
    platform::DecoderRoom room;
    uint16_t chunkSize;
};
// Each layout in chunks of 1 byte (every code across refills), at the DOS
// program's chunk size and at the host's.
std::vector<Reading> readings(std::initializer_list<uint16_t> chunkSizes = {1, kDosChunkSize, kChunkSize}) {
    std::vector<Reading> out;
    for (platform::DecoderRoom room : kDecoderRooms)
        for (uint16_t chunkSize : chunkSizes) out.push_back({room, chunkSize});
    return out;
}
// The ending that the reference decoder's walk comes to, which tells no
// broken chain from another invalid code.
DecodeEnd endingOf(const reference::Walk& walk, uint8_t minimumCodeSize) {
    if (minimumCodeSize > kLargestMinimumCodeSize) return DecodeEnd::WideFirstCode;
    return walk.endCode ? DecodeEnd::EndCode : walk.invalid ? DecodeEnd::InvalidCode : DecodeEnd::DataExhausted;
}
std::string describe(const Reading& r) {
    return std::string(roomName(r.room)) + ", chunks of " + std::to_string(r.chunkSize) + " bytes";
}

struct PictureTest : ::testing::Test, support::FreshMachine {
    PictureTest() {
        memset(pc.pixels, kUntouched, sizeof pc.pixels);
    }
    // What a failed open leaves, the platform reclaims at the program's exit.
    ~PictureTest() override { host::reclaimResources(pc); }

    // The framebuffer's first `count` bytes.
    Bytes pixels(size_t count) const { return Bytes(pc.pixels, pc.pixels + count); }
    // Bytes written from offset 0 before the first untouched one.
    size_t drawn() const {
        size_t n = 0;
        while (n < host::kFramebufferBytes && pc.pixels[n] != kUntouched) ++n;
        return n;
    }
    Bytes untouchedFramebuffer() const { return Bytes(host::kFramebufferBytes, kUntouched); }

    // The block's image data decoded over an untouched framebuffer.
    DecodeEnd decodeBlock(const BlockParts& parts, const Reading& reading) {
        memset(pc.pixels, kUntouched, sizeof pc.pixels);
        TempFile file(buildBlock(parts));
        return decodeDataAt(pc, file.path(), kImageDataAt, reading.chunkSize, reading.room);
    }

    // The pixels that `decode` draws, told apart from what it leaves alone by
    // running it over two framebuffers that differ in every byte.
    Bytes decodedPixels(const std::function<void()>& decode) {
        memset(pc.pixels, 0x00, sizeof pc.pixels);
        decode();
        const Bytes overZeros(pc.pixels, pc.pixels + sizeof pc.pixels);
        memset(pc.pixels, 0xFF, sizeof pc.pixels);
        decode();
        size_t n = 0;
        while (n < overZeros.size() && overZeros[n] == pc.pixels[n]) ++n;
        return Bytes(overZeros.begin(), overZeros.begin() + static_cast<long>(n));
    }
};

// --- The chunked reader and the sub-block unpacker ---------------------------------

struct Filling {
    Bytes codeBytes;
    uint8_t pendingBlockBytes;
    bool chunkShort;
};

// Reads `stream` from a file in chunks of the sizes given (the last size for
// every chunk after), unpacking each, until a short chunk.
std::vector<Filling> readFillings(Machine& pc, const Bytes& stream, std::vector<uint16_t> sizes) {
    TempFile file(stream);
    ChunkReader reader;
    platform::openFile(pc, file.path().c_str(), reader.ExeFile);
    uint16_t largest = 1;
    for (uint16_t s : sizes) largest = s > largest ? s : largest;
    reader.ChunkBuffer = platform::obtainBuffer(pc, largest);
    Bytes storage(largest);
    CodeBuffer codes;
    codes.bytes = storage.data();
    std::vector<Filling> out;
    for (size_t i = 0;; ++i) {
        reader.chunkSize = sizes[i < sizes.size() ? i : sizes.size() - 1];
        readChunk(pc, reader);
        unpackSubBlocks(reader, codes);
        EXPECT_EQ(reader.chunkCursor, reader.chunkEnd);
        EXPECT_LE(codes.codeEnd, reader.chunkEnd);
        out.push_back({Bytes(storage.begin(), storage.begin() + codes.codeEnd), reader.pendingBlockBytes,
                       reader.chunkShort});
        if (reader.chunkShort) break;
    }
    platform::releaseBuffer(pc, reader.ChunkBuffer, largest);
    platform::closeFile(pc, reader.ExeFile);
    return out;
}

Bytes run(uint8_t from, size_t count) {
    Bytes b(count);
    for (size_t i = 0; i < count; ++i) b[i] = static_cast<uint8_t>(from + i);
    return b;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Each row: a stream read in a first chunk of `firstChunk` bytes and then in
// one chunk for the rest; what the first unpacking yields and leaves owed, and
// what the second filling holds.
struct BoundaryCase {
    const char* name;
    Bytes stream;
    uint16_t firstChunk;
    size_t firstCodeEnd;
    uint8_t pendingAfterFirst;
    Bytes secondFilling;
};

TEST_F(PictureTest, ChunkBoundariesOfEveryKind) {
    const Bytes a = run(1, 254), b = run(100, 3);
    const std::vector<BoundaryCase> cases = {
        // The length byte and 100 data bytes in the first chunk: 154 owed, and
        // the second filling goes on with the length byte behind them.
        {"inside a sub-block", concat({{254}, a, {3}, b}), 101, 100, 154, concat({Bytes(a.begin() + 100, a.end()), b})},
        {"behind a length byte", concat({{3}, b, {254}, a, {3}, b}), 5, 3, 254, concat({a, b})},
        {"behind a length byte 0", concat({{3}, b, {0}, {3}, b}), 5, 3, 0, b},
        {"behind the last data byte", concat({{3}, b, {3}, b}), 4, 3, 0, b},
        {"two zero lengths in mid-chunk", concat({{3}, b, {0}, {0}, {3}, b, {1}}), 10, 6, 0, {}},
        // A last chunk with fewer bytes than owed: copied whole, the rest owed again.
        {"short last chunk", concat({{3}, b, {200}, run(0, 50)}), 5, 3, 200, run(0, 50)},
    };
    for (const BoundaryCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto fillings = readFillings(pc, c.stream, {c.firstChunk, static_cast<uint16_t>(c.stream.size())});
        ASSERT_EQ(fillings.size(), 2u);
        EXPECT_EQ(fillings[0].codeBytes.size(), c.firstCodeEnd);
        EXPECT_EQ(fillings[0].pendingBlockBytes, c.pendingAfterFirst);
        EXPECT_EQ(fillings[1].codeBytes, c.secondFilling);
    }
    // The short last chunk leaves 150 owed; an empty chunk copies nothing and keeps them.
    auto fillings = readFillings(pc, cases.back().stream, {5, 60});
    ASSERT_EQ(fillings.size(), 2u);
    EXPECT_EQ(fillings[1].pendingBlockBytes, 150);
    fillings = readFillings(pc, concat({{3}, b, {200}}), {5, 10});
    ASSERT_EQ(fillings.size(), 2u);
    EXPECT_TRUE(fillings[1].codeBytes.empty());
    EXPECT_EQ(fillings[1].pendingBlockBytes, 200);
}

TEST_F(PictureTest, AnyChunkSizeGivesTheSameCodeBytesInTheSameOrder) {
    std::mt19937 random(7);
    Bytes stream, expected;
    for (int block = 0; block < 40; ++block) {
        uint8_t length = static_cast<uint8_t>(random() % 4 == 0 ? random() % 3 : random() % 256);
        stream.push_back(length);
        for (int i = 0; i < length; ++i) {
            uint8_t byte = static_cast<uint8_t>(random());
            stream.push_back(byte);
            expected.push_back(byte);
        }
    }
    stream.push_back(0);
    stream.push_back(';');  // the trailer, taken as a length of 59 at the end
    for (uint16_t size = 1; size <= stream.size() + 1; size = static_cast<uint16_t>(size < 300 ? size + 1 : size * 2)) {
        SCOPED_TRACE(size);
        Bytes gathered;
        auto fillings = readFillings(pc, stream, {size});
        for (const Filling& f : fillings) gathered.insert(gathered.end(), f.codeBytes.begin(), f.codeBytes.end());
        EXPECT_EQ(gathered, expected);
        EXPECT_EQ(fillings.back().pendingBlockBytes, 59);
    }
}

// --- The LZW decoder on hand-made code sequences ----------------------------------

struct CodeCase {
    const char* name;
    uint8_t minimumCodeSize;
    std::vector<uint16_t> codes;  // all of one width
    int width;
    Bytes expected;  // the pixels from offset 0; nothing after them is written
    DecodeEnd end;
};

std::vector<uint16_t> afterCodeAbove() {
    std::vector<uint16_t> codes = {256, 65, 300, 66};
    codes.insert(codes.end(), 41, 67);
    codes.insert(codes.end(), {259, 257});
    return codes;
}

Bytes afterCodeAboveDrawn() {
    Bytes drawn = {65, 65, 65, 66};
    drawn.insert(drawn.end(), 41, 67);
    drawn.insert(drawn.end(), {67, 67, 66});
    return drawn;
}

TEST_F(PictureTest, CodeSequences) {
    const std::vector<CodeCase> cases = {
        {"a code equal to nextFree", 8, {256, 65, 258, 257}, 9, {65, 65, 65}, DecodeEnd::EndCode},
        // 300 decodes as 258 would and becomes previousCode; 259 then equals
        // nextFree with no string before it to extend (the 66 is not drawn).
        {"a code above nextFree", 8, {256, 65, 300, 259, 66}, 9, {65, 65, 65}, DecodeEnd::InvalidCode},
        {"a first code that is not a root", 8, {256, 258, 65}, 9, {}, DecodeEnd::InvalidCode},
        {"clear, clear, root", 8, {256, 256, 65, 257}, 9, {65}, DecodeEnd::EndCode},
        {"end code first", 8, {257, 65}, 9, {}, DecodeEnd::EndCode},
        {"no clear at the start", 8, {65, 66, 258, 257}, 9, {65, 66, 65, 66}, DecodeEnd::EndCode},
        // Entry 259 extends 259 itself: its chain runs in a circle.
        {"a chain in a circle", 8, {256, 65, 259, 66, 259, 65}, 9, {65, 65, 65, 66}, DecodeEnd::BrokenChain},
        // Entry 259 extends 300, which no entry has become yet.
        {"a chain through a code not made yet", 8, {256, 65, 300, 66, 259, 65}, 9, {65, 65, 65, 66},
         DecodeEnd::BrokenChain},
        // 300 draws 65 65 as 258 would; entry 259 then extends 300, which the
        // 41 roots 67 define as (67, 67). So 259 draws 67 67 66 through the
        // tables, not the 65 65 66 that stands where its output began.
        {"an entry made after a code above nextFree", 8, afterCodeAbove(), 9, afterCodeAboveDrawn(),
         DecodeEnd::EndCode},
        {"minimum code size 12", 12, {4096, 65, 66}, 13, {}, DecodeEnd::WideFirstCode},
    };
    for (const Reading& reading : readings())
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(describe(reading));
        Bytes data = packCodes(c.codes, c.width);
        data.push_back(0xFF);  // one more byte, so the last code is not the data's last bit
        BlockParts parts;
        parts.minimumCodeSize = c.minimumCodeSize;
        parts.data = subBlocks(data);
        EXPECT_EQ(decodeBlock(parts, reading), c.end);
        EXPECT_EQ(drawn(), c.expected.size());
        EXPECT_EQ(pixels(c.expected.size()), c.expected);
        EXPECT_TRUE(pc.blocks.empty());  // the CodeBuffer was released, whatever the ending
    }
}

TEST_F(PictureTest, WidthGrowsToThreeBitsThenFourAtMinimumCodeSizeTwo) {
    // Entries 6 and 7 fill the 3-bit codes; the end code is then read at 4 bits.
    BitWriter writer;
    for (uint16_t code : {4, 1, 2, 6}) writer.put(code, 3);
    writer.put(1, 4);
    writer.put(5, 4);
    BlockParts parts;
    parts.minimumCodeSize = 2;
    parts.data = subBlocks(writer.finish());
    for (const Reading& reading : readings()) {
        SCOPED_TRACE(describe(reading));
        EXPECT_EQ(decodeBlock(parts, reading), DecodeEnd::EndCode);
        EXPECT_EQ(pixels(6), (Bytes{1, 2, 1, 2, 1, kUntouched}));
    }
}

TEST_F(PictureTest, RootsOfWideMinimumCodeSizesDrawTheirLowByte) {
    BlockParts parts;
    parts.minimumCodeSize = 11;  // clear 2048, end 2049, 12-bit codes from the start
    // Roots 0x341 and 0x700, then the entry of the two: no bit above the low
    // byte may reach a pixel, neither of a root nor of an entry made from one.
    parts.data = subBlocks(packCodes({2048, 0x341, 0x700, 2050, 2049}, 12));
    for (const Reading& reading : readings()) {
        SCOPED_TRACE(describe(reading));
        EXPECT_EQ(decodeBlock(parts, reading), DecodeEnd::EndCode);
        EXPECT_EQ(pixels(5), (Bytes{0x41, 0x00, 0x41, 0x00, kUntouched}));
    }
}

TEST_F(PictureTest, ACodeEndingOnTheDataLastBitWaitsForMoreData) {
    // A clear and seven roots: 72 bits, exactly 9 code bytes, and no end code.
    Bytes data = packCodes({256, 65, 65, 65, 65, 65, 65, 65}, 9);
    ASSERT_EQ(data.size(), 9u);
    for (const Reading& reading : readings())
    for (bool oneMoreByte : {false, true}) {
        SCOPED_TRACE(oneMoreByte);
        SCOPED_TRACE(describe(reading));
        Bytes withMore = data;
        if (oneMoreByte) withMore.push_back(0x00);
        BlockParts parts;
        parts.data = subBlocks(withMore);
        parts.terminator = false;  // the data is the last of the file
        EXPECT_EQ(decodeBlock(parts, reading), DecodeEnd::DataExhausted);
        EXPECT_EQ(drawn(), oneMoreByte ? 7u : 6u);
    }
}

// --- The LZW decoder on encoded images ----------------------------------------------

Bytes noise(size_t count, uint32_t colours, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes b(count);
    for (auto& p : b) p = static_cast<uint8_t>(random() % colours);
    return b;
}

// Bands of one colour, so strings grow long.
Bytes bands(size_t count, size_t bandLength) {
    Bytes b(count);
    for (size_t i = 0; i < count; ++i) b[i] = static_cast<uint8_t>(1 + (i / bandLength) % 3);
    return b;
}

// Colours 0 to period - 1 in turn.
Bytes cycle(size_t count, uint8_t period) {
    Bytes b(count);
    for (size_t i = 0; i < count; ++i) b[i] = static_cast<uint8_t>(i % period);
    return b;
}

// A run that builds the strings of one colour up to 2,100 bytes, another
// colour, and 2,050 of the first, which the encoder takes as one code.
Bytes longStringWrittenOver() {
    Bytes b(2100u * 2101u / 2, 0);
    b.push_back(1);
    b.insert(b.end(), 2050, 0);
    b.push_back(1);
    return b;
}

struct ImageCase {
    const char* name;
    Bytes pixels;
    uint8_t minimumCodeSize;
    ClearPolicy policy;
};

// Every case read in one chunk, in chunks of 1, 2 and 3 bytes and of a few
// sizes that cut sub-blocks and codes anywhere: the framebuffer ends up holding
// the pixel stream folded at 65,536.
TEST_F(PictureTest, EncodedImagesDecodeToTheirPixelsInChunksOfAnySize) {
    const std::vector<ImageCase> cases = {
        // Width growth to 12 bits and a clear code each time the table fills.
        {"noise, 256 colours", noise(64000, 256, 1), 8, ClearPolicy::WhenFull},
        {"noise, 2 colours", noise(64000, 2, 2), 2, ClearPolicy::WhenFull},
        // The table fills and stays full: codes stay 12 bits wide, nothing is added.
        {"a full table", noise(30000, 16, 3), 4, ClearPolicy::Never},
        // Codes 12 bits wide from the first: they stay 12 bits once the table is full.
        {"a full table of the widest first codes", noise(20000, 256, 6), 11, ClearPolicy::Never},
        // 70,000 pixels: the 64,001st at offset 64,000, the 65,537th at offset 0.
        {"past the framebuffer's end", noise(70000, 200, 4), 8, ClearPolicy::At4095},
        // One colour for 600,000 pixels builds strings of over 1,000 bytes,
        // longer than the scratch; they are emitted in pieces.
        {"strings longer than the scratch", Bytes(600000, 5), 8, ClearPolicy::Never},
        {"long bands", bands(300000, 7000), 2, ClearPolicy::WhenFull},
        // A table that stays full while the output wraps three times: the
        // entries' output has long been written over when they come again.
        {"a full table past the framebuffer's wrap", noise(200000, 4, 5), 2, ClearPolicy::Never},
        // One colour until its strings pass 2,100 bytes, then a string of
        // 2,050 of them again: a string longer than any window whose output
        // lies more than 65,536 bytes back.
        {"a long string written over", longStringWrittenOver(), 2, ClearPolicy::Never},
        // Three colours in turn: the strings grow past 1,000 bytes of varied
        // content, so that one put a byte off its place shows.
        {"long strings of three colours in turn", cycle(2200000, 3), 2, ClearPolicy::Never},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.name);
        BlockParts parts;
        parts.minimumCodeSize = c.minimumCodeSize;
        const Bytes codeBytes = lzwEncode(c.pixels, c.minimumCodeSize, c.policy);
        parts.data = subBlocks(codeBytes, 254);
        TempFile file(buildBlock(parts));
        const Bytes expected = foldPixels(c.pixels, untouchedFramebuffer());
        // Where the end code ends on the data's last bit, it is no code.
        const DecodeEnd end =
            endingOf(reference::walk(c.minimumCodeSize, codeBytes, [](size_t, uint8_t) {}), c.minimumCodeSize);
        for (platform::DecoderRoom room : kDecoderRooms)
        for (uint16_t chunkSize : {kChunkSize, uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{255}, uint16_t{4097},
                                   kDosChunkSize}) {
            SCOPED_TRACE(chunkSize);
            SCOPED_TRACE(roomName(room));
            memset(pc.pixels, kUntouched, sizeof pc.pixels);
            EXPECT_EQ(decodeDataAt(pc, file.path(), kImageDataAt, chunkSize, room), end);
            ASSERT_EQ(memcmp(pc.pixels, expected.data(), expected.size()), 0);
            if (c.pixels.size() == 70000) {
                EXPECT_EQ(pc.pixels[64000], c.pixels[64000]);
                EXPECT_EQ(pc.pixels[0], c.pixels[65536]);
                EXPECT_EQ(pc.pixels[4463], c.pixels[69999]);
                EXPECT_EQ(pc.pixels[4464], c.pixels[4464]);
            }
        }
    }
}

// Damaged streams drawn as the reference decoder draws them, in each layout
// and chunk size, and ended as it ends them: encoded images with bytes
// overwritten at random (codes above nextFree, chains through entries made
// from them, circles, wrong widths), and random codes near the table's edge.
TEST_F(PictureTest, DamagedStreamsDrawAndEndAsTheReferenceDecoderDoes) {
    std::mt19937 random(11);
    struct Stream {
        uint8_t minimumCodeSize;
        Bytes codeBytes;
    };
    std::vector<Stream> streams;
    for (int i = 0; i < 24; ++i) {
        const uint8_t m = static_cast<uint8_t>(i % 3 == 0 ? 2 : i % 3 == 1 ? 4 : 8);
        Bytes codeBytes = lzwEncode(noise(3000 + 500 * i, 1u << m, 100 + i), m, ClearPolicy::Never);
        for (int hit = 0; hit <= i % 4; ++hit) codeBytes[random() % codeBytes.size()] = static_cast<uint8_t>(random());
        streams.push_back({m, codeBytes});
    }
    for (int i = 0; i < 24; ++i) {
        BitWriter writer;
        writer.put(256, 9);
        uint16_t nextFree = 258;
        for (int n = 0; n < 300; ++n, ++nextFree) {
            const uint16_t width = nextFree < 511 ? 9 : 10;
            writer.put(static_cast<uint16_t>(random() % 4 == 0 ? random() % 256 : nextFree - 4 + random() % 8), width);
        }
        streams.push_back({8, writer.finish()});
    }
    for (const Stream& stream : streams) {
        uint8_t expected[host::kFramebufferBytes];
        memset(expected, kUntouched, sizeof expected);
        const reference::Walk walk = reference::decode(stream.minimumCodeSize, stream.codeBytes, expected);
        const DecodeEnd end = endingOf(walk, stream.minimumCodeSize);
        BlockParts parts;
        parts.minimumCodeSize = stream.minimumCodeSize;
        parts.data = subBlocks(stream.codeBytes);
        for (const Reading& reading : readings({1, 7, kDosChunkSize, kChunkSize})) {
            SCOPED_TRACE(describe(reading));
            const DecodeEnd ours = decodeBlock(parts, reading);
            // The reference tells no chain from no string: both are invalid codes there.
            EXPECT_EQ(ours == DecodeEnd::BrokenChain ? DecodeEnd::InvalidCode : ours, end);
            ASSERT_EQ(memcmp(pc.pixels, expected, sizeof expected), 0);
        }
    }
}

// --- The container and the loading sequence ---------------------------------------

// A block like the carried one: 256 colours, one image at 0, 0 of 320x200.
Bytes pictureStream() { return noise(64000, 256, 9); }

BlockParts carriedLikeParts() {
    BlockParts parts;
    parts.colourTable.resize(kFullTableBytes);
    for (size_t i = 0; i < kFullTableBytes; ++i) parts.colourTable[i] = static_cast<uint8_t>(255 - i);
    parts.colourTable[0] = 255;  // 63 in the register
    parts.colourTable[1] = 3;    // 0
    parts.colourTable[2] = 4;    // 1
    parts.data = subBlocks(lzwEncode(pictureStream(), 8, ClearPolicy::At4095), 254);
    return parts;
}

struct LoadingTest : PictureTest {
    std::unique_ptr<TempFile> file;
    PictureState state;

    OpenResult open(const Bytes& block, uint16_t chunkSize = kChunkSize) {
        host::reclaimResources(pc);
        file = std::make_unique<TempFile>(executableWith(block));
        pc.exePath = file->path();
        pc.pictureOffset = kFixtureOffset;
        state = PictureState{};
        return openPicture(pc, state, chunkSize);
    }
};

TEST_F(LoadingTest, CarriedLayoutLoadsAllColoursFindsTheImageAndDecodesIt) {
    const BlockParts parts = carriedLikeParts();
    ASSERT_EQ(open(buildBlock(parts)), OpenResult::Ready);
    EXPECT_EQ(state.reader.chunkCursor, kHeaderBytes);
    EXPECT_EQ(state.bitsPerPixel, 8);
    EXPECT_EQ(state.colourCount, 256);
    platform::setVideoMode(pc, host::kModeGraphics);
    loadPalette(pc, state);
    EXPECT_EQ(state.reader.chunkCursor, kSeparatorAt);
    findImage(state);
    EXPECT_EQ(state.reader.chunkCursor, kImageDataAt);
    EXPECT_EQ(state.imageWidth, 320);
    EXPECT_EQ(state.imageHeight, 200);
    EXPECT_EQ(pc.dac[0][0], 63);
    EXPECT_EQ(pc.dac[0][1], 0);
    EXPECT_EQ(pc.dac[0][2], 1);
    for (int i = 1; i < 256; ++i)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(pc.dac[i][c], parts.colourTable[3 * i + c] >> 2);
    decodeImage(pc, state.reader, state.imageLeft, state.imageTop, state.imageWidth, state.imageHeight,
                state.bitsPerPixel);
    EXPECT_EQ(pixels(64000), pictureStream());
    EXPECT_EQ(pc.pixels[64000], 0);  // as the mode switch left it
    closePicture(pc, state);
    EXPECT_TRUE(support::holdsNothing(pc));
}

TEST_F(LoadingTest, TwoColoursTagBytesAndAnOffsetDescriptor) {
    BlockParts parts;
    parts.packed = 0x80;  // table flag, 2 colours
    parts.colourTable = {255, 128, 4, 8, 12, 16};
    parts.tagBytes = {0x21, 0xF9, 0x04};  // passed over one at a time
    parts.left = 10, parts.top = 10, parts.width = 100, parts.height = 50;
    const Bytes image = noise(5000, 2, 5);
    parts.minimumCodeSize = 2;
    parts.data = subBlocks(lzwEncode(image, 2));
    ASSERT_EQ(open(buildBlock(parts)), OpenResult::Ready);
    EXPECT_EQ(state.bitsPerPixel, 1);
    EXPECT_EQ(state.colourCount, 2);
    memset(pc.dac, 0x2A, sizeof pc.dac);
    loadPalette(pc, state);
    const size_t tagsAt = kHeaderBytes + parts.colourTable.size();
    EXPECT_EQ(state.reader.chunkCursor, tagsAt);
    findImage(state);
    EXPECT_EQ(state.reader.chunkCursor, tagsAt + parts.tagBytes.size() + kImageHeaderBytes);
    EXPECT_EQ(state.imageLeft, 10);
    EXPECT_EQ(state.imageHeight, 50);
    const uint8_t loaded[2][3] = {{63, 32, 1}, {2, 3, 4}};
    EXPECT_EQ(memcmp(pc.dac, loaded, sizeof loaded), 0);
    EXPECT_EQ(pc.dac[2][0], 0x2A);  // registers past the table keep what they had
    EXPECT_EQ(pc.dac[255][2], 0x2A);
    decodeImage(pc, state.reader, state.imageLeft, state.imageTop, state.imageWidth, state.imageHeight,
                state.bitsPerPixel);
    EXPECT_EQ(pixels(5000), image);  // from offset 0, whatever the descriptor says
    EXPECT_EQ(drawn(), 5000u);
}

TEST_F(LoadingTest, FailuresInTheOrderTested) {
    const Bytes good = buildBlock(carriedLikeParts());
    auto with = [&](size_t at, uint8_t value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    auto upTo = [&](size_t length) { return Bytes(good.begin(), good.begin() + static_cast<long>(length)); };
    auto renamed = [&](const char* signature) {
        Bytes b = good;
        memcpy(b.data(), signature, 6);
        return b;
    };
    Bytes noSeparator = upTo(kSeparatorAt);
    noSeparator.insert(noSeparator.end(), 400, 0x21);
    struct Case {
        const char* name;
        Bytes block;
        OpenResult expected;
    };
    const std::vector<Case> cases = {
        {"upper case signature", renamed("VOMEL!"), OpenResult::ProgramDamaged},
        {"lower case signature", renamed("vomel!"), OpenResult::ProgramDamaged},
        {"the standard's signature", renamed("GIF89a"), OpenResult::ProgramDamaged},
        {"nothing at the offset", {}, OpenResult::ProgramDamaged},
        {"half a signature", upTo(3), OpenResult::ProgramDamaged},
        {"no global colour table", with(kPackedAt, 0x77), OpenResult::PictureDamaged},
        {"a descriptor cut before its packed byte", upTo(kPackedAt), OpenResult::PictureDamaged},
        {"a descriptor cut after its packed byte", upTo(kPackedAt + 1), OpenResult::PictureDamaged},
        {"a colour table cut short", upTo(500), OpenResult::PictureDamaged},
        {"no minimum code size byte", upTo(kImageDataAt), OpenResult::PictureDamaged},
        {"no separator after the table", noSeparator, OpenResult::PictureDamaged},
        {"the header and one byte", upTo(kImageDataAt + 1), OpenResult::Ready},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(open(c.block), c.expected);
    }
    // The header must fit the first chunk, its minimum code size byte too.
    EXPECT_EQ(open(good, kImageDataAt), OpenResult::PictureDamaged);
    EXPECT_EQ(open(good, kImageDataAt + 1), OpenResult::Ready);

    pc.exePath = "/nonexistent/chatterlode";
    state = PictureState{};
    EXPECT_EQ(openPicture(pc, state), OpenResult::FileAccessError);
}

TEST_F(LoadingTest, SamePictureWhateverTheChunkSize) {
    const Bytes block = buildBlock(carriedLikeParts());
    for (uint16_t chunkSize : {uint16_t{kImageDataAt + 1}, uint16_t{kImageDataAt + 2}, uint16_t{1000}, uint16_t{4096},
                               kChunkSize}) {
        SCOPED_TRACE(chunkSize);
        memset(pc.pixels, kUntouched, sizeof pc.pixels);
        ASSERT_EQ(open(block, chunkSize), OpenResult::Ready);
        drawPicture(pc, state);
        EXPECT_EQ(pixels(64000), pictureStream());
        EXPECT_EQ(pc.pixels[64000], kUntouched);
        closePicture(pc, state);
    }
}

// The carried picture as stored in the source tree, with the program's
// signature in place of the standard's.
Bytes carriedBlock() {
    std::string path = __FILE__;
    path = path.substr(0, path.rfind("/src/")) + "/assets/tovik.gif";
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return {};
    Bytes b;
    int ch;
    while ((ch = fgetc(f)) != EOF) b.push_back(static_cast<uint8_t>(ch));
    fclose(f);
    if (b.size() >= 6) memcpy(b.data(), platform::kBlockSignature, platform::kBlockSignatureBytes);
    return b;
}

TEST_F(LoadingTest, CarriedPictureIs64000PixelsInOneChunkAndInChunksOfAnySize) {
    const Bytes block = carriedBlock();
    if (block.empty()) GTEST_SKIP() << "no stored picture in the source tree";
    const Bytes picture = decodedPixels([&] {
        ASSERT_EQ(open(block), OpenResult::Ready);
        EXPECT_TRUE(state.reader.chunkShort);  // one chunk holds it all
        EXPECT_EQ(state.colourCount, 256);
        drawPicture(pc, state);
        EXPECT_EQ(state.reader.pendingBlockBytes, 59);  // the trailer, taken as a length
        closePicture(pc, state);
    });
    EXPECT_EQ(picture.size(), 64000u);
    for (platform::DecoderRoom room : kDecoderRooms)
        for (uint16_t chunkSize : {uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{7}, uint16_t{254}, uint16_t{255},
                                   uint16_t{256}, uint16_t{1000}, kDosChunkSize, uint16_t{14170}}) {
            SCOPED_TRACE(chunkSize);
            SCOPED_TRACE(roomName(room));
            EXPECT_EQ(decodedPixels([&] {
                          EXPECT_EQ(decodeDataAt(pc, file->path(), kFixtureOffset + kImageDataAt, chunkSize, room),
                                    DecodeEnd::EndCode);
                      }),
                      picture);
        }
}

// --- The loading sequence in the program's run ----------------------------------------

struct RunTest : LoadingTest {
    support::ScriptedFrontEnd keys;

    int runProgram(const std::string& typed) {
        keys.add(typed);
        return host::runProgramOn(pc, keys, [](Machine& m) { app::programEntry(m); });
    }
    std::string row(int index) { return support::textRow(pc, index); }
};

TEST_F(RunTest, EachFailureEndsTheRunWithItsMessageBelowThePrompt) {
    struct Case {
        const char* name;
        Bytes block;
        bool missing;
        std::string message;
    };
    Bytes flagClear = buildBlock(carriedLikeParts());
    flagClear[kPackedAt] = 0x77;
    const std::vector<Case> cases = {
        {"missing executable", {}, true, "Tovik says there was a file access error!"},
        {"no signature", Bytes(2000, 0x90), false, "Tovik says this program is damaged!"},
        {"no global colour table", flagClear, false, "Tovik says his picture is damaged!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::resetMachine(pc);
        keys = support::ScriptedFrontEnd{};
        file = std::make_unique<TempFile>(executableWith(c.block));
        pc.exePath = c.missing ? "/nonexistent/chatterlode" : file->path();
        pc.pictureOffset = kFixtureOffset;
        EXPECT_EQ(runProgram(" "), 0);
        EXPECT_EQ(pc.mode, host::kModeText);  // the graphics mode was never entered
        // The prompt scrolled up to row 23, the message on row 24 in colour 12.
        EXPECT_EQ(row(22).substr(0, 14), "Now press spac");
        EXPECT_EQ(row(23).substr(0, c.message.size()), c.message);
        EXPECT_EQ(pc.text[23][0].attribute, 0x0C);
        EXPECT_EQ(pc.cursorRow, 24);
        EXPECT_EQ(pc.cursorColumn, 0);
        EXPECT_EQ(pc.textAttribute, 0x07);
    }
}

TEST_F(RunTest, ThePictureIsDrawnBeforeTheFirstTurnAndReleasedAtTheEnd) {
    const BlockParts parts = carriedLikeParts();
    file = std::make_unique<TempFile>(executableWith(buildBlock(parts)));
    pc.exePath = file->path();
    pc.pictureOffset = kFixtureOffset;
    bool sawPicture = false;
    keys.observer = [&](const Machine& m) {
        if (m.mode != host::kModeGraphics || sawPicture) return;
        sawPicture = true;
        const Bytes expected = pictureStream();
        EXPECT_EQ(memcmp(m.pixels + 64 * 320, expected.data() + 64 * 320, 64000 - 64 * 320), 0);
        EXPECT_EQ(m.dac[0][0], 63);
        EXPECT_EQ(m.openFiles.size(), 1u);
    };
    EXPECT_EQ(runProgram(" bye\r"), 0);
    EXPECT_TRUE(sawPicture);
    EXPECT_TRUE(support::holdsNothing(pc));
}

}  // namespace
}  // namespace picture
