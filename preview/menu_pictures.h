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

#include <cstdint>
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

// The brush menu's pictures for a form, kept until the colour a stroke would
// start with changes; the filter menu's, made once.
class MenuPictures {
public:
    // The pictures of every brush for the form's state and controls, in
    // brush order. The colour of a random mode is drawn from a source of the
    // pictures' own, so it is the same colour each time.
    const std::vector<QImage>& brushes(const PainterState& st, const Controls& ctl);
    // The colour the brush pictures were drawn in; -1 before they were made.
    int brushColour() const { return brushColour_; }
    // Goes up each time the brush pictures are drawn again.
    std::uint64_t brushRound() const { return brushRound_; }

    // The pictures of every filter, in filter order (filter 1 first).
    const std::vector<QImage>& filters();

private:
    std::vector<QImage> brushes_, filters_;
    int brushColour_ = -1;
    std::uint64_t brushRound_ = 0;
};

}  // namespace pm
