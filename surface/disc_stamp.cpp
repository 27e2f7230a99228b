#include "disc_stamp.h"

#include <algorithm>
#include <cmath>

namespace pm {

DiscStamp::DiscStamp(int width) {
    width = std::clamp(width, 1, kMaxWidth);
    if (width <= 1) return;  // one pixel, as PSet draws at width 1
    // The same rule as the surface's dots: the pixels within w/2 of the centre.
    const double r = width / 2.0;
    reach_ = static_cast<int>(std::floor(r));
    for (int dy = 0; dy <= reach_; ++dy)
        half_[static_cast<size_t>(dy)] = static_cast<int>(std::floor(std::sqrt(r * r - double(dy) * dy) + 1e-9));
}

void DiscStamp::stamp(const PixelRows& rows, int cx, int cy, std::uint32_t px) const {
    const int w = rows.width(), h = rows.height();
    const int yFrom = std::max(cy - reach_, 0), yTo = std::min(cy + reach_, h - 1);
    for (int y = yFrom; y <= yTo; ++y) {
        const int hw = half_[static_cast<size_t>(y < cy ? cy - y : y - cy)];
        const int x0 = std::max(cx - hw, 0), x1 = std::min(cx + hw, w - 1);
        std::uint32_t* r = rows.row(y);
        for (int x = x0; x <= x1; ++x) r[x] = px;
    }
}

}  // namespace pm
