/*
 * Marks the tiles each added rectangle touches, growing the grid on demand, and turns runs of
 * tiles back into pixel rectangles for drain.
 */
#include "gui/dirty_tiles.h"

#include <algorithm>

namespace pm {

void DirtyTiles::add(const QRect& r) {
    const int x0 = std::max(r.left(), 0), y0 = std::max(r.top(), 0);
    const int x1 = r.right(), y1 = r.bottom();
    if (r.isEmpty() || x1 < x0 || y1 < y0) return;
    // QRect's right and bottom are inclusive, so pixels 30 to 33 mark columns 0 and 1.
    const int c0 = x0 / kTile, c1 = x1 / kTile, r0 = y0 / kTile, r1 = y1 / kTile;
    if (c1 >= cols_ || r1 >= rows_) grow(std::max(cols_, c1 + 1), std::max(rows_, r1 + 1));
    for (int ty = r0; ty <= r1; ++ty) {
        unsigned char* row = &tiles_[static_cast<size_t>(ty) * static_cast<size_t>(cols_)];
        std::fill(row + c0, row + c1 + 1, static_cast<unsigned char>(1));
    }
    any_ = true;
    right_ = std::max(right_, x1 + 1);
    bottom_ = std::max(bottom_, y1 + 1);
}

void DirtyTiles::grow(int cols, int rows) {
    // Once, for the surface's size: the marks made so far stay.
    std::vector<unsigned char> bigger(static_cast<size_t>(cols) * static_cast<size_t>(rows), 0);
    // Copied row by row, since a new column count moves where each row starts.
    for (int ty = 0; ty < rows_; ++ty)
        std::copy_n(&tiles_[static_cast<size_t>(ty) * static_cast<size_t>(cols_)], cols_,
                    &bigger[static_cast<size_t>(ty) * static_cast<size_t>(cols)]);
    tiles_.swap(bigger);
    cols_ = cols;
    rows_ = rows;
    // A row never has more runs than columns, so drain need not allocate.
    open_.reserve(static_cast<size_t>(cols));
    next_.reserve(static_cast<size_t>(cols));
}

QRect DirtyTiles::pixels(const Open& o, int bottomRow) const {
    const int left = o.from * kTile, top = o.top * kTile;
    // Cut to the added extent: columns 0 and 1 end at 64, but at 34 if nothing reached past pixel
    // 33.
    const int right = std::min(o.to * kTile, right_), bottom = std::min(bottomRow * kTile, bottom_);
    return QRect(left, top, right - left, bottom - top);
}

}  // namespace pm
