#pragma once
// A dot of one drawing width stamped straight into the rows, for work that
// reads and dots in turn (the blur and mosaic brushes) without a call per
// dot. It covers exactly the pixels that Surface::pset covers at that width.
#include "surface/surface.h"

#include <array>
#include <cstdint>

namespace pm {

class DiscStamp {
public:
    // Widths above kMaxWidth are taken as kMaxWidth; the brushes that stamp use small fixed widths.
    static constexpr int kMaxWidth = 64;

    explicit DiscStamp(int width);
    // Pixels from the centre to the dot's edge along an axis.
    int reach() const { return reach_; }
    // Paints the dot centred on the whole pixel (cx, cy), which lies inside
    // the rows; the dot is clipped to them.
    void stamp(const PixelRows& rows, int cx, int cy, std::uint32_t px) const;

private:
    int reach_ = 0;
    std::array<int, kMaxWidth / 2 + 1> half_{};  // half width of each row, by distance from the centre row
};

}  // namespace pm
