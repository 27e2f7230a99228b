/*
 * Turns a brush number into the routine that draws it. brushIndex checks a number, and a result
 * other than -1 is a valid index into the array that brushTable returns.
 */
#include "brush_table.h"

#include "brushes/families.h"

#include <cmath>

namespace pm {

const std::array<BrushFn, kBrushCount>& brushTable() {
    // Built by the lambda on the first call only; later calls return a reference to the same
    // constant array.
    static const std::array<BrushFn, kBrushCount> table = [] {
        std::array<BrushFn, kBrushCount> t{};  // brushes not built yet draw nothing
        t[0] = plainPen;
        for (int b = 1; b <= 3; ++b) t[b] = penBrush;
        for (int b : {4, 19, 20}) t[b] = swingDot;
        for (int b = 5; b <= 7; ++b) t[b] = mistBrush;
        t[8] = rainbowBrush;
        for (int b = 9; b <= 11; ++b) t[b] = ringBrush;
        for (int b = 12; b <= 14; ++b) t[b] = boxBrush;
        for (int b : {15, 16, 17, 18, 21, 22}) t[b] = lineBrush;
        for (int b = 23; b <= 26; ++b) t[b] = starBrush;
        t[27] = confettiBrush;
        t[28] = t[29] = watercolourBrush;
        t[30] = fillBrush;
        t[31] = t[32] = radialBrush;
        t[33] = multiCircleBrush;
        t[34] = latticeBrush;
        t[35] = vortexBrush;
        t[36] = rotatingLineBrush;
        for (int b = 37; b <= 39; ++b) t[b] = smearBrush;
        t[40] = crayonBrush;
        for (int b = 41; b <= 43; ++b) t[b] = mixedBrush;
        for (int b : {44, 45}) t[b] = concentricBrush;
        return t;
    }();
    return table;
}

int brushIndex(const Num& dd) {
    double d = dd.d();
    // The range test comes before the cast, since converting an out-of-range double to int is
    // undefined. The floor test rejects 4.5 and also NaN, which passes both range comparisons.
    if (d < 0 || d >= kBrushCount || std::floor(d) != d) return -1;
    return static_cast<int>(d);
}

}  // namespace pm
