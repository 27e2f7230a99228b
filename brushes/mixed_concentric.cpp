// Mixed-colour dots (41 to 43) and concentric circles (44, 45).
#include "brushes/families.h"

#include <cmath>

namespace pm {

namespace {

// How far each channel of a dot may move from the base colour, in total.
constexpr double kJitter[] = {50, 100, 200};

constexpr int kCircles = 10;
constexpr double kScreenTwipsPerPixel = 15;  // the mirror point uses a fixed scale, not wx, wy

double ringRadius(int i) { return std::floor(1 + 100.0 * i); }

// The first circle worth drawing. With a solid fill each circle's fill covers
// every pixel of the smaller one before it, ring included, as long as the ring
// is thinner than the 100 pixels between radii; then only the last counts.
int firstVisibleCircle(const Surface& s) {
    const bool covered = s.fillStyle == 0 && s.fillColor >= 0 && s.drawWidth() < 200;
    return covered ? kCircles : 1;
}

}  // namespace

bool mixedBrush(Canvas& cv, int variant, float& x, float& y) {
    PainterState& st = cv.st;
    Surface& surf = cv.surf;
    const double jitter = kJitter[variant];
    const double w = std::floor(st.vals[kStrokeWidth].d() / 10 + 1.8);
    surf.setDrawWidth(toIntEven(w));
    const double side = w * 8;
    const double n = std::floor(4 * std::sqrt(8 * w) + 1);
    for (long k = 0; k < n; ++k) {
        // Red, green, blue, then x and y: five draws per dot in this order.
        for (int i = 1; i <= 3; ++i) {
            double c = st.vals[channelCell(i)].d() + (cv.rnd() - 0.5) * jitter;
            Num v = Num::dbl(c);
            // The upper bound first, then the lower.
            if (c > 255) v = Num::integer(255), c = 255;
            if (c < 0) v = Num::integer(0);
            st.col[static_cast<size_t>(i)] = v;
        }
        surf.foreColor = packColor(st.col[1].toInt(), st.col[2].toInt(), st.col[3].toInt());
        const double r1 = cv.rnd();
        const double r2 = cv.rnd();
        surf.pset(static_cast<float>(x + (r1 - 0.5) * side), static_cast<float>(y + (r2 - 0.5) * side), surf.foreColor);
    }
    return false;
}

bool concentricBrush(Canvas& cv, int variant, float& x, float& y) {
    Surface& surf = cv.surf;
    // The second set of brush 45 (variant 1) mirrors the point through the screen centre.
    const bool mirrored = variant == 1;
    const float mx = static_cast<float>(cv.st.aa.d() / kScreenTwipsPerPixel - x);
    const float my = static_cast<float>(cv.st.bb.d() / kScreenTwipsPerPixel - y);
    // All in ForeColor, so drawn as one set: where rings of the two sets
    // cross, the pixels are painted once.
    CircleMark rings[2 * kCircles];
    int n = 0;
    for (int i = firstVisibleCircle(surf); i <= kCircles; ++i) {
        const auto r = static_cast<float>(ringRadius(i));
        rings[n++] = {x, y, r, surf.foreColor};
        if (mirrored) rings[n++] = {mx, my, r, surf.foreColor};
    }
    surf.circles(rings, n);
    return false;
}

}  // namespace pm
