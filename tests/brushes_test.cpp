// Mist, ring and stamp brushes: what a script cannot see (the random draws,
// the whole painted area, the fill settings) and moves far off the surface.
#include "form_fixture.h"

#include <cmath>
#include <set>
#include <string>
#include <utility>

namespace {

using namespace pmtest;

constexpr int kRed = 255, kBlue = 16711680;

// A started form of the given size with a red pen.
class Brushes : public FormTest {
protected:
    void paint(int size) {
        start(size, size);
        form->userMovedSlider(1, 255);
    }
};

TEST_F(Brushes, MistDotsFallInsideTheSquareAndDrawTwoNumbersEach) {
    // Level n = brush - 4: 20n dots over a square of side 16 n pen around the point.
    const int size = 600, c = 300;
    for (int brush : {5, 6, 7})
        for (int pen : {1, 10}) {
            paint(size);
            menu("fu", pen);
            menu("f", brush);
            const int n = brush - 4;
            down(c, c);
            pm::RandomSource expected = form->rnd;  // the draws this move will make
            const auto before = form->rnd.drawn();
            move(c, c);
            EXPECT_EQ(form->rnd.drawn() - before, 40u * n) << "brush " << brush << " pen " << pen;

            const double half = 8.0 * n * pen + pm::toIntEven(0.8 * pen) / 2.0;
            int painted = 0, outside = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    if (pixel(x, y) != kRed) continue;
                    ++painted;
                    outside += std::fabs(x - c) > half || std::fabs(y - c) > half;
                }
            EXPECT_EQ(outside, 0) << "brush " << brush << " pen " << pen;
            EXPECT_GT(painted, 0) << "brush " << brush << " pen " << pen;

            if (pen != 1) continue;
            // Pen 1 dots are single pixels: exactly the predicted ones, the
            // horizontal offset drawn first.
            std::set<std::pair<int, int>> want;
            for (int i = 0; i < 20 * n; ++i) {
                double r1 = expected(), r2 = expected();
                double side = 0.8 * n * 20;
                want.insert({pm::toIntEven(static_cast<float>(c + (r1 - 0.5) * side)),
                             pm::toIntEven(static_cast<float>(c + (r2 - 0.5) * side))});
            }
            std::set<std::pair<int, int>> got;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    if (pixel(x, y) == kRed) got.insert({x, y});
            EXPECT_EQ(got, want) << "brush " << brush;
        }
}

TEST_F(Brushes, RingsFollowsTheSurfaceFillSettings) {
    // Pen 10: radii 57, 170 and 510, drawn 8 wide. A solid fill (left by the
    // fill brush) turns every ring into a disc of the fill colour.
    const struct {
        int brush, radius, fillStyle, inside;
    } cases[] = {
        {9, 57, 0, kBlue},  {10, 170, 0, kBlue},  {11, 510, 0, kBlue},
        {9, 57, 1, kWhite}, {10, 170, 1, kWhite}, {11, 510, 1, kWhite},
    };
    const int c = 550;
    for (const auto& k : cases) {
        paint(1100);
        menu("fu10");
        menu("f", k.brush);
        form->surf.fillStyle = k.fillStyle;
        form->surf.fillColor = kBlue;
        down(c, c);
        move(c, c);
        const std::string what = "brush " + std::to_string(k.brush) + " fill style " + std::to_string(k.fillStyle);
        EXPECT_EQ(pixel(c, c), k.inside) << what;
        EXPECT_EQ(pixel(c + k.radius / 2, c - k.radius / 2), k.inside) << what;
        EXPECT_EQ(pixel(c + k.radius - 5, c), k.inside) << what;
        for (int d : {-4, 0, 4}) {
            EXPECT_EQ(pixel(c + k.radius + d, c), kRed) << what << " edge " << d;
            EXPECT_EQ(pixel(c, c - k.radius - d), kRed) << what << " edge " << d;
        }
        EXPECT_EQ(pixel(c + k.radius + 5, c), kWhite) << what;
        EXPECT_EQ(pixel(c - k.radius - 5, c), kWhite) << what;
    }
}

TEST_F(Brushes, FarAwayRepeatedAndOddWidthMovesAreHarmless) {
    const float far = 1e6f;
    const std::pair<float, float> path[] = {{far, far}, {far, far}, {-far, -far}, {-far, far}, {0, 0},
                                            {0, 0},     {50, 60},   {50, 60},     {far, -far}};
    for (int brush = 1; brush <= 22; ++brush)
        for (double pen : {0.0, 1.0, 3.0, 7.5, 100.0}) {
            paint(200);
            menu("f", brush);
            form->st.vals[10] = pm::Num::dbl(pen);
            down(far, far);
            for (auto [x, y] : path) move(x, y);
            EXPECT_TRUE(form->st.drawing) << "brush " << brush << " pen " << pen;
            EXPECT_EQ(form->st.XW.d(), far) << "brush " << brush << " pen " << pen;
            EXPECT_EQ(form->st.YW.d(), -far) << "brush " << brush << " pen " << pen;
        }
}

TEST_F(Brushes, WaveDotSwingsBySineOfTheAdvancedAngle) {
    // Pen 10: w = 8, the dot 8 wide, centred 3 w sin(ta + 0.4) from the point
    // along its own axis. The angles put the dot on either side and at the top
    // of the swing, where a cosine or a missing advance lands elsewhere.
    const struct {
        int brush;
        double ta;
    } cases[] = {
        {20, 0}, {20, 1.1708}, {20, 2.6}, {20, 4.3}, {19, 0}, {19, 2.6},
    };
    const int c = 100;
    for (const auto& k : cases) {
        paint(200);
        menu("fu10");
        menu("f", k.brush);
        form->st.ta = pm::Num::dbl(k.ta);
        down(c, c);
        move(c, c);
        const double angle = k.ta + 0.4, off = 24 * std::sin(angle);
        EXPECT_DOUBLE_EQ(form->st.ta.d(), angle);
        double sx = 0, sy = 0;
        int n = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                if (pixel(x, y) == kRed) sx += x, sy += y, ++n;
        const std::string what = "brush " + std::to_string(k.brush) + " ta " + std::to_string(k.ta);
        ASSERT_EQ(n, 49) << what;  // one dot 8 wide
        const double wantX = k.brush == 20 ? c + off : c, wantY = k.brush == 19 ? c + off : c;
        EXPECT_NEAR(sx / n, wantX, 0.5) << what;
        EXPECT_NEAR(sy / n, wantY, 0.5) << what;
    }
}

TEST_F(Brushes, LineHalfLengthFollowsTheScreenWidthToTheLastPixel) {
    // A screen 100 x 80 pixels: aa = 1500 twips, L = 7.5, so every end of a
    // segment lies on a half pixel and rounds to the even neighbour: outwards
    // around (50, 40), inwards around (51, 41). Both the vertical and the
    // horizontal half-length come from the width.
    struct End {
        int dx, dy;
    };  // in units of L
    const struct {
        int brush;
        End a, b;
    } segs[] = {
        {15, {0, -1}, {0, 1}},
        {16, {-1, 0}, {1, 0}},
        {17, {1, -1}, {-1, 1}},
        {18, {1, 1}, {-1, -1}},
    };
    for (const auto& s : segs)
        for (int centre : {0, 1}) {
            const int cx = 50 + centre, cy = 40 + centre;
            start(100, 80);
            form->userMovedSlider(1, 255);
            menu("fu1");
            menu("f", s.brush);
            down(cx, cy);
            move(cx, cy);
            move(cx, cy);
            const std::string what = "brush " + std::to_string(s.brush) + " at " + std::to_string(cx);
            for (End e : {s.a, s.b}) {
                const int ex = pm::toIntEven(cx + 7.5 * e.dx), ey = pm::toIntEven(cy + 7.5 * e.dy);
                EXPECT_EQ(pixel(ex, ey), kRed) << what;
                EXPECT_EQ(pixel(ex + e.dx, ey + e.dy), kWhite) << what;  // one pixel further out
            }
        }
}

}  // namespace
