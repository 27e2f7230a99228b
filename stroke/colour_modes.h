#pragma once
#include "engine/canvas.h"

namespace pm {

// The colour step of every mouse move: the colour mode updates the drawing
// channels, then the pen colour is set from them.
void colourStep(Canvas& cv, float x, float y);

// A random colour, one draw per channel, red first (modes 2 and 3).
void randomColour(Canvas& cv);

// The colour a stroke pressed now would start with in the state's colour
// mode: the sliders in mode 1, the drawing colour in the modes that go on
// from it. The random modes draw from `rnd`, which the caller owns.
int strokeStartColour(const PainterState& st, const Controls& ctl, RandomSource& rnd);

}  // namespace pm
