#pragma once
// What waits for the window's next frame: the dirty rectangles of every
// move since the last one, kept as a grid of small tiles. Joined into a few
// rectangles instead, the scattered dots of many moves soon span the whole
// screen, and the frame copies all of it; the tiles keep them apart.
#include <QRect>

#include <vector>

namespace pm {

class DirtyTiles {
public:
    static constexpr int kTile = 32;  // pixels on a side

    void add(const QRect& r);
    bool isEmpty() const { return !any_; }

    // Hands each rectangle that covers the marked tiles to `take`, within
    // the extent of what was added, and forgets them. A tile row's runs
    // become one rectangle with those of the rows below that have the same
    // run.
    template <class Take>
    void drain(Take take);

private:
    void grow(int cols, int rows);
    struct Open {
        int from, to, top;  // tile columns [from, to), first tile row
    };
    QRect pixels(const Open& o, int bottomRow) const;

    std::vector<unsigned char> tiles_;  // cols_ x rows_, row by row
    int cols_ = 0, rows_ = 0;
    bool any_ = false;
    int right_ = 0, bottom_ = 0;  // the added rectangles reach no further (exclusive)
    std::vector<Open> open_, next_;
};

template <class Take>
void DirtyTiles::drain(Take take) {
    if (!any_) return;
    open_.clear();
    const int rowsUsed = (bottom_ + kTile - 1) / kTile, colsUsed = (right_ + kTile - 1) / kTile;
    for (int ty = 0; ty <= rowsUsed; ++ty) {
        next_.clear();
        size_t o = 0;
        unsigned char* row = ty < rowsUsed ? &tiles_[static_cast<size_t>(ty) * static_cast<size_t>(cols_)] : nullptr;
        for (int tx = 0; row && tx < colsUsed;) {
            if (!row[tx]) {
                ++tx;
                continue;
            }
            const int from = tx;
            while (tx < colsUsed && row[tx]) row[tx++] = 0;
            // The open rectangles are sorted by column and do not overlap.
            while (o < open_.size() && open_[o].from < from) take(pixels(open_[o++], ty));
            if (o < open_.size() && open_[o].from == from && open_[o].to == tx) next_.push_back(open_[o++]);
            else next_.push_back({from, tx, ty});
        }
        while (o < open_.size()) take(pixels(open_[o++], ty));
        open_.swap(next_);
    }
    any_ = false;
    right_ = bottom_ = 0;
}

}  // namespace pm
