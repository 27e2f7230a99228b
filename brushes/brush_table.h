#pragma once
// One table maps each brush number of the brush menu to its routine.
#include "stroke/canvas.h"

#include <array>

namespace pm {

// A brush routine draws one mouse move. It may change the point (the rest of
// the move uses it as left) and returns true only when it ended the stroke.
using BrushFn = bool (*)(Canvas& cv, float& x, float& y);

const std::array<BrushFn, kBrushCount>& brushTable();

// Brush number of dd, or -1 when dd names no brush.
int brushIndex(const Num& dd);

}  // namespace pm
