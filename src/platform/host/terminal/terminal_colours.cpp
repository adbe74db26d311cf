// Colour matching: the colour spaces and the 256 colours' table (Tables),
// the mixes that stand for the picture's colours (Mixing), then the choices
// themselves (Depths and palettes, The matcher).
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

using Matrix = float[3][3];

// Row `i` of `m` times `v`.
float rowTimes(const Matrix& m, int i, const float* v) { return m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2]; }

// OKLab's two steps: linear sRGB to its cone responses, and those (each
// cube-rooted) to lightness and the two colour axes.
constexpr Matrix kLinearToLms = {{0.4122214708f, 0.5363325363f, 0.0514459929f},
                                 {0.2119034982f, 0.6806995451f, 0.1073969566f},
                                 {0.0883024619f, 0.2817188376f, 0.6299787005f}};

Oklab oklabOfRootedLms(float l, float m, float s) {
    return Oklab{0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
                 1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
                 0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

Oklab oklabOfLinear(float r, float g, float b) {
    const float rgb[3] = {r, g, b};
    return oklabOfRootedLms(cbrtf(rowTimes(kLinearToLms, 0, rgb)), cbrtf(rowTimes(kLinearToLms, 1, rgb)),
                            cbrtf(rowTimes(kLinearToLms, 2, rgb)));
}

// The 240 colours of the 256 that terminals do not theme, as entries 16-255.
struct Palette256 {
    Swatch swatch[256];
    Palette256() {
        for (int i = 16; i < 256; ++i) swatch[i] = swatchOf(xtermColour(static_cast<uint8_t>(i)));
    }
};

const Palette256& palette256() {
    static const Palette256 palette;
    return palette;
}

template <typename SwatchOf>
uint8_t nearestOf(Oklab lab, int first, int end, SwatchOf swatch) {
    uint8_t best = static_cast<uint8_t>(first);
    float bestDistance = oklabDistance(lab, swatch(first).lab);
    for (int i = first + 1; i < end; ++i) {
        float d = oklabDistance(lab, swatch(i).lab);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<uint8_t>(i);
        }
    }
    return best;
}

// --- Mixing ----------------------------------------------------------------------------
// Output pixels seen together from where one reads a terminal blend as the
// eye blurs them: in an opponent space of lightness, red-green and
// blue-yellow (S-CIELAB's), lightness little and the colours much. So each
// pixel of a mix is seen as its own lightness and, in the two colour
// channels, partly its own colour and partly the mix's; the mix is the one
// whose pixels so seen are nearest the colour it stands for, in OKLab, its
// mean's colour (the hue and how much of it) held to the colour's besides.
struct Seeing {
    float ownLightness, ownColour;  // each pixel's own share, against the mix's
    float mixColour;                // the weight of the mean's colour
};
// The 256 colours lie close together: each pixel counts mostly as itself.
constexpr Seeing kSeeing256{0.9f, 0.5f, 1.0f};
// The 16 lie far apart and mostly far brighter than the picture's dark
// areas: a mix stands for its area by its mean, its hue first.
constexpr Seeing kSeeing16{0.4f, 0.5f, 3.0f};
constexpr int kMixSize = 16;
// Of the 240, the candidates for a mix: the nearest few, among which are
// those on each side of the colour.
constexpr int kCandidates256 = 16;

void multiply(const Matrix& a, const Matrix& b, Matrix& out) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

struct OpponentSpace {
    Matrix fromLinear;  // linear sRGB to the opponent channels
    Matrix toLms;       // the opponent channels to OKLab's cone responses
    OpponentSpace() {
        static constexpr Matrix kLinearToXyz = {{0.4124564f, 0.3575761f, 0.1804375f},
                                                {0.2126729f, 0.7151522f, 0.0721750f},
                                                {0.0193339f, 0.1191920f, 0.9503041f}};
        static constexpr Matrix kXyzToOpponent = {{0.279f, 0.72f, -0.107f}, {-0.449f, 0.29f, -0.077f}, {0.086f, -0.59f, 0.501f}};
        multiply(kXyzToOpponent, kLinearToXyz, fromLinear);
        const Matrix& m = fromLinear;
        Matrix inverse;
        const float det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                          m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
                inverse[i][j] = (m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0]) / det;
            }
        multiply(kLinearToLms, inverse, toLms);
    }
};

const OpponentSpace& opponentSpace() {
    static const OpponentSpace space;
    return space;
}

// The cube root, fast: a first guess from the float's exponent, then two of
// Newton's steps (to a millionth, more than colours need).
float quickCbrt(float x) {
    if (x < 0) return -quickCbrt(-x);  // a blend outside the colours' range, as OKLab extends there
    if (x == 0) return 0;
    uint32_t bits;
    memcpy(&bits, &x, sizeof bits);
    bits = bits / 3 + 709921077u;
    float y;
    memcpy(&y, &bits, sizeof y);
    y = (2 * y + x / (y * y)) * (1.0f / 3);
    return (2 * y + x / (y * y)) * (1.0f / 3);
}

struct Opponent {
    float o[3];
};

Opponent opponentOf(const Swatch& s) {
    const Matrix& m = opponentSpace().fromLinear;
    Opponent out;
    for (int i = 0; i < 3; ++i) out.o[i] = rowTimes(m, i, s.linear);
    return out;
}

Oklab oklabOfOpponent(const float* seen) {
    const Matrix& m = opponentSpace().toLms;
    return oklabOfRootedLms(quickCbrt(rowTimes(m, 0, seen)), quickCbrt(rowTimes(m, 1, seen)),
                            quickCbrt(rowTimes(m, 2, seen)));
}

// How far pixel `own` of a mix whose mean is `mix` is seen from `target`.
float seenError(const Opponent& own, const Opponent& mix, const Oklab& target, const Seeing& seeing) {
    const float l = seeing.ownLightness, c = seeing.ownColour;
    const float seen[3] = {l * own.o[0] + (1 - l) * mix.o[0], c * own.o[1] + (1 - c) * mix.o[1],
                           c * own.o[2] + (1 - c) * mix.o[2]};
    return oklabDistance(oklabOfOpponent(seen), target);
}

// How far the mix's colour (OKLab's a, b) strays from the target's.
float colourError(const Opponent& mix, const Oklab& target) {
    const Oklab m = oklabOfOpponent(mix.o);
    const float da = m.a - target.a, db = m.b - target.b;
    return sqrtf(da * da + db * db);
}

struct Candidate {
    uint8_t index;
    const Swatch* swatch;
};

// Whether a palette colour may be part of the mix for `target`: a grey
// always, a colour only where its hue is near the target's, so that no pixel
// of an area shows a hue the area does not have.
constexpr float kGreyChroma = 0.01f;
constexpr float kHueWindow = 0.3f;  // the cosine of the widest angle between hues: 72 degrees
bool mayMix(const Oklab& colour, const Oklab& target) {
    const float c = sqrtf(colour.a * colour.a + colour.b * colour.b);
    const float t = sqrtf(target.a * target.a + target.b * target.b);
    if (c < kGreyChroma) return true;
    if (t < kGreyChroma) return c < 2 * kGreyChroma;
    return colour.a * target.a + colour.b * target.b >= kHueWindow * c * t;
}

// The greedy build of the mix (after Yliluoma): each of its pixels in turn
// the candidate that keeps the error of the mix so far least; then lightest
// last, so that the pattern spreads the lightness evenly.
void buildMix(const Swatch& target, const Candidate* candidates, int count, const Seeing& seeing, uint8_t* mix) {
    Opponent opponent[16];
    for (int c = 0; c < count; ++c) opponent[c] = opponentOf(*candidates[c].swatch);
    int chosen[kMixSize];
    int distinct[kMixSize], times[kMixSize], kinds = 0;
    float sum[3] = {0, 0, 0};
    for (int k = 0; k < kMixSize; ++k) {
        const float share = 1.0f / static_cast<float>(k + 1);
        float bestCost = 1e30f;
        int best = 0;
        for (int c = 0; c < count; ++c) {
            const Opponent m{{(sum[0] + opponent[c].o[0]) * share, (sum[1] + opponent[c].o[1]) * share,
                              (sum[2] + opponent[c].o[2]) * share}};
            float cost = seenError(opponent[c], m, target.lab, seeing) +
                         seeing.mixColour * static_cast<float>(k + 1) * colourError(m, target.lab);
            for (int j = 0; j < kinds && cost < bestCost; ++j)
                cost += static_cast<float>(times[j]) * seenError(opponent[distinct[j]], m, target.lab, seeing);
            if (cost < bestCost) {
                bestCost = cost;
                best = c;
            }
        }
        chosen[k] = best;
        int j = 0;
        while (j < kinds && distinct[j] != best) ++j;
        if (j == kinds) {
            distinct[kinds] = best;
            times[kinds++] = 0;
        }
        ++times[j];
        for (int i = 0; i < 3; ++i) sum[i] += opponent[best].o[i];
    }
    // Lightest last (insertion sort: sixteen entries).
    for (int k = 1; k < kMixSize; ++k)
        for (int i = k; i > 0 && candidates[chosen[i - 1]].swatch->lab.l > candidates[chosen[i]].swatch->lab.l; --i) {
            const int t = chosen[i];
            chosen[i] = chosen[i - 1];
            chosen[i - 1] = t;
        }
    for (int k = 0; k < kMixSize; ++k) mix[k] = candidates[chosen[k]].index;
}

// The place of output pixel (x, y) in the mix: a 4x4 Bayer pattern, so that
// each share of the mix is spread as evenly as it can be.
uint8_t mixPlace(uint16_t x, uint16_t y) {
    static constexpr uint8_t kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return kBayer[y & 3][x & 3];
}

}  // namespace

// --- Depths and palettes -------------------------------------------------------------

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

Swatch swatchOf(Rgb c) {
    const LinearTable& lin = linear();
    Swatch s{{lin.value[c.r], lin.value[c.g], lin.value[c.b]}, {}};
    s.lab = oklabOfLinear(s.linear[0], s.linear[1], s.linear[2]);
    return s;
}

Oklab toOklab(Rgb colour) { return swatchOf(colour).lab; }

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
    const Palette256& palette = palette256();
    return nearestOf(toOklab(colour), 16, 256, [&](int i) -> const Swatch& { return palette.swatch[i]; });
}

TerminalColour consoleColour(uint8_t index, ColourDepth depth) {
    switch (depth) {
    case ColourDepth::Basic16: return index;
    case ColourDepth::Indexed256: return nearest256(textColour(index));
    case ColourDepth::Direct24: return packed(textColour(index));
    }
    return index;
}

// --- The matcher ---------------------------------------------------------------------

ColourMatcher::ColourMatcher() {
    for (int i = 0; i < 16; ++i) basic_[i] = swatchOf(textColour(static_cast<uint8_t>(i)));
}

void ColourMatcher::setBasicPalette(const Rgb* ansi) {
    for (uint8_t n = 0; n < 16; ++n) basic_[ansiColourNumber(n)] = swatchOf(ansi[n]);
    memoWidth_ = memoHeight_ = 0;  // every choice again
}

uint8_t ColourMatcher::nearest16(Rgb colour) const {
    return nearestOf(toOklab(colour), 0, 16, [&](int i) -> const Swatch& { return basic_[i]; });
}

TerminalColour ColourMatcher::colour(Rgb colour, ColourDepth depth) const {
    switch (depth) {
    case ColourDepth::Basic16: return nearest16(colour);
    case ColourDepth::Indexed256: return nearest256(colour);
    case ColourDepth::Direct24: return packed(colour);
    }
    return packed(colour);
}

ColourMatcher::Mix ColourMatcher::mixFor(Rgb colour, ColourDepth depth) const {
    Mix mix{};
    const Swatch target = swatchOf(colour);
    Candidate candidates[16];
    int count = 0;
    if (depth == ColourDepth::Basic16) {
        for (uint8_t i = 0; i < 16; ++i)
            if (mayMix(basic_[i].lab, target.lab)) candidates[count++] = Candidate{i, &basic_[i]};
    } else if (depth == ColourDepth::Indexed256) {
        // The nearest few, by insertion into a short sorted list.
        const Palette256& palette = palette256();
        float distance[kCandidates256];
        for (int i = 16; i < 256; ++i) {
            if (!mayMix(palette.swatch[i].lab, target.lab)) continue;
            float d = oklabDistance(target.lab, palette.swatch[i].lab);
            if (count == kCandidates256 && d >= distance[count - 1]) continue;
            int at = count < kCandidates256 ? count++ : count - 1;
            for (; at > 0 && distance[at - 1] > d; --at) {
                distance[at] = distance[at - 1];
                candidates[at] = candidates[at - 1];
            }
            distance[at] = d;
            candidates[at] = Candidate{static_cast<uint8_t>(i), &palette.swatch[i]};
        }
    } else {
        return mix;
    }
    buildMix(target, candidates, count, depth == ColourDepth::Basic16 ? kSeeing16 : kSeeing256, mix.index);
    return mix;
}

void ColourMatcher::beginPicture(uint16_t width, uint16_t height, ColourDepth depth) {
    if (width == memoWidth_ && height == memoHeight_ && depth == memoDepth_) return;
    memoWidth_ = width;
    memoHeight_ = height;
    memoDepth_ = depth;
    memo_.assign(size_t(width) * height, Memo{0, 0});
    mixes_.assign(size_t(1) << kMixMemoBits, MixMemo{0, {}});
}

TerminalColour ColourMatcher::pictureColour(Rgb colour, uint16_t x, uint16_t y) {
    if (memoDepth_ == ColourDepth::Direct24 || x >= memoWidth_ || y >= memoHeight_) return this->colour(colour, memoDepth_);
    Memo& memo = memo_[size_t(y) * memoWidth_ + x];
    const uint32_t key = 0x01000000u | packed(colour);
    if (memo.key != key) {
        // Many pixels of a picture share their colour: its mix is kept too.
        MixMemo& mix = mixes_[(key * 2654435761u) >> (32 - kMixMemoBits)];
        if (mix.key != key) {
            mix.key = key;
            mix.mix = mixFor(colour, memoDepth_);
        }
        memo.key = key;
        memo.index = mix.mix.index[mixPlace(x, y)];
    }
    return memo.index;
}

}  // namespace host
