// The text screens: title, notices, the space-bar wait, fatal messages and the
// farewell, row by row and colour by colour.
#pragma once

#include <stdint.h>

#include "platform/services.h"
#include "platform/text255.h"

namespace app {

// Text colours of the console (always on background 0).
enum TextColour : uint8_t {
    kLightGrey = 7,
    kLightBlue = 9,
    kLightGreen = 10,
    kLightCyan = 11,
    kLightRed = 12,
    kLightMagenta = 13,
    kYellow = 14,
    kWhite = 15,
};

void showTitleBlock(platform::Machine& pc);                                  // rows 1-5
void showProcessorLine(platform::Machine& pc, const Text255& processorName); // row 6
void showNotices(platform::Machine& pc);                                     // rows 7-24
void waitForSpace(platform::Machine& pc);
// `message`: the number of a packed text (replies/packed_texts.h).
[[noreturn]] void showFatalMessage(platform::Machine& pc, uint8_t message);
void showFarewell(platform::Machine& pc, int32_t utteranceCount);            // rows 1-24

}  // namespace app
