// Brush 34, the lattice: a corridor of twelve nested rectangles vanishing at
// the mouse point, darker with depth, and four edges out to the screen corners.
#include "brushes/families.h"

#include <cmath>

namespace pm {

namespace {

struct Corners {
    double xl, yt, xr, yb;
};

// The rectangle at fraction t = 1 - s of the way from the screen's corners to
// the point, computed in the lattice's own form so the rounding stays the same.
Corners corners(double x, double y, double A, double B, double s) {
    const double t = 1 - s;
    Corners c;
    c.xl = x * t;
    c.yt = y * t;
    c.yb = B + ((B - y) / x) * (x * s - x);
    // On the bottom edge itself the form divides zero by zero; its limit is the closed form.
    c.xr = B - y != 0 ? ((c.yb - y) * (A - x)) / (B - y) + x : x + s * (A - x);
    return c;
}

void segment(Surface& surf, double x1, double y1, double x2, double y2) {
    surf.line(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2),
              surf.foreColor);
}

}  // namespace

bool latticeBrush(Canvas& cv, int, float& x, float& y) {
    PainterState& st = cv.st;
    Surface& surf = cv.surf;
    // The point itself is raised, so the stroke records the raised value.
    if (!(x > 0)) x = 1;
    if (!(y > 0)) y = 1;
    // Screen size in pixels at a fixed 15 twips per pixel.
    const double A = st.aa.d() / 15, B = st.bb.d() / 15;
    Corners c{};
    for (int k = 1; k <= 12; ++k) {
        const double d = 0.5 * k;
        for (int i = 1; i <= 3; ++i)
            st.col[static_cast<size_t>(i)] = Num::dbl(st.vals[channelCell(i)].d() * (1 - d / 12));
        surf.foreColor = packColor(st.col[1].toInt(), st.col[2].toInt(), st.col[3].toInt());
        c = corners(x, y, A, B, 1 / std::pow(2.0, d));
        segment(surf, c.xl, c.yt, c.xl, c.yb);
        segment(surf, c.xr, c.yb, c.xl, c.yb);
        segment(surf, c.xl, c.yt, c.xr, c.yt);
        segment(surf, c.xr, c.yb, c.xr, c.yt);
    }
    // The last pass is d = 6, so c already holds its corners.
    const double t = 1 - 1 / std::pow(2.0, 6);
    segment(surf, t * x, t * y, 0, 0);
    segment(surf, c.xr, c.yb, A, B);
    segment(surf, c.xr, t * y, A, 0);
    segment(surf, t * x, c.yb, 0, B);
    return false;
}

}  // namespace pm
