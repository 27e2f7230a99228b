// Blur and mosaic (37 to 39), which re-dot the picture under the mouse with
// its own colours, and the crayon (40).
#include "brushes/families.h"
#include "surface/disc_stamp.h"

#include <QRect>

#include <algorithm>
#include <cmath>

namespace pm {

namespace {

// Small dots close together smear the picture; large dots far apart break it
// into flat patches. The samples run from -half to +half by step on both axes.
struct SmearRow {
    int width;
    int half;
    int step;
};
constexpr SmearRow kSmear[] = {
    {2, 8, 4},     // 37: 5 x 5 samples
    {4, 24, 4},    // 38: 13 x 13
    {16, 24, 16},  // 39 mosaic: 4 x 4, the point itself not among them
};

// How many samples lo, lo + step, ... fit from lo to hi, both included.
// Counting them, rather than adding the step to a single-precision counter,
// ends at any distance: far out, adding the step no longer changes such a
// counter. The bounds are singles, so their distance may miss a whole
// number of steps by a rounding; the nearest count keeps the last sample.
long sampleCount(float lo, float hi, int step) {
    const double span = static_cast<double>(hi) - lo;  // exact: both are singles
    if (!(span >= 0) || !std::isfinite(span)) return 0;
    return static_cast<long>(std::nearbyint(span / step)) + 1;
}

// The dot of each row, worked out once.
const DiscStamp& smearDot(int variant) {
    static const DiscStamp dots[] = {DiscStamp(kSmear[0].width), DiscStamp(kSmear[1].width),
                                     DiscStamp(kSmear[2].width)};
    return dots[variant];
}

int clampToInt(double v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : static_cast<int>(v); }

}  // namespace

bool smearBrush(Canvas& cv, int variant, float& x, float& y) {
    const SmearRow& row = kSmear[variant];
    Surface& surf = cv.surf;
    surf.setDrawWidth(row.width);

    // Bounds in single precision, as the mouse point is.
    const float u0 = x - static_cast<float>(row.half), u1 = x + static_cast<float>(row.half);
    const float v0 = y - static_cast<float>(row.half), v1 = y + static_cast<float>(row.half);
    const long nu = sampleCount(u0, u1, row.step), nv = sampleCount(v0, v1, row.step);
    if (nu == 0 || nv == 0) return false;

    // Sample k of an axis; lo + k * step is exact in double precision.
    auto at = [&](float lo, long k) { return toIntEven(static_cast<float>(lo + static_cast<double>(k) * row.step)); };
    const int w = surf.width(), h = surf.height();
    const DiscStamp& dot = smearDot(variant);
    const int reach = dot.reach();
    const int pu0 = at(u0, 0), pu1 = at(u0, nu - 1), pv0 = at(v0, 0), pv1 = at(v0, nv - 1);
    // Every dot of this move lands in one box, marked dirty once.
    const QRect area(QPoint(clampToInt(double(pu0) - reach, -1, w), clampToInt(double(pv0) - reach, -1, h)),
                     QPoint(clampToInt(double(pu1) + reach, -1, w), clampToInt(double(pv1) + reach, -1, h)));
    const PixelRows rows = surf.writeRows(area);

    // Columns outer, rows inner, each read followed by its dot, so a read sees
    // the dots this move has already made. A sample off the image reads no
    // colour and paints nothing.
    int last = -1;
    for (long i = 0; i < nu; ++i) {
        const int px = at(u0, i);
        const bool column = px >= 0 && px < w;
        for (long j = 0; j < nv; ++j) {
            const int py = at(v0, j);
            if (!column || py < 0 || py >= h) {
                last = -1;
                continue;
            }
            const std::uint32_t c = rows.row(py)[px];
            last = pixelToPacked(c);
            dot.stamp(rows, px, py, c);
        }
    }
    cv.st.rb = Num::integer(last);
    return false;
}

bool crayonBrush(Canvas& cv, int, float& x, float& y) {
    const double w = std::floor(cv.st.vals[kStrokeWidth].d() / 10 + 1.8);
    cv.surf.setDrawWidth(toIntEven(w));
    const double side = w * 8;
    const int colour = cv.surf.foreColor;
    for (int i = 0; i < 30; ++i) {
        // Horizontal offset first: the order of draws is part of the behaviour.
        const double r1 = cv.rnd();
        const double r2 = cv.rnd();
        cv.surf.pset(static_cast<float>(x + (r1 - 0.5) * side), static_cast<float>(y + (r2 - 0.5) * side), colour);
    }
    return false;
}

}  // namespace pm
