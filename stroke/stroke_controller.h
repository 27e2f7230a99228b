#pragma once
// Turns mouse-down, mouse-move and mouse-up into strokes.
#include "canvas.h"

namespace pm {

void strokeMouseDown(Canvas& cv, float x, float y);
void strokeMouseMove(Canvas& cv, float x, float y);
void strokeMouseUp(Canvas& cv, float x, float y);

// Brush 0, the plain pen: a segment from the previous point at the stroke width.
bool plainPen(Canvas& cv, int brush, float& x, float& y);

// Ends a stroke: no drawing, no previous point.
inline void endStroke(PainterState& st) {
    st.drawing = false;
    st.XW = Num::integer(0);
    st.YW = Num::integer(0);
}

}  // namespace pm
