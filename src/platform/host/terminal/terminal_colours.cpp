// Colour matching: the OKLab conversion and the palettes' tables with the
// caches of the searches (Tables), then the choices themselves (Matching).
#include "platform/host/terminal/terminal_colours.h"

#include <math.h>
#include <string.h>

namespace host {

namespace {

constexpr uint8_t kCubeLevels[6] = {0, 95, 135, 175, 215, 255};  // xterm's colour cube

// --- Tables --------------------------------------------------------------------------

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
}  // namespace

// --- Matching ------------------------------------------------------------------------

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

TerminalColour consoleColour(uint8_t index, ColourDepth depth) {
    return depth == ColourDepth::Basic16 ? index : terminalColour(textColour(index), depth);
}

}  // namespace host
