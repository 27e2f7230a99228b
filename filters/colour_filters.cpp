// Filters that repaint each sample point from its own colour: greyscale and
// ink-wash, the tints, inversion and curves, colour strength, coarsening.
#include "filters/filter_frame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace pm {

namespace {

// A channel as the packing takes it: rounded half to even, then bounded.
int packedChannel(double v) { return std::clamp(toIntEven(v), 0, 255); }

// Dot width 1 and step 1: each point is rewritten once from its own value,
// so going row by row paints what the column-major scan paints, and keeps
// to the memory order of the image.
void eachRow(Canvas& cv, const Scan& s, RowKernel kernel) {
    const int nx = s.x.inside, ny = s.y.inside;
    if (nx <= 0 || ny <= 0) return;
    PixelRows rows = cv.surf.writeRows(QRect(1, 1, nx, ny));
    for (int y = 1; y <= ny; ++y) kernel(rows.row(y) + 1, nx);
}

// The same picture, built row by row for a dot width known to the
// compiler. Each pixel ends with the colour of the last dot in the scan that
// covers it: of the dots of its row's reach, the one in the latest column,
// and within a column the lowest. Painting each image row with the dots that
// reach it, columns left to right and within a column top to bottom, gives
// just that, and keeps to the memory order. Every sample's colour is worked
// out first: no dot reaches another sample point, so each still holds its
// pixel from before the pass. The spans are the disc's: the widest k with
// k^2 + dy^2 <= (dot / 2)^2 on each row dy.
template <int Dot, class Op>
void eachDotByRows(Canvas& cv, const Scan& s, Op op) {
    constexpr int n = Dot / 2;
    constexpr std::array<int, n + 1> half = [] {
        std::array<int, n + 1> a{};
        for (int dy = 0; dy <= n; ++dy)
            while (4 * ((a[static_cast<size_t>(dy)] + 1) * (a[static_cast<size_t>(dy)] + 1) + dy * dy) <= Dot * Dot)
                ++a[static_cast<size_t>(dy)];
        return a;
    }();
    const int nx = s.x.inside, ny = s.y.inside, step = s.step;
    if (nx <= 0 || ny <= 0) return;
    const int w = cv.surf.width(), h = cv.surf.height();
    PixelRows rows = cv.surf.writeRows(QRect(QPoint(1 - n, 1 - n), QPoint(s.lastX() + n, s.lastY() + n)));
    std::vector<std::uint32_t> colour(static_cast<size_t>(nx) * static_cast<size_t>(ny));
    for (int j = 0; j < ny; ++j) {
        const std::uint32_t* row = rows.row(1 + j * step);
        std::uint32_t* c = colour.data() + static_cast<size_t>(j) * static_cast<size_t>(nx);
        for (int i = 0; i < nx; ++i) c[i] = op(row[1 + i * step]);
    }
    // Columns whose dots lie wholly inside the image across.
    const int iFrom = std::min(nx, (n - 1 + step - 1) / step);
    const int iTo = w - 2 - n >= 0 ? std::max(iFrom, std::min(nx, (w - 2 - n) / step + 1)) : iFrom;
    for (int yy = std::max(0, 1 - n), yEnd = std::min(h - 1, s.lastY() + n); yy <= yEnd; ++yy) {
        std::uint32_t* row = rows.row(yy);
        // The sample rows whose dots reach this row: 1 + j step within n of it.
        const int j0 = std::max(0, (yy - n - 1 + step - 1 + step * n) / step - n);
        const int j1 = std::min(ny - 1, (yy + n - 1) / step);
        if (j0 > j1) continue;
        auto clipped = [&](int i) {
            const int x = 1 + i * step;
            for (int j = j0; j <= j1; ++j) {
                const int dy = yy - (1 + j * step);
                const int hw = half[static_cast<size_t>(dy < 0 ? -dy : dy)];
                const std::uint32_t c =
                    colour[static_cast<size_t>(j) * static_cast<size_t>(nx) + static_cast<size_t>(i)];
                std::fill(row + std::max(x - hw, 0), row + std::min(x + hw, w - 1) + 1, c);
            }
        };
        for (int i = 0; i < iFrom; ++i) clipped(i);
        for (int i = iFrom; i < iTo; ++i) {
            std::uint32_t* at = row + 1 + i * step;
            for (int j = j0; j <= j1; ++j) {
                const int dy = yy - (1 + j * step);
                const int hw = half[static_cast<size_t>(dy < 0 ? -dy : dy)];
                const std::uint32_t c =
                    colour[static_cast<size_t>(j) * static_cast<size_t>(nx) + static_cast<size_t>(i)];
                for (int k = -hw; k <= hw; ++k) at[k] = c;
            }
        }
        for (int i = iTo; i < nx; ++i) clipped(i);
    }
}

// The build of eachDotByRows for the dot width, one of kColourDotWidths.
template <class Op, std::size_t... I>
void eachDotOfWidth(Canvas& cv, const Scan& s, int dot, Op op, std::index_sequence<I...>) {
    (void)((dot == kColourDotWidths[I] && (eachDotByRows<kColourDotWidths[I]>(cv, s, op), true)) || ...);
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
    // The table holds only rows these can paint (FilterRow::paintable).
    if (f.dot == 1) eachRow(cv, s, f.row);
    else eachDotOfWidth(cv, s, f.dot, op, std::make_index_sequence<std::size(kColourDotWidths)>());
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
    colourFrame(cv, f,
                [&level](std::uint32_t p) { return level[static_cast<size_t>(redOf(p) + greenOf(p) + blueOf(p))]; });
}

void channelFilter(Canvas& cv, const FilterRow& f) {
    // Every row of these families has dot width 1 and its own row kernel; a
    // wider dot would take its colour from the same kernel, one pixel at a time.
    const RowKernel kernel = f.row;
    colourFrame(cv, f, [kernel](std::uint32_t p) {
        kernel(&p, 1);  // NOLINT(clang-analyzer-core.CallAndMessage): every row of these families has a kernel
        return p;
    });
}

void coarseFilter(Canvas& cv, const FilterRow& f) {
    colourFrame(cv, f, [](std::uint32_t p) { return p | 0xff000000u; });
}

}  // namespace pm
