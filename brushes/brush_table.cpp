#include "brush_table.h"

#include "brushes/families.h"
#include "stroke/stroke_controller.h"

#include <cmath>

namespace pm {

const std::array<BrushFn, kBrushCount>& brushTable() {
    static const std::array<BrushFn, kBrushCount> table = [] {
        std::array<BrushFn, kBrushCount> t{};  // brushes not built yet draw nothing
        t[0] = plainPen;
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
