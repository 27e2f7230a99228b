// The brush pens (1 to 3), whose width follows the speed of the hand.
#include "brushes/families.h"
#include "engine/canvas.h"

#include <cmath>

namespace pm {

namespace {

struct PenRow {
    double growth;         // how much the width may grow per move
    double shrink;         // how much it may shrink per move
    double sabun;          // limit factor kept in the state (blots only, 0 for none)
    bool tail;             // goes on tapering after the release
    bool widthBeforeLine;  // sets the drawing width before its segment
};

constexpr PenRow kPenRows[] = {
    {4, 2, 0, true, true},       // 毛筆
    {16, 8, 4, false, true},     // にじみ1
    {80, 40, 20, false, false},  // にじみ2: the segment keeps the previous move's width
};

// Width from speed: slow is thick, fast is thin, capped by the pen and by how
// fast it may change from the previous move.
double penWidth(PainterState& st, float x, float y, const PenRow& row) {
    double w = st.vals[kStrokeWidth].d();
    if (st.t0.d() == 0) {
        w = 0.7 * w;
    } else {
        double dx = x - st.XW.d(), dy = y - st.YW.d();
        double d = std::sqrt(dx * dx + dy * dy);
        if (d != 0) w = std::floor(1 + 200 / d);
        const double pen = st.vals[kPenWidth].d();
        if (w > 1.5 * pen) w = 1.5 * pen;
        if (row.sabun != 0) st.sabun = Num::integer(static_cast<long long>(row.sabun));
        if (w > st.c4.d() + row.growth) w = st.c4.d() + row.growth;
        if (w < st.c4.d() - row.shrink) w = st.c4.d() - row.shrink;
    }
    st.t0 = Num::integer(1);
    return w;
}

}  // namespace

bool penBrush(Canvas& cv, int variant, float& x, float& y) {
    const PenRow& row = kPenRows[variant];
    PainterState& st = cv.st;
    double w = penWidth(st, x, y, row);
    st.vals[kStrokeWidth] = Num::dbl(w);
    if (row.tail && st.tx.d() == 1) {
        w = std::floor(0.85 * w);
        st.vals[kStrokeWidth] = Num::dbl(w);
        const double now = static_cast<float>(cv.clock.secondsSinceMidnight());
        if (now > st.tt0.d() + 0.1 || w < 4) {
            endStroke(st);
            return true;
        }
    }
    st.c4 = Num::dbl(w);
    if (row.widthBeforeLine) cv.surf.setDrawWidth(toIntEven(w));
    if (st.XW.d() != 0) cv.surf.line(x, y, st.XW.f(), st.YW.f(), cv.surf.foreColor);
    return false;
}

}  // namespace pm
