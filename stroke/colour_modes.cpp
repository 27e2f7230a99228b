#include "colour_modes.h"

#include <cmath>

namespace pm {

namespace {

constexpr int kRandom = 3, kWalk1 = 4, kWalk4 = 7, kInk1 = 8, kInk3 = 10, kPick = 11;

// The walks differ only in their drift, which is the mode number itself.
void walk(Canvas& cv, int m) {
    auto& v = cv.st.vals;
    for (int c = 1; c <= 3; ++c) {
        Num& ch = v[channelCell(c)];
        Num& sign = v[stepCell(c)];
        float q = static_cast<float>(8.0 * cv.rnd());
        // Whole numbers and a single make the step a single; added to a
        // channel it takes the wider kind of the two, so only a channel that
        // held a double (a fraction from the settings file) stays one.
        const float step = static_cast<float>(c * sign.toInt()) * (static_cast<float>(m) - q);
        double next;
        if (ch.kind() == Num::Kind::Double) {
            next = ch.d() + static_cast<double>(step);
            ch = Num::dbl(next);
        } else {
            next = static_cast<float>(static_cast<float>(ch.d()) + step);
            ch = Num::single(next);
        }
        if (next < 1) {
            ch = Num::integer(0);
            sign = Num::integer(1);
        }
        if (next > 255) {
            ch = Num::integer(255);
            sign = Num::integer(-1);
        }
    }
}

// Grey from the speed of the hand; the modes differ only in gain. A distance
// that is no number (an infinite point) leaves the colour as it was.
void inkWash(Canvas& cv, double gain, float x, float y) {
    double dx = cv.st.XW.d() - x, dy = cv.st.YW.d() - y;
    double d = std::sqrt(dx * dx + dy * dy);
    double g = std::floor(gain * (d - 10) + 1);
    if (std::isnan(g)) return;
    if (g > 255) g = 255;
    if (g < 0) g = 0;
    for (int c = 1; c <= 3; ++c) cv.st.vals[channelCell(c)] = Num::integer(static_cast<long long>(g));
}

void pick(Canvas& cv, float x, float y) {
    double rb = cv.surf.getPixel(toIntEven(x), toIntEven(y));
    cv.st.rb = Num::integer(static_cast<long long>(rb));
    // Real-division split; a failed read (-1) gives (255, 255, 1).
    double r = std::fabs(rb - 256 * std::floor(rb / 256));
    double g = std::fabs(std::floor((rb - 65536 * std::floor(rb / 65536)) / 256));
    double b = std::fabs(std::floor(rb / 65536));
    cv.st.vals[kRed] = Num::integer(static_cast<long long>(r));
    cv.st.vals[kGreen] = Num::integer(static_cast<long long>(g));
    cv.st.vals[kBlue] = Num::integer(static_cast<long long>(b));
    cv.ctl.followColour();
}

constexpr double kInkGain[3] = {2, 5, 10};

}  // namespace

void randomColour(Canvas& cv) {
    for (int c = 1; c <= 3; ++c) cv.st.vals[channelCell(c)] = Num::single(std::floor(cv.rnd() * 256));
}

int strokeStartColour(const PainterState& st, const Controls& ctl, RandomSource& rnd) {
    const double m = st.vals[kColourMode].d();
    if (m == 1) return packColor(ctl.slider(1), ctl.slider(2), ctl.slider(3));
    if (m == 2 || m == kRandom) {
        int c[3];
        for (int& v : c) v = Num::single(std::floor(rnd() * 256)).toInt();
        return packColor(c[0], c[1], c[2]);
    }
    return drawingColour(st);
}

void colourStep(Canvas& cv, float x, float y) {
    const double m = cv.st.vals[kColourMode].d();
    if (m == kRandom) randomColour(cv);
    else if (m >= kWalk1 && m <= kWalk4) walk(cv, static_cast<int>(m));
    else if (m >= kInk1 && m <= kInk3) inkWash(cv, kInkGain[static_cast<int>(m) - kInk1], x, y);
    else if (m == kPick) pick(cv, x, y);
    cv.surf.foreColor = drawingColour(cv.st);
}

}  // namespace pm
