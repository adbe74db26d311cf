// What the page's tests compare the canvas with, from the native build: the
// PC's fonts, text palette and code page, and the program's first screen of
// the graphics mode as the native program decodes its picture (every pixel
// through the colour registers), with the colour registers themselves.
//
// usage: web_reference picture PROGRAM
//        web_reference headless PROGRAM HH:MM:SS.hh < KEYS
// `picture` prints one JSON object. `headless` runs the native program's
// headless front end on keys from standard input with the clock fixed at the
// time given, as the page's test fixes the page's clock, so that the replies
// that the clock draws are the same on both.
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <iterator>
#include <string>

#include "app/program.h"
#include "platform/host/headless/headless_front_end.h"
#include "platform/host/pc/cp852.h"
#include "platform/host/pc/font.h"
#include "platform/host/pc/keyboard.h"
#include "platform/host/pc/front_end.h"
#include "platform/host/pc/machine.h"
#include "platform/host/pc/picture_record.h"
#include "platform/host/pc/run.h"
#include "platform/host/pc/vga.h"
#include "support/described_processor.h"

namespace {

using namespace host;

uint32_t packed(Rgb colour) { return uint32_t{colour.r} << 16 | uint32_t{colour.g} << 8 | colour.b; }

uint32_t dacRgb(const Machine& pc, uint8_t index) { return packed(registerColour(pc, index)); }

// Space at the title screen; at the first wait in the graphics mode (the
// picture drawn, the greeting over it) the screen is printed and the run ends.
class FirstPicture final : public FrontEnd {
public:
    KeyWait awaitKey(Machine& pc) override {
        if (pc.mode != kModeGraphics) return pushKey(pc.keys, Key{' ', 0}) ? KeyWait::KeyReady : KeyWait::InputEnded;
        printf("\"dac\":[");
        for (int i = 0; i < 256; ++i) printf("%s%u", i ? "," : "", dacRgb(pc, static_cast<uint8_t>(i)));
        printf("],\"graphics\":\"");
        for (uint32_t i = 0; i < kVisiblePixels; ++i) printf("%06x", dacRgb(pc, pc.pixels[i]));
        printf("\",");
        shown = true;
        return KeyWait::InputEnded;
    }
    void finish(Machine&, int, bool) override {}
    bool shown = false;
};

// The offset that the build recorded in the native program's PictureRecord.
bool recordedPictureOffset(const char* path, uint32_t& offset) {
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = file.find(std::string(CHATTERLODE_PICTURE_RECORD_MARKER, kPictureRecordMarkerBytes));
    if (at == std::string::npos || at + sizeof(PictureRecord) > file.size()) return false;
    memcpy(&offset, file.data() + at + offsetof(PictureRecord, offset), sizeof offset);
    return offset != 0;
}

void entry(Machine& pc) { app::programEntry(pc); }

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

int usage() {
    fprintf(stderr, "usage: web_reference picture PROGRAM | headless PROGRAM HH:MM:SS.hh < KEYS\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "picture" && argc == 3) || (mode == "headless" && argc == 4))) return usage();
    Machine pc;
    // The processor that a host without x86 flags or CPUID describes, as the
    // page's is: the title screen names the same processor on every host.
    support::DescribedProcessor processor;
    pc.probes = &processor;
    pc.exePath = argv[2];
    if (!recordedPictureOffset(argv[2], pc.pictureOffset)) {
        fprintf(stderr, "web_reference: %s has no picture record\n", argv[2]);
        return 1;
    }
    if (mode == "headless") {
        unsigned hours, minutes, seconds, hundredths;
        if (sscanf(argv[3], "%u:%u:%u.%u", &hours, &minutes, &seconds, &hundredths) != 4 || hours > 23 ||
            minutes > 59 || seconds > 59 || hundredths > 99)
            return usage();
        pc.clockFixed = true;
        pc.fixedClock = ClockReading{static_cast<uint8_t>(hours), static_cast<uint8_t>(minutes),
                                     static_cast<uint8_t>(seconds), static_cast<uint8_t>(hundredths)};
        HeadlessFrontEnd headless(0, stdout);
        return runProgramOn(pc, headless, entry);
    }
    printf("{");
    printGlyphs("glyphs8x16", kGlyphs8x16);
    printGlyphs("glyphs8x8", kGlyphs8x8);
    printf("\"cp852\":[");
    for (int ch = 0; ch < 256; ++ch) printf("%s%u", ch ? "," : "", kCp852ToUnicode[ch]);
    printf("],\"textColours\":[");
    for (int i = 0; i < 16; ++i) printf("%s%u", i ? "," : "", packed(textColour(static_cast<uint8_t>(i))));
    printf("],");
    FirstPicture frontEnd;
    runProgramOn(pc, frontEnd, entry);
    printf("\"pictureShown\":%s}\n", frontEnd.shown ? "true" : "false");
    return frontEnd.shown ? 0 : 1;
}
