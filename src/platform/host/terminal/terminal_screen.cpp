#include "platform/host/terminal/terminal_screen.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "platform/host/pc/cp852.h"
#include "platform/host/pc/font.h"

namespace host {

namespace {

constexpr uint32_t kUpperHalfBlock = 0x2580;  // ▀: foreground above, background below
constexpr uint8_t kCubeLevels[6] = {0, 95, 135, 175, 215, 255};  // xterm's colour cube

// --- Colour ------------------------------------------------------------------------

struct LinearTable {
    float value[256];
    LinearTable() {
        for (int i = 0; i < 256; ++i) {
            float v = static_cast<float>(i) / 255.0f;
            value[i] = v <= 0.04045f ? v / 12.92f : powf((v + 0.055f) / 1.055f, 2.4f);
        }
    }
};

const LinearTable& linear() {
    static const LinearTable table;
    return table;
}

uint32_t packed(Rgb c) { return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b; }

// Chroma (OKLab's a, b) from which a colour is clearly coloured, not grey.
constexpr float kClearChroma = 0.072f;
constexpr float kGreyPenalty = 0.3f;
// Channels this far apart (of 255) show a hue however dark the colour is: the
// navy of a suit, a dark wood, a night sky.
constexpr int kClearSpread = 32;

int channelSpread(Rgb c) {
    int most = c.r > c.g ? (c.r > c.b ? c.r : c.b) : (c.g > c.b ? c.g : c.b);
    int least = c.r < c.g ? (c.r < c.b ? c.r : c.b) : (c.g < c.b ? c.g : c.b);
    return most - least;
}

struct Palette256 {
    Oklab lab[256];
    bool neutral[256];
    Palette256() {
        for (int i = 16; i < 256; ++i) {
            Rgb c = xtermColour(static_cast<uint8_t>(i));
            lab[i] = toOklab(c);
            neutral[i] = c.r == c.g && c.g == c.b;
        }
    }
};

const Palette256& palette256() {
    static const Palette256 palette;
    return palette;
}

// The 16 colours that the picture is matched against, in the console's
// numbering: the VGA's, until the terminal tells its own.
struct Palette16 {
    Oklab lab[16];
    Palette16() {
        for (int i = 0; i < 16; ++i) lab[i] = toOklab(textColour(static_cast<uint8_t>(i)));
    }
};

Palette16& palette16() {
    static Palette16 palette;
    return palette;
}

// The 16-colour dithering's choice for each colour met: a pair of the 16 and
// the second one's share.
struct Mix16 {
    uint32_t key[4096];  // 0x01RRGGBB when filled
    uint8_t first[4096], second[4096], share[4096];  // share in 256ths
    Mix16() { memset(key, 0, sizeof key); }
};

Mix16& mix16() {
    static Mix16 mix;
    return mix;
}

// The console's colour `index` as the terminal is told it: in 16 colours the
// number itself, so that the terminal shows it in its own theme's colour.
TerminalColour consoleColour(uint8_t index, ColourDepth depth) {
    return depth == ColourDepth::Basic16 ? index : terminalColour(textColour(index), depth);
}

// The search over the 240 is a few hundred operations; a picture has few
// distinct averages, so the answers are kept in a small direct-mapped table.
struct NearestCache {
    uint32_t key[4096];  // 0x01RRGGBB when filled
    uint8_t index[4096];
    NearestCache() { memset(key, 0, sizeof key); }
};

NearestCache& nearestCache() {
    static NearestCache cache;
    return cache;
}

// --- Composition ---------------------------------------------------------------------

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

uint32_t shownCodepoint(uint8_t character) {
    uint32_t codepoint = kCp852ToUnicode[character];
    return codepoint == 0 ? ' ' : codepoint;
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

// --- Averaging ---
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

// --- Half blocks ---
// Two output pixels a cell: the upper as the foreground of an upper half
// block, the lower as the background; a cell of one colour is a blank.
void drawHalfBlocks(const PictureSource& source, bool halfBlocks, TerminalScreen& screen) {
    const ColourDepth depth = screen.depth;
    const PictureLayout& layout = source.layout;
    auto pictureColour = [&](Rgb c, uint16_t x, uint16_t h) -> TerminalColour {
        return depth == ColourDepth::Basic16 ? dithered16(c, x, h) : terminalColour(c, depth);
    };
    const uint16_t pictureRows = static_cast<uint16_t>((layout.heightHalfRows + 1) / 2);
    for (uint16_t y = 0; y < pictureRows; ++y) {
        uint16_t h = static_cast<uint16_t>(2 * y);
        for (uint16_t x = 0; x < layout.widthCells; ++x) {
            if (!halfBlocks) {
                // A character set without the half block: one colour a cell, the two halves' mean.
                Rgb a = averagePixels(source, x, h);
                Rgb b = h + 1 < layout.heightHalfRows ? averagePixels(source, x, h + 1) : Rgb{0, 0, 0};
                Rgb mean{uint8_t((a.r + b.r + 1) / 2), uint8_t((a.g + b.g + 1) / 2), uint8_t((a.b + b.b + 1) / 2)};
                TerminalColour colour = pictureColour(mean, x, y);
                screen.at(layout.left + x, layout.top + y) = TerminalCell{' ', colour, colour};
                continue;
            }
            TerminalColour upper = pictureColour(averagePixels(source, x, h), x, h);
            TerminalColour lower = h + 1 < layout.heightHalfRows ? pictureColour(averagePixels(source, x, h + 1), x, h + 1)
                                                                 : terminalColour(Rgb{0, 0, 0}, depth);
            TerminalCell& out = screen.at(layout.left + x, layout.top + y);
            out = upper == lower ? TerminalCell{' ', lower, lower} : TerminalCell{kUpperHalfBlock, upper, lower};
        }
    }
}

// --- Text bands ---
// Each graphics row of text is a band of terminal rows (those whose middle
// lies in its eight pixel rows); its text goes on the row that holds the
// band's middle, packed one terminal column a character from the left edge of
// each run's first cell, and the rest of the band under its cells shows the
// background whole, not half blocks of picture above it.
void drawTextBands(const PictureSource& source, TerminalScreen& screen) {
    const ColourDepth depth = screen.depth;
    const PictureLayout& layout = source.layout;
    const uint16_t pictureRows = static_cast<uint16_t>((layout.heightHalfRows + 1) / 2);
    const TerminalColour background = terminalColour(source.palette[0], depth);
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
        for (uint8_t c = 0; c < kGraphicsColumns;) {
            if (!source.text[r][c]) {
                ++c;
                continue;
            }
            uint16_t x = source.cellLeft(c);
            for (; c < kGraphicsColumns && source.text[r][c] && x < layout.widthCells; ++c, ++x) {
                const GraphicsCell& cell = source.pc.cells[r][c];
                Rgb foreground = readableForeground(source.palette[cell.colour], source.palette[0], cell.colour);
                uint32_t codepoint = cell.colour != 0 ? shownCodepoint(cell.character) : ' ';
                TerminalCell& out = screen.at(layout.left + x, layout.top + static_cast<uint16_t>(y));
                out = TerminalCell{codepoint, codepoint == ' ' ? background : terminalColour(foreground, depth), background};
            }
        }
    }
}

void composeGraphics(const Machine& pc, const TerminalLook& look, TerminalScreen& screen) {
    const PictureSource source(pc, pictureLayout(screen.columns, screen.rows, look.cell));
    drawHalfBlocks(source, look.halfBlocks, screen);
    drawTextBands(source, screen);
}

void appendNumber(std::string& out, unsigned value) {
    char digits[12];
    int n = snprintf(digits, sizeof digits, "%u", value);
    out.append(digits, size_t(n));
}

// SGR parameters for one colour; `background` picks 48/40 over 38/30.
void appendColour(std::string& out, TerminalColour colour, bool background, ColourDepth depth) {
    if (colour == kTerminalDefault) {
        out += background ? "49" : "39";
        return;
    }
    switch (depth) {
    case ColourDepth::Direct24:
        out += background ? "48;2;" : "38;2;";
        appendNumber(out, (colour >> 16) & 0xFF);
        out += ';';
        appendNumber(out, (colour >> 8) & 0xFF);
        out += ';';
        appendNumber(out, colour & 0xFF);
        break;
    case ColourDepth::Indexed256:
        out += background ? "48;5;" : "38;5;";
        appendNumber(out, colour);
        break;
    case ColourDepth::Basic16: {
        // The VGA numbers blue as bit 0 and red as bit 2; the terminal the other way round.
        unsigned ansi = ((colour & 1) << 2) | (colour & 2) | ((colour & 4) >> 2);
        unsigned base = (colour & 8) ? (background ? 100 : 90) : (background ? 40 : 30);
        appendNumber(out, base + ansi);
        break;
    }
    }
}

void appendCharacter(std::string& out, uint32_t codepoint, const TerminalCharset* charset) {
    if (charset) {
        charset->append(out, codepoint);
        return;
    }
    char utf8[4];
    out.append(utf8, static_cast<size_t>(encodeUtf8(codepoint, utf8)));
}

}  // namespace

ColourDepth colourDepthFor(const char* colorterm, const char* term) {
    if (colorterm && (strcmp(colorterm, "truecolor") == 0 || strcmp(colorterm, "24bit") == 0))
        return ColourDepth::Direct24;
    if (term) {
        // Terminal descriptions that say 24-bit colours in their names: the
        // "-direct" family and the terminals that only ever had them.
        static constexpr const char* kDirect[] = {"-direct", "truecolor", "24bit", "xterm-kitty", "alacritty", "wezterm", "foot", "contour"};
        for (const char* name : kDirect)
            if (strstr(term, name)) return ColourDepth::Direct24;
        if (strstr(term, "256color")) return ColourDepth::Indexed256;
    }
    return ColourDepth::Basic16;
}

bool colourQueryWanted(const char* colorterm, ColourDepth depth) {
    // COLORTERM set but empty: the user's word that TERM says all.
    return depth != ColourDepth::Direct24 && !(colorterm && colorterm[0] == '\0');
}

Oklab toOklab(Rgb colour) {
    const LinearTable& lin = linear();
    float r = lin.value[colour.r], g = lin.value[colour.g], b = lin.value[colour.b];
    float l = cbrtf(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
    float m = cbrtf(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
    float s = cbrtf(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
    return Oklab{0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
                 1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
                 0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

float oklabDistance(Oklab x, Oklab y) {
    float dl = x.l - y.l, da = x.a - y.a, db = x.b - y.b;
    return sqrtf(dl * dl + da * da + db * db);
}

Rgb xtermColour(uint8_t index) {
    if (index >= 232) {
        uint8_t grey = static_cast<uint8_t>(8 + 10 * (index - 232));
        return Rgb{grey, grey, grey};
    }
    if (index < 16) return textColour(index);  // themed by the terminal; the VGA's as a stand-in
    int cube = index - 16;
    return Rgb{kCubeLevels[cube / 36], kCubeLevels[(cube / 6) % 6], kCubeLevels[cube % 6]};
}

uint8_t nearest256(Rgb colour) {
    NearestCache& cache = nearestCache();
    const uint32_t key = 0x01000000u | packed(colour);
    const uint32_t slot = (key * 2654435761u) >> 20;
    if (cache.key[slot] == key) return cache.index[slot];
    const Palette256& palette = palette256();
    const Oklab lab = toOklab(colour);
    // A clearly coloured one keeps a hue: the greys (the ramp, and the cube's
    // diagonal) are left out for it, even where one is a little nearer, as
    // for the dark, dull colours that the cube's coarse steps miss.
    const float chroma = sqrtf(lab.a * lab.a + lab.b * lab.b);
    const int spread = channelSpread(colour);
    const float greyPenalty = chroma >= kClearChroma || spread > kClearSpread ? 1e9f : kGreyPenalty * chroma;
    uint8_t best = 0;
    float bestDistance = 0;
    for (int i = 16; i < 256; ++i) {
        float d = oklabDistance(lab, palette.lab[i]) + (palette.neutral[i] ? greyPenalty : 0.0f);
        if (best == 0 || d < bestDistance) {
            bestDistance = d;
            best = static_cast<uint8_t>(i);
        }
    }
    cache.key[slot] = key;
    cache.index[slot] = best;
    return best;
}

uint8_t nearest16(Rgb colour) {
    const Palette16& palette = palette16();
    const Oklab lab = toOklab(colour);
    uint8_t best = 0;
    float bestDistance = oklabDistance(lab, palette.lab[0]);
    for (uint8_t i = 1; i < 16; ++i) {
        float d = oklabDistance(lab, palette.lab[i]);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

uint8_t dithered16(Rgb colour, uint16_t x, uint16_t y) {
    // The colour as a mix of two of the 16: the pair whose line (in OKLab)
    // passes nearest to it, and where it stands on that line. That share of
    // a 4x4 Bayer pattern's pixels takes the second colour of the pair. A
    // colour of the palette stays itself. Kept per colour, as for the 256.
    constexpr float kPairSpread = 0.1f;
    static constexpr uint8_t kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    Mix16* cache = &mix16();
    const uint32_t key = 0x01000000u | packed(colour);
    const uint32_t slot = (key * 2654435761u) >> 20;
    if (cache->key[slot] != key) {
        const Palette16& palette = palette16();
        const Oklab c = toOklab(colour);
        float bestDistance = 1e9f;
        for (uint8_t i = 0; i < 16; ++i) {
            for (uint8_t j = i; j < 16; ++j) {
                const Oklab& a = palette.lab[i];
                const Oklab& b = palette.lab[j];
                float ab[3] = {b.l - a.l, b.a - a.a, b.b - a.b};
                float length = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
                float t = length > 0 ? (ab[0] * (c.l - a.l) + ab[1] * (c.a - a.a) + ab[2] * (c.b - a.b)) / length : 0;
                t = t < 0 ? 0 : t > 1 ? 1 : t;
                // Of pairs about as near, the closer pair: a finer pattern.
                float d = oklabDistance(c, Oklab{a.l + t * ab[0], a.a + t * ab[1], a.b + t * ab[2]}) +
                          kPairSpread * sqrtf(length);
                if (d < bestDistance) {
                    bestDistance = d;
                    cache->first[slot] = i;
                    cache->second[slot] = j;
                    cache->share[slot] = static_cast<uint8_t>(t * 255.0f + 0.5f);
                }
            }
        }
        cache->key[slot] = key;
    }
    const unsigned threshold = (kBayer[y & 3][x & 3] * 2u + 1u) * 255u / 32u;  // the middle of each 16th
    return cache->share[slot] > threshold ? cache->second[slot] : cache->first[slot];
}

void setBasicPalette(const Rgb* ansi) {
    Palette16& palette = palette16();
    for (int n = 0; n < 16; ++n) {
        // ANSI numbers red as bit 0 and blue as bit 2; the console the other way round.
        int vga = (n & 8) | ((n & 1) << 2) | (n & 2) | ((n & 4) >> 2);
        palette.lab[vga] = toOklab(ansi[n]);
    }
    memset(mix16().key, 0, sizeof mix16().key);
}

TerminalColour terminalColour(Rgb colour, ColourDepth depth) {
    switch (depth) {
    case ColourDepth::Direct24: return packed(colour);
    case ColourDepth::Indexed256: return nearest256(colour);
    case ColourDepth::Basic16: return nearest16(colour);
    }
    return packed(colour);
}

PictureLayout pictureLayout(uint16_t columns, uint16_t rows, CellShape cell) {
    // The picture as the monitor showed it, 4:3: width cells of cellWidth
    // pixels against half rows of half a cell's height each.
    uint32_t cw = cell.widthPx ? cell.widthPx : 1, ch = cell.heightPx ? cell.heightPx : 2;
    if (cell.widthPx == 0 || cell.heightPx == 0) cw = 1, ch = 2;
    const uint32_t mostHalfRows = 2u * rows;
    auto halfRowsFor = [&](uint32_t width) { return (3 * width * cw + ch) / (2 * ch); };  // rounded
    uint32_t width = mostHalfRows * 2 * ch / (3 * cw);
    if (width > columns) width = columns;
    while (width > 1 && halfRowsFor(width) > mostHalfRows) --width;
    uint32_t height = halfRowsFor(width);
    if (height < 1) height = 1;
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

void composeScreen(const Machine& pc, uint16_t columns, uint16_t rows, ColourDepth depth, TerminalScreen& screen,
                   CellShape cell) {
    composeScreen(pc, columns, rows, TerminalLook{depth, cell, true}, screen);
}

void composeScreen(const Machine& pc, uint16_t columns, uint16_t rows, const TerminalLook& look, TerminalScreen& screen) {
    blankScreen(columns, rows, look.depth, screen);
    if (columns < kMinTerminalColumns || rows < kMinTerminalRows)
        composeTooSmall(columns, rows, screen);
    else if (pc.mode == kModeGraphics)
        composeGraphics(pc, look, screen);
    else
        composeText(pc, screen);
}

std::string encodeChanges(const TerminalScreen& shown, const TerminalScreen& next, TerminalPen& pen,
                          const TerminalCharset* charset) {
    // Writing over up to this many unchanged cells is cheaper than a cursor move.
    constexpr uint16_t kLongestGap = 3;
    std::string out;
    const ColourDepth depth = next.depth;
    for (uint16_t row = 0; row < next.rows; ++row) {
        for (uint16_t column = 0; column < next.columns;) {
            if (shown.at(column, row) == next.at(column, row)) {
                ++column;
                continue;
            }
            uint16_t last = column;
            for (uint16_t j = column + 1; j < next.columns && j - last <= kLongestGap; ++j)
                if (shown.at(j, row) != next.at(j, row)) last = j;
            if (pen.row == row && pen.column > column && pen.column - column <= 3) {
                out.append(size_t(pen.column - column), '\b');  // a step or three back
            } else if (pen.row != row || pen.column != column) {
                out += "\x1b[";
                if (pen.row == row && pen.column >= 0) {
                    appendNumber(out, column + 1u);
                    out += 'G';
                } else {
                    appendNumber(out, row + 1u);
                    out += ';';
                    appendNumber(out, column + 1u);
                    out += 'H';
                }
            }
            for (; column <= last; ++column) {
                const TerminalCell& cell = next.at(column, row);
                // A blank shows no foreground: the one set is kept, saving bytes.
                bool setForeground = cell.codepoint != ' ' && !(pen.foregroundKnown && pen.foreground == cell.foreground);
                bool setBackground = !(pen.backgroundKnown && pen.background == cell.background);
                if (setForeground || setBackground) {
                    out += "\x1b[";
                    if (setForeground) appendColour(out, cell.foreground, false, depth);
                    if (setForeground && setBackground) out += ';';
                    if (setBackground) appendColour(out, cell.background, true, depth);
                    out += 'm';
                }
                if (setForeground) {
                    pen.foreground = cell.foreground;
                    pen.foregroundKnown = true;
                }
                pen.background = cell.background;
                pen.backgroundKnown = true;
                appendCharacter(out, cell.codepoint, charset);
            }
            pen.row = row;
            // Without auto-wrap the cursor stays on the last column once it is written.
            pen.column = column < next.columns ? column : -1;
        }
    }
    return out;
}

std::string textTranscript(const Machine& pc, ColourDepth depth, const TerminalCharset* charset) {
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
                appendColour(out, consoleColour(attribute & 0x0F, depth), false, depth);
                // Background 0 is left to the terminal, whose own may be light.
                if (attribute & 0x70) {
                    out += ';';
                    appendColour(out, consoleColour((attribute >> 4) & 0x07, depth), true, depth);
                }
                out += 'm';
            }
            appendCharacter(out, shownCodepoint(cell.character), charset);
        }
        out += "\x1b[0m\r\n";
    }
    return out;
}

}  // namespace host
