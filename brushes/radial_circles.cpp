// Radial fans (31 single, 32 double) and the multiple circles (33).
#include "brushes/families.h"

#include <cmath>

namespace pm {

namespace {

// Ring colour n steps of 20 along a bounce between 0 and 256 (period 512):
// the remainder is taken of the rounded value, the direction of the unrounded one.
double ringPart(double v) {
    const int m = toIntEven(v) % 256;
    const double q = std::fmod(std::floor(v / 256), 2.0);
    return m + (256 - 2 * m) * q;
}

int ringColour(PainterState& st, int n) {
    for (int j = 1; j <= 3; ++j) {
        const double part = ringPart(st.vals[channelCell(j)].d() + 20 * n);
        st.col[static_cast<size_t>(j)] =
            std::isfinite(part) ? Num::integer(static_cast<long long>(part)) : Num::dbl(part);
    }
    return packColor(st.col[1].toInt(), st.col[2].toInt(), st.col[3].toInt());
}

}  // namespace

bool radialBrush(Canvas& cv, int variant, float& x, float& y) {
    PainterState& st = cv.st;
    Surface& surf = cv.surf;
    // The fan angle is shared with the vortex and the rotating line, never reset.
    st.a1 = Num::dbl(st.a1.d() + 0.02);
    const double a1 = st.a1.d();
    // The partner lines start at the point mirrored through the screen's
    // centre, taking 15 twips to the pixel whatever the screen has.
    const bool twin = variant == 1;  // brush 32
    const float mx = static_cast<float>(st.aa.d() / 15 - x), my = static_cast<float>(st.bb.d() / 15 - y);
    for (int i = 1; i <= 16; ++i) {
        const double t = a1 + i / 2.5;
        const float ex = static_cast<float>(x + 2000 * std::sin(t)), ey = static_cast<float>(y + 2000 * std::cos(t));
        surf.line(x, y, ex, ey, surf.foreColor);
        if (twin) surf.line(mx, my, ex, ey, surf.foreColor);
    }
    return false;
}

bool multiCircleBrush(Canvas& cv, int, float& x, float& y) {
    PainterState& st = cv.st;
    Surface& surf = cv.surf;
    const double p = st.vals[kPenWidth].d();
    surf.fillStyle = 1;
    // Outermost first; drawn as one set, each pixel painted once.
    CircleMark rings[25];
    for (int i = 25; i >= 1; --i)
        rings[25 - i] = {x, y, static_cast<float>(std::floor(p * i / 3)), ringColour(st, 25 - i)};
    surf.circles(rings, 25);
    surf.fillStyle = 0;
    surf.foreColor = ringColour(st, 25);
    surf.circle(x, y, 0);
    surf.fillStyle = 1;
    return false;
}

}  // namespace pm
