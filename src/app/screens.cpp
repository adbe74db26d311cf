#include "app/screens.h"

#include "app/screen_texts.h"

namespace app {

namespace {

using namespace platform;

void line(Machine& pc, uint8_t colour, TextRef text) {
    setTextColor(pc, colour);
    writeText(pc, text);
    endLine(pc);
}

void blankRow(Machine& pc) { endLine(pc); }

void lines(Machine& pc, uint8_t colour, const TextRef* texts, int count) {
    for (int i = 0; i < count; ++i) line(pc, colour, texts[i]);
}

template <int N>
void lines(Machine& pc, uint8_t colour, const TextRef (&texts)[N]) {
    lines(pc, colour, texts, N);
}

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
    lines(pc, kWhite, kRightsNotice);       // 8-10
    blankRow(pc);                           // 11
    lines(pc, kLightGrey, kTermsBlock);     // 12-18
    blankRow(pc);                           // 19
    line(pc, kLightGreen, kWebSiteLine);    // 20
    blankRow(pc);                           // 21
    line(pc, kLightGreen, kEmailLine);      // 22
    blankRow(pc);                           // 23
    line(pc, kWhite, kSpacePrompt);         // 24
    setTextColor(pc, kLightGrey);
}

void waitForSpace(Machine& pc) {
    while (readKey(pc) != ' ') {
    }
}

void showFatalMessage(Machine& pc, TextRef message) {
    line(pc, kLightRed, message);
    setTextColor(pc, kLightGrey);
    exitProgram(pc, 0);
}

void showFarewell(Machine& pc, int32_t utteranceCount) {
    setUpConsole(pc);
    showHeading(pc);
    line(pc, kLightMagenta, kGoodbyeLine);  // 5
    setTextColor(pc, kYellow);              // 6
    if (utteranceCount > 1) {
        writeText(pc, kCountLineStart);
        writeNumber(pc, utteranceCount);
        writeText(pc, kCountLineEnd);
    } else {
        writeText(pc, kQuietLine);
    }
    endLine(pc);
    blankRow(pc);                           // 7
    lines(pc, kWhite, kRightsNotice);       // 8-10
    blankRow(pc);                           // 11
    blankRow(pc);                           // 12
    lines(pc, kLightGrey, kTermsBlock);     // 13-19
    blankRow(pc);                           // 20
    line(pc, kLightGreen, kWebSiteLine);    // 21
    blankRow(pc);                           // 22
    line(pc, kLightCyan, kEmailLine);       // 23
    blankRow(pc);                           // 24
    setTextColor(pc, kLightGrey);
}

}  // namespace app
