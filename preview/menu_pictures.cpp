#include "preview/menu_pictures.h"

#include "base/color.h"
#include "base/quiet_services.h"
#include "brushes/brush_table.h"
#include "engine/canvas.h"
#include "filters/filter_table.h"
#include "stroke/colour_modes.h"
#include "stroke/stroke_controller.h"

#include <array>
#include <cmath>
#include <numbers>

namespace pm {

namespace {

constexpr double kTwips = 15;
constexpr int kWidth = 6;  // the pen width of the wave
constexpr int kWavePoints = 19;

// A painter over a small surface of its own, started as the form starts but
// with nothing read from a settings file: colour mode 1, so the colour stays
// the one the sliders give the stroke.
struct Sketch {
    PainterState st;
    Surface surf;
    Controls ctl{st};
    RandomSource rnd;
    SetClock clock;
    CancelledFileDialog dialog;
    NoMessageBox box;
    NoClipboard clipboard;

    Sketch() : surf(kMenuPictureSize.width(), kMenuPictureSize.height()) { start(); }
    explicit Sketch(const Surface& from) : surf(from) { start(); }

    Canvas canvas() { return Canvas{st, surf, ctl, rnd, clock, dialog, box, clipboard}; }

    void start() {
        st.aa = Num::single(surf.width() * kTwips);
        st.bb = Num::single(surf.height() * kTwips);
        st.wx = Num::single(kTwips);
        st.wy = Num::single(kTwips);
        st.vals[kPenWidth] = Num::integer(kWidth);
        st.vals[kStrokeWidth] = st.vals[kPenWidth];
        st.vals[kColourMode] = Num::integer(1);
        for (int c = 1; c <= 3; ++c) st.vals[stepCell(c)] = Num::integer(1);
        for (size_t i = 1; i < kRainbowColours.size(); ++i) st.niji[i] = Num::integer(kRainbowColours[i]);
        st.dd = Num::integer(0);
        st.c9 = Num::integer(surf.backColor());
        surf.scaleWidth = surf.width();
        surf.scaleHeight = surf.height();
        surf.setDrawWidth(kWidth);
    }

    void setColour(int packed) {
        for (int c = 1; c <= 3; ++c) ctl.setSlider(c, (packed >> (8 * (c - 1))) & 0xff);
    }
};

struct Point {
    float x, y;
};

// One period of a sine across the picture, down first, on whole pixels as
// mouse positions come.
std::array<Point, kWavePoints> wave(double amplitude) {
    std::array<Point, kWavePoints> p{};
    const double w = kMenuPictureSize.width(), h = kMenuPictureSize.height();
    for (int i = 0; i < kWavePoints; ++i) {
        const double t = static_cast<double>(i) / (kWavePoints - 1);
        p[static_cast<size_t>(i)] = {
            static_cast<float>(std::round(w * (0.1 + 0.8 * t))),
            static_cast<float>(std::round(h / 2 + amplitude * std::sin(2 * std::numbers::pi * t)))};
    }
    return p;
}

// A stroke along the wave as a hand draws it: press, moves, release, and a
// move a second later, which ends the brush pen's tail.
void drawWave(Sketch& s) {
    Canvas cv = s.canvas();
    const auto p = wave(kMenuPictureSize.height() * 0.25);
    s.clock.now = 36000;
    strokeMouseDown(cv, p.front().x, p.front().y);
    for (const Point& q : p) {
        float x = q.x, y = q.y;
        strokeMouseMove(cv, x, y);
    }
    strokeMouseUp(cv, p.back().x, p.back().y);
    s.clock.now = 36001;
    strokeMouseMove(cv, p.back().x, p.back().y);
}

void bar(Surface& surf, float x1, float y1, float x2, float y2, int width, int colour) {
    surf.setDrawWidth(width);
    surf.line(x1, y1, x2, y2, colour);
}

// A light background, two bands, a stroke across them and a wave.
void paintSample(Surface& surf) {
    const auto w = static_cast<float>(kMenuPictureSize.width()), h = static_cast<float>(kMenuPictureSize.height());
    surf.setBackColor(packColor(235, 220, 180));
    bar(surf, 12, h * 0.3f, w - 12, h * 0.45f, 18, packColor(210, 40, 40));
    bar(surf, 12, h * 0.8f, w - 12, h * 0.6f, 18, packColor(40, 90, 210));
    bar(surf, w * 0.5f, 8, w * 0.45f, h - 8, 12, packColor(30, 170, 70));
    const auto p = wave(h * 0.3);
    for (size_t i = 1; i < p.size(); ++i) bar(surf, p[i - 1].x, p[i - 1].y, p[i].x, p[i].y, 6, packColor(250, 200, 20));
}

// Filter g over a copy of the sample.
QImage filtered(const Surface& sample, int g) {
    Sketch s(sample);
    Canvas cv = s.canvas();
    runFilter(cv, g);
    return s.surf.image();
}

}  // namespace

QImage brushPicture(int b, int colour) {
    Sketch s;
    s.surf.setBackColor(kWhite);
    // Three bars for the blur and mosaic brushes to work on.
    const int h = kMenuPictureSize.height(), w = kMenuPictureSize.width();
    const int bars[3] = {packColor(250, 200, 60), packColor(120, 210, 230), packColor(235, 120, 170)};
    for (int i = 0; i < 3; ++i) {
        const int x = w * (i + 1) / 4;  // whole pixels
        bar(s.surf, static_cast<float>(x), 6, static_cast<float>(x), static_cast<float>(h - 7), 10, bars[i]);
    }
    s.surf.setDrawWidth(kWidth);
    s.st.dd = Num::integer(b);
    s.setColour(colour);
    drawWave(s);
    return s.surf.image();
}

QImage filterSample() {
    Sketch s;
    paintSample(s.surf);
    return s.surf.image();
}

QImage filterPicture(int g) {
    Sketch s;
    paintSample(s.surf);
    return filtered(s.surf, g);
}

std::vector<QImage> MenuPictures::newBrushes(const PainterState& st, const Controls& ctl) {
    RandomSource own;
    const int colour = strokeStartColour(st, ctl, own);
    std::vector<QImage> pictures;
    if (colour == brushColour_) return pictures;
    for (int b = 0; b < kBrushCount; ++b) pictures.push_back(brushPicture(b, colour));
    brushColour_ = colour;
    return pictures;
}

std::vector<QImage> MenuPictures::newFilters() {
    std::vector<QImage> pictures;
    if (filtersMade_) return pictures;
    Sketch sample;
    paintSample(sample.surf);
    for (int g = 1; g <= kFilterCount; ++g) pictures.push_back(filtered(sample.surf, g));
    filtersMade_ = true;
    return pictures;
}

}  // namespace pm
