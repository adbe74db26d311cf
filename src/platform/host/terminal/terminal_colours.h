// The terminal's colours: how many it takes, and the colour it is told for
// each colour of the PC.
//
// A flat colour (text, the bars) is the perceptually nearest, in the OKLab
// space, of those the terminal has: in 256 colours the 240 of the cube and
// the grey ramp (the 16 themed ones are left out), in 16 the terminal's own
// where it told them, else the VGA's. A colour of the picture is a mix of a
// few of them spread over neighbouring output pixels by a fixed pattern, so
// that, seen from where one reads a terminal, the area shows the picture's
// colour and hue rather than the nearest one alone. The console's own 16
// colours stay numbers in 16 colours, for the terminal's theme to show.
#pragma once

#include <stdint.h>

#include <vector>

#include "platform/host/pc/vga.h"

namespace host {

// How many colours the terminal takes: 16 (SGR 30-37, 90-97), the 256 of
// xterm's palette, or any 24-bit colour.
enum class ColourDepth : uint8_t { Basic16, Indexed256, Direct24 };

// From the environment: COLORTERM "truecolor" or "24bit", or a TERM whose
// name says 24-bit colours ("xterm-direct", "xterm-kitty", ...), gives
// Direct24; a TERM naming "256color" gives Indexed256; anything else Basic16.
// Null means unset.
ColourDepth colourDepthFor(const char* colorterm, const char* term);

// Whether to ask the terminal itself for 24-bit colours: unless the
// environment already says so, or COLORTERM is set to nothing (which keeps
// what TERM says).
bool colourQueryWanted(const char* colorterm, ColourDepth depth);

// The terminal's number (SGR 30 + n) for the console's colour `index` 0-15,
// and back: ANSI counts red as bit 0 and blue as bit 2, the VGA the other way.
constexpr uint8_t ansiColourNumber(uint8_t index) {
    return static_cast<uint8_t>((index & 0x0A) | ((index & 1) << 2) | ((index & 4) >> 2));
}

// --- Colour spaces ----------------------------------------------------------------------

struct Oklab {
    float l, a, b;
};
Oklab toOklab(Rgb colour);
float oklabDistance(Oklab x, Oklab y);

// A colour in the two spaces the matching works in: linear light, where
// colours seen together mix, and OKLab, where they are compared.
struct Swatch {
    float linear[3];
    Oklab lab;
};
Swatch swatchOf(Rgb colour);

// The colour that entry 16-255 of xterm's palette shows: the 6x6x6 cube, then
// 24 greys. The first 16 are left out of every match: terminals theme them.
Rgb xtermColour(uint8_t index);

// The perceptually nearest of the 240 (16-255).
uint8_t nearest256(Rgb colour);

// A colour as the terminal is told it: 0xRRGGBB (Direct24), a palette index
// 16-255 (Indexed256), or a VGA colour number 0-15 (Basic16); or the
// terminal's own colour (outside the PC's screen).
using TerminalColour = uint32_t;
inline constexpr TerminalColour kTerminalDefault = 0xFF000000u;

// The console's colour `index` (0-15) as the terminal is told it: in 16
// colours the number itself.
TerminalColour consoleColour(uint8_t index, ColourDepth depth);

// --- The matcher ----------------------------------------------------------------------

// One terminal's colour matching: the 16 colours it has, and the picture's
// choices kept by position, so that a picture that did not change costs no
// search when the text over it does.
class ColourMatcher {
public:
    ColourMatcher();

    // The terminal's own 16 colours, in its numbering (ANSI: red is 1, blue
    // 4), to match against from now on instead of the VGA's.
    void setBasicPalette(const Rgb* ansi);

    // A flat colour as the terminal is told it.
    TerminalColour colour(Rgb colour, ColourDepth depth) const;
    // The nearest of the 16 (in the console's numbering).
    uint8_t nearest16(Rgb colour) const;

    // A picture of `width` x `height` output pixels follows, in `depth`.
    void beginPicture(uint16_t width, uint16_t height, ColourDepth depth);
    // The colour of the picture's output pixel (x, y) whose own colour is `colour`.
    TerminalColour pictureColour(Rgb colour, uint16_t x, uint16_t y);

    // The mix that stands for `colour`: 16 of the palette's colours (indices
    // as the terminal is told them), lightest last, of which output pixel
    // (x, y) shows the one of its place in a 4x4 pattern.
    struct Mix {
        uint8_t index[16];
    };
    Mix mixFor(Rgb colour, ColourDepth depth) const;

private:
    Swatch basic_[16];

    struct Memo {
        uint32_t key;  // 0x01RRGGBB when filled
        uint8_t index;
    };
    std::vector<Memo> memo_;  // by position
    struct MixMemo {
        uint32_t key;
        Mix mix;
    };
    static constexpr int kMixMemoBits = 12;
    std::vector<MixMemo> mixes_;  // by colour
    uint16_t memoWidth_ = 0, memoHeight_ = 0;
    ColourDepth memoDepth_ = ColourDepth::Direct24;
};

}  // namespace host
