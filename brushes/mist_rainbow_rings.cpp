// Mist (5 to 7), rainbow (8) and ring (9 to 11) brushes.
#include "brushes/families.h"

#include <cmath>

namespace pm {

namespace {

// The three mist brushes differ only in how many dots they scatter and how
// wide the square is, both in steps of the brush's level n = dd - 4.
struct MistRow {
    int dots;
    double level;
};
constexpr MistRow kMist[] = {{20, 1}, {40, 2}, {60, 3}};

// Ring radius factor 3^(dd - 9), kept exact rather than computed with pow.
constexpr double kRingFactor[] = {1, 3, 9};

}  // namespace

bool mistBrush(Canvas& cv, int variant, float& x, float& y) {
    const MistRow& row = kMist[variant];
    const double s = cv.st.vals[kStrokeWidth].d() * row.level;
    const double side = s * 20;
    const int colour = cv.surf.foreColor;
    for (int i = 0; i < row.dots; ++i) {
        // Horizontal offset first: the order of draws is part of the behaviour.
        const double r1 = cv.rnd();
        const double r2 = cv.rnd();
        cv.surf.pset(static_cast<float>(x + (r1 - 0.5) * side), static_cast<float>(y + (r2 - 0.5) * side), colour);
    }
    return false;
}

bool rainbowBrush(Canvas& cv, int, float& x, float& y) {
    PainterState& st = cv.st;
    st.fa = st.vals[kStrokeWidth];
    const double fa = st.fa.d();
    // Red on top, violet at the bottom; each band is shifted straight down by
    // the unrounded stroke width so neighbours meet edge to edge.
    for (int i = -3; i <= 3; ++i) {
        if (st.XW.d() == 0) continue;
        cv.surf.line(x, static_cast<float>(y + fa * i), st.XW.f(), static_cast<float>(st.YW.d() + fa * i),
                     st.niji[static_cast<size_t>(i + 4)].toInt());
    }
    return false;
}

bool ringBrush(Canvas& cv, int variant, float& x, float& y) {
    // A negative stroke width gives NaN here, which the circle ignores.
    const double r = std::floor(1 + kRingFactor[variant] * (std::sqrt(cv.st.vals[kStrokeWidth].d()) * 20));
    cv.surf.circle(x, y, static_cast<float>(r));
    return false;
}

}  // namespace pm
