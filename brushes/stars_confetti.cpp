// Star (23 to 26) and confetti (27) brushes: one shape of random size thrown
// at a random spot near the mouse point on every move.
#include "brushes/families.h"

#include <cmath>
#include <cstdint>

namespace pm {

namespace {

// A star is a short list of steps: the filled box, a diagonal cross of some
// reach (in units of the size h), or a change of the drawing width.
enum Op : std::uint8_t { kEnd, kBox, kCross, kWidthOne, kWidthMedium, kWidthPen };
struct Step {
    Op op;
    double reach = 0;
};
constexpr Step kStars[4][6] = {
    {{kWidthOne}, {kCross, 2}, {kWidthPen}},                                           // 23
    {{kBox}},                                                                          // 24
    {{kBox}, {kWidthOne}, {kCross, 2}, {kWidthPen}},                                   // 25
    {{kBox}, {kWidthMedium}, {kCross, 1.2}, {kWidthOne}, {kCross, 2.5}, {kWidthPen}},  // 26
};

struct Place {
    double cx, cy, h;
};

// The centre falls in a square of side 60 w around the point; the random
// numbers are drawn across, down, then for the size.
Place place(Canvas& cv, float x, float y, bool confetti) {
    const double s = 3 * cv.st.vals[kStrokeWidth].d();
    const double p = cv.st.vals[kPenWidth].d();
    Place pl;
    pl.cx = x + (cv.rnd() - 0.5) * (s * 20);
    pl.cy = y + (cv.rnd() - 0.5) * (s * 20);
    const double r3 = cv.rnd();
    pl.h = confetti ? 1 * (p * (r3 - 0.5)) : 2 * (p * r3);
    return pl;
}

void cross(Surface& surf, double cx, double cy, double f) {
    surf.line(static_cast<float>(cx - f), static_cast<float>(cy - f), static_cast<float>(cx + f),
              static_cast<float>(cy + f));
    surf.line(static_cast<float>(cx + f), static_cast<float>(cy - f), static_cast<float>(cx - f),
              static_cast<float>(cy + f));
}

}  // namespace

bool starBrush(Canvas& cv, int variant, float& x, float& y) {
    const Place pl = place(cv, x, y, false);
    const double p = cv.st.vals[kPenWidth].d();
    Surface& surf = cv.surf;
    for (const Step& step : kStars[variant]) {
        switch (step.op) {
        case kEnd: return false;
        case kBox:
            surf.box(static_cast<float>(pl.cx - pl.h), static_cast<float>(pl.cy - pl.h),
                     static_cast<float>(pl.cx + pl.h), static_cast<float>(pl.cy + pl.h));
            break;
        case kCross: cross(surf, pl.cx, pl.cy, step.reach * pl.h); break;
        case kWidthOne: surf.setDrawWidth(1); break;
        case kWidthMedium: surf.setDrawWidth(toIntEven(std::floor(2 * std::pow(p, 0.25)))); break;
        // The pen width, not the stroke width: it stays after the move.
        case kWidthPen: surf.setDrawWidth(toIntEven(p)); break;
        }
    }
    return false;
}

bool confettiBrush(Canvas& cv, int, float& x, float& y) {
    const Place pl = place(cv, x, y, true);
    const double m = cv.rnd() - 0.5;  // the slant, drawn after the size
    // Eleven strokes one pixel apart merge into a slanted parallelogram.
    for (int j = 0; j <= 10; ++j) {
        const double ax = pl.cx + j, ay = pl.cy + 2 * j * m;
        cv.surf.line(static_cast<float>(ax), static_cast<float>(ay), static_cast<float>(ax + pl.h),
                     static_cast<float>(ay + pl.h));
    }
    return false;
}

}  // namespace pm
