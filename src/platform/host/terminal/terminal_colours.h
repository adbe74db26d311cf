// The terminal's colours: how many it takes, and the colour it is told for
// each colour of the PC.
//
// Matching is by distance in the OKLab space, which follows how far apart
// colours look. In 256 colours the picture takes the 240 of the cube and the
// grey ramp (the 16 themed ones are left out), and a colour that shows a hue
// keeps one, however dark; in 16 colours it is dithered between two of them,
// against the terminal's own 16 where it told them, else the VGA's. The
// console's own 16 colours stay numbers in 16 colours, for the terminal's
// theme to show.
#pragma once

#include <stdint.h>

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

// --- Colour matching, by distance in the OKLab space ----------------------------------

struct Oklab {
    float l, a, b;
};
Oklab toOklab(Rgb colour);
float oklabDistance(Oklab x, Oklab y);

// The colour that entry 16-255 of xterm's palette shows: the 6x6x6 cube, then
// 24 greys. The first 16 are left out of every match: terminals theme them.
Rgb xtermColour(uint8_t index);

// The perceptually nearest of the 240 (16-255), a clearly coloured colour's
// nearest that is not a grey; and the nearest of the 16 VGA text colours (in
// the console's numbering).
uint8_t nearest256(Rgb colour);
uint8_t nearest16(Rgb colour);

// The terminal's own 16 colours, in its numbering (ANSI: red is 1, blue 4),
// to match the picture against from now on instead of the VGA's.
void setBasicPalette(const Rgb* ansi);

// The 16-colour choice for picture pixel (x, y) of the output: ordered
// (4x4 Bayer) dithering between the two nearest of the 16, so that an area
// between two of them shows a pattern of both instead of the nearer one alone.
uint8_t dithered16(Rgb colour, uint16_t x, uint16_t y);

// A colour as the terminal is told it: 0xRRGGBB (Direct24), a palette index
// 16-255 (Indexed256), or a VGA colour number 0-15 (Basic16); or the
// terminal's own colour (outside the PC's screen).
using TerminalColour = uint32_t;
inline constexpr TerminalColour kTerminalDefault = 0xFF000000u;
TerminalColour terminalColour(Rgb colour, ColourDepth depth);

// The console's colour `index` (0-15) as the terminal is told it: in 16
// colours the number itself.
TerminalColour consoleColour(uint8_t index, ColourDepth depth);

}  // namespace host
