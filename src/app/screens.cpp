#include "app/screens.h"

#include "app/screen_texts.h"
#include "replies/packed_texts.h"

namespace app {

namespace {

using namespace platform;

void line(Machine& pc, uint8_t colour, TextRef text) {
    setTextColor(pc, colour);
    writeText(pc, text);
    endLine(pc);
}

// A packed text (packed_texts.h numbers them).
void writePacked(Machine& pc, uint8_t number) {
    Text255 text;
    texts::unpack(number, text);
    writeText(pc, text);
}

void line(Machine& pc, uint8_t colour, uint8_t number) {
    setTextColor(pc, colour);
    writePacked(pc, number);
    endLine(pc);
}

void blankRow(Machine& pc) { endLine(pc); }

// `count` packed texts from `first` on, one a row.
void lines(Machine& pc, uint8_t colour, uint8_t first, uint8_t count) {
    for (uint8_t i = 0; i < count; ++i) line(pc, colour, static_cast<uint8_t>(first + i));
}

constexpr uint8_t kRightsRows = sizeof kRightsNotice / sizeof kRightsNotice[0];
constexpr uint8_t kTermsRows = sizeof kTermsBlock / sizeof kTermsBlock[0];

// The console as both screens start: text mode, background 0, colour 7, cleared.
void setUpConsole(Machine& pc) {
    setTextMode(pc);
    setTextBackground(pc, 0);
    setTextColor(pc, kLightGrey);
    clearScreen(pc);
}

// Rows 1 to 4, the same on both screens.
void showHeading(Machine& pc) {
    blankRow(pc);
    line(pc, kLightBlue, kTitleLine);
    line(pc, kWhite, kCreditLine);
    blankRow(pc);
}

}  // namespace

void showTitleBlock(Machine& pc) {
    setUpConsole(pc);
    showHeading(pc);
    line(pc, kLightMagenta, kWelcomeLine);
}

void showProcessorLine(Machine& pc, const Text255& processorName) {
    setTextColor(pc, kYellow);
    writeText(pc, kProcessorLineStart);
    writeText(pc, processorName);
    writeText(pc, kProcessorLineEnd);
    endLine(pc);
}

void showNotices(Machine& pc) {
    blankRow(pc);                           // 7
    lines(pc, kWhite, texts::kRightsNotice, kRightsRows);       // 8-10
    blankRow(pc);                           // 11
    lines(pc, kLightGrey, texts::kTermsBlock, kTermsRows);     // 12-18
    blankRow(pc);                           // 19
    line(pc, kLightGreen, texts::kWebSiteLine);    // 20
    blankRow(pc);                           // 21
    line(pc, kLightGreen, texts::kEmailLine);      // 22
    blankRow(pc);                           // 23
    line(pc, kWhite, texts::kSpacePrompt);         // 24
    setTextColor(pc, kLightGrey);
}

void waitForSpace(Machine& pc) {
    while (readKey(pc) != ' ') {
    }
}

void showFatalMessage(Machine& pc, uint8_t message) {
    line(pc, kLightRed, message);
    setTextColor(pc, kLightGrey);
    exitProgram(pc, 0);
}

void showFarewell(Machine& pc, int32_t utteranceCount) {
    setUpConsole(pc);
    showHeading(pc);
    line(pc, kLightMagenta, texts::kGoodbyeLine);  // 5
    setTextColor(pc, kYellow);              // 6
    if (utteranceCount > 1) {
        writePacked(pc, texts::kCountLineStart);
        writeNumber(pc, utteranceCount);
        writePacked(pc, texts::kCountLineEnd);
    } else {
        writePacked(pc, texts::kQuietLine);
    }
    endLine(pc);
    blankRow(pc);                           // 7
    lines(pc, kWhite, texts::kRightsNotice, kRightsRows);       // 8-10
    blankRow(pc);                           // 11
    blankRow(pc);                           // 12
    lines(pc, kLightGrey, texts::kTermsBlock, kTermsRows);     // 13-19
    blankRow(pc);                           // 20
    line(pc, kLightGreen, texts::kWebSiteLine);    // 21
    blankRow(pc);                           // 22
    line(pc, kLightCyan, texts::kEmailLine);       // 23
    blankRow(pc);                           // 24
    setTextColor(pc, kLightGrey);
}

}  // namespace app
