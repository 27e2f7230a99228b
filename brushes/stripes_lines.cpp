// Box and stripe (12 to 14) and line and cross (15 to 18, 21, 22) brushes.
#include "brushes/families.h"

#include <cmath>
#include <cstdint>

namespace pm {

namespace {

// Where a box corner coordinate comes from. The stripes use the screen size
// in twips as a pixel coordinate: it lies far past the surface's edge, so the
// band runs across the whole surface.
enum Src : std::uint8_t { kX, kY, kPrevX, kPrevY, kZero, kScreenW, kScreenH };
struct BoxRule {
    Src x1, y1, x2, y2;
};
constexpr BoxRule kBoxes[] = {
    {kX, kY, kPrevX, kPrevY},       // 12 square: the last mouse step
    {kX, kZero, kPrevX, kScreenH},  // 13 vertical stripes
    {kZero, kY, kScreenW, kPrevY},  // 14 horizontal stripes
};

// Segment ends in units of the half-length L around the mouse point.
struct Seg {
    std::int8_t ax, ay, bx, by;
};
struct SegList {
    int count;
    Seg seg[2];
};
constexpr Seg kVertical{0, -1, 0, 1}, kHorizontal{-1, 0, 1, 0};
constexpr Seg kRising{1, -1, -1, 1}, kFalling{1, 1, -1, -1};
constexpr SegList kLines[] = {
    {1, {kVertical}},               // 15
    {1, {kHorizontal}},             // 16
    {1, {kRising}},                 // 17
    {1, {kFalling}},                // 18
    {2, {kVertical, kHorizontal}},  // 21 cross
    {2, {kRising, kFalling}},       // 22 diagonal cross
};

}  // namespace

bool boxBrush(Canvas& cv, int variant, float& x, float& y) {
    const PainterState& st = cv.st;
    if (st.XW.d() == 0) return false;
    const double v[] = {x, y, st.XW.d(), st.YW.d(), 0, st.aa.d(), st.bb.d()};
    const BoxRule& b = kBoxes[variant];
    cv.surf.box(static_cast<float>(v[b.x1]), static_cast<float>(v[b.y1]), static_cast<float>(v[b.x2]),
                static_cast<float>(v[b.y2]));
    return false;
}

bool lineBrush(Canvas& cv, int variant, float& x, float& y) {
    const PainterState& st = cv.st;
    // The half-length follows the screen, not the pen: the pen sets only the thickness.
    const double L = st.aa.d() / 200;
    const SegList& list = kLines[variant];
    for (int i = 0; i < list.count; ++i) {
        if (st.XW.d() == 0) continue;  // no previous point: the stamp waits for the next move
        const Seg& s = list.seg[i];
        cv.surf.line(static_cast<float>(x + s.ax * L), static_cast<float>(y + s.ay * L),
                     static_cast<float>(x + s.bx * L), static_cast<float>(y + s.by * L));
    }
    return false;
}

}  // namespace pm
