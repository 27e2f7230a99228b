#pragma once
// How much of the surface the mouse moves dirty, for bench/window_moves.sh:
// with PELUMOVER_DIRTY_SHARE set in the environment the window counts the
// pixels each move dirtied and prints their mean share of the surface when
// it closes. Without it the window holds no meter and pays one test a move.
#include "surface/dirty_rects.h"

#include <QSize>

#include <cstdint>
#include <cstdio>
#include <memory>

namespace pm {

class DirtyMeter {
public:
    // A meter when the environment asks for one, else none.
    static std::unique_ptr<DirtyMeter> fromEnvironment();

    // One move that dirtied `dirty` on a surface of `surface` pixels; pixels
    // inside more than one rectangle count once.
    void addMove(const DirtyRects& dirty, QSize surface);

    std::int64_t moves() const { return moves_; }
    // Mean over the moves of the share of the surface dirtied, 0 to 1.
    double meanShare() const { return moves_ ? share_ / static_cast<double>(moves_) : 0.0; }
    // "dirty share per move: S over N moves", the line the bench reads.
    void print(std::FILE* out) const;

private:
    double share_ = 0;
    std::int64_t moves_ = 0;
};

}  // namespace pm
