/*
 * Puts the program's text screens on the console from tables of rows, which showRows writes out
 * one line at a time. Nothing here places the cursor: a block starts where the one before it
 * ended, so showTitleBlock must come first, then showProcessorLine, then showNotices or
 * showFatalMessage. showFarewell clears the console and builds its whole screen by itself. The
 * functions that end a screen put the colour back to light grey.
 */
#include "app/screens.h"

#include "app/screen_texts.h"
#include "replies/packed_texts.h"

namespace app {

namespace {

using namespace platform;

// The text screens' rows as data, one row a colour and a text: the number of a
// packed text (packed_texts.h), or kPlain and up for the few texts that the
// DOS start-up also shows and that are therefore kept as they are written. A
// colour of 0 is a blank row.
struct Row {
    uint8_t colour;
    uint8_t text;
};

constexpr uint8_t kPlain = 0xF0;
constexpr TextRef kPlainTexts[] = {kTitleLine, kCreditLine, kWelcomeLine};
// The numbers follow the order of kPlainTexts, because showRows subtracts kPlain to get the index:
// kWelcome is 0xF2, and 0xF2 - 0xF0 = 2 picks kWelcomeLine.
constexpr uint8_t kTitle = kPlain, kCredit = kPlain + 1, kWelcome = kPlain + 2;
static_assert(texts::kTextCount <= kPlain, "the packed texts' numbers stay below the plain ones'");

constexpr Row kBlank = {0, 0};

// The heading, rows 1 to 4 of both screens.
#define CHATTERLODE_HEADING kBlank, {kLightBlue, kTitle}, {kWhite, kCredit}, kBlank

constexpr Row kTitleRows[] = {CHATTERLODE_HEADING, {kLightMagenta, kWelcome}};  // 1-5

static_assert(sizeof kRightsNotice / sizeof kRightsNotice[0] == 3 && sizeof kTermsBlock / sizeof kTermsBlock[0] == 7,
              "the rows below name each row of the rights notice and of the terms");
// The texts:: names stand for the number of a block's first row, so a block's rows must be
// numbered one after another.
#define CHATTERLODE_RIGHTS(colour) \
    {colour, texts::kRightsNotice}, {colour, texts::kRightsNotice + 1}, { colour, texts::kRightsNotice + 2 }
#define CHATTERLODE_TERMS(colour)                                                                         \
    {colour, texts::kTermsBlock}, {colour, texts::kTermsBlock + 1}, {colour, texts::kTermsBlock + 2},     \
        {colour, texts::kTermsBlock + 3}, {colour, texts::kTermsBlock + 4}, {colour, texts::kTermsBlock + 5}, \
        { colour, texts::kTermsBlock + 6 }

constexpr Row kNoticeRows[] = {
    kBlank,                            // 7
    CHATTERLODE_RIGHTS(kWhite),        // 8-10
    kBlank,                            // 11
    CHATTERLODE_TERMS(kLightGrey),     // 12-18
    kBlank,                            // 19
    {kLightGreen, texts::kWebSiteLine},  // 20
    kBlank,                            // 21
    {kLightGreen, texts::kEmailLine},  // 22
    kBlank,                            // 23
    {kWhite, texts::kSpacePrompt},     // 24
};

constexpr Row kFarewellHeadRows[] = {CHATTERLODE_HEADING, {kLightMagenta, texts::kGoodbyeLine}};  // 1-5

// These 18 rows, the five head rows and the count line make 24, so the last endLine leaves the
// cursor on row 25 and a 25-row screen does not scroll.
constexpr Row kFarewellRows[] = {
    kBlank,                            // 7
    CHATTERLODE_RIGHTS(kWhite),        // 8-10
    kBlank,                            // 11
    kBlank,                            // 12
    CHATTERLODE_TERMS(kLightGrey),     // 13-19
    kBlank,                            // 20
    {kLightGreen, texts::kWebSiteLine},  // 21
    kBlank,                            // 22
    {kLightCyan, texts::kEmailLine},   // 23
    kBlank,                            // 24
};

#undef CHATTERLODE_HEADING
#undef CHATTERLODE_RIGHTS
#undef CHATTERLODE_TERMS

// A packed text (packed_texts.h numbers them).
void writePacked(Machine& pc, uint8_t number) {
    Text255 text;
    texts::unpack(number, text);
    writeText(pc, text);
}

void showRows(Machine& pc, const Row* rows, uint8_t count) {
    for (; count != 0; --count, ++rows) {
        if (rows->colour != 0) {
            setTextColor(pc, rows->colour);
            if (rows->text >= kPlain)
                writeText(pc, kPlainTexts[rows->text - kPlain]);
            else
                writePacked(pc, rows->text);
        }
        // Outside the colour test, so a blank row still moves down a line and the rows below it
        // keep their places.
        endLine(pc);
    }
}

template <uint8_t N>
void showRows(Machine& pc, const Row (&rows)[N]) {
    showRows(pc, rows, N);
}

// The console as both screens start: text mode, background 0, colour 7, cleared.
void setUpConsole(Machine& pc) {
    setTextMode(pc);
    setTextBackground(pc, 0);
    setTextColor(pc, kLightGrey);
    clearScreen(pc);
}

}  // namespace

void showTitleBlock(Machine& pc) {
    setUpConsole(pc);
    showRows(pc, kTitleRows);
}

void showProcessorLine(Machine& pc, const Text255& processorName) {
    setTextColor(pc, kYellow);
    writeText(pc, kProcessorLineStart);
    writeText(pc, processorName);
    writeText(pc, kProcessorLineEnd);
    endLine(pc);
}

void showNotices(Machine& pc) {
    showRows(pc, kNoticeRows);
    setTextColor(pc, kLightGrey);
}

void waitForSpace(Machine& pc) {
    while (readKey(pc) != ' ') {
    }
}

// The number goes through showRows, so it must be that of a packed text or one of the plain ones.
// The colour is put back before exitProgram because nothing after that call runs.
void showFatalMessage(Machine& pc, uint8_t message) {
    const Row row[] = {{kLightRed, message}};
    showRows(pc, row);
    setTextColor(pc, kLightGrey);
    exitProgram(pc, 0);
}

void showFarewell(Machine& pc, int32_t utteranceCount) {
    setUpConsole(pc);
    showRows(pc, kFarewellHeadRows);        // 1-5
    setTextColor(pc, kYellow);              // 6
    // 0, 1 and negative counts take the quiet line; 2 is the lowest count that is written out.
    // Either branch fills just row 6, and the shared endLine below finishes it.
    if (utteranceCount > 1) {
        writePacked(pc, texts::kCountLineStart);
        writeNumber(pc, utteranceCount);
        writePacked(pc, texts::kCountLineEnd);
    } else {
        writePacked(pc, texts::kQuietLine);
    }
    endLine(pc);
    showRows(pc, kFarewellRows);            // 7-24
    setTextColor(pc, kLightGrey);
}

}  // namespace app
