// Watercolour glazes (28 tall tip, 29 wide tip) and the bucket fill (30).
#include "brushes/families.h"

#include <algorithm>
#include <cmath>

namespace pm {

namespace {

struct Parts {
    double r, g, b;
};

// Real-division split of a packed colour.
Parts split(double c) {
    return {c - 256 * std::floor(c / 256), std::floor((c - 65536 * std::floor(c / 65536)) / 256),
            std::floor(c / 65536)};
}

}  // namespace

bool watercolourBrush(Canvas& cv, int variant, float& x, float& y) {
    PainterState& st = cv.st;
    Surface& surf = cv.surf;
    // The tall tip lays rows across y and sweeps along x; the wide tip the reverse.
    const bool tall = variant == 0;      // brush 28
    const double along = tall ? x : y;   // where the tip is on its sweep
    const double across = tall ? y : x;  // the middle of the tip
    const float prev = tall ? st.XW.f() : st.YW.f();
    const bool hasPrev = st.XW.d() != 0;

    st.rb = Num::integer(surf.foreColor);
    const Parts c0 = split(surf.foreColor);
    const double p = st.vals[kPenWidth].d();
    const double p2 = p * p;
    auto tint = [&](double c, double i2) { return std::min(255.0, c + (20 + (256 - c) * i2 / p2)); };
    auto glaze = [](double under, double c1) { return std::max(0.0, under + c1 - 256); };

    // A tip needs a length; the pen widths of the menu all have one.
    if (!(p > 0) || !std::isfinite(p) || !(along > 0)) return false;
    // Rows whose read falls off the surface read -1 and are skipped, so only
    // the rows that can land on it are visited.
    const double extent = tall ? surf.height() : surf.width();
    const double kFrom = std::max(0.0, std::ceil(2 * (-1 - across) + p));
    const double kTo = std::min(std::floor(2 * p), std::floor(2 * (extent - across) + p));
    const long long rows = kTo >= kFrom ? static_cast<long long>(std::min(kTo - kFrom, 4 * extent + 8)) + 1 : 0;
    for (long long n = 0; n < rows; ++n) {
        const double i = -p + (kFrom + static_cast<double>(n));
        const double i2 = i * i;
        const double a = across + i / 2;
        if (!(a > 0)) continue;  // no read, so the row stays as it is
        const int ra = toIntEven(a), rb = toIntEven(along);
        const int under = tall ? surf.getPixel(rb, ra) : surf.getPixel(ra, rb);
        if (under <= 0) continue;  // a failed read or pure black takes no glaze
        const Parts u = split(under);
        const int colour = packColor(toIntEven(glaze(u.r, tint(c0.r, i2))), toIntEven(glaze(u.g, tint(c0.g, i2))),
                                     toIntEven(glaze(u.b, tint(c0.b, i2))));
        surf.setDrawWidth(1);
        if (!hasPrev) continue;
        const float fa = static_cast<float>(a), fb = static_cast<float>(along);
        if (tall) surf.line(fb, fa, prev, fa, colour);
        else surf.line(fa, fb, fa, prev, colour);
    }
    return false;
}

bool fillBrush(Canvas& cv, int, float& x, float& y) {
    Surface& surf = cv.surf;
    // The screen size in twips, taken as pixels, puts only the top and left
    // sides of the frame on the surface.
    const float aa = cv.st.aa.f(), bb = cv.st.bb.f();
    surf.line(0, 0, aa, 0);
    surf.lineTo(aa, bb);
    surf.lineTo(0, bb);
    surf.lineTo(0, 0);
    surf.fillStyle = 0;
    surf.fillColor = surf.foreColor;
    surf.floodFill(toIntEven(x), toIntEven(y), surf.foreColor);
    return false;
}

}  // namespace pm
