// The composition of what the terminal shows, in four parts: the console's
// text screen and the too-small message (Text screens), then the picture in
// three steps, each over the picture's source (Picture source): the mean
// colour of each output pixel (Averaging), two of them a cell (Half blocks),
// and the text drawn over the picture (Text bands). The layout and the
// public entry points come last (Layout and entry points).
#include "platform/host/terminal/terminal_screen.h"

#include <stdio.h>
#include <string.h>

#include "platform/host/pc/cp852.h"
#include "platform/host/pc/font.h"

namespace host {

namespace {

constexpr uint32_t kUpperHalfBlock = 0x2580;  // ▀: foreground above, background below
constexpr uint8_t kLightGreyText = 7;          // the console's colour as the PC starts

// --- Text screens ----------------------------------------------------------------------

// The too-small terminal: a message, broken at spaces to fit however narrow.
void composeTooSmall(uint16_t columns, uint16_t rows, TerminalScreen& screen) {
    char message[200];
    snprintf(message, sizeof message,
             "The Chatterlode ][ needs a terminal of at least %ux%u; this one is %ux%u. "
             "Make it larger, or press Ctrl-C to leave.",
             kMinTerminalColumns, kMinTerminalRows, columns, rows);
    screen.tooSmall = true;
    uint16_t column = 0, row = 0;
    const char* p = message;
    while (*p && row < rows) {
        size_t word = strcspn(p, " ");
        if (column > 0 && column + word > columns) {
            column = 0;
            ++row;
            continue;
        }
        for (size_t i = 0; i < word && row < rows; ++i) {
            if (column == columns) {
                column = 0;
                ++row;
                if (row == rows) break;
            }
            screen.at(column++, row).codepoint = static_cast<uint8_t>(p[i]);
        }
        p += word;
        if (*p == ' ') {
            ++p;
            if (column < columns) ++column;
        }
    }
}

// The 25 console rows, or on a 24-row terminal the 24 that hold the cursor's.
void composeText(const Machine& pc, TerminalScreen& screen) {
    const ColourDepth depth = screen.depth;
    const uint16_t shownRows = screen.rows < kTextRows ? screen.rows : kTextRows;
    const uint16_t left = (screen.columns - kTextColumns) / 2;
    const uint16_t top = (screen.rows - shownRows) / 2;
    int first = 0;
    if (shownRows < kTextRows && pc.cursorRow < kTextRows) first = pc.cursorRow - (shownRows - 1);
    if (first < 0) first = 0;
    if (first > kTextRows - shownRows) first = kTextRows - shownRows;
    for (uint16_t r = 0; r < shownRows; ++r) {
        for (uint16_t c = 0; c < kTextColumns; ++c) {
            const TextCell& cell = pc.text[first + r][c];
            // Background in bits 4-6; bit 7 is the VGA's blink, not shown.
            screen.at(left + c, top + r) =
                TerminalCell{shownCodepoint(cell.character), consoleColour(cell.attribute & 0x0F, depth),
                             consoleColour((cell.attribute >> 4) & 0x07, depth)};
        }
    }
    if (pc.cursorColumn < kTextColumns && pc.cursorRow >= first && pc.cursorRow < first + shownRows) {
        screen.cursorVisible = true;
        screen.cursorColumn = left + pc.cursorColumn;
        screen.cursorRow = static_cast<uint16_t>(top + pc.cursorRow - first);
    }
}

// --- Picture source --------------------------------------------------------------------
// The graphics screen as the terminal's picture: which graphics cells show
// the teletype's text, the picture's colours, and the output's grid.
struct PictureSource {
    const Machine& pc;
    PictureLayout layout;
    Rgb palette[256];
    bool text[kGraphicsRows][kGraphicsColumns];
    bool rowHasText[kGraphicsRows];

    PictureSource(const Machine& machine, PictureLayout where) : pc(machine), layout(where), rowHasText{} {
        for (int i = 0; i < 256; ++i) palette[i] = registerColour(pc, static_cast<uint8_t>(i));
        for (uint8_t r = 0; r < kGraphicsRows; ++r) {
            for (uint8_t c = 0; c < kGraphicsColumns; ++c) {
                text[r][c] = cellShowsText(pc, c, r);
                rowHasText[r] = rowHasText[r] || text[r][c];
            }
        }
    }

    // The picture pixels that output column x and output half row h cover.
    uint32_t firstPixelColumn(uint32_t x) const { return x * kScreenWidthPx / layout.widthCells; }
    uint32_t firstPixelRow(uint32_t h) const { return h * kScreenHeightPx / layout.heightHalfRows; }
    // The first terminal column of graphics column c.
    uint16_t cellLeft(uint32_t c) const {
        return static_cast<uint16_t>((c * 8 * layout.widthCells + kScreenWidthPx - 1) / kScreenWidthPx);
    }
};

// --- Averaging ---------------------------------------------------------------------------
// Each output pixel (a cell's upper or lower half) is the mean colour of the
// picture pixels it covers; one that touches a cell of text shows the
// background instead, so that no part of a glyph is ever drawn as picture.
Rgb averagePixels(const PictureSource& source, uint16_t x, uint16_t h) {
    uint32_t x0 = source.firstPixelColumn(x), x1 = source.firstPixelColumn(x + 1u);
    uint32_t y0 = source.firstPixelRow(h), y1 = source.firstPixelRow(h + 1u);
    if (x1 == x0) x1 = x0 + 1;
    if (y1 == y0) y1 = y0 + 1;
    for (uint32_t r = y0 / 8; r <= (y1 - 1) / 8; ++r) {
        if (!source.rowHasText[r]) continue;
        for (uint32_t c = x0 / 8; c <= (x1 - 1) / 8; ++c)
            if (source.text[r][c]) return source.palette[0];
    }
    uint32_t sum[3] = {0, 0, 0};
    for (uint32_t y = y0; y < y1; ++y) {
        for (uint32_t px = x0; px < x1; ++px) {
            Rgb c = source.palette[source.pc.pixels[y * kScreenWidthPx + px]];
            sum[0] += c.r;
            sum[1] += c.g;
            sum[2] += c.b;
        }
    }
    uint32_t n = (x1 - x0) * (y1 - y0);
    return Rgb{uint8_t(sum[0] / n), uint8_t(sum[1] / n), uint8_t(sum[2] / n)};
}

// --- Half blocks -------------------------------------------------------------------------
// Two output pixels a cell: the upper as the foreground of an upper half
// block, the lower as the background; a cell of one colour is a blank.
void drawHalfBlocks(const PictureSource& source, bool halfBlocks, ColourMatcher& colours, TerminalScreen& screen) {
    const ColourDepth depth = screen.depth;
    const PictureLayout& layout = source.layout;
    const uint16_t pictureRows = static_cast<uint16_t>((layout.heightHalfRows + 1) / 2);
    colours.beginPicture(layout.widthCells, halfBlocks ? layout.heightHalfRows : pictureRows, depth);
    for (uint16_t y = 0; y < pictureRows; ++y) {
        uint16_t h = static_cast<uint16_t>(2 * y);
        for (uint16_t x = 0; x < layout.widthCells; ++x) {
            if (!halfBlocks) {
                // A character set without the half block: one colour a cell, the two halves' mean.
                Rgb a = averagePixels(source, x, h);
                Rgb b = h + 1 < layout.heightHalfRows ? averagePixels(source, x, h + 1) : Rgb{0, 0, 0};
                Rgb mean{uint8_t((a.r + b.r + 1) / 2), uint8_t((a.g + b.g + 1) / 2), uint8_t((a.b + b.b + 1) / 2)};
                TerminalColour colour = colours.pictureColour(mean, x, y);
                screen.at(layout.left + x, layout.top + y) = TerminalCell{' ', colour, colour};
                continue;
            }
            TerminalColour upper = colours.pictureColour(averagePixels(source, x, h), x, h);
            TerminalColour lower = h + 1 < layout.heightHalfRows
                                       ? colours.pictureColour(averagePixels(source, x, h + 1), x, h + 1)
                                       : colours.colour(Rgb{0, 0, 0}, depth);
            TerminalCell& out = screen.at(layout.left + x, layout.top + y);
            out = upper == lower ? TerminalCell{' ', lower, lower} : TerminalCell{kUpperHalfBlock, upper, lower};
        }
    }
}

// --- Text bands --------------------------------------------------------------------------
int luminance(Rgb c) { return (299 * c.r + 587 * c.g + 114 * c.b) / 1000; }

// Text over the picture in a colour too close to the cell's background (the
// DAC is all black until the picture's colours are loaded) is shown in the
// index's VGA default colour, or in black or white, so that it can be read.
Rgb readableForeground(Rgb wanted, Rgb background, uint8_t index) {
    constexpr int kLeastContrast = 48;
    auto contrast = [&](Rgb c) { return luminance(c) - luminance(background); };
    if (contrast(wanted) >= kLeastContrast || contrast(wanted) <= -kLeastContrast) return wanted;
    if (index < 16) {
        Rgb standard = textColour(index);
        if (contrast(standard) >= kLeastContrast || contrast(standard) <= -kLeastContrast) return standard;
    }
    return luminance(background) < 128 ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
}

// Each graphics row of text is a band of terminal rows (those whose middle
// lies in its eight pixel rows); its text goes on the row that holds the
// band's middle, packed one terminal column a character from the left edge of
// each run's first cell, and the rest of the band under its cells shows the
// background whole, not half blocks of picture above it.
void drawTextBands(const PictureSource& source, const ColourMatcher& colours, TerminalScreen& screen) {
    const ColourDepth depth = screen.depth;
    const PictureLayout& layout = source.layout;
    const uint16_t pictureRows = static_cast<uint16_t>((layout.heightHalfRows + 1) / 2);
    const TerminalColour background = colours.colour(source.palette[0], depth);
    auto blankUnder = [&](uint8_t r, uint16_t y) {
        for (uint8_t c = 0; c < kGraphicsColumns; ++c) {
            if (!source.text[r][c]) continue;
            for (uint16_t x = source.cellLeft(c); x < source.cellLeft(c + 1u) && x < layout.widthCells; ++x)
                screen.at(layout.left + x, layout.top + y) = TerminalCell{' ', background, background};
        }
    };
    for (uint16_t y = 0; y < pictureRows; ++y) {
        uint32_t middle = source.firstPixelRow(2u * y + 1u);
        uint32_t band = middle / 8 < kGraphicsRows ? middle / 8 : kGraphicsRows - 1;
        if (source.rowHasText[band]) blankUnder(static_cast<uint8_t>(band), y);
    }
    int previous = -1;
    for (uint8_t r = 0; r < kGraphicsRows; ++r) {
        if (!source.rowHasText[r]) continue;
        // Squeezed below 8 pixel rows a band, two bands may share a row: the
        // later one moves down while there is room.
        int y = static_cast<int>((uint32_t(8 * r + 4) * layout.heightHalfRows / kScreenHeightPx) / 2);
        if (y <= previous) y = previous + 1;
        if (y >= pictureRows) y = pictureRows - 1;
        previous = y;
        blankUnder(r, static_cast<uint16_t>(y));
        // Every column is taken once, whether or not the picture has room for it.
        uint16_t x = 0;
        for (uint8_t c = 0; c < kGraphicsColumns; ++c) {
            if (!source.text[r][c]) continue;
            if (c == 0 || !source.text[r][c - 1]) x = source.cellLeft(c);
            if (x >= layout.widthCells) continue;
            const GraphicsCell& cell = source.pc.graphicsText[r][c];
            Rgb foreground = readableForeground(source.palette[cell.colour], source.palette[0], cell.colour);
            uint32_t codepoint = cell.colour != 0 ? shownCodepoint(cell.character) : ' ';
            TerminalCell& out = screen.at(static_cast<uint16_t>(layout.left + x++), layout.top + static_cast<uint16_t>(y));
            out = TerminalCell{codepoint, codepoint == ' ' ? background : colours.colour(foreground, depth), background};
        }
    }
}

void composeGraphics(const Machine& pc, const TerminalLook& look, ColourMatcher& colours, TerminalScreen& screen) {
    const PictureSource source(pc, pictureLayout(screen.columns, screen.rows, look.cell));
    drawHalfBlocks(source, look.halfBlocks, colours, screen);
    drawTextBands(source, colours, screen);
}
}  // namespace

// --- Layout and entry points -----------------------------------------------------------

uint32_t shownCodepoint(uint8_t character) {
    uint32_t codepoint = kCp852ToUnicode[character];
    return codepoint == 0 ? ' ' : codepoint;
}

PictureLayout pictureLayout(uint16_t columns, uint16_t rows, CellShape cell) {
    // The picture as the monitor showed it, 4:3: width cells of cellWidth
    // pixels against half rows of half a cell's height each. 64 bits: the
    // shape is the terminal's word (or a visitor's), any 16-bit pair.
    uint64_t cw = cell.widthPx, ch = cell.heightPx;
    if (cw == 0 || ch == 0) cw = 1, ch = 2;
    const uint64_t mostHalfRows = 2u * uint64_t(rows);
    uint64_t width = mostHalfRows * 2 * ch / (3 * cw);
    if (width > columns) width = columns;
    uint64_t height = (3 * width * cw + ch) / (2 * ch);  // rounded; at most mostHalfRows
    if (height > mostHalfRows) height = mostHalfRows;
    // However odd the cell's shape, the picture holds its text readably: a
    // terminal column for each of the 40 columns and a row for each of the
    // 25 rows, where the terminal has them (the shape gives way, not the text).
    const uint64_t leastWidth = columns < kGraphicsColumns ? columns : kGraphicsColumns;
    const uint64_t leastHalfRows = mostHalfRows < 2u * kGraphicsRows ? mostHalfRows : 2u * kGraphicsRows;
    if (width < leastWidth) width = leastWidth;
    if (height < leastHalfRows) height = leastHalfRows;
    if (height < 1) height = 1;
    const uint64_t usedRows = (height + 1) / 2;
    return PictureLayout{static_cast<uint16_t>((columns - width) / 2),
                         static_cast<uint16_t>(rows > usedRows ? (rows - usedRows) / 2 : 0),
                         static_cast<uint16_t>(width), static_cast<uint16_t>(height)};
}

bool cellShowsText(const Machine& pc, uint8_t column, uint8_t row) {
    const GraphicsCell& cell = pc.graphicsText[row][column];
    if (!cell.drawn) return false;
    const uint8_t* glyph = kGlyphs8x8[cell.character];
    const uint8_t* origin = pc.pixels + (row * 8) * kScreenWidthPx + column * 8;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (origin[y * kScreenWidthPx + x] != (glyphPixelSet(glyph[y], x) ? cell.colour : 0)) return false;
    return true;
}

void blankScreen(uint16_t columns, uint16_t rows, ColourDepth depth, TerminalScreen& screen) {
    screen.columns = columns;
    screen.rows = rows;
    screen.depth = depth;
    screen.cells.assign(size_t(columns) * rows, TerminalCell{});
    screen.cursorVisible = false;
    screen.cursorColumn = screen.cursorRow = 0;
    screen.tooSmall = false;
}

void composeTerminalScreen(const Machine& pc, uint16_t columns, uint16_t rows, const TerminalLook& look,
                           ColourMatcher& colours, TerminalScreen& screen) {
    blankScreen(columns, rows, look.depth, screen);
    // Every cell has the VGA's colours, the border and the bars the black
    // that the monitor showed there: nothing is left to the terminal's own
    // background, which may be light.
    const TerminalCell black{' ', consoleColour(kLightGreyText, look.depth), consoleColour(0, look.depth)};
    for (TerminalCell& cell : screen.cells) cell = black;
    if (columns < kMinTerminalColumns || rows < kMinTerminalRows)
        composeTooSmall(columns, rows, screen);
    else if (pc.mode == kModeGraphics)
        composeGraphics(pc, look, colours, screen);
    else
        composeText(pc, screen);
}

}  // namespace host
