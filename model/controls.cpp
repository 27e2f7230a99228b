#include "model/controls.h"

#include "base/color.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pm {

void Controls::setSlider(int c, int pos) {
    if (c < 1 || c > 3) return;
    pos = std::clamp(pos, 0, 255);
    // An unchanged position stops here, so a stored channel of 300 stays 300 when its slider is
    // already at 255.
    if (pos_[static_cast<size_t>(c)] == pos) return;
    pos_[static_cast<size_t>(c)] = pos;
    onSliderChange(c);
}

void Controls::followColour() {
    for (int c = 1; c <= 3; ++c) setSlider(c, st_.vals[channelCell(c)].toInt());
}

void Controls::colorChange() {
    swatch = packColor(pos_[1], pos_[2], pos_[3]);
    double m = st_.vals[kColourMode].d();
    if (m >= 8 && m <= 10) {
        // The ink-wash modes show their grey, taken before this change is stored.
        int g = st_.vals[kRed].toInt();
        swatch = packColor(g, g, g);
    }
}

void Controls::onSliderChange(int c) {
    colorChange();
    st_.vals[channelCell(c)] = Num::integer(pos_[static_cast<size_t>(c)]);
}

void Controls::refreshMarks() {
    marks = MenuMarks{};
    double m = st_.vals[kColourMode].d();
    for (int i = 1; i <= kColourModeCount; ++i) marks.mode[static_cast<size_t>(i)] = (m == i);
    double d = st_.dd.d();
    // Only a whole number names a brush; the brush menu knows which exist.
    if (d >= 0 && d <= std::numeric_limits<int>::max() && std::floor(d) == d) marks.brush = static_cast<int>(d);
    double w = st_.vals[kPenWidth].d();
    for (size_t i = 0; i < kPenWidths.size(); ++i) marks.width[i] = (w == kPenWidths[i]);
}

}  // namespace pm
