#pragma once
// The pictures of the brush and filter menus: each brush drawing one short
// wave, each filter run over a small sample painting. Each is drawn on a
// surface of its own with a painter state, controls, random source and clock
// of its own, so making them leaves the session's picture and its random
// draws as they were.
#include "model/controls.h"
#include "model/painter_state.h"

#include <QImage>
#include <QSize>

#include <vector>

namespace pm {

// The size the pictures are drawn at, in pixels: large enough for the
// brushes' rings and stars to show, which a menu shows smaller.
inline constexpr QSize kMenuPictureSize{192, 96};

// Brush b drawing the wave in `colour` (packed) over three bars.
QImage brushPicture(int b, int colour);
// The sample painting, and filter g run over it.
QImage filterSample();
QImage filterPicture(int g);

// When the menus' pictures are due: the brush menu's the first time and
// whenever the colour a stroke would start with has changed since they were
// made, the filter menu's once. Whoever shows them keeps them.
class MenuPictures {
public:
    // The pictures of every brush for the form's state and controls, in
    // brush order, when they are due; else none. The colour of a random mode
    // is drawn from a source of the pictures' own, so it is the same colour
    // each time.
    std::vector<QImage> newBrushes(const PainterState& st, const Controls& ctl);
    // The colour the brush pictures were last made in; -1 before they were.
    int brushColour() const { return brushColour_; }

    // The pictures of every filter, in filter order (filter 1 first), the
    // first time; after that none.
    std::vector<QImage> newFilters();

private:
    int brushColour_ = -1;
    bool filtersMade_ = false;
};

}  // namespace pm
