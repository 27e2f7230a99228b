#pragma once
#include "engine/canvas.h"

namespace pm {

// The colour step of every mouse move: the colour mode updates the drawing
// channels, then the pen colour is set from them.
void colourStep(Canvas& cv, float x, float y);

// A random colour, one draw per channel, red first (modes 2 and 3).
void randomColour(Canvas& cv);

}  // namespace pm
