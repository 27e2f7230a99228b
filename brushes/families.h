#pragma once
// Brush routines, one unit per family; a family's routine takes its row of
// constants by the variant its brush row gives. The comments name the
// brushes that use each routine.
#include "brushes/brush_table.h"

namespace pm {

bool plainPen(Canvas& cv, int variant, float& x, float& y);           // 0: a polyline at the stroke width
bool penBrush(Canvas& cv, int variant, float& x, float& y);           // 1 to 3: width from the speed of the hand
bool swingDot(Canvas& cv, int variant, float& x, float& y);           // 4, 19, 20: a dot swinging round the point
bool mistBrush(Canvas& cv, int variant, float& x, float& y);          // 5 to 7
bool rainbowBrush(Canvas& cv, int variant, float& x, float& y);       // 8
bool ringBrush(Canvas& cv, int variant, float& x, float& y);          // 9 to 11
bool boxBrush(Canvas& cv, int variant, float& x, float& y);           // 12 to 14: boxes and stripes
bool lineBrush(Canvas& cv, int variant, float& x, float& y);          // 15 to 18, 21, 22: lines and crosses
bool starBrush(Canvas& cv, int variant, float& x, float& y);          // 23 to 26: a shape at a random spot
bool confettiBrush(Canvas& cv, int variant, float& x, float& y);      // 27
bool watercolourBrush(Canvas& cv, int variant, float& x, float& y);   // 28 tall, 29 wide: glazes over what lies under
bool fillBrush(Canvas& cv, int variant, float& x, float& y);          // 30: frame and bucket fill
bool radialBrush(Canvas& cv, int variant, float& x, float& y);        // 31, 32: fans of rays
bool multiCircleBrush(Canvas& cv, int variant, float& x, float& y);   // 33
bool latticeBrush(Canvas& cv, int variant, float& x, float& y);       // 34: may raise the point
bool vortexBrush(Canvas& cv, int variant, float& x, float& y);        // 35
bool rotatingLineBrush(Canvas& cv, int variant, float& x, float& y);  // 36
bool smearBrush(Canvas& cv, int variant, float& x, float& y);         // 37 to 39: blur and mosaic
bool crayonBrush(Canvas& cv, int variant, float& x, float& y);        // 40
bool mixedBrush(Canvas& cv, int variant, float& x, float& y);         // 41 to 43: dots of jittered colour
bool concentricBrush(Canvas& cv, int variant, float& x, float& y);    // 44, 45: ten circles, 45 mirrored

}  // namespace pm
