// The native side of the page's tests, from the native build of the program's
// core and PC:
//
//   web_reference picture PROGRAM
//     prints one JSON object: the PC's fonts, text colours and code page, and
//     the program's first screen of the graphics mode (the picture decoded as
//     the native program decodes it, the greeting over it), every pixel
//     through the colour registers, with the registers themselves;
//   web_reference headless PROGRAM HH:MM:SS.hh < KEYS
//     runs the native headless front end on KEYS with the clock fixed at that
//     time of day, as the test fixes the page's clock, so that the replies the
//     clock draws are the same on both.
//   web_reference clock LENGTH
//     prints the first time of day HH:MM:SS.hh whose clock draws a pool line
//     of LENGTH characters, then that line.
//
// PROGRAM is the native program, whose picture block both read. Both answer
// the processor probes as a host without x86 flags or CPUID does, as the
// page's WebAssembly does, so the title screen names the same processor.
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <iterator>
#include <string>

#include "app/program.h"
#include "platform/host/headless/headless_front_end.h"
#include "platform/host/pc/cp852.h"
#include "platform/host/pc/font.h"
#include "platform/host/pc/machine.h"
#include "picture_block.h"
#include "platform/host/pc/run.h"
#include "platform/host/pc/vga.h"
#include "support/described_processor.h"
#include "support/scripted_front_end.h"
#include "support/reply_clock.h"

namespace {

using namespace host;

uint32_t packed(Rgb colour) { return uint32_t{colour.r} << 16 | uint32_t{colour.g} << 8 | colour.b; }

void entry(Machine& pc) { app::programEntry(pc); }

// The offset that the build recorded in the native program's PictureRecord.
bool recordedPictureOffset(const char* path, uint32_t& offset) {
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    offset = picture_block::recordedOffset(reinterpret_cast<const unsigned char*>(file.data()), file.size());
    return offset != 0;
}

template <size_t Rows>
void printGlyphs(const char* name, const uint8_t (&glyphs)[256][Rows]) {
    printf("\"%s\":[", name);
    for (int ch = 0; ch < 256; ++ch) {
        printf("%s[", ch ? "," : "");
        for (size_t row = 0; row < Rows; ++row) printf("%s%u", row ? "," : "", glyphs[ch][row]);
        printf("]");
    }
    printf("],");
}

void printFirstPicture(const Machine& pc) {
    printf("\"dac\":[");
    for (int i = 0; i < 256; ++i) printf("%s%u", i ? "," : "", packed(registerColour(pc, static_cast<uint8_t>(i))));
    printf("],\"graphics\":\"");
    for (uint32_t i = 0; i < kVisiblePixels; ++i) printf("%06x", packed(registerColour(pc, pc.pixels[i])));
    printf("\",");
}

int printPicture(Machine& pc) {
    printf("{");
    printGlyphs("glyphs8x16", kGlyphs8x16);
    printGlyphs("glyphs8x8", kGlyphs8x8);
    printf("\"cp852\":[");
    for (int ch = 0; ch < 256; ++ch) printf("%s%u", ch ? "," : "", kCp852ToUnicode[ch]);
    printf("],\"textColours\":[");
    for (int i = 0; i < 16; ++i) printf("%s%u", i ? "," : "", packed(textColour(static_cast<uint8_t>(i))));
    printf("],");
    // The space bar at the title screen; the next wait is over the picture.
    support::ScriptedFrontEnd frontEnd(support::ScriptedFrontEnd::keysFromBytes(" "));
    bool shown = false;
    frontEnd.observer = [&shown](const Machine& m) {
        if (shown || m.mode != kModeGraphics) return;
        printFirstPicture(m);
        shown = true;
    };
    runProgramOn(pc, frontEnd, entry);
    printf("\"pictureShown\":%s}\n", shown ? "true" : "false");
    return shown ? 0 : 1;
}

int runHeadless(Machine& pc, const char* time) {
    unsigned hours, minutes, seconds, hundredths;
    if (sscanf(time, "%u:%u:%u.%u", &hours, &minutes, &seconds, &hundredths) != 4 || hours > 23 || minutes > 59 ||
        seconds > 59 || hundredths > 99) {
        fprintf(stderr, "web_reference: %s is not a time of day HH:MM:SS.hh\n", time);
        return 2;
    }
    pc.clockFixed = true;
    pc.fixedClock = ClockReading{static_cast<uint8_t>(hours), static_cast<uint8_t>(minutes),
                                 static_cast<uint8_t>(seconds), static_cast<uint8_t>(hundredths)};
    HeadlessFrontEnd frontEnd(0, stdout);
    return runProgramOn(pc, frontEnd, entry);
}

int printClock(const char* length) { return support::printClockForReplyOf(static_cast<uint8_t>(atoi(length))) ? 0 : 1; }

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "clock" && argc == 3) return printClock(argv[2]);
    if (!((mode == "picture" && argc == 3) || (mode == "headless" && argc == 4))) {
        fprintf(stderr, "usage: web_reference picture PROGRAM | headless PROGRAM HH:MM:SS.hh < KEYS | clock LENGTH\n");
        return 2;
    }
    Machine pc;
    support::DescribedProcessor processor;  // its defaults: a current x86, as a non-x86 host answers
    pc.probes = &processor;
    pc.exePath = argv[2];
    if (!recordedPictureOffset(argv[2], pc.pictureOffset)) {
        fprintf(stderr, "web_reference: %s has no picture record\n", argv[2]);
        return 1;
    }
    return mode == "picture" ? printPicture(pc) : runHeadless(pc, argv[3]);
}
