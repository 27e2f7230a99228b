#pragma once
// Brush routines, one unit per family; each takes its row of constants from
// the brush number.
#include "brushes/brush_table.h"

namespace pm {

bool plainPen(Canvas& cv, int brush, float& x, float& y);      // 0: a polyline at the stroke width
bool penBrush(Canvas& cv, int brush, float& x, float& y);      // 1 to 3: width from the speed of the hand
bool swingDot(Canvas& cv, int brush, float& x, float& y);      // 4, 19, 20: a dot swinging round the point
bool mistBrush(Canvas& cv, int brush, float& x, float& y);     // 5 to 7
bool rainbowBrush(Canvas& cv, int brush, float& x, float& y);  // 8
bool ringBrush(Canvas& cv, int brush, float& x, float& y);     // 9 to 11
bool boxBrush(Canvas& cv, int brush, float& x, float& y);      // 12 to 14: boxes and stripes
bool lineBrush(Canvas& cv, int brush, float& x, float& y);     // 15 to 18, 21, 22: lines and crosses
bool smearBrush(Canvas& cv, int brush, float& x, float& y);    // 37 to 39: blur and mosaic
bool crayonBrush(Canvas& cv, int brush, float& x, float& y);   // 40
bool mixedBrush(Canvas& cv, int brush, float& x, float& y);    // 41 to 43: dots of jittered colour
bool concentricBrush(Canvas& cv, int brush, float& x, float& y); // 44, 45: ten circles, 45 mirrored

}  // namespace pm
