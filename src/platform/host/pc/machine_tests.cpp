// The emulated PC's services, driven as the program drives them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/line_input.h"
#include "platform/host/pc/cp852.h"
#include "platform/host/pc/font.h"
#include "platform/host/pc/vga.h"
#include "platform/host/pc/dos.h"
#include "platform/host/pc/machine.h"
#include "platform/host/pc/run.h"
#include "platform/host/pc/raster.h"
#include "support/machine_fixture.h"

namespace host {
namespace {

using support::ScriptedFrontEnd;
using support::cellRow;
using support::textRow;

struct MachineTest : ::testing::Test, support::FreshMachine {
    ScriptedFrontEnd keys;
    app::HeldLine held;

    MachineTest() { pc.frontEnd = &keys; }

    std::string readOneLine(const std::string& typed) {
        keys.add(typed);
        Text255 line;
        app::readLine(pc, held, line);
        return std::string(reinterpret_cast<const char*>(line.chars), line.length);
    }
};

TEST_F(MachineTest, TextOutputWrapsAtColumn80AndScrollsAtTheBottomRow) {
    setTextColor(pc, 14);
    setTextBackground(pc, 1);
    EXPECT_EQ(pc.textAttribute, 0x1E);
    clearScreen(pc);
    EXPECT_EQ(pc.text[24][79].attribute, 0x1E);
    writeText(pc, text::ref("top"));
    for (int row = 1; row < 25; ++row) endLine(pc);
    EXPECT_EQ(textRow(pc, 0).substr(0, 3), "top");  // 24 line ends reach row 25 without a scroll
    endLine(pc);
    EXPECT_EQ(textRow(pc, 0), std::string(80, ' '));  // the 25th scrolls
    EXPECT_EQ(pc.cursorRow, 24);
    EXPECT_EQ(pc.cursorColumn, 0);

    setTextColor(pc, 7);
    setTextBackground(pc, 0);
    clearScreen(pc);
    for (int i = 0; i < 81; ++i) writeChar(pc, 'x');
    EXPECT_EQ(pc.cursorRow, 1);
    EXPECT_EQ(pc.cursorColumn, 1);
    writeNumber(pc, -2147483647 - 1);
    writeNumber(pc, 0);
    EXPECT_EQ(textRow(pc, 1).substr(0, 13), "x-21474836480");
}

TEST_F(MachineTest, TeletypePaintsWholeCellsAndWrapsAfterColumn39) {
    setVideoMode(pc, kModeGraphics);
    memset(pc.pixels, 0x55, kVisiblePixels);  // a picture under the text
    setCursorCell(pc, 38, 2);
    drawText(pc, text::ref("AB C"), 9);
    // 'A' and 'B' at columns 38 and 39, then column 0 of row 3.
    EXPECT_EQ(cellRow(pc, 2).substr(38), "AB");
    EXPECT_EQ(cellRow(pc, 3).substr(0, 2), " C");
    EXPECT_EQ(pc.cursorColumn, 2);
    EXPECT_EQ(pc.cursorRow, 3);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            uint8_t expected = (kGlyphs8x8['A'][y] & (0x80 >> x)) ? 9 : 0;
            EXPECT_EQ(pc.pixels[(16 + y) * 320 + 38 * 8 + x], expected);
            EXPECT_EQ(pc.pixels[(24 + y) * 320 + x], 0);  // the space: all index 0
        }
    }
    EXPECT_EQ(pc.pixels[24 * 320 + 16], 0x55);  // the cell after the text is untouched
    EXPECT_EQ(pc.graphicsText[3][1].colour, 9);
    EXPECT_FALSE(pc.graphicsText[3][2].drawn);

    // At the bottom right the next character scrolls the cells up by one row.
    setCursorCell(pc, 39, 24);
    drawText(pc, text::ref("Z"), 8);
    EXPECT_EQ(cellRow(pc, 23)[39], 'Z');
    EXPECT_EQ(cellRow(pc, 2).substr(0, 2), " C");
    EXPECT_EQ(pc.cursorRow, 24);

    setVideoMode(pc, kModeGraphics);  // a mode set clears pixels and cells
    EXPECT_EQ(pc.pixels[24 * 320 + 16], 0);
    EXPECT_FALSE(pc.graphicsText[23][39].drawn);
}

TEST_F(MachineTest, ColourRegistersTakeTripletsFromTheDataPortAndWrap) {
    writePort(pc, kDacWriteIndexPort, 254);
    const uint8_t values[] = {1, 2, 3, 0xFF, 0x40, 63, 7, 8, 9};
    for (uint8_t v : values) writePort(pc, kDacDataPort, v);
    EXPECT_EQ(pc.dac[254][0], 1);
    EXPECT_EQ(pc.dac[255][0], 63);  // six bits are kept
    EXPECT_EQ(pc.dac[255][1], 0);
    EXPECT_EQ(pc.dac[0][2], 9);     // register 255 is followed by 0
    writePort(pc, kDacWriteIndexPort, 5);
    writePort(pc, kDacDataPort, 10);
    writePort(pc, 0x3C7, 1);        // another port changes nothing
    writePort(pc, kDacDataPort, 11);
    EXPECT_EQ(pc.dac[5][1], 11);
}

// The mode set loads the firmware's colours: a picture with a smaller table
// leaves the rest as they were, so text drawn in 7, 8 or 9 stays readable.
TEST_F(MachineTest, ModeSetLoadsTheFirmwaresDefaultColours) {
    memset(pc.dac, 0, sizeof pc.dac);
    setVideoMode(pc, kModeGraphics);
    struct Entry {
        int index;
        uint8_t r, g, b;
    } entries[] = {
        {0, 0, 0, 0},          {7, 42, 42, 42},   {8, 21, 21, 21},     {9, 21, 21, 63},  {14, 63, 63, 21},
        {16, 0, 0, 0},         {23, 24, 24, 24},  {31, 63, 63, 63},    {32, 0, 0, 63},   {36, 63, 0, 63},
        {40, 63, 0, 0},        {44, 63, 63, 0},   {48, 0, 63, 0},      {52, 0, 63, 63},  {55, 0, 16, 63},
        {56, 31, 31, 63},      {80, 45, 45, 63},  {104, 0, 0, 28},     {176, 0, 0, 16},  {247, 11, 12, 16},
        {248, 0, 0, 0},        {255, 0, 0, 0},
    };
    for (const Entry& e : entries) {
        EXPECT_EQ(pc.dac[e.index][0], e.r) << "register " << e.index;
        EXPECT_EQ(pc.dac[e.index][1], e.g) << "register " << e.index;
        EXPECT_EQ(pc.dac[e.index][2], e.b) << "register " << e.index;
    }
    // The one conversion to 8 bits that every front end shows.
    EXPECT_EQ(registerColour(pc, 9), (Rgb{85, 85, 255}));
    EXPECT_EQ(textColour(7), (Rgb{170, 170, 170}));
    EXPECT_EQ(textColour(6), (Rgb{170, 85, 0}));
    for (int v = 0; v < 64; ++v) EXPECT_EQ(dacToRgb(static_cast<uint8_t>(v)) >> 2, v);
}

// The core's only ways into the framebuffer: copies in, and copies within,
// both wrapping at 65,536; a copy within to a higher, overlapping offset
// repeats its source, as a rising byte-by-byte move does.
TEST_F(MachineTest, FramebufferCopiesWrapAndRise) {
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    copyToFramebuffer(pc, 65534, bytes, 5);
    EXPECT_EQ(pc.pixels[65534], 1);
    EXPECT_EQ(pc.pixels[65535], 2);
    EXPECT_EQ(pc.pixels[0], 3);
    EXPECT_EQ(pc.pixels[2], 5);
    copyWithinFramebuffer(pc, 100, 65534, 5);  // a wrapped source
    EXPECT_EQ(std::string(pc.pixels + 100, pc.pixels + 105), std::string("\1\2\3\4\5"));
    copyWithinFramebuffer(pc, 102, 100, 6);  // overlapping, higher: the first two repeat
    EXPECT_EQ(std::string(pc.pixels + 100, pc.pixels + 108), std::string("\1\2\1\2\1\2\1\2"));
    copyWithinFramebuffer(pc, 65535, 100, 3);  // a wrapped destination
    EXPECT_EQ(pc.pixels[65535], 1);
    EXPECT_EQ(pc.pixels[0], 2);
    EXPECT_EQ(pc.pixels[1], 1);
    storeFramebufferByte(pc, 64000, 77);
    EXPECT_EQ(pc.pixels[64000], 77);
}

TEST_F(MachineTest, ExtendedKeysComeAsZeroThenTheirScanCode) {
    keys.add(std::string("\0\x48" "a\0\0", 5));
    EXPECT_EQ(readKey(pc), 0);
    EXPECT_EQ(readKey(pc), 0x48);
    EXPECT_EQ(readKey(pc), 'a');
    EXPECT_EQ(readKey(pc), 0);
    EXPECT_EQ(readKey(pc), 0);
    try {
        readKey(pc);
        FAIL() << "input ended, the read must end the run";
    } catch (const RunEnd& exit) {
        EXPECT_EQ(exit.code, 1);
        EXPECT_TRUE(exit.inputEnded);
    }
}

TEST_F(MachineTest, LineInputEditingKeys) {
    const std::string longLine(130, 'x');
    struct Case {
        std::string typed;
        std::string line;
    } cases[] = {
        {"abc\r", "abc"},
        {"abc\bd\r", "abd"},
        {"ab\x13" "c\r", "ac"},                      // Ctrl-S removes one
        {"\b\bq\r", "q"},                            // nothing to remove
        {"abc\x1bx\r", "x"},                         // Esc removes all
        {"abc\x01x\r", "x"},                         // Ctrl-A removes all
        {"\x03" "a\x02\x7f\x0a\t\r", "a\x7f"},       // control codes ignored, 127 is a character
        {std::string("\0\x48" "a\0\x1c\0\x0e\r", 9), "a"},  // extended keys, even scan 0x1C or 0x0E
        {longLine + "\r", std::string(126, 'x')},
        {std::string(126, 'y') + "\bz\r", std::string(125, 'y') + "z"},
        {"\xA5\xFF\x80\r", "\xA5\xFF\x80"},
    };
    for (const Case& c : cases) {
        resetMachine(pc);
        held = app::HeldLine{};
        EXPECT_EQ(readOneLine(c.typed), c.line) << "typed: " << c.typed;
    }
}

TEST_F(MachineTest, CtrlDAndCtrlFBringBackHeldCharacters) {
    struct Case {
        std::string before;  // lines typed first, each ending in Enter
        std::string typed;
        std::string line;
    } cases[] = {
        {"hello\r", "\x04\x04\r", "he"},
        {"hello\r", "\x06\r", "hello"},
        {"hello\r", "HE\x06\r", "HEllo"},
        {"", "abc\b\b\x06\r", "abc"},          // removed characters come back
        {"", "abc\x1b\x04\r", "a"},
        {"hello\r" "ab\r", "\x06\r", "ab"},    // the Enter of the line before ends the held text
        {"hi\r", "\x06\x06\x04\r", "hi"},
        {"", "\x06\x04\r", ""},
        {std::string(126, 'k') + "\r", "\x06\r", std::string(126, 'k')},
    };
    for (const Case& c : cases) {
        resetMachine(pc);
        held = app::HeldLine{};
        for (size_t start = 0; start < c.before.size();) {
            size_t end = c.before.find('\r', start) + 1;
            readOneLine(c.before.substr(start, end - start));
            start = end;
        }
        EXPECT_EQ(readOneLine(c.typed), c.line) << "after: " << c.before << " typed: " << c.typed;
    }
}

TEST_F(MachineTest, LineInputEchoesInTheTextAttributeAndWrapsAt80) {
    setTextColor(pc, 7);
    setCursorCell(pc, 78, 3);
    readOneLine("abcd\b\r");
    EXPECT_EQ(textRow(pc, 3).substr(78), "ab");
    EXPECT_EQ(textRow(pc, 4).substr(0, 2), "c ");  // the removed 'd' was overwritten by a space
    EXPECT_EQ(pc.text[4][0].attribute, 0x07);
    EXPECT_EQ(pc.cursorColumn, 0);  // Enter: column 0 of the next row
    EXPECT_EQ(pc.cursorRow, 5);

    // In the graphics mode the attribute is the colour index, and cells past
    // column 39 are off the screen.
    setVideoMode(pc, kModeGraphics);
    setCursorCell(pc, 1, 4);
    setTextColor(pc, 7);
    readOneLine(std::string(45, 'w') + "\b\b\r");
    EXPECT_EQ(cellRow(pc, 4).substr(1), std::string(39, 'w'));
    EXPECT_EQ(pc.graphicsText[4][1].colour, 7);
    EXPECT_FALSE(pc.graphicsText[5][0].drawn);  // the echo went on at column 40 of row 4
    EXPECT_EQ(pc.cursorRow, 5);
}

// Obtaining `size` bytes ends the run with 203 and its report.
void expectRefusal(Machine& pc, uint16_t size) {
    try {
        obtainBuffer(pc, size);
        ADD_FAILURE() << "a block of " << size << " bytes was given";
    } catch (const RunEnd& exit) {
        EXPECT_EQ(exit.code, kOutOfMemoryExitCode);
    }
    EXPECT_EQ(pc.exitReport,
              "Runtime error 203: not enough memory for a buffer of " + std::to_string(size) + " bytes.");
}

TEST_F(MachineTest, RefusedBufferEndsTheRunWith203AndAReport) {
    pc.memoryLimit = 40000;
    uint8_t* first = obtainBuffer(pc, 31841);
    ASSERT_NE(first, nullptr);
    expectRefusal(pc, 31841);  // the second buffer does not fit
    releaseBuffer(pc, first, 31841);
    EXPECT_EQ(pc.memoryInUse, 0u);
    uint8_t* again = obtainBuffer(pc, 31841);  // released memory can be had again
    reclaimResources(pc);
    EXPECT_TRUE(pc.blocks.empty());
    (void)again;
}

// Blocks come from the machine's own memory as DOS cuts them: first fit,
// each on a paragraph behind a paragraph of its own, a released place taken
// again; a block that no gap holds is refused even where the count of bytes
// in use would let it be.
TEST_F(MachineTest, BlocksAreCutFromTheMachinesMemoryFirstFit) {
    const auto inMemory = [&](const uint8_t* block, size_t size) {
        return block >= pc.memory + kParagraphBytes && block + size <= pc.memory + sizeof pc.memory &&
               reinterpret_cast<uintptr_t>(block) % kParagraphBytes == 0;
    };
    uint8_t* first = obtainBuffer(pc, 100);
    uint8_t* second = obtainBuffer(pc, 31841);
    uint8_t* third = obtainBuffer(pc, 0);
    EXPECT_TRUE(inMemory(first, 100) && inMemory(second, 31841) && inMemory(third, 1));
    EXPECT_GE(second, first + 100 + kParagraphBytes);
    EXPECT_GE(third, second + 31841 + kParagraphBytes);
    memset(second, 0xA5, 31841);  // all of it the program's
    releaseBuffer(pc, first, 100);
    EXPECT_EQ(obtainBuffer(pc, 64), first);  // the first gap that holds it
    releaseBuffer(pc, second, 31841);
    EXPECT_EQ(pc.memoryInUse, 64u);
    reclaimResources(pc);
    EXPECT_TRUE(pc.blocks.empty());

    // Eight blocks of 65,535 bytes are within the count but not, with their
    // paragraphs, within the memory.
    for (int i = 0; i < 7; ++i) ASSERT_NE(obtainBuffer(pc, 65535), nullptr);
    ASSERT_LE(8u * 65535, pc.memoryLimit);
    expectRefusal(pc, 65535);
}

TEST_F(MachineTest, FilesAreReadOnlyAndReadsStopAtTheEnd) {
    const support::TempFile file(support::Bytes{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
    const char* path = file.path().c_str();

    FileHandle handle = 0;
    EXPECT_NE(openFile(pc, "/nonexistent/chatterlode", handle), 0);
    ASSERT_EQ(openFile(pc, path, handle), 0);
    uint8_t buffer[16] = {};
    seekFile(pc, handle, 7);
    EXPECT_EQ(readBlock(pc, handle, buffer, 16), 3);
    EXPECT_EQ(buffer[0], '7');
    seekFile(pc, handle, 100000);  // past the end: reads give nothing
    EXPECT_EQ(readBlock(pc, handle, buffer, 16), 0);
    ASSERT_EQ(pc.openFiles.size(), 1u);
    EXPECT_EQ(write(pc.openFiles[0].fd, "x", 1), -1);  // opened for reading only
    EXPECT_EQ(readBlock(pc, static_cast<FileHandle>(handle + 1), buffer, 16), 0);  // not a handle of ours
    closeFile(pc, handle);
    EXPECT_TRUE(pc.openFiles.empty());
}

// Handles are DOS's, the lowest free from 5 on, each with a position of its
// own; the program's own path reads the image held since the start, which
// closing its handles leaves open.
TEST_F(MachineTest, HandlesKeepTheirOwnPositionsOverTheHeldImage) {
    const support::TempFile file(support::Bytes{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
    pc.exePath = "/the/running/image";
    pc.exeImage = open(file.path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(pc.exeImage, 0);
    FileHandle first = 0, second = 0, third = 0;
    ASSERT_EQ(openFile(pc, pc.exePath.c_str(), first), 0);
    ASSERT_EQ(openFile(pc, pc.exePath.c_str(), second), 0);
    EXPECT_EQ(first, kFirstFileHandle);
    EXPECT_EQ(second, kFirstFileHandle + 1);
    uint8_t bytes[4] = {};
    seekFile(pc, first, 6);
    EXPECT_EQ(readBlock(pc, first, bytes, 2), 2);
    EXPECT_EQ(readBlock(pc, second, bytes + 2, 2), 2);  // from its own start
    EXPECT_EQ(readBlock(pc, first, bytes, 4), 2);       // on from 8 to the end
    EXPECT_EQ(std::string(bytes, bytes + 4), "8901");
    closeFile(pc, first);
    ASSERT_EQ(openFile(pc, file.path().c_str(), third), 0);  // another path: a descriptor of its own
    EXPECT_EQ(third, first);
    EXPECT_EQ(readBlock(pc, third, bytes, 1), 1);
    EXPECT_EQ(bytes[0], '0');
    reclaimResources(pc);
    EXPECT_EQ(fcntl(pc.exeImage, F_GETFD), FD_CLOEXEC);  // still open
}

// The framebuffer's block copies against the plain rule: byte by byte in
// rising order, every offset taken modulo 65,536; near the wrap and away from
// it, apart, overlapping either way, and writing into their own reads.
TEST_F(MachineTest, FramebufferCopiesGoInRisingOrderAndWrapAt65536) {
    std::vector<uint8_t> expected(kFramebufferBytes);
    const auto fill = [&] {
        for (uint32_t i = 0; i < kFramebufferBytes; ++i) pc.pixels[i] = expected[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    };
    const uint16_t bases[] = {1000, 65500, 65530};
    const uint16_t counts[] = {0, 1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 40, 300};
    const int shifts[] = {-300, -17, -8, -3, -1, 0, 1, 2, 3, 5, 8, 9, 16, 17, 40, 300};
    for (uint16_t from : bases)
        for (uint16_t count : counts)
            for (int shift : shifts) {
                SCOPED_TRACE(testing::Message() << "from " << from << " count " << count << " shift " << shift);
                fill();
                const auto to = static_cast<uint16_t>(from + shift);
                for (uint16_t i = 0; i < count; ++i)
                    expected[static_cast<uint16_t>(to + i)] = expected[static_cast<uint16_t>(from + i)];
                copyWithinFramebuffer(pc, to, from, count);
                ASSERT_EQ(0, memcmp(pc.pixels, expected.data(), kFramebufferBytes));

                fill();
                uint8_t out[320];
                copyFromFramebuffer(pc, out, from, count);
                for (uint16_t i = 0; i < count; ++i) ASSERT_EQ(out[i], expected[static_cast<uint16_t>(from + i)]) << i;
            }
    const uint8_t in[3] = {1, 2, 3};
    copyToFramebuffer(pc, 65535, in, 3);
    EXPECT_EQ(pc.pixels[65535], 1);
    EXPECT_EQ(pc.pixels[0], 2);
    EXPECT_EQ(pc.pixels[1], 3);
}

TEST(KeyQueue, KeysBeyondItsDepthAreDroppedAndCounted) {
    auto queue = std::make_unique<KeyQueue>();
    for (int i = 0; i < kKeyQueueDepth + 3; ++i) pushKey(*queue, Key{static_cast<uint8_t>(i), 0});
    EXPECT_EQ(queue->count, kKeyQueueDepth);
    EXPECT_EQ(queue->dropped, 3u);
    Key key;
    for (int i = 0; i < kKeyQueueDepth; ++i) {
        ASSERT_TRUE(popKey(*queue, key));
        EXPECT_EQ(key.code, static_cast<uint8_t>(i));
    }
    EXPECT_FALSE(popKey(*queue, key));
}

TEST(Cp852, EveryByteHasAGlyphAndRoundTripsThroughUnicode) {
    for (int byte = 32; byte < 256; ++byte) {
        if (byte == 127) continue;  // DEL: a control code, typed as a key
        EXPECT_EQ(unicodeToCp852(kCp852ToUnicode[byte]), byte) << byte;
    }
    EXPECT_EQ(unicodeToCp852(0x0105), 0xA5);  // ą
    EXPECT_EQ(unicodeToCp852(0x0141), 0x9D);  // Ł
    EXPECT_EQ(unicodeToCp852(0x20AC), -1);    // not in the code page
}

// The ninth dot column repeats the eighth dot for 0xC0-0xDF alone: the range's
// ends and the bytes just outside it, with the eighth dot lit and dark.
TEST(TextRaster, NinthDotRepeatsTheEighthOnlyForTheLineDrawingBytes) {
    struct Case {
        uint8_t character;
        uint8_t glyphRow;
        uint16_t dots;
    };
    for (Case c : {Case{0xC0, 0x81, 0x103}, Case{0xDF, 0x01, 0x003}, Case{0xC4, 0xFF, 0x1FF},
                   Case{0xC0, 0xFE, 0x1FC}, Case{0xDF, 0x00, 0x000}, Case{0xBF, 0x81, 0x102},
                   Case{0xE0, 0x01, 0x002}, Case{0x00, 0xFF, 0x1FE}, Case{0xFF, 0x01, 0x002}}) {
        EXPECT_EQ(textLineDots(c.character, c.glyphRow), c.dots)
            << std::hex << int(c.character) << " " << int(c.glyphRow);
        EXPECT_EQ(textDotSet(c.dots, 8), (c.dots & 1) != 0);
    }
}

// The cursor lights all nine dots of its lines, the ninth too, whatever the
// character; a cell outside the 80x25 paints nothing.
TEST(TextRaster, CursorLinesLightAllNineDotsAndCellsOffTheScreenPaintNothing) {
    auto pc = support::freshMachine();
    pc->text[2][3] = TextCell{'A', 0x1E};
    pc->cursorColumn = 3;
    pc->cursorRow = 2;
    const TextCellDots lit = textCellDots(*pc, 3, 2, true);
    const TextCellDots dark = textCellDots(*pc, 3, 2, false);
    EXPECT_EQ(lit.foreground, textColour(0x0E));
    EXPECT_EQ(lit.background, textColour(0x01));
    for (int line = 0; line < kTextCellHeightPx; ++line) {
        const bool cursorLine = line >= kCursorFirstLine && line <= kCursorLastLine;
        EXPECT_EQ(lit.lines[line], cursorLine ? 0x1FF : textLineDots('A', kGlyphs8x16['A'][line])) << line;
        EXPECT_EQ(dark.lines[line], textLineDots('A', kGlyphs8x16['A'][line])) << line;
    }

    std::vector<int> screen(static_cast<size_t>(kTextWidthPx) * kTextHeightPx, -1);
    const auto index = [](Rgb c) { return c == textColour(0x0E) ? 1 : 0; };
    for (auto [column, row] : {std::pair{-1, 0}, {kTextColumns, 0}, {0, -1}, {0, kTextRows}})
        paintTextCell(*pc, column, row, true, screen.data(), index);
    EXPECT_EQ(std::count(screen.begin(), screen.end(), -1), static_cast<long>(screen.size()));
    paintTextCell(*pc, 3, 2, true, screen.data(), index);
    const int* cursorLine =
        &screen[static_cast<size_t>(2 * kTextCellHeightPx + kCursorFirstLine) * kTextWidthPx + 3 * kTextCellWidthPx];
    EXPECT_EQ(std::count(cursorLine, cursorLine + kTextCellWidthPx, 1), kTextCellWidthPx);
    EXPECT_EQ(std::count(screen.begin(), screen.end(), -1),
              static_cast<long>(screen.size()) - kTextCellWidthPx * kTextCellHeightPx);
}

}  // namespace
}  // namespace host
