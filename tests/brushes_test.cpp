// Mist, ring and stamp brushes: what a script cannot see (the random draws,
// the whole painted area, the fill settings) and moves far off the surface.
#include "app/form1.h"
#include "app/quiet_services.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace {

constexpr int kWhite = 16777215, kRed = 255, kBlue = 16711680;

// A started form without a settings file: white background, colour mode 1.
struct Painter {
    QTemporaryDir dir;
    pm::SetClock clock;
    pm::CancelledFileDialog dialog;
    pm::NoMessageBox box;
    std::unique_ptr<pm::Form1> form;

    explicit Painter(int size) {
        pm::FormConfig cfg;
        cfg.screenWidth = cfg.screenHeight = size;
        cfg.folder = dir.path();
        form = std::make_unique<pm::Form1>(cfg, clock, dialog, box);
        form->startup();
        form->userMovedSlider(1, 255);  // red pen
    }
    void menu(const std::string& item) { ASSERT_EQ(form->clickMenu(item), pm::MenuResult::Done) << item; }
    void down(float x, float y) { form->mouseDown(1, 0, x, y); }
    void move(float x, float y) { form->mouseMove(1, 0, x, y); }
    int pixel(int x, int y) const { return form->surf.getPixel(x, y); }
};

TEST(MistBrush, DotsFallInsideTheSquareAndDrawTwoNumbersEach) {
    // Level n = brush - 4: 20n dots over a square of side 16 n pen around the point.
    const int size = 600, c = 300;
    for (int brush : {5, 6, 7})
        for (int pen : {1, 10}) {
            Painter p(size);
            p.menu("fu" + std::to_string(pen));
            p.menu("f" + std::to_string(brush));
            const int n = brush - 4;
            p.down(c, c);
            pm::RandomSource expected = p.form->rnd;  // the draws this move will make
            const auto before = p.form->rnd.drawn();
            p.move(c, c);
            EXPECT_EQ(p.form->rnd.drawn() - before, 40u * n) << "brush " << brush << " pen " << pen;

            const double half = 8.0 * n * pen + pm::toIntEven(0.8 * pen) / 2.0;
            int painted = 0, outside = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    if (p.pixel(x, y) != kRed) continue;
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
                    if (p.pixel(x, y) == kRed) got.insert({x, y});
            EXPECT_EQ(got, want) << "brush " << brush;
        }
}

TEST(RingBrush, FollowsTheSurfaceFillSettings) {
    // Pen 10: radii 57, 170 and 510, drawn 8 wide. A solid fill (left by the
    // fill brush) turns every ring into a disc of the fill colour.
    const struct { int brush, radius, fillStyle, inside; } cases[] = {
        {9, 57, 0, kBlue},   {10, 170, 0, kBlue},   {11, 510, 0, kBlue},
        {9, 57, 1, kWhite},  {10, 170, 1, kWhite},  {11, 510, 1, kWhite},
    };
    const int c = 550;
    for (const auto& k : cases) {
        Painter p(1100);
        p.menu("fu10");
        p.menu("f" + std::to_string(k.brush));
        p.form->surf.fillStyle = k.fillStyle;
        p.form->surf.fillColor = kBlue;
        p.down(c, c);
        p.move(c, c);
        const std::string what = "brush " + std::to_string(k.brush) + " fill style " + std::to_string(k.fillStyle);
        EXPECT_EQ(p.pixel(c, c), k.inside) << what;
        EXPECT_EQ(p.pixel(c + k.radius / 2, c - k.radius / 2), k.inside) << what;
        EXPECT_EQ(p.pixel(c + k.radius - 5, c), k.inside) << what;
        for (int d : {-4, 0, 4}) {
            EXPECT_EQ(p.pixel(c + k.radius + d, c), kRed) << what << " edge " << d;
            EXPECT_EQ(p.pixel(c, c - k.radius - d), kRed) << what << " edge " << d;
        }
        EXPECT_EQ(p.pixel(c + k.radius + 5, c), kWhite) << what;
        EXPECT_EQ(p.pixel(c - k.radius - 5, c), kWhite) << what;
    }
}

TEST(StampBrushes, FarAwayRepeatedAndOddWidthMovesAreHarmless) {
    const float far = 1e6f;
    const std::pair<float, float> path[] = {{far, far}, {far, far}, {-far, -far}, {-far, far},
                                            {0, 0},     {0, 0},     {50, 60},     {50, 60},
                                            {far, -far}};
    for (int brush = 5; brush <= 22; ++brush)
        for (double pen : {0.0, 1.0, 3.0, 7.5, 100.0}) {
            Painter p(200);
            p.menu("f" + std::to_string(brush));
            p.form->st.vals[10] = pm::Num::dbl(pen);
            p.down(far, far);
            for (auto [x, y] : path) p.move(x, y);
            EXPECT_TRUE(p.form->st.drawing) << "brush " << brush << " pen " << pen;
            EXPECT_EQ(p.form->st.XW.d(), far) << "brush " << brush << " pen " << pen;
            EXPECT_EQ(p.form->st.YW.d(), -far) << "brush " << brush << " pen " << pen;
        }
}

}  // namespace
