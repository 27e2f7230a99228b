#pragma once
// One table maps each brush number of the brush menu to its routine.
#include "engine/canvas.h"

#include <array>

namespace pm {

// A brush routine draws one mouse move of brush number `brush`; routines that
// serve a family take their row of constants from it. It may change the point
// (the rest of the move uses it as left) and returns true only when it ended
// the stroke.
using BrushFn = bool (*)(Canvas& cv, int brush, float& x, float& y);

const std::array<BrushFn, kBrushCount>& brushTable();

// Brush number of dd, or -1 when dd names no brush.
int brushIndex(const Num& dd);

}  // namespace pm
