// Box and stripe (12 to 14), line and cross (15 to 18, 21, 22) and wave
// (19, 20) brushes.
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
    {kX, kY, kPrevX, kPrevY},        // 12 square: the last mouse step
    {kX, kZero, kPrevX, kScreenH},   // 13 vertical stripes
    {kZero, kY, kScreenW, kPrevY},   // 14 horizontal stripes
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
    {1, {kVertical}},              // 15
    {1, {kHorizontal}},            // 16
    {1, {kRising}},                // 17
    {1, {kFalling}},               // 18
    {0, {}},                       // 19, a wave
    {0, {}},                       // 20, a wave
    {2, {kVertical, kHorizontal}}, // 21 cross
    {2, {kRising, kFalling}},      // 22 diagonal cross
};

// Which coordinate the wave dot swings along: 19 vertically, 20 horizontally.
constexpr int kWaveAxis[] = {1, 0};

}  // namespace

bool boxBrush(Canvas& cv, float& x, float& y) {
    const PainterState& st = cv.st;
    const int k = brushIndex(st.dd) - 12;
    if (k < 0 || k >= 3 || st.XW.d() == 0) return false;
    const double v[] = {x, y, st.XW.d(), st.YW.d(), 0, st.aa.d(), st.bb.d()};
    const BoxRule& b = kBoxes[k];
    cv.surf.box(static_cast<float>(v[b.x1]), static_cast<float>(v[b.y1]), static_cast<float>(v[b.x2]),
                static_cast<float>(v[b.y2]));
    return false;
}

bool lineBrush(Canvas& cv, float& x, float& y) {
    const PainterState& st = cv.st;
    const int k = brushIndex(st.dd) - 15;
    if (k < 0 || k >= 8) return false;
    // The half-length follows the screen, not the pen: the pen sets only the thickness.
    const double L = st.aa.d() / 200;
    const SegList& list = kLines[k];
    for (int i = 0; i < list.count; ++i) {
        if (st.XW.d() == 0) continue;  // no previous point: the stamp waits for the next move
        const Seg& s = list.seg[i];
        cv.surf.line(static_cast<float>(x + s.ax * L), static_cast<float>(y + s.ay * L),
                     static_cast<float>(x + s.bx * L), static_cast<float>(y + s.by * L));
    }
    return false;
}

bool waveBrush(Canvas& cv, float& x, float& y) {
    PainterState& st = cv.st;
    const int k = brushIndex(st.dd) - 19;
    if (k < 0 || k >= 2) return false;
    // The angle is shared with the rotation brush and never reset.
    st.ta = Num::dbl(st.ta.d() + 0.4);
    double p[] = {x, y};
    p[kWaveAxis[k]] += st.vals[16].d() * (3 * std::sin(st.ta.d()));
    cv.surf.pset(static_cast<float>(p[0]), static_cast<float>(p[1]), cv.surf.foreColor);
    return false;
}

}  // namespace pm
