// Vortex (35) and rotating line (36): both turn the shared angle a1 by 0.05
// a move. Angles give x by the cosine and y by the sine, so a growing angle
// turns clockwise on the screen; the full turn is taken as 6.28.
#include "brushes/families.h"

#include <cmath>

namespace pm {

namespace {

double advance(PainterState& st) {
    st.a1 = Num::dbl(st.a1.d() + 0.05);
    return st.a1.d();
}

void segment(Surface& surf, double x1, double y1, double x2, double y2) {
    surf.line(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2),
              surf.foreColor);
}

}  // namespace

bool vortexBrush(Canvas& cv, int, float& x, float& y) {
    const double a1 = advance(cv.st);
    // Each spoke's inner end, 150 pixels out, leads its outer end by 1.5 radians.
    for (int i = 1; i <= 12; ++i) {
        const double p = ((6.28 * i) / 12 + 1.5) + a1;
        const double q = (6.28 * i) / 12 + a1;
        segment(cv.surf, x + 150 * std::cos(p), y + 150 * std::sin(p), x + 1000 * std::cos(q), y + 1000 * std::sin(q));
    }
    return false;
}

bool rotatingLineBrush(Canvas& cv, int, float& x, float& y) {
    const double q = (6.28 * 1) / 12 + advance(cv.st);
    segment(cv.surf, x + 250 * std::cos(q), y + 250 * std::sin(q), x - 250 * std::cos(q), y - 250 * std::sin(q));
    return false;
}

}  // namespace pm
