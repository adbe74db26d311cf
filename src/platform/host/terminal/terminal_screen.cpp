#include "platform/host/terminal/terminal_screen.h"

#include <stdio.h>
#include <string.h>

#include "platform/host/pc/cp852.h"
#include "platform/host/pc/font.h"

namespace host {

namespace {

constexpr uint32_t kUpperHalfBlock = 0x2580;  // ▀: foreground above, background below
constexpr uint8_t kCubeLevels[6] = {0, 95, 135, 175, 215, 255};  // xterm's colour cube

int luminance(Rgb c) { return (299 * c.r + 587 * c.g + 114 * c.b) / 1000; }

int distance(Rgb a, Rgb b) {
    int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

Rgb dacColour(const Machine& pc, uint8_t index) {
    // 6-bit DAC components to 8 bits: 63 becomes 255.
    auto widen = [](uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); };
    return Rgb{widen(pc.dac[index][0]), widen(pc.dac[index][1]), widen(pc.dac[index][2])};
}

// Text over the picture in a colour too close to the cell's background (the
// DAC is all black until the picture's colours are loaded) is shown in the
// index's VGA default colour, or in black or white, so that it can be read.
Rgb readableForeground(Rgb wanted, Rgb background, uint8_t index) {
    constexpr int kLeastContrast = 48;
    auto contrast = [&](Rgb c) { return luminance(c) - luminance(background); };
    if (contrast(wanted) >= kLeastContrast || contrast(wanted) <= -kLeastContrast) return wanted;
    if (index < 16) {
        Rgb standard = kVgaTextColours[index];
        if (contrast(standard) >= kLeastContrast || contrast(standard) <= -kLeastContrast) return standard;
    }
    return luminance(background) < 128 ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
}

void fill(TerminalScreen& screen, uint16_t columns, uint16_t rows) {
    screen.columns = columns;
    screen.rows = rows;
    screen.cells.assign(size_t(columns) * rows, TerminalCell{});
    screen.cursorVisible = false;
    screen.cursorColumn = screen.cursorRow = 0;
}

// The too-small terminal: a message, broken at spaces to fit however narrow.
void composeTooSmall(uint16_t columns, uint16_t rows, TerminalScreen& screen) {
    char message[160];
    snprintf(message, sizeof message,
             "The Chatterlode ][ needs a terminal of at least %ux%u; this one is %ux%u. "
             "Please make the terminal at least %ux%u.",
             kMinTerminalColumns, kMinTerminalRows, columns, rows, kMinTerminalColumns, kMinTerminalRows);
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

void composeText(const Machine& pc, TerminalScreen& screen) {
    uint16_t left = (screen.columns - kTextColumns) / 2;
    uint16_t top = (screen.rows - kTextRows) / 2;
    for (uint16_t r = 0; r < kTextRows; ++r) {
        for (uint16_t c = 0; c < kTextColumns; ++c) {
            const TextCell& cell = pc.text[r][c];
            uint32_t codepoint = kCp852ToUnicode[cell.character];
            // Background in bits 4-6; bit 7 is the VGA's blink, not shown.
            screen.at(left + c, top + r) = TerminalCell{codepoint == 0 ? ' ' : codepoint,
                                                        kVgaTextColours[cell.attribute & 0x0F],
                                                        kVgaTextColours[(cell.attribute >> 4) & 0x07], false};
        }
    }
    if (pc.cursorColumn < kTextColumns && pc.cursorRow < kTextRows) {
        screen.cursorVisible = true;
        screen.cursorColumn = left + pc.cursorColumn;
        screen.cursorRow = top + pc.cursorRow;
    }
}

void composeGraphics(const Machine& pc, TerminalScreen& screen) {
    PictureLayout layout = pictureLayout(screen.columns, screen.rows);
    Rgb palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = dacColour(pc, static_cast<uint8_t>(i));
    bool text[kGraphicsRows][kGraphicsColumns];
    for (uint8_t r = 0; r < kGraphicsRows; ++r)
        for (uint8_t c = 0; c < kGraphicsColumns; ++c) text[r][c] = cellShowsText(pc, c, r);

    const uint16_t width = layout.widthCells, height = layout.heightHalfRows;
    auto firstPixelColumn = [&](uint16_t x) { return uint32_t(x) * kScreenWidthPx / width; };
    auto firstPixelRow = [&](uint16_t h) { return uint32_t(h) * kScreenHeightPx / height; };
    // The mean colour of the pixels that output pixel (x, h) covers.
    auto average = [&](uint16_t x, uint16_t h) {
        uint32_t x0 = firstPixelColumn(x), x1 = firstPixelColumn(x + 1);
        uint32_t y0 = firstPixelRow(h), y1 = firstPixelRow(h + 1);
        if (x1 == x0) x1 = x0 + 1;
        if (y1 == y0) y1 = y0 + 1;
        uint32_t sum[3] = {0, 0, 0};
        for (uint32_t y = y0; y < y1; ++y) {
            for (uint32_t px = x0; px < x1; ++px) {
                Rgb c = palette[pc.pixels[y * kScreenWidthPx + px]];
                sum[0] += c.r;
                sum[1] += c.g;
                sum[2] += c.b;
            }
        }
        uint32_t n = (x1 - x0) * (y1 - y0);
        return Rgb{uint8_t(sum[0] / n), uint8_t(sum[1] / n), uint8_t(sum[2] / n)};
    };

    const uint16_t rows = static_cast<uint16_t>((height + 1) / 2);
    for (uint16_t y = 0; y < rows; ++y) {
        uint16_t h = static_cast<uint16_t>(2 * y);
        uint32_t cellRow = firstPixelRow(h) / 8;
        bool firstRowOfCell = y == 0 || firstPixelRow(h - 2) / 8 != cellRow;
        for (uint16_t x = 0; x < width; ++x) {
            uint32_t cellColumn = firstPixelColumn(x) / 8;
            TerminalCell& out = screen.at(layout.left + x, layout.top + y);
            out.plain = false;
            if (text[cellRow][cellColumn]) {
                // The cell's text: its character at the top left of the cell's
                // area, on the cell's background colour (index 0).
                const GraphicsCell& cell = pc.cells[cellRow][cellColumn];
                bool anchor = firstRowOfCell && (x == 0 || firstPixelColumn(x - 1) / 8 != cellColumn);
                out.background = palette[0];
                out.foreground = readableForeground(palette[cell.colour], palette[0], cell.colour);
                uint32_t codepoint = kCp852ToUnicode[cell.character];
                out.codepoint = anchor && cell.colour != 0 && codepoint != 0 ? codepoint : ' ';
                continue;
            }
            Rgb upper = average(x, h);
            Rgb lower = h + 1 < height ? average(x, h + 1) : Rgb{};
            out.foreground = upper;
            out.background = lower;
            out.codepoint = upper == lower ? ' ' : kUpperHalfBlock;
        }
    }
}

void appendNumber(std::string& out, unsigned value) {
    char digits[12];
    int n = snprintf(digits, sizeof digits, "%u", value);
    out.append(digits, size_t(n));
}

// SGR parameters for one colour; `background` picks 48/40 over 38/30.
void appendColour(std::string& out, Rgb colour, bool background, ColourDepth depth) {
    switch (depth) {
    case ColourDepth::Direct24:
        out += background ? "48;2;" : "38;2;";
        appendNumber(out, colour.r);
        out += ';';
        appendNumber(out, colour.g);
        out += ';';
        appendNumber(out, colour.b);
        break;
    case ColourDepth::Indexed256:
        out += background ? "48;5;" : "38;5;";
        appendNumber(out, nearest256(colour));
        break;
    case ColourDepth::Basic16: {
        uint8_t vga = nearest16(colour);
        // The VGA numbers blue as bit 0 and red as bit 2; the terminal the other way round.
        unsigned ansi = ((vga & 1) << 2) | (vga & 2) | ((vga & 4) >> 2);
        unsigned base = (vga & 8) ? (background ? 100 : 90) : (background ? 40 : 30);
        appendNumber(out, base + ansi);
        break;
    }
    }
}

}  // namespace

const Rgb kVgaTextColours[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

ColourDepth colourDepthFor(const char* colorterm, const char* term) {
    if (colorterm && (strcmp(colorterm, "truecolor") == 0 || strcmp(colorterm, "24bit") == 0))
        return ColourDepth::Direct24;
    if (term && strstr(term, "256color")) return ColourDepth::Indexed256;
    return ColourDepth::Basic16;
}

uint8_t nearest256(Rgb colour) {
    auto level = [](uint8_t v) {
        int best = 0;
        for (int i = 1; i < 6; ++i)
            if (__builtin_abs(kCubeLevels[i] - v) < __builtin_abs(kCubeLevels[best] - v)) best = i;
        return best;
    };
    int r = level(colour.r), g = level(colour.g), b = level(colour.b);
    Rgb cube{kCubeLevels[r], kCubeLevels[g], kCubeLevels[b]};
    // Grey ramp 232-255: 8, 18, ..., 238.
    int mean = (colour.r + colour.g + colour.b) / 3;
    int step = mean < 8 ? 0 : (mean - 8 + 5) / 10;
    if (step > 23) step = 23;
    uint8_t greyLevel = static_cast<uint8_t>(8 + 10 * step);
    Rgb grey{greyLevel, greyLevel, greyLevel};
    if (distance(grey, colour) < distance(cube, colour)) return static_cast<uint8_t>(232 + step);
    return static_cast<uint8_t>(16 + 36 * r + 6 * g + b);
}

uint8_t nearest16(Rgb colour) {
    uint8_t best = 0;
    for (uint8_t i = 1; i < 16; ++i)
        if (distance(kVgaTextColours[i], colour) < distance(kVgaTextColours[best], colour)) best = i;
    return best;
}

PictureLayout pictureLayout(uint16_t columns, uint16_t rows) {
    // Half rows make the output pixels about square, so the picture keeps its
    // 320:200 shape as width cells : half rows.
    uint32_t width = columns;
    uint32_t widest = uint32_t(rows) * 2 * kScreenWidthPx / kScreenHeightPx;
    if (widest < width) width = widest;
    uint32_t height = width * kScreenHeightPx / kScreenWidthPx;
    uint32_t usedRows = (height + 1) / 2;
    return PictureLayout{static_cast<uint16_t>((columns - width) / 2), static_cast<uint16_t>((rows - usedRows) / 2),
                         static_cast<uint16_t>(width), static_cast<uint16_t>(height)};
}

bool cellShowsText(const Machine& pc, uint8_t column, uint8_t row) {
    const GraphicsCell& cell = pc.cells[row][column];
    if (!cell.drawn) return false;
    const uint8_t* glyph = kGlyphs8x8[cell.character];
    const uint8_t* origin = pc.pixels + (row * 8) * kScreenWidthPx + column * 8;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (origin[y * kScreenWidthPx + x] != ((glyph[y] & (0x80 >> x)) ? cell.colour : 0)) return false;
    return true;
}

void composeScreen(const Machine& pc, uint16_t columns, uint16_t rows, TerminalScreen& screen) {
    fill(screen, columns, rows);
    if (columns < kMinTerminalColumns || rows < kMinTerminalRows)
        composeTooSmall(columns, rows, screen);
    else if (pc.mode == kModeGraphics)
        composeGraphics(pc, screen);
    else
        composeText(pc, screen);
}

void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string encodeRow(const TerminalScreen& screen, uint16_t row, ColourDepth depth) {
    std::string out = "\x1b[";
    appendNumber(out, row + 1u);
    out += ";1H\x1b[0m";
    bool plain = true;  // what the terminal has now
    Rgb foreground, background;
    for (uint16_t column = 0; column < screen.columns; ++column) {
        const TerminalCell& cell = screen.at(column, row);
        if (cell.plain) {
            if (!plain) out += "\x1b[0m";
            plain = true;
        } else {
            bool newForeground = plain || cell.foreground != foreground;
            bool newBackground = plain || cell.background != background;
            // A blank shows no foreground: keep the one set, saving bytes.
            if (cell.codepoint == ' ' && !plain) newForeground = false;
            if (newForeground || newBackground) {
                out += "\x1b[";
                if (newForeground) appendColour(out, cell.foreground, false, depth);
                if (newForeground && newBackground) out += ';';
                if (newBackground) appendColour(out, cell.background, true, depth);
                out += 'm';
            }
            if (newForeground) foreground = cell.foreground;
            background = cell.background;
            plain = false;
        }
        appendUtf8(out, cell.codepoint);
    }
    out += "\x1b[0m";
    return out;
}

std::string textTranscript(const Machine& pc, ColourDepth depth) {
    auto blank = [](const TextCell& cell) {
        return (cell.character == ' ' || kCp852ToUnicode[cell.character] == 0) && (cell.attribute & 0x70) == 0;
    };
    int lastRow = -1;
    for (int r = 0; r < kTextRows; ++r)
        for (const TextCell& cell : pc.text[r])
            if (!blank(cell)) lastRow = r;
    std::string out;
    for (int r = 0; r <= lastRow; ++r) {
        int end = kTextColumns;
        while (end > 0 && blank(pc.text[r][end - 1])) --end;
        int attribute = -1;
        for (int c = 0; c < end; ++c) {
            const TextCell& cell = pc.text[r][c];
            if (cell.attribute != attribute) {
                attribute = cell.attribute;
                out += "\x1b[0;";
                appendColour(out, kVgaTextColours[attribute & 0x0F], false, depth);
                // Background 0 is left to the terminal, whose own may be light.
                if (attribute & 0x70) {
                    out += ';';
                    appendColour(out, kVgaTextColours[(attribute >> 4) & 0x07], true, depth);
                }
                out += 'm';
            }
            uint32_t codepoint = kCp852ToUnicode[cell.character];
            appendUtf8(out, codepoint == 0 ? ' ' : codepoint);
        }
        out += "\x1b[0m\r\n";
    }
    return out;
}

}  // namespace host
