// The display names of the processor classes. A row's index is its class;
// to add a name for a class, put it in that class's place and raise
// kNamedClasses to match.
#pragma once

#include <stdint.h>

#include "platform/text255.h"

namespace hw {

inline constexpr TextRef ProcessorNames[] = {
    text::ref("8086"),                   // 0: FLAGS bits 12-15 always set
    text::ref("80186 or 80286"),         // 1: bits 12-15 always clear
    text::ref("80386 SX"),               // 2
    text::ref("80386 DX"),               // 3: AC does not change
    text::ref("80486"),                  // 4: AC changes; no CPUID, or no leaf 1
    text::ref("Pentium"),                // 5: CPUID family 5
    text::ref("Pentium Pro or higher"),  // 6: CPUID family 6
};

inline constexpr uint8_t kNamedClasses = 7;
static_assert(sizeof(ProcessorNames) / sizeof(ProcessorNames[0]) == kNamedClasses);

// Families 7 to 15 have no row. They all came after the last named one, and
// 15 is what every processor with a larger family shows in the family field,
// so the one name must stay true of processors yet to come. It reads in the
// processor line as "... you use a(n) later-generation CPU."
inline constexpr TextRef kLaterProcessorName = text::ref("later-generation");

}  // namespace hw
