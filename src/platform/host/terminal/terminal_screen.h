// What a text terminal shows of the emulated PC, cell by cell, and the escape
// sequences that draw it.
//
// The text console is shown as its 80x25 cells in the VGA text colours; a
// terminal of 24 rows shows 24 of them, the ones that keep the cursor's row
// in sight. The graphics mode's 320x200 picture is shown with upper-half-block
// characters, two picture rows per terminal row, scaled to the largest size
// at the monitor's 4:3 that the terminal holds. Text that the firmware drew
// over the picture is shown as words: the characters of a run of text cells
// one terminal column each from the run's left edge, on one terminal row of
// the text row's band, the rest of the band under the text in the
// background colour. A terminal smaller than 80x24 gets a message instead.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "platform/host/pc/machine.h"
#include "platform/host/pc/vga.h"
#include "platform/host/terminal/terminal_charset.h"

namespace host {

inline constexpr uint16_t kMinTerminalColumns = 80;
inline constexpr uint16_t kMinTerminalRows = 24;

// While the terminal is too small, this key (Ctrl-C) ends the run at once.
inline constexpr uint8_t kLeaveWhileTooSmall = key::kBreak;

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

struct TerminalCell {
    uint32_t codepoint = ' ';
    TerminalColour foreground = kTerminalDefault;
    TerminalColour background = kTerminalDefault;
    bool operator==(const TerminalCell&) const = default;
};

struct TerminalScreen {
    uint16_t columns = 0;
    uint16_t rows = 0;
    ColourDepth depth = ColourDepth::Direct24;
    std::vector<TerminalCell> cells;  // row after row
    bool cursorVisible = false;
    uint16_t cursorColumn = 0;  // 0-based, in terminal cells
    uint16_t cursorRow = 0;
    bool tooSmall = false;  // the message, not the PC's screen

    TerminalCell& at(uint16_t column, uint16_t row) { return cells[size_t(row) * columns + column]; }
    const TerminalCell& at(uint16_t column, uint16_t row) const { return cells[size_t(row) * columns + column]; }
};

// A terminal cell's size in pixels, as far as the terminal tells it; 0 for
// unknown, which counts as cells twice as tall as wide.
struct CellShape {
    uint16_t widthPx = 0;
    uint16_t heightPx = 0;
};

// Where the picture stands on a terminal of at least 80x24: its top left cell,
// its width in cells and its height in half rows (picture rows of the output).
// It is as large as fits at the monitor's 4:3 and centred, the rest black.
struct PictureLayout {
    uint16_t left;
    uint16_t top;
    uint16_t widthCells;
    uint16_t heightHalfRows;
};
PictureLayout pictureLayout(uint16_t columns, uint16_t rows, CellShape cell = {});

// Whether the graphics cell still shows exactly what the teletype drew there:
// text since the mode was set, and its 8x8 pixels the glyph in its colour on
// index 0. A cell that the picture later covered is shown as picture.
bool cellShowsText(const Machine& pc, uint8_t column, uint8_t row);

// Fills `screen` with what a terminal of `columns` x `rows` shows of `pc`.
void composeScreen(const Machine& pc, uint16_t columns, uint16_t rows, ColourDepth depth, TerminalScreen& screen,
                   CellShape cell = {});

// All that the terminal says of itself that the composition needs.
struct TerminalLook {
    ColourDepth depth = ColourDepth::Direct24;
    CellShape cell;
    bool halfBlocks = true;  // its character set has the upper half block; else one colour a picture cell
};
void composeScreen(const Machine& pc, uint16_t columns, uint16_t rows, const TerminalLook& look, TerminalScreen& screen);

// What the terminal was last told: where its cursor stands and which colours
// it writes with, so that a change is sent with no more bytes than it needs.
// Unknown (a column of -1) after anything that the encoder did not write.
struct TerminalPen {
    int column = -1;
    int row = -1;
    bool foregroundKnown = false;
    bool backgroundKnown = false;
    TerminalColour foreground = kTerminalDefault;
    TerminalColour background = kTerminalDefault;
};

// The bytes that turn the terminal's `shown` cells into `next`'s (same size
// and depth): for each stretch of changed cells a cursor move where the cursor
// is not already there, colour changes where the colours change, and the
// characters. Short unchanged gaps are written over rather than jumped.
// Characters go out in `charset`, UTF-8 where it is null.
std::string encodeChanges(const TerminalScreen& shown, const TerminalScreen& next, TerminalPen& pen,
                          const TerminalCharset* charset = nullptr);

// A screen of blanks in the terminal's own colours: what a cleared terminal shows.
void blankScreen(uint16_t columns, uint16_t rows, ColourDepth depth, TerminalScreen& screen);

// The text console as lines to leave on the terminal's normal screen at the
// end: rows up to the last one with text, each ended by CR LF, blanks at the
// ends of rows left out, colours as on the console.
std::string textTranscript(const Machine& pc, ColourDepth depth, const TerminalCharset* charset = nullptr);

}  // namespace host
