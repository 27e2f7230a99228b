// Stars, confetti, watercolour, fill, fans, multiple circles, lattice, vortex
// and rotating line: the worked numbers, what a script cannot see (random
// draws, widths and fill settings left behind) and bad input.
#include "form_fixture.h"

#include <cmath>
#include <string>
#include <utility>

namespace {

using namespace pmtest;
using pm::Num;

constexpr int kRed = 255;

int grey(int g) { return pm::packColor(g, g, g); }

class Brushes2336 : public FormTest {
protected:
    // A started form of the given size, twips per pixel and a red pen.
    void paint(int w, int h, double tpp = 15) {
        pm::FormConfig cfg;
        cfg.screenWidth = w;
        cfg.screenHeight = h;
        cfg.twipsPerPixelX = cfg.twipsPerPixelY = tpp;
        cfg.folder = dir.path();
        form = std::make_unique<pm::Form1>(cfg, clock, dialog, box);
        form->startup();
        form->userMovedSlider(1, 255);
    }
    void brush(int b) { menu("f", b); }
    void pen(int p) { menu("fu", p); }
    int changed(int background) const {
        int n = 0;
        for (int y = 0; y < form->surf.height(); ++y)
            for (int x = 0; x < form->surf.width(); ++x) n += pixel(x, y) != background;
        return n;
    }
};

TEST_F(Brushes2336, StarsAndConfettiThrowOneShapeAtTheDrawnSpot) {
    // Pen 10, stroke width 8: the centre lies within 240 of the point; the
    // size is h = 2 p r3 for the stars, p (r3 - 0.5) for the confetti.
    const struct {
        int brush;
        unsigned draws;
        int widthAfter;
        double crossReach;
    } cases[] = {{23, 3, 10, 2}, {24, 3, 8, 0}, {25, 3, 10, 2}, {26, 3, 10, 2.5}, {27, 4, 8, 0}};
    const int c = 350;
    for (const auto& k : cases) {
        paint(700, 700);
        pen(10);
        brush(k.brush);
        down(c, c);
        pm::RandomSource peek = form->rnd;
        const auto before = form->rnd.drawn();
        move(c, c);
        const std::string what = "brush " + std::to_string(k.brush);
        EXPECT_EQ(form->rnd.drawn() - before, k.draws) << what;
        EXPECT_EQ(form->surf.drawWidth(), k.widthAfter) << what;

        const double cx = c + (peek() - 0.5) * 480, cy = c + (peek() - 0.5) * 480, r3 = peek();
        auto at = [](double v) { return pm::toIntEven(static_cast<float>(v)); };
        if (k.brush == 27) {
            const double h = 10 * (r3 - 0.5), m = peek() - 0.5;
            EXPECT_EQ(pixel(at(cx), at(cy)), kRed) << what;                        // first stroke's start
            EXPECT_EQ(pixel(at(cx + 10 + h), at(cy + 20 * m + h)), kRed) << what;  // last stroke's end
            continue;
        }
        const double h = 2 * (10 * r3);
        if (k.brush != 23) {
            EXPECT_EQ(pixel(at(cx), at(cy)), kRed) << what;
            // The box reaches h from the centre and no further.
            EXPECT_EQ(pixel(at(cx + h), at(cy - h)), kRed) << what;
            EXPECT_EQ(pixel(at(cx - h), at(cy + h)), kRed) << what;
            if (k.brush == 24) {
                EXPECT_EQ(pixel(at(cx + h) + 1, at(cy)), kWhite) << what;
                EXPECT_EQ(pixel(at(cx), at(cy - h) - 1), kWhite) << what;
            }
        }
        if (k.crossReach > 0) {
            // The one-pixel cross ends at the given reach.
            const double f = k.crossReach * h;
            EXPECT_EQ(pixel(at(cx + f), at(cy + f)), kRed) << what;
            EXPECT_EQ(pixel(at(cx - f), at(cy + f)), kRed) << what;
            EXPECT_EQ(pixel(at(cx + f) + 2, at(cy + f) + 2), kWhite) << what;
        }
    }
}

TEST_F(Brushes2336, ConfettiIsElevenStrokesOnePixelApart) {
    // Each throw is eleven strokes of (h, h), the first from the centre, each
    // next one a pixel across and 2 m down from the one before. The same
    // strokes drawn with the surface's own lines, throw after throw, must give
    // the very picture of the brush. Thin strokes with long throws (the stroke
    // width set to 1 or 3 under pen 40) show each stroke apart.
    const struct {
        int pen;
        double strokeWidth;  // 0: the stroke's own, 0.8 of the pen
    } cases[] = {{1, 0}, {10, 0}, {40, 1}, {40, 3}};
    for (const auto& k : cases) {
        paint(700, 700);
        pen(k.pen);
        brush(27);
        down(350, 350);
        if (k.strokeWidth > 0) setVal(pm::kStrokeWidth, Num::dbl(k.strokeWidth));
        const double s = 3 * val(pm::kStrokeWidth);
        pm::Surface want(form->surf);
        for (int i = 0; i < 30; ++i) {
            const float x = 300.f + 4 * i, y = 320.f + 3 * i;
            pm::RandomSource peek = form->rnd;
            move(x, y);
            const double cx = x + (peek() - 0.5) * (s * 20), cy = y + (peek() - 0.5) * (s * 20);
            const double h = k.pen * (peek() - 0.5), m = peek() - 0.5;
            want.foreColor = form->surf.foreColor;
            want.setDrawWidth(form->surf.drawWidth());
            for (int j = 0; j <= 10; ++j)
                want.line(static_cast<float>(cx + j), static_cast<float>(cy + 2 * j * m),
                          static_cast<float>(cx + j + h), static_cast<float>(cy + 2 * j * m + h));
        }
        const QImage& got = form->surf.image();
        int differ = 0;
        for (int y = 0; y < got.height(); ++y)
            for (int x = 0; x < got.width(); ++x) differ += got.pixel(x, y) != want.image().pixel(x, y);
        EXPECT_EQ(differ, 0) << "pen " << k.pen << ", stroke width " << k.strokeWidth;
        EXPECT_GT(changed(kWhite), 30) << "pen " << k.pen;
    }
}

TEST_F(Brushes2336, WatercolourGlazesWhatEachHalfPixelRowReads) {
    // Red on white at pen 10, the tip swept from x = 100 to x = 140 (tall) or
    // from y = 100 to y = 140 (wide). Rows are half a pixel apart and round
    // half to even, so a pixel row hit by three tip rows holds the glaze of
    // the last over the glazes of the others; rows hit once show the tint
    // formula itself: (254, 29, 29) at i = 2, (254, 111, 111) at i = 6,
    // (254, 254, 254) at the end rows.
    const struct {
        int offset, r, g;
    } rows[] = {{-6, 255, 255}, {-5, 254, 254}, {-4, 252, 43}, {-3, 254, 111}, {-2, 252, 0},
                {-1, 254, 29},  {0, 252, 0},    {1, 254, 29},  {2, 252, 0},    {3, 254, 111},
                {4, 252, 43},   {5, 254, 254},  {6, 255, 255}};
    for (int b : {28, 29}) {
        paint(300, 300);
        pen(10);
        brush(b);
        const bool tall = b == 28;
        down(100, 100);
        move(100, 100);  // the first move reads and sets the width, but has no segment
        EXPECT_EQ(changed(kWhite), 0) << b;
        EXPECT_EQ(form->surf.drawWidth(), 1) << b;
        tall ? move(140, 100) : move(100, 140);
        for (const auto& r : rows) {
            const int want = pm::packColor(r.r, r.g, r.g);
            const int px = tall ? pixel(120, 100 + r.offset) : pixel(100 + r.offset, 120);
            EXPECT_EQ(px, want) << "brush " << b << " row " << r.offset;
        }
        EXPECT_EQ(st().rb.d(), kRed) << b;
        // The segment ends at the two mouse points.
        EXPECT_EQ(tall ? pixel(141, 100) : pixel(100, 141), kWhite) << b;
        EXPECT_EQ(tall ? pixel(140, 100) : pixel(100, 140), pm::packColor(252, 0, 0)) << b;
    }
}

TEST_F(Brushes2336, WatercolourPaintsNothingWithoutAGoodRead) {
    // Over pure black, at x <= 0 (tall tip) or y <= 0 (wide tip), or off the
    // surface: nothing is painted and the drawing width stays the stroke's.
    const struct {
        int brush;
        bool black;
        float x1, y1, x2, y2;
    } cases[] = {{28, true, 100, 100, 140, 100},      {29, true, 100, 100, 100, 140},  {28, false, 0, 100, -5, 100},
                 {29, false, 100, 0, 100, -3},        {28, false, 400, 100, 450, 100}, {29, false, 100, 400, 100, 450},
                 {28, false, 1e6f, 1e6f, -1e6f, 1e6f}};
    for (const auto& k : cases) {
        paint(300, 300);
        if (k.black) menu("black");
        const int background = k.black ? 0 : kWhite;
        pen(10);
        brush(k.brush);
        down(k.x1, k.y1);
        move(k.x1, k.y1);
        move(k.x2, k.y2);
        const std::string what = "brush " + std::to_string(k.brush) + " at " + std::to_string(k.x2);
        EXPECT_EQ(changed(background), 0) << what;
        EXPECT_EQ(form->surf.drawWidth(), 8) << what;
    }
}

TEST_F(Brushes2336, FillDrawsTheFrameAndFloodsWithTheMoveColour) {
    paint(200, 150);
    pen(1);
    brush(30);
    // A pixel already of the pen colour: nothing but the frame is painted.
    form->surf.foreColor = kRed;
    form->surf.box(50, 50, 60, 60);
    down(55, 55);
    move(55, 55);
    EXPECT_EQ(pixel(0, 100), kRed);      // left side of the frame
    EXPECT_EQ(pixel(150, 0), kRed);      // top side
    EXPECT_EQ(pixel(199, 100), kWhite);  // the others lie far off the surface
    EXPECT_EQ(pixel(100, 149), kWhite);
    EXPECT_EQ(pixel(100, 100), kWhite);
    EXPECT_EQ(form->surf.fillStyle, 0);
    EXPECT_EQ(form->surf.fillColor, kRed);
    // Anywhere else the colour occurs only in the frame and the box: all of the surface floods.
    move(120, 90);
    EXPECT_EQ(changed(kRed), 0);
    // Far off the surface the frame is drawn but nothing is flooded.
    form->userMovedSlider(3, 255);
    move(-1e6f, 1e6f);
    EXPECT_EQ(pixel(0, 75), pm::packColor(255, 0, 255));
    EXPECT_EQ(pixel(100, 75), kRed);
}

TEST_F(Brushes2336, MultipleCirclesBounceTheirColoursRingByRing) {
    // Pen 10 gives the radii 83, 80, 76, ..., 6, 3; a stroke width of 1 keeps
    // the rings apart so each shows its own colour, outermost n = 0.
    const int fromBlack[25] = {0,   20,  40,  60,  80,  100, 120, 140, 160, 180, 200, 220, 240,
                               252, 232, 212, 192, 172, 152, 132, 112, 92,  72,  52,  32};
    const int fromWhite[25] = {255, 237, 217, 197, 177, 157, 137, 117, 97,  77,  57,  37, 17,
                               3,   23,  43,  63,  83,  103, 123, 143, 163, 183, 203, 223};
    const struct {
        int red, green;
        double redValue;
        const int* rings;
        int last;
        int redFirst, redSecond;
    } cases[] = {
        {0, 0, 0, fromBlack, 12, 0, 20},
        {255, 255, 255, fromWhite, 243, 255, 237},
        {255, 0, 255.6, fromBlack, 12, 0, 236},  // the remainder is of 256, the direction of 255.6
    };
    const int c = 100;
    for (const auto& k : cases) {
        paint(200, 200);
        form->userMovedSlider(1, k.red);
        form->userMovedSlider(2, k.green);
        form->userMovedSlider(3, k.green);
        pen(10);
        brush(30);
        down(5, 5);
        move(5, 5);  // leaves a solid fill style behind
        menu("clback");
        brush(33);
        down(c, c);
        setVal(16, Num::integer(1));
        setVal(7, Num::dbl(k.redValue));
        move(c, c);
        const std::string what = "red " + std::to_string(k.redValue);
        for (int i = 25; i >= 1; --i) {
            const int g = k.rings[25 - i], px = pixel(c + 10 * i / 3, c);
            EXPECT_EQ(px >> 8 & 255, g) << what << " ring " << i;
        }
        EXPECT_EQ(pixel(c + 83, c) & 255, k.redFirst) << what;
        EXPECT_EQ(pixel(c + 80, c) & 255, k.redSecond) << what;
        EXPECT_EQ(pixel(c, c) >> 8 & 255, k.last) << what;
        EXPECT_EQ(st().col[2].d(), k.last) << what;
        EXPECT_EQ(form->surf.foreColor >> 8 & 255, k.last) << what;
        EXPECT_EQ(form->surf.fillStyle, 1) << what;
        EXPECT_EQ(pixel(c + 87, c), kWhite) << what;
    }
}

TEST_F(Brushes2336, LatticeShadesItsPassesAndRaisesThePoint) {
    // 640 x 480 at 15 twips per pixel: A = 640, B = 480. At the centre the
    // pass d has its left side at x = 320 t, t = 1 - 2^-d.
    paint(640, 480);
    pen(1);
    menu("clback");
    form->userMovedSlider(2, 255);
    form->userMovedSlider(3, 255);
    brush(34);
    down(320, 240);
    move(320, 240);
    const struct { int x, grey; } sides[] = {{94, 244}, {160, 234}, {240, 212}, {280, 191}, {300, 170}, {315, 128}};
    for (const auto& s : sides) EXPECT_EQ(pixel(s.x, 240), grey(s.grey)) << "left side at " << s.x;
    EXPECT_EQ(pixel(400, 240), grey(212));  // right side of d = 2
    EXPECT_EQ(pixel(320, 300), grey(212));  // bottom side of d = 2
    EXPECT_EQ(pixel(40, 30), grey(128));    // edge to the top-left corner, in the last pass's colour
    EXPECT_EQ(pixel(600, 450), grey(128));  // edge to the bottom-right corner
    EXPECT_EQ(st().col[1].d(), 127.5);
    EXPECT_EQ(form->surf.foreColor, grey(128));

    // A point at or above the top-left edges is raised to 1, and the stroke records it so.
    move(0, 100);
    EXPECT_EQ(st().XW.d(), 1);
    EXPECT_EQ(st().YW.d(), 100);
    move(50, -7);
    EXPECT_EQ(st().XW.d(), 50);
    EXPECT_EQ(st().YW.d(), 1);
}

TEST_F(Brushes2336, LatticeOnTheBottomEdgeDrawsTheLimitRectangles) {
    // At 12 twips per pixel, A = 512 and B = 384 lie inside a 640 x 480
    // surface, and y = B makes the right-side formula divide zero by zero.
    // The pass d = 1 then spans x = 128 to 384 along its top at y = 192.
    paint(640, 480, 12);
    pen(1);
    menu("clback");
    brush(34);
    down(256, 384);
    move(256, 384);
    // Its corners lie on the edges to the screen corners, drawn last in the darkest colour.
    EXPECT_EQ(pixel(130, 192), pm::packColor(234, 0, 0));
    EXPECT_EQ(pixel(380, 192), pm::packColor(234, 0, 0));
    EXPECT_EQ(pixel(384, 192), pm::packColor(128, 0, 0));
    EXPECT_EQ(pixel(390, 192), kWhite);
    EXPECT_EQ(pixel(600, 192), kWhite);
    EXPECT_TRUE(st().drawing);
    EXPECT_EQ(st().XW.d(), 256);
    EXPECT_EQ(st().YW.d(), 384);
    EXPECT_EQ(st().col[1].d(), 127.5);
    EXPECT_EQ(form->surf.foreColor, pm::packColor(128, 0, 0));
}

TEST_F(Brushes2336, VortexAndRotatingLineFirstMoveAndTheSharedAngle) {
    paint(1200, 700);
    pen(1);
    menu("clback");
    // The first move after start: q = 0.523333 + 0.05.
    brush(36);
    down(300, 300);
    move(300, 300);
    EXPECT_DOUBLE_EQ(st().a1.d(), 0.05);
    EXPECT_NEAR(form->surf.currentX, 300 - 210.02, 0.005);  // a line leaves the pen at its end
    EXPECT_NEAR(form->surf.currentY, 300 - 135.61, 0.005);
    EXPECT_EQ(pixel(510, 436), kRed);
    EXPECT_EQ(pixel(90, 164), kRed);
    EXPECT_EQ(pixel(300, 300), kRed);

    // Spoke 12 of a vortex move at a1 = 0.05, from (x + 3.60, y + 149.96) to (x + 998.90, y + 46.80).
    paint(1200, 700);
    pen(1);
    menu("clback");
    brush(35);
    down(100, 300);
    move(100, 300);
    EXPECT_NEAR(form->surf.currentX, 100 + 998.90, 0.005);
    EXPECT_NEAR(form->surf.currentY, 300 + 46.80, 0.005);
    EXPECT_EQ(pixel(104, 450), kRed);
    EXPECT_EQ(pixel(1099, 347), kRed);
    EXPECT_EQ(pixel(100, 300), kWhite);  // the spokes start 150 pixels out

    // One angle for the fans (0.02 a move), the vortex and the rotating line (0.05).
    move(120, 300);
    brush(36);
    move(130, 300);
    brush(31);
    move(140, 300);
    brush(32);
    move(150, 300);
    up(150, 300);
    down(200, 300);
    move(200, 300);
    EXPECT_NEAR(st().a1.d(), 0.05 * 3 + 0.02 * 3, 1e-12);
}

TEST_F(Brushes2336, FansReachOutFromThePointAndFromItsMirror) {
    // 640 x 480 at 15 twips per pixel: the mirror of (100, 120) is (540, 360).
    for (int b : {31, 32}) {
        paint(640, 480);
        pen(1);
        menu("clback");
        brush(b);
        down(100, 120);
        move(100, 120);
        const double t = 0.02 + 16 / 2.5;  // the last ray
        EXPECT_NEAR(form->surf.currentX, 100 + 2000 * std::sin(t), 0.01) << b;
        EXPECT_NEAR(form->surf.currentY, 120 + 2000 * std::cos(t), 0.01) << b;
        EXPECT_EQ(pixel(100, 120), kRed) << b;
        EXPECT_EQ(pixel(540, 360), b == 32 ? kRed : kWhite) << b;
    }
}

TEST_F(Brushes2336, FarAwayRepeatedAndOddWidthMovesAreHarmless) {
    const float far = 1e6f;
    const std::pair<float, float> path[] = {{far, far}, {far, far}, {-far, -far}, {-far, far}, {0, 0},
                                            {0, 0},     {50, 60},   {50, 60},     {far, -far}};
    for (int b = 23; b <= 36; ++b)
        for (double p : {0.0, 1.0, 7.5, 100.0}) {
            paint(200, 150);
            brush(b);
            form->st.vals[10] = Num::dbl(p);
            down(far, far);
            for (auto [x, y] : path) move(x, y);
            const std::string what = "brush " + std::to_string(b) + " pen " + std::to_string(p);
            EXPECT_TRUE(st().drawing) << what;
            EXPECT_EQ(st().XW.d(), far) << what;
            EXPECT_EQ(st().YW.d(), b == 34 ? 1 : -far) << what;  // the lattice raises the point
        }
}

}  // namespace
