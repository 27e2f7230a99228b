// Brush 0, the plain pen: a segment from the previous point at the stroke width.
#include "brushes/families.h"

namespace pm {

bool plainPen(Canvas& cv, int, float& x, float& y) {
    PainterState& st = cv.st;
    cv.surf.setDrawWidth(st.vals[kStrokeWidth].toInt());
    if (st.XW.d() != 0) cv.surf.line(x, y, st.XW.f(), st.YW.f(), cv.surf.foreColor);
    return false;
}

}  // namespace pm
