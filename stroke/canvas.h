#pragma once
// What a stroke step and a brush routine work on: the painter state, the
// surface, the control model (sliders follow the colour), the random source
// and the clock.
#include "app/controls.h"
#include "app/painter_state.h"
#include "app/platform.h"
#include "app/random_source.h"
#include "surface/surface.h"

namespace pm {

struct Canvas {
    PainterState& st;
    Surface& surf;
    Controls& ctl;
    RandomSource& rnd;
    Clock& clock;
};

// Pen colour from the three drawing channels, each rounded half to even.
inline int drawingColour(const PainterState& st) {
    return packColor(st.vals[7].toInt(), st.vals[8].toInt(), st.vals[9].toInt());
}

}  // namespace pm
