// Blur, mosaic, crayon, mixed-colour and concentric brushes: the picture they
// read back, their random draws, the fill settings they follow and moves far
// off the surface.
#include "form_fixture.h"
#include "surface/disc_stamp.h"

#include <cfloat>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace {

using namespace pmtest;

constexpr int kRed = 255, kBlue = 16711680, kGreen = 65280;

// A colour of its own for every pixel, so each dot shows where it read.
int patternColour(int x, int y) { return (x * 7 + y * 13) % 256 + 256 * ((x * 3) % 256) + 65536 * ((y * 5) % 256); }

class Brushes3745 : public FormTest {
protected:
    void paint(int w, int h) {
        start(w, h);
        form->userMovedSlider(1, 255);
    }
    void fillPattern() {
        pm::PixelRows rows = form->surf.writeRows();
        for (int y = 0; y < rows.height(); ++y)
            for (int x = 0; x < rows.width(); ++x) rows.row(y)[x] = pm::packedToPixel(patternColour(x, y));
    }
    void fillFlat(int colour) { form->surf.setBackColor(colour); }
    // One drawing move of a brush at a point, from a fresh mouse-down there.
    void stamp(int brush, float x, float y) {
        menu("f", brush);
        down(x, y);
        move(x, y);
    }
};

TEST_F(Brushes3745, BlurAndMosaicLeaveAFlatColourAsItIs) {
    const struct { int brush, width; } cases[] = {{37, 2}, {38, 4}, {39, 16}};
    const int flat = 3 + 256 * 140 + 65536 * 90;
    for (const auto& k : cases) {
        paint(200, 160);
        fillFlat(flat);
        menu("f", k.brush);
        down(100, 80);
        for (float x : {100.f, 103.5f, 110.f, 117.25f}) move(x, 80 + x / 10);
        EXPECT_EQ(count(flat, 0, 0, 199, 159), 200 * 160) << "brush " << k.brush;
        EXPECT_EQ(form->st.rb.d(), flat) << "brush " << k.brush;
        EXPECT_EQ(form->surf.drawWidth(), k.width) << "brush " << k.brush;
    }
}

TEST_F(Brushes3745, MosaicMakesFourRowsOfFourFlatDotsFromTheirCentres) {
    paint(200, 200);
    fillPattern();
    const int c = 100;
    stamp(39, c, c);
    for (int u : {-24, -8, 8, 24})
        for (int v : {-24, -8, 8, 24}) {
            const int want = patternColour(c + u, c + v);
            // Within 7 of the centre no later dot reaches: the whole patch is the centre's colour.
            EXPECT_EQ(count(want, c + u - 5, c + v - 5, c + u + 5, c + v + 5), 121) << u << "," << v;
            EXPECT_EQ(pixel(c + u + 7, c + v), want) << u << "," << v;
        }
    // The mouse point is not sampled, and nothing reaches past the outer dots.
    EXPECT_EQ(pixel(c, c), patternColour(c, c));
    for (int d : {-33, 33}) {
        EXPECT_EQ(pixel(c + d, c + 8), patternColour(c + d, c + 8)) << d;
        EXPECT_EQ(pixel(c + 8, c + d), patternColour(c + 8, c + d)) << d;
    }
    EXPECT_EQ(pixel(c + 32, c + 24), patternColour(c + 24, c + 24));
    EXPECT_EQ(form->st.rb.d(), patternColour(c + 24, c + 24));  // the last sample read

    // Here the single-precision bounds lie a rounding less than 48 apart; the
    // fourth row and column are still there.
    paint(200, 200);
    fillPattern();
    stamp(39, 104.589f, 104.589f);
    EXPECT_EQ(pixel(129 + 5, 129), patternColour(129, 129));
    EXPECT_EQ(pixel(129, 129 + 5), patternColour(129, 129));
}

TEST_F(Brushes3745, BlurDotsTakeTheColourUnderTheirCentres) {
    // Brush 37: 5 x 5 plus-shaped dots (width 2) 4 apart; brush 38: 13 x 13
    // dots of width 4, each covering the pixels within 2 of its centre.
    paint(200, 200);
    fillPattern();
    stamp(37, 100, 100);
    for (int u = -8; u <= 8; u += 4)
        for (int v = -8; v <= 8; v += 4) {
            const int want = patternColour(100 + u, 100 + v);
            for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                EXPECT_EQ(pixel(100 + u + dx, 100 + v + dy), want) << u << "," << v;
            EXPECT_EQ(pixel(100 + u + 1, 100 + v + 1), patternColour(100 + u + 1, 100 + v + 1));
        }
    EXPECT_EQ(pixel(110, 100), patternColour(110, 100));

    paint(200, 200);
    fillPattern();
    stamp(38, 100, 100);
    EXPECT_EQ(pixel(100 - 24, 100 - 24), patternColour(76, 76));
    EXPECT_EQ(pixel(101, 101), patternColour(100, 100));  // inside the middle dot
    EXPECT_EQ(pixel(102, 100), patternColour(104, 100));  // shared edge: the later column wins
    EXPECT_EQ(pixel(100, 102), patternColour(100, 104));  // and the later row
    EXPECT_EQ(pixel(102, 102), patternColour(102, 102));  // between four dots: untouched
    EXPECT_EQ(pixel(127, 100), patternColour(127, 100));
}

TEST_F(Brushes3745, BlurReadsTheDotsOfTheMovesBefore) {
    // A second move one pixel on samples the first move's dots: colours
    // travel along the stroke instead of each move starting afresh.
    paint(200, 200);
    fillPattern();
    menu("f37");
    down(100, 100);
    move(100, 100);
    move(101, 100);
    // (101, 100) held the first move's dot from (100, 100) when the second
    // move read it; the second move's dot there reaches (102, 100).
    ASSERT_NE(patternColour(100, 100), patternColour(102, 100));
    EXPECT_EQ(pixel(102, 100), patternColour(100, 100));
    EXPECT_EQ(pixel(101, 101), patternColour(100, 100));
}

TEST_F(Brushes3745, SamplesOffTheSurfaceAreSkippedAndTheRestAreDotted) {
    paint(120, 100);
    fillPattern();
    stamp(39, 0, 0);  // only the four samples at 8 and 24 lie inside
    for (int u : {8, 24})
        for (int v : {8, 24}) EXPECT_EQ(pixel(u + 3, v - 3), patternColour(u, v)) << u << "," << v;
    EXPECT_EQ(form->st.rb.d(), patternColour(24, 24));
    stamp(39, 119, 99);  // the last sample, (143, 123), lies outside
    EXPECT_EQ(form->st.rb.d(), -1);
    EXPECT_EQ(pixel(95 + 3, 75 + 3), patternColour(95, 75));
    EXPECT_EQ(pixel(111 + 7, 91), patternColour(111, 91));  // its right-hand neighbour lies outside
}

TEST_F(Brushes3745, FarAwayPointsFinishAndLeaveTheSurfaceAlone) {
    // Around 1e8 adding 4 to a single no longer changes it; beyond, both
    // bounds are the same single. Every move must still end.
    const float far[] = {1e8f, -1e8f, 3e8f, 1.6e9f, 1e20f, -1e30f, FLT_MAX, -FLT_MAX};
    for (int brush = 37; brush <= 45; ++brush)
        for (int pen : {1, 100}) {
            paint(120, 100);
            fillPattern();
            menu("fu", pen);
            menu("f", brush);
            form->surf.fillStyle = brush == 45 ? 0 : 1;
            down(far[0], far[0]);
            for (float a : far)
                for (float b : far) move(a, b);
            for (float a : far) move(a, 50), move(60, a);
            up(0, 0);
            const std::string what = "brush " + std::to_string(brush) + " pen " + std::to_string(pen);
            if (brush <= 39) {
                EXPECT_EQ(form->st.rb.d(), -1) << what;
            }
            // Every move has one coordinate far out, and so do brush 45's mirror points.
            int changed = 0;
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 120; ++x) changed += pixel(x, y) != patternColour(x, y);
            EXPECT_EQ(changed, 0) << what;
        }
}

TEST_F(Brushes3745, CrayonScattersThirtyDotsInItsSquare) {
    // Stroke width 0.8 x pen: w = floor(width / 10 + 1.8) is the dot's width,
    // and the dots fall in the square of side 8 w around the point.
    const struct { int pen, w; } cases[] = {{1, 1}, {10, 2}, {15, 3}, {50, 5}, {100, 9}};
    const int c = 150;
    for (const auto& k : cases) {
        paint(300, 300);
        menu("fu", k.pen);
        menu("f40");
        down(c, c);
        pm::RandomSource expected = form->rnd;
        const auto before = form->rnd.drawn();
        move(c, c);
        const std::string what = "pen " + std::to_string(k.pen);
        EXPECT_EQ(form->rnd.drawn() - before, 60u) << what;
        EXPECT_EQ(form->surf.drawWidth(), k.w) << what;

        // Every predicted centre is painted, and nothing outside their dots.
        const double side = 8.0 * k.w, r = k.w / 2.0;
        std::vector<std::pair<int, int>> centres;
        for (int i = 0; i < 30; ++i) {
            const double r1 = expected(), r2 = expected();
            centres.emplace_back(pm::toIntEven(static_cast<float>(c + (r1 - 0.5) * side)),
                                 pm::toIntEven(static_cast<float>(c + (r2 - 0.5) * side)));
        }
        for (auto [x, y] : centres) {
            EXPECT_EQ(pixel(x, y), kRed) << what;
            EXPECT_LE(std::abs(x - c), 4 * k.w) << what;
            EXPECT_LE(std::abs(y - c), 4 * k.w) << what;
        }
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x) {
                if (pixel(x, y) != kRed) continue;
                bool near = false;
                for (auto [cx, cy] : centres) near |= std::hypot(x - cx, y - cy) <= r + 1e-9;
                ASSERT_TRUE(near) << what << " at " << x << "," << y;
            }
    }
}

TEST_F(Brushes3745, MixedColourDotsAreTheBaseColourJitteredAndClamped) {
    // Pen 1: single-pixel dots, 12 a move. Each dot draws red, green, blue,
    // then x, y; a channel is jittered by (r - 0.5) J and kept in 0..255.
    const struct {
        int brush;
        double jitter;
        int r, g, b;
    } cases[] = {{41, 50, 255, 0, 0}, {42, 100, 120, 250, 3}, {43, 200, 255, 0, 0}, {43, 200, 128, 128, 128}};
    for (const auto& k : cases) {
        paint(200, 200);
        form->userMovedSlider(1, k.r);
        form->userMovedSlider(2, k.g);
        form->userMovedSlider(3, k.b);
        menu("fu1");
        menu("f", k.brush);
        down(100, 100);
        const std::string what = "brush " + std::to_string(k.brush);
        int clampedHigh = 0, clampedLow = 0;
        for (int m = 0; m < 20; ++m) {
            const float x = 40.f + 6 * m, y = 60.f + 4 * m;
            pm::RandomSource expected = form->rnd;
            const auto before = form->rnd.drawn();
            move(x, y);
            ASSERT_EQ(form->rnd.drawn() - before, 60u) << what;
            std::map<std::pair<int, int>, int> want;  // a later dot on the same pixel wins
            double col[4] = {};
            const int base[4] = {0, k.r, k.g, k.b};
            int colour = 0;
            for (int d = 0; d < 12; ++d) {
                for (int i = 1; i <= 3; ++i) {
                    col[i] = std::clamp(base[i] + (expected() - 0.5) * k.jitter, 0.0, 255.0);
                    clampedHigh += col[i] == 255;
                    clampedLow += col[i] == 0;
                }
                colour = pm::packColor(pm::toIntEven(col[1]), pm::toIntEven(col[2]), pm::toIntEven(col[3]));
                const double r1 = expected(), r2 = expected();
                want[{pm::toIntEven(static_cast<float>(x + (r1 - 0.5) * 8)),
                      pm::toIntEven(static_cast<float>(y + (r2 - 0.5) * 8))}] = colour;
            }
            for (auto [p, c] : want) ASSERT_EQ(pixel(p.first, p.second), c) << what << " move " << m;
            for (int i = 1; i <= 3; ++i) ASSERT_EQ(form->st.col[static_cast<size_t>(i)].d(), col[i]) << what;
            EXPECT_EQ(form->surf.foreColor, colour) << what;
            EXPECT_EQ(form->surf.drawWidth(), 1) << what;
        }
        if (k.r == 255) {
            // From (255, 0, 0) about half of all draws of red go above 255 and
            // half of green and blue below 0.
            EXPECT_GT(clampedHigh, 60) << what;
            EXPECT_GT(clampedLow, 2 * 60) << what;
        }
        // The base colour itself is never touched.
        EXPECT_EQ(val(7), k.r) << what;
    }
}

TEST_F(Brushes3745, MixedColourDotCountFollowsTheWidth) {
    // n = floor(4 sqrt(8 w) + 1) dots of five draws: w = 2 gives exactly 17.
    const struct { int pen, w, dots; } cases[] = {{1, 1, 12}, {10, 2, 17}, {15, 3, 20}, {50, 5, 26}, {100, 9, 34}};
    for (int brush : {41, 42, 43})
        for (const auto& k : cases) {
            paint(200, 200);
            menu("fu", k.pen);
            menu("f", brush);
            down(100, 100);
            const auto before = form->rnd.drawn();
            move(100, 100);
            EXPECT_EQ(form->rnd.drawn() - before, 5u * k.dots) << "brush " << brush << " pen " << k.pen;
            EXPECT_EQ(form->surf.drawWidth(), k.w) << "brush " << brush << " pen " << k.pen;
        }
}

TEST_F(Brushes3745, ConcentricCirclesAreTenRingsOrOneFilledDisc) {
    // Pen 10: rings 8 wide at radii 101, 201, ... 1001 in the pen colour. A
    // solid fill covers each circle with the next: one disc of radius 1001.
    const int c = 1050;
    for (int fillStyle : {1, 0}) {
        paint(2100, 2100);
        menu("fu10");
        form->surf.fillStyle = fillStyle;
        form->surf.fillColor = kBlue;
        stamp(44, c, c);
        const int inside = fillStyle == 0 ? kBlue : kWhite;
        const std::string what = "fill style " + std::to_string(fillStyle);
        for (int i = 1; i <= 10; ++i) {
            const int r = 100 * i + 1;
            EXPECT_EQ(pixel(c + r, c), fillStyle == 0 && i < 10 ? kBlue : kRed) << what << " ring " << i;
            EXPECT_EQ(pixel(c, c - r - 3), fillStyle == 0 && i < 10 ? kBlue : kRed) << what << " ring " << i;
            EXPECT_EQ(pixel(c + r - 50, c), inside) << what << " ring " << i;
        }
        EXPECT_EQ(pixel(c, c), inside) << what;
        EXPECT_EQ(pixel(c + 1001 + 5, c), kWhite) << what;
        EXPECT_EQ(pixel(c - 1001 - 5, c), kWhite) << what;
        EXPECT_EQ(form->surf.drawWidth(), 8) << what;
    }
}

TEST_F(Brushes3745, ConcentricBrushesPaintWhatAllTheirCirclesPaint) {
    // Against the circles drawn one by one, smallest first, brush 45's second
    // set around the point mirrored through the screen's centre.
    // The mirror takes the screen size at 15 twips a pixel, whatever the
    // screen's own scale: 7680 x 5760 twips at 12 a pixel still mirror
    // through (256, 192).
    const struct {
        int brush, pen, fillStyle;
        float x, y;
        double aa, bb;
    } cases[] = {{44, 1, 1, 300, 200, 0, 0}, {44, 100, 0, 300, 200, 0, 0},    {44, 10, 0, -40, 350, 0, 0},
                 {45, 1, 1, 120, 90, 0, 0},  {45, 100, 0, 120, 90, 0, 0},     {45, 25, 0, 500, 20, 0, 0},
                 {45, 6, 1, 320, 240, 0, 0}, {45, 10, 1, 100, 50, 7680, 5760}};
    for (const auto& k : cases) {
        paint(640, 480);
        fillPattern();
        if (k.aa != 0) {
            form->st.aa = pm::Num::single(k.aa), form->st.bb = pm::Num::single(k.bb);
            form->st.wx = form->st.wy = pm::Num::single(12);
        }
        const float mx = static_cast<float>(form->st.aa.d() / 15 - k.x),
                    my = static_cast<float>(form->st.bb.d() / 15 - k.y);
        menu("fu", k.pen);
        form->surf.fillStyle = k.fillStyle;
        form->surf.fillColor = kGreen;
        pm::Surface ref = form->surf;
        stamp(k.brush, k.x, k.y);
        ref.foreColor = form->surf.foreColor;
        ref.setDrawWidth(pm::toIntEven(0.8 * k.pen));
        for (int i = 1; i <= 10; ++i) {
            ref.circle(k.x, k.y, 100.f * i + 1);
            if (k.brush == 45) ref.circle(mx, my, 100.f * i + 1);
        }
        int differ = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) differ += pixel(x, y) != ref.getPixel(x, y);
        EXPECT_EQ(differ, 0) << "brush " << k.brush << " pen " << k.pen << " fill style " << k.fillStyle;
    }
}

TEST(DiscStamp, CoversWhatADotOfTheSameWidthCovers) {
    for (int width = 1; width <= 20; ++width)
        for (auto [cx, cy] : {std::pair{30, 20}, {0, 0}, {59, 39}, {3, 37}, {58, 1}}) {
            pm::Surface dots(60, 40), stamped(60, 40);
            dots.setBackColor(kWhite);
            stamped.setBackColor(kWhite);
            dots.setDrawWidth(width);
            dots.pset(static_cast<float>(cx), static_cast<float>(cy), kRed);
            pm::DiscStamp(width).stamp(stamped.writeRows(), cx, cy, pm::packedToPixel(kRed));
            int differ = 0;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 60; ++x) differ += dots.getPixel(x, y) != stamped.getPixel(x, y);
            EXPECT_EQ(differ, 0) << "width " << width << " at " << cx << "," << cy;
        }
}

}  // namespace
