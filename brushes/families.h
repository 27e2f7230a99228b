#pragma once
// Brush routines, one unit per family.
#include "brushes/brush_table.h"

namespace pm {

// Brush pens and rotation (1 to 4).
bool brushPen(Canvas& cv, float& x, float& y);
bool blot1(Canvas& cv, float& x, float& y);
bool blot2(Canvas& cv, float& x, float& y);
bool rotation(Canvas& cv, float& x, float& y);

// Mist, rainbow and rings (5 to 11): one routine per family, the brush
// number picks the row of constants.
bool mistBrush(Canvas& cv, float& x, float& y);
bool rainbowBrush(Canvas& cv, float& x, float& y);
bool ringBrush(Canvas& cv, float& x, float& y);

// Boxes, stripes, lines, crosses and waves (12 to 22).
bool boxBrush(Canvas& cv, float& x, float& y);
bool lineBrush(Canvas& cv, float& x, float& y);
bool waveBrush(Canvas& cv, float& x, float& y);

}  // namespace pm
