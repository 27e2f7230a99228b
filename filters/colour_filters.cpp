// Filters that repaint each sample point from its own colour: greyscale and
// ink-wash, the tints, inversion and curves, colour strength, coarsening.
#include "filters/filter_frame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace pm {

namespace {

// A channel as the packing takes it: rounded half to even, then bounded.
int packedChannel(double v) { return std::clamp(toIntEven(v), 0, 255); }

// Dot width 1 and step 1: each point is rewritten once from its own value,
// so going row by row paints what the column-major scan paints, and keeps
// to the memory order of the image.
template <class Op>
void eachPixel(Canvas& cv, const Scan& s, Op op) {
    const int nx = s.x.inside, ny = s.y.inside;
    if (nx <= 0 || ny <= 0) return;
    PixelRows rows = cv.surf.writeRows(QRect(1, 1, nx, ny));
    for (int y = 1; y <= ny; ++y) {
        std::uint32_t* r = rows.row(y);
        for (int x = 1; x <= nx; ++x) r[x] = op(r[x]);
    }
}

// Wider dots, in the frame's order: down each column, columns left to
// right, so a later dot covers an earlier one where they overlap. The dot is
// the surface's own disc: the pixels within dot / 2 of the centre. A dot
// never reaches the next sample point, so every sample still holds its
// colour from before the pass when it is read.
template <class Op>
void eachDot(Canvas& cv, const Scan& s, int dot, Op op) {
    const int nx = s.x.inside, ny = s.y.inside;
    if (nx <= 0 || ny <= 0) return;
    const double r = dot / 2.0;
    const int n = static_cast<int>(std::floor(r));
    std::array<int, 64> half{};
    for (int dy = 0; dy <= n && dy < 64; ++dy)
        half[static_cast<size_t>(dy)] = static_cast<int>(std::floor(std::sqrt(r * r - double(dy) * dy) + 1e-9));
    const int w = cv.surf.width(), h = cv.surf.height();
    PixelRows rows = cv.surf.writeRows(QRect(QPoint(1 - n, 1 - n), QPoint(s.lastX() + n, s.lastY() + n)));
    for (int i = 0; i < nx; ++i) {
        const int x = 1 + i * s.step;
        for (int j = 0; j < ny; ++j) {
            const int y = 1 + j * s.step;
            const std::uint32_t px = op(rows.row(y)[x]);
            for (int dy = std::max(-n, -y), to = std::min(n, h - 1 - y); dy <= to; ++dy) {
                const int hw = half[static_cast<size_t>(dy < 0 ? -dy : dy)];
                std::uint32_t* row = rows.row(y + dy);
                std::fill(row + std::max(x - hw, 0), row + std::min(x + hw, w - 1) + 1, px);
            }
        }
    }
}

// Runs the frame around one way of painting the samples. A failed read lies
// outside the surface, and paints nothing in any of these filters; that
// includes the wide greyscale and ink-wash dots, whose grey would otherwise
// reach into the image from the column or row just past it.
template <class Op>
void colourFrame(Canvas& cv, const FilterRow& f, Op op) {
    beginFilter(cv, f.dot);
    const Scan s = scanOf(cv, f.step);
    setLastRead(cv, s, cv.surf.readRows());
    if (f.dot <= 1 && f.step == 1) eachPixel(cv, s, op);
    else eachDot(cv, s, f.dot, op);
    endFilter(cv);
}

}  // namespace

void greyFilter(Canvas& cv, const FilterRow& f) {
    // The level of every channel sum: L * floor(((R + G + B) / 3) / L), in
    // real arithmetic as written.
    std::array<std::uint32_t, 766> level{};
    for (int sum = 0; sum < 766; ++sum) {
        const int v = packedChannel(f.level * std::floor((sum / 3.0) / f.level));
        level[static_cast<size_t>(sum)] = pixelOf(v, v, v);
    }
    colourFrame(cv, f, [&level](std::uint32_t p) { return level[static_cast<size_t>(redOf(p) + greenOf(p) + blueOf(p))]; });
}

void channelFilter(Canvas& cv, const FilterRow& f) {
    // Inversion is one exclusive or of the three channels.
    if (f.ch[0].rule == Rule::Invert && f.ch[1].rule == Rule::Invert && f.ch[2].rule == Rule::Invert) {
        colourFrame(cv, f, [](std::uint32_t p) { return p ^ 0x00ffffffu; });
        return;
    }
    // Each channel on its own: one table per channel, already in place in the
    // word; green and blue, the low half of the word, share one larger table
    // so that a pixel takes two look-ups.
    std::array<std::array<std::uint32_t, 256>, 3> t{};
    for (int ch = 0; ch < 3; ++ch) {
        const ChannelRule& rule = f.ch[ch];
        for (int c = 0; c < 256; ++c) {
            double v = 0;
            switch (rule.rule) {
            case Rule::Lift: v = std::floor(c + (255 - c) / rule.a); break;
            case Rule::Scale: v = c * rule.a / rule.b; break;
            case Rule::Curve: v = c + rule.a * c * (255 - c) / 255; break;
            case Rule::Invert: v = 255 - c; break;
            }
            t[static_cast<size_t>(ch)][static_cast<size_t>(c)] = static_cast<std::uint32_t>(packedChannel(v)) << (16 - 8 * ch);
        }
    }
    static thread_local std::vector<std::uint32_t> low(65536);
    for (size_t gb = 0; gb < 65536; ++gb) low[gb] = 0xff000000u | t[1][gb >> 8] | t[2][gb & 0xffu];
    const std::uint32_t* lo = low.data();
    const std::uint32_t* hi = t[0].data();
    colourFrame(cv, f, [lo, hi](std::uint32_t p) { return hi[(p >> 16) & 0xffu] | lo[p & 0xffffu]; });
}

void strengthFilter(Canvas& cv, const FilterRow& f) {
    // With the mean M = S / 3 of the channel sum S, floor((c + M) / 2) is
    // floor((3c + S) / 6) and floor(2c - M) is floor((6c - S) / 3), exactly:
    // whole numbers keep the floor off rounding noise.
    if (f.family == Family::Soften) {
        colourFrame(cv, f, [](std::uint32_t p) {
            const int r = redOf(p), g = greenOf(p), b = blueOf(p), sum = r + g + b;
            return pixelOf((3 * r + sum) / 6, (3 * g + sum) / 6, (3 * b + sum) / 6);
        });
        return;
    }
    colourFrame(cv, f, [](std::uint32_t p) {
        const int r = redOf(p), g = greenOf(p), b = blueOf(p), sum = r + g + b;
        // Below 0 is set to 0 by the filter, above 255 taken as 255 by the packing.
        auto away = [sum](int c) {
            const int t = 6 * c - sum;
            return std::clamp(t >= 0 ? t / 3 : -((2 - t) / 3), 0, 255);
        };
        return pixelOf(away(r), away(g), away(b));
    });
}

void coarseFilter(Canvas& cv, const FilterRow& f) {
    colourFrame(cv, f, [](std::uint32_t p) { return p | 0xff000000u; });
}

}  // namespace pm
