#include "filters/filter_frame.h"

#include <algorithm>
#include <cmath>

namespace pm {

namespace {

ScanAxis axisOf(double bound, int size, int step) {
    ScanAxis a;
    a.bound = bound;
    if (!(bound >= 1)) return a;  // also a NaN bound: the loop runs no time
    // Far bounds only make the scan longer outside the surface.
    const double k = std::floor(std::min((bound - 1) / step, 1e15));
    a.last = 1 + k * step;
    const double insideLimit = size >= 2 ? (size - 2) / step + 1 : 0;
    a.inside = static_cast<int>(std::min(k + 1, insideLimit));
    return a;
}

}  // namespace

void beginFilter(Canvas& cv, int dotWidth) {
    cv.ctl.mousePointer = kPointerBusy;
    PainterState& st = cv.st;
    // Both are replaced even when only one of them was unset.
    if (st.wi.d() == 0 || st.he.d() == 0) {
        st.wi = st.aa;
        st.he = st.bb;
    }
    cv.surf.setDrawWidth(dotWidth);
}

Scan scanOf(const Canvas& cv, int step) {
    Scan s;
    s.step = step;
    s.x = axisOf(cv.st.wi.d() / cv.st.wx.d(), cv.surf.width(), step);
    s.y = axisOf(cv.st.he.d() / cv.st.wy.d(), cv.surf.height(), step);
    return s;
}

void setLastRead(Canvas& cv, const Scan& scan, const ConstPixelRows& source) {
    if (!scan.any()) return;
    const double x = scan.x.last, y = scan.y.last;
    int v = -1;
    if (x < source.width() && y < source.height())
        v = pixelToPacked(source.row(static_cast<int>(y))[static_cast<int>(x)]);
    cv.st.rb = Num::integer(v);
}

void endFilter(Canvas& cv) { cv.ctl.mousePointer = kPointerDefault; }

int dotPixel(double v) {
    constexpr double kFar = 1 << 28;
    double f = static_cast<float>(v);
    if (!(f == f)) return static_cast<int>(kFar);
    return static_cast<int>(std::nearbyint(std::clamp(f, -kFar, kFar)));
}

}  // namespace pm
