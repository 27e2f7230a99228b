// A dot that swings round the mouse point as the shared angle ta advances:
// around a circle (4), up and down (19) or left and right (20).
#include "brushes/families.h"

#include <cmath>

namespace pm {

namespace {

// Offset = 3 w (sin ta, cos ta) weighted per axis; the weights are 0 or 1 so
// each brush computes exactly its own formula.
struct SwingRow {
    double xSin, xCos, ySin, yCos;
};

constexpr SwingRow kSwing[] = {
    {1, 0, 0, 1},  // 4 around a circle
    {0, 0, 1, 0},  // 19 up and down
    {1, 0, 0, 0},  // 20 left and right
};

}  // namespace

bool swingDot(Canvas& cv, int variant, float& x, float& y) {
    PainterState& st = cv.st;
    // The angle is shared by the three brushes and never reset.
    st.ta = Num::dbl(st.ta.d() + 0.4);
    const SwingRow& row = kSwing[variant];
    const double w = st.vals[kStrokeWidth].d(), s = std::sin(st.ta.d()), c = std::cos(st.ta.d());
    cv.surf.pset(static_cast<float>(x + w * (3 * (row.xSin * s + row.xCos * c))),
                 static_cast<float>(y + w * (3 * (row.ySin * s + row.yCos * c))), cv.surf.foreColor);
    return false;
}

}  // namespace pm
