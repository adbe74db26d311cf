// The VGA's colours, written once for every front end: the colour registers
// (DAC) hold 6-bit components, and this is the one conversion to the 8-bit
// colours a screen shows; the text mode's sixteen attribute colours and the
// firmware's default 256-colour table are given as DAC values too.
#pragma once

#include <stdint.h>

#include "platform/host/pc/machine.h"

namespace host {

struct Rgb {
    uint8_t r, g, b;
    constexpr bool operator==(const Rgb&) const = default;
};

// 6-bit DAC component to 8 bits: the top bits repeated into the low ones, so
// 0 stays 0 and 63 becomes 255.
constexpr uint8_t dacToRgb(uint8_t component) {
    const uint8_t v = component & 0x3F;
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

constexpr Rgb dacToRgb(const uint8_t (&entry)[3]) {
    return Rgb{dacToRgb(entry[0]), dacToRgb(entry[1]), dacToRgb(entry[2])};
}

// The colour that colour register `index` shows now.
inline Rgb registerColour(const Machine& pc, uint8_t index) { return dacToRgb(pc.dac[index]); }

// The text mode's sixteen colours as the attribute controller maps them to
// the DAC: black, blue, green, cyan, red, magenta, brown, light grey, then
// their bright forms. In 6-bit components.
inline constexpr uint8_t kTextPaletteDac[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0x2A}, {0x00, 0x2A, 0x00}, {0x00, 0x2A, 0x2A},
    {0x2A, 0x00, 0x00}, {0x2A, 0x00, 0x2A}, {0x2A, 0x15, 0x00}, {0x2A, 0x2A, 0x2A},
    {0x15, 0x15, 0x15}, {0x15, 0x15, 0x3F}, {0x15, 0x3F, 0x15}, {0x15, 0x3F, 0x3F},
    {0x3F, 0x15, 0x15}, {0x3F, 0x15, 0x3F}, {0x3F, 0x3F, 0x15}, {0x3F, 0x3F, 0x3F},
};

inline Rgb textColour(uint8_t attributeColour) { return dacToRgb(kTextPaletteDac[attributeColour & 0x0F]); }

// The colour registers as the firmware's mode set leaves them for mode 0x13:
// the sixteen text colours, a grey ramp, nine hue wheels, eight blacks.
struct DacTable {
    uint8_t entries[256][3];
};
extern const DacTable kDefaultDac;

}  // namespace host
