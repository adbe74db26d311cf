/*
 * Paints the machine's screen into an image, finds the part that differs from an earlier image,
 * and scales such a part to a 4:3 picture. computeLayout settles the picture's size and whole
 * multiples, and SharpScaler::configure turns them into one tap per destination column and row.
 * changedSpan answers in source pixels; affected maps such a span to destination pixels, which
 * draw then fills. The taps hold source indices, so configure must run again before drawing
 * whenever the source size or the layout changes.
 */
#include "platform/host/window/screen_image.h"

#include <algorithm>

namespace host::window {

namespace {

// Rounds to the nearest whole number for a >= 0 and b > 0 only: 404 over 3 becomes 405 / 3 = 135.
int roundedDiv(long long a, long long b) { return static_cast<int>((a + b / 2) / b); }

}  // namespace

void paintScreenImage(const Machine& pc, bool cursorOn, Image& out) {
    out.widthPx = screenWidthPx(pc);
    out.heightPx = screenHeightPx(pc);
    out.pixels.resize(static_cast<size_t>(out.widthPx) * out.heightPx);
    paintScreen(pc, cursorOn, out.pixels.data(), toPixel);
}

void renderTextCell(const Machine& pc, int column, int row, bool cursorOn, Image& out) {
    // One cell cannot bring an image of another size up to date, so such an image stays untouched.
    if (out.widthPx != kTextWidthPx || out.heightPx != kTextHeightPx) return;
    paintTextCell(pc, column, row, cursorOn, out.pixels.data(), toPixel);
}

Layout computeLayout(int outputW, int outputH, int sourceW, int sourceH) {
    Layout layout;
    // The layout returned here has size 0, from which configure builds no taps and affected gives
    // an empty span.
    if (outputW <= 0 || outputH <= 0 || sourceW <= 0 || sourceH <= 0) return layout;
    if (static_cast<long long>(outputW) * 3 >= static_cast<long long>(outputH) * 4) {
        layout.heightPx = outputH;
        layout.widthPx = roundedDiv(static_cast<long long>(outputH) * 4, 3);
        if (layout.widthPx > outputW) layout.widthPx = outputW;
    } else {
        layout.widthPx = outputW;
        layout.heightPx = roundedDiv(static_cast<long long>(outputW) * 3, 4);
        if (layout.heightPx > outputH) layout.heightPx = outputH;
    }
    if (layout.widthPx < 1) layout.widthPx = 1;
    if (layout.heightPx < 1) layout.heightPx = 1;
    layout.x = (outputW - layout.widthPx) / 2;
    layout.y = (outputH - layout.heightPx) / 2;
    // A 720x400 source in a 1280x960 picture gets multiples 1 and 2; 1 * 720 is not 1280, so
    // integral stays false.
    layout.multipleX = layout.widthPx / sourceW > 0 ? layout.widthPx / sourceW : 1;
    layout.multipleY = layout.heightPx / sourceH > 0 ? layout.heightPx / sourceH : 1;
    layout.integral = layout.multipleX * sourceW == layout.widthPx && layout.multipleY * sourceH == layout.heightPx;
    return layout;
}

Span changedSpan(const Image& before, const Image& now) {
    if (before.widthPx != now.widthPx || before.heightPx != now.heightPx ||
        before.pixels.size() != now.pixels.size())
        return Span{0, 0, now.widthPx, now.heightPx};
    // Starts inside out, so that the first differing row sets every edge through min and max.
    Span span{now.widthPx, now.heightPx, 0, 0};
    for (int y = 0; y < now.heightPx; ++y) {
        const uint32_t* a = &before.pixels[static_cast<size_t>(y) * now.widthPx];
        const uint32_t* b = &now.pixels[static_cast<size_t>(y) * now.widthPx];
        int first = 0;
        while (first < now.widthPx && a[first] == b[first]) ++first;
        // Skipping equal rows also guarantees that the backward search below meets a difference
        // before it runs off the row.
        if (first == now.widthPx) continue;
        int last = now.widthPx - 1;
        while (a[last] == b[last]) --last;
        span.x0 = std::min(span.x0, first);
        span.x1 = std::max(span.x1, last + 1);
        span.y0 = std::min(span.y0, y);
        span.y1 = y + 1;
    }
    return span.empty() ? Span{} : span;
}

// Linear sampling of the intermediate image (the source at `multiple` times)
// at the destination pixel's centre, texel centres at whole numbers plus 0.5.
void SharpScaler::makeTaps(std::vector<Tap>& taps, int sourcePx, int multiple, int destinationPx) {
    taps.resize(static_cast<size_t>(destinationPx > 0 ? destinationPx : 0));
    const long long intermediatePx = static_cast<long long>(sourcePx) * multiple;
    for (int d = 0; d < destinationPx; ++d) {
        // u = (d + 0.5) * intermediate / destination - 0.5, in 1/256 steps.
        const long long u256 = ((2LL * d + 1) * intermediatePx * 256) / (2LL * destinationPx) - 128;
        long long i0 = u256 >= 0 ? u256 / 256 : -1;
        uint16_t weight = static_cast<uint16_t>(u256 >= 0 ? u256 % 256 : 0);
        long long i1 = i0 + 1;
        if (i0 < 0) i0 = 0, weight = 0;
        if (i1 >= intermediatePx) i1 = intermediatePx - 1;
        taps[static_cast<size_t>(d)] = Tap{static_cast<uint16_t>(i0 / multiple), static_cast<uint16_t>(i1 / multiple),
                                           weight};
        // Both texels often lie in the same source pixel; weight 0 then lets draw skip the second
        // one and keeps affected from counting it.
        if (taps[static_cast<size_t>(d)].first == taps[static_cast<size_t>(d)].second)
            taps[static_cast<size_t>(d)].weight = 0;
    }
}

void SharpScaler::configure(int sourceW, int sourceH, const Layout& layout) {
    makeTaps(columns_, sourceW, layout.multipleX, layout.widthPx);
    makeTaps(rows_, sourceH, layout.multipleY, layout.heightPx);
}

Span SharpScaler::affected(const Span& source) const {
    Span out{widthPx(), heightPx(), 0, 0};
    auto hit = [](const Tap& tap, int from, int to) {
        // The second pixel counts only if it has weight. In the 320 to 1440 case, a change in
        // source column 1 reaches destination columns 4 to 9.
        return (tap.first >= from && tap.first < to) || (tap.weight && tap.second >= from && tap.second < to);
    };
    for (int x = 0; x < widthPx(); ++x) {
        if (!hit(columns_[static_cast<size_t>(x)], source.x0, source.x1)) continue;
        out.x0 = std::min(out.x0, x);
        out.x1 = x + 1;
    }
    for (int y = 0; y < heightPx(); ++y) {
        if (!hit(rows_[static_cast<size_t>(y)], source.y0, source.y1)) continue;
        out.y0 = std::min(out.y0, y);
        out.y1 = y + 1;
    }
    return out.empty() ? Span{} : out;
}

namespace {

uint32_t blend(uint32_t a, uint32_t b, uint32_t weight) {
    if (weight == 0 || a == b) return a;
    const uint32_t keep = 256 - weight;
    // Red and blue share one multiplication: the eight empty bits above each hold its product, and
    // 0x800080 adds a half to both for rounding. 0 and 255 at weight 128 give 32768 >> 8 = 128.
    const uint32_t rb = (((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight + 0x800080) >> 8) & 0xFF00FF;
    const uint32_t g = (((a & 0x00FF00) * keep + (b & 0x00FF00) * weight + 0x008000) >> 8) & 0x00FF00;
    return 0xFF000000u | rb | g;
}

}  // namespace

void SharpScaler::draw(const Image& source, const Span& area, uint32_t* out, int pitchPx) const {
    for (int y = area.y0; y < area.y1; ++y) {
        const Tap& row = rows_[static_cast<size_t>(y)];
        const uint32_t* upper = &source.pixels[static_cast<size_t>(row.first) * source.widthPx];
        const uint32_t* lower = &source.pixels[static_cast<size_t>(row.second) * source.widthPx];
        // Rows count from the area's top, since out points at the area's first pixel and not the
        // picture's.
        uint32_t* dst = out + static_cast<size_t>(y - area.y0) * pitchPx;
        for (int x = area.x0; x < area.x1; ++x) {
            const Tap& column = columns_[static_cast<size_t>(x)];
            uint32_t top = blend(upper[column.first], upper[column.second], column.weight);
            if (row.weight) top = blend(top, blend(lower[column.first], lower[column.second], column.weight), row.weight);
            *dst++ = top;
        }
    }
}

}  // namespace host::window
