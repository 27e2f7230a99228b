#pragma once
// What a stroke step, a brush, a filter or a file command works on: the
// painter state, the surface, the control model (sliders, swatch, pointer,
// the file dialog's remembered name, the hidden picture buffer), the random
// source and the platform services (clock, dialog, box, clipboard).
#include "base/platform.h"
#include "base/random_source.h"
#include "model/controls.h"
#include "model/painter_state.h"
#include "surface/surface.h"

namespace pm {

struct Canvas {
    PainterState& st;
    Surface& surf;
    Controls& ctl;
    RandomSource& rnd;
    Clock& clock;
    FileDialog& dialog;
    MessageBox& box;
    Clipboard& clipboard;
};

// Pen colour from the three drawing channels, each rounded half to even.
inline int drawingColour(const PainterState& st) {
    return packColor(st.vals[kRed].toInt(), st.vals[kGreen].toInt(), st.vals[kBlue].toInt());
}

// Ends a stroke: no drawing, no previous point.
inline void endStroke(PainterState& st) {
    st.drawing = false;
    st.XW = Num::integer(0);
    st.YW = Num::integer(0);
}

}  // namespace pm
