// What a text terminal shows of the emulated PC, cell by cell, and the escape
// sequences that draw it.
//
// The text console is shown as its 80x25 cells in the VGA text colours. The
// graphics mode's 320x200 picture is shown with upper-half-block characters,
// two picture rows per terminal row, scaled to the largest size of the
// picture's shape that the terminal holds (80x25 cells for 320x200 pixels at
// the least). The cells where the firmware drew text are shown as that text,
// one character at the top left of each cell's area, so it stays readable at
// any size. A terminal smaller than 80x25 gets a message instead.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "platform/host/pc/machine.h"

namespace host {

inline constexpr uint16_t kMinTerminalColumns = 80;
inline constexpr uint16_t kMinTerminalRows = 25;

// How many colours the terminal takes: 16 (SGR 30-37, 90-97), the 256 of
// xterm's palette, or any 24-bit colour.
enum class ColourDepth : uint8_t { Basic16, Indexed256, Direct24 };

// From the environment: COLORTERM "truecolor" or "24bit" gives Direct24, a
// TERM naming "256color" gives Indexed256, anything else Basic16. Null means unset.
ColourDepth colourDepthFor(const char* colorterm, const char* term);

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

// The 16 colours of the VGA text mode, in the console's numbering.
extern const Rgb kVgaTextColours[16];

// The nearest colour of xterm's 6x6x6 cube and grey ramp (16-255; the first
// 16 are left out because terminals theme them), and of the 16 VGA colours.
uint8_t nearest256(Rgb colour);
uint8_t nearest16(Rgb colour);

struct TerminalCell {
    uint32_t codepoint = ' ';
    Rgb foreground;
    Rgb background;
    bool plain = true;  // the terminal's own colours, outside the PC's screen
    bool operator==(const TerminalCell&) const = default;
};

struct TerminalScreen {
    uint16_t columns = 0;
    uint16_t rows = 0;
    std::vector<TerminalCell> cells;  // row after row
    bool cursorVisible = false;
    uint16_t cursorColumn = 0;  // 0-based, in terminal cells
    uint16_t cursorRow = 0;

    TerminalCell& at(uint16_t column, uint16_t row) { return cells[size_t(row) * columns + column]; }
    const TerminalCell& at(uint16_t column, uint16_t row) const { return cells[size_t(row) * columns + column]; }
};

// Where the picture stands on a terminal of at least 80x25: its top left cell,
// its width in cells and its height in half rows (picture rows of the output).
struct PictureLayout {
    uint16_t left;
    uint16_t top;
    uint16_t widthCells;
    uint16_t heightHalfRows;
};
PictureLayout pictureLayout(uint16_t columns, uint16_t rows);

// Whether the graphics cell still shows exactly what the teletype drew there:
// text since the mode was set, and its 8x8 pixels the glyph in its colour on
// index 0. A cell that the picture later covered is shown as picture.
bool cellShowsText(const Machine& pc, uint8_t column, uint8_t row);

// Fills `screen` with what a terminal of `columns` x `rows` shows of `pc`.
void composeScreen(const Machine& pc, uint16_t columns, uint16_t rows, TerminalScreen& screen);

// The bytes that draw row `row` of `screen` in place: a cursor move, then the
// row's cells with colour changes only where the colours change.
std::string encodeRow(const TerminalScreen& screen, uint16_t row, ColourDepth depth);

// The text console as lines to leave on the terminal's normal screen at the
// end: rows up to the last one with text, each ended by CR LF, blanks at the
// ends of rows left out, colours as on the console.
std::string textTranscript(const Machine& pc, ColourDepth depth);

void appendUtf8(std::string& out, uint32_t codepoint);

}  // namespace host
