// What a text terminal shows of the emulated PC, cell by cell.
//
// The text console is shown as its 80x25 cells in the VGA text colours; a
// terminal of 24 rows shows 24 of them, the ones that keep the cursor's row
// in sight. The graphics mode's 320x200 picture is shown with upper-half-block
// characters, two picture rows per terminal row, scaled to the largest size
// at the monitor's 4:3 that the terminal holds, but never with fewer columns
// or rows than the 40x25 of its text (where the terminal has them): a cell
// shape too square or too tall for that gives way. Text that the firmware drew
// over the picture is shown as words: the characters of a run of text cells
// one terminal column each from the run's left edge, on one terminal row of
// the text row's band, the rest of the band under the text in the
// background colour. A terminal smaller than 80x24 gets a message instead.
#pragma once

#include <stdint.h>

#include <vector>

#include "platform/host/pc/machine.h"
#include "platform/host/pc/vga.h"
#include "platform/host/terminal/terminal_colours.h"

namespace host {

inline constexpr uint16_t kMinTerminalColumns = 80;
inline constexpr uint16_t kMinTerminalRows = 24;

// While the terminal is too small, this key (Ctrl-C) ends the run at once.
inline constexpr uint8_t kLeaveWhileTooSmall = key::kBreak;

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
// It is as large as fits at the monitor's 4:3 and centred, the rest black;
// at least 40 cells wide and 25 rows tall where the terminal is, whatever the
// cell's shape (a reported size in pixels is a visitor's to choose).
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

// All that the terminal says of itself that the composition needs.
struct TerminalLook {
    ColourDepth depth = ColourDepth::Direct24;
    CellShape cell;
    bool halfBlocks = true;  // its character set has the upper half block; else one colour a picture cell
};
// Fills `screen` with what a terminal of `columns` x `rows` shows of `pc`,
// its colours matched by `colours`.
void composeTerminalScreen(const Machine& pc, uint16_t columns, uint16_t rows, const TerminalLook& look,
                           ColourMatcher& colours, TerminalScreen& screen);

// A screen of blanks in the terminal's own colours: what a cleared terminal shows.
void blankScreen(uint16_t columns, uint16_t rows, ColourDepth depth, TerminalScreen& screen);
// The character that the console's code `character` shows, as Unicode; a
// blank for those that show nothing.
uint32_t shownCodepoint(uint8_t character);

}  // namespace host
