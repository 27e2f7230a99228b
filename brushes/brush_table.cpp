#include "brush_table.h"

#include "brushes/families.h"
#include "stroke/stroke_controller.h"

#include <cmath>

namespace pm {

const std::array<BrushFn, kBrushCount>& brushTable() {
    static const std::array<BrushFn, kBrushCount> table = [] {
        std::array<BrushFn, kBrushCount> t{};  // brushes not built yet draw nothing
        t[0] = plainPen;
        t[1] = brushPen;
        t[2] = blot1;
        t[3] = blot2;
        t[4] = rotation;
        t[5] = mistBrush;
        t[6] = mistBrush;
        t[7] = mistBrush;
        t[8] = rainbowBrush;
        t[9] = ringBrush;
        t[10] = ringBrush;
        t[11] = ringBrush;
        t[12] = boxBrush;
        t[13] = boxBrush;
        t[14] = boxBrush;
        t[15] = lineBrush;
        t[16] = lineBrush;
        t[17] = lineBrush;
        t[18] = lineBrush;
        t[19] = waveBrush;
        t[20] = waveBrush;
        t[21] = lineBrush;
        t[22] = lineBrush;
        return t;
    }();
    return table;
}

int brushIndex(const Num& dd) {
    double d = dd.d();
    if (d < 0 || d >= kBrushCount || std::floor(d) != d) return -1;
    return static_cast<int>(d);
}

}  // namespace pm
