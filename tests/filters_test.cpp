// The image filters: exact colours of each family, the frame's extent,
// order and edges, and the geometry filters' targets and extents. The fast
// filters are also held against a plain walk of the frame point by point
// (getPixel and pset in the scan order) on noisy pictures, where every
// overlap, footprint and target shows.
#include "form_fixture.h"

#include <QImage>

#include <algorithm>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

using pmtest::FormTest;
using pmtest::kWhite;

int rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }
int packed(double r, double g, double b);

class Filters : public FormTest {
protected:
    void fill(int colour) { form->surf.setBackColor(colour); }
    // A deterministic noise picture, every pixel its own colour.
    void noise(std::uint32_t seed = 7) {
        pm::PixelRows rows = form->surf.writeRows();
        for (int y = 0; y < rows.height(); ++y)
            for (int x = 0; x < rows.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                rows.row(y)[x] = 0xff000000u | (seed >> 8);
            }
    }
    void extentPixels(double w, double h) {
        st().wi = pm::Num::dbl(w * st().wx.d());
        st().he = pm::Num::dbl(h * st().wy.d());
    }
    int rb() { return st().rb.toInt(); }
};

// ---- Colours ---------------------------------------------------------------

struct ColourCase {
    int g;
    int in[3];
    int out[3];
};

TEST_F(Filters, ColoursOfEachFamily) {
    const ColourCase cases[] = {
        // greyscale: the floored mean; 3368601 splits into 153, 102, 51
        {1, {153, 102, 51}, {102, 102, 102}},
        {1, {255, 0, 0}, {85, 85, 85}},
        {1, {0, 0, 1}, {0, 0, 0}},
        {1, {254, 255, 255}, {254, 254, 254}},
        {1, {255, 255, 255}, {255, 255, 255}},
        {1, {0, 0, 0}, {0, 0, 0}},
        {4, {255, 0, 0}, {85, 85, 85}},
        // ink-wash levels
        {7, {255, 255, 255}, {240, 240, 240}},
        {7, {30, 30, 0}, {20, 20, 20}},
        {7, {30, 29, 0}, {0, 0, 0}},
        {8, {255, 255, 255}, {240, 240, 240}},
        {8, {40, 40, 39}, {0, 0, 0}},
        {8, {40, 40, 40}, {40, 40, 40}},
        // tints on black and white, and the halves: 87.5 -> 88, 3.5 -> 4, 127.5 -> 128, 0.5 -> 0, 1.5 -> 2
        {9, {0, 0, 0}, {63, 0, 0}},
        {9, {255, 255, 255}, {255, 223, 223}},
        {9, {100, 100, 100}, {138, 88, 88}},
        {9, {128, 64, 4}, {159, 56, 4}},
        {10, {0, 0, 0}, {127, 0, 0}},
        {10, {255, 255, 255}, {255, 191, 191}},
        {11, {0, 0, 0}, {0, 63, 0}},
        {11, {255, 255, 255}, {223, 255, 223}},
        {12, {0, 0, 0}, {0, 127, 0}},
        {12, {255, 255, 255}, {191, 255, 191}},
        {13, {0, 0, 0}, {0, 0, 63}},
        {13, {255, 255, 255}, {223, 223, 255}},
        {14, {0, 0, 0}, {0, 0, 127}},
        {14, {255, 255, 255}, {191, 191, 255}},
        {15, {0, 0, 0}, {31, 31, 0}},
        {15, {255, 255, 255}, {255, 255, 191}},
        {16, {0, 0, 0}, {63, 63, 0}},
        {16, {255, 255, 255}, {255, 255, 128}},
        {17, {0, 0, 0}, {127, 63, 0}},
        {17, {255, 255, 255}, {255, 255, 64}},
        {18, {0, 0, 0}, {170, 85, 0}},
        {18, {255, 255, 255}, {255, 255, 32}},
        {18, {0, 0, 4}, {170, 85, 0}},
        {18, {0, 0, 12}, {170, 85, 2}},
        // colour strength
        {19, {255, 0, 0}, {170, 42, 42}},
        {19, {10, 20, 30}, {15, 20, 25}},
        {19, {1, 2, 4}, {1, 2, 3}},
        {19, {77, 77, 77}, {77, 77, 77}},
        {20, {255, 0, 0}, {255, 0, 0}},
        {20, {100, 150, 200}, {50, 150, 250}},
        {20, {200, 100, 100}, {255, 66, 66}},
        {20, {1, 2, 4}, {0, 1, 5}},
        {20, {77, 77, 77}, {77, 77, 77}},
        // inversion and the four curves at 1, 64, 200 (and 254 below)
        {24, {0, 100, 255}, {255, 155, 0}},
        {25, {1, 64, 200}, {1, 88, 222}},
        {26, {1, 64, 200}, {2, 112, 243}},
        {27, {1, 64, 200}, {1, 40, 178}},
        {28, {1, 64, 200}, {0, 16, 157}},
        {25, {254, 128, 0}, {254, 160, 0}},
        {26, {254, 128, 255}, {255, 192, 255}},
        {27, {254, 128, 0}, {254, 96, 0}},
        {28, {254, 128, 255}, {253, 64, 255}},
        // coarsening paints the colour read
        {21, {1, 2, 3}, {1, 2, 3}},
    };
    for (const ColourCase& c : cases) {
        start(32, 24);
        fill(rgb(c.in[0], c.in[1], c.in[2]));
        menu("g", c.g);
        EXPECT_EQ(pixel(11, 11), rgb(c.out[0], c.out[1], c.out[2]))
            << "g" << c.g << " on (" << c.in[0] << ", " << c.in[1] << ", " << c.in[2] << ")";
    }
}

// Each filter that rewrites a pixel from its own colour, in plain real
// arithmetic, for checking the whole-number kernels on every channel value.
int realColour(int g, double R, double G, double B) {
    struct Ch {
        char rule;  // 'l' lift, 's' scale, 'c' curve, 'i' invert
        double a, b;
    };
    auto apply = [](Ch c, double v) {
        switch (c.rule) {
        case 'l': return std::floor(v + (255 - v) / c.a);
        case 's': return v * c.a / c.b;
        case 'c': return v + c.a * v * (255 - v) / 255;
        default: return 255 - v;
        }
    };
    const Ch l4{'l', 4, 1}, l2{'l', 2, 1}, l8{'l', 8, 1}, s78{'s', 7, 8}, s34{'s', 3, 4};
    const struct {
        int g;
        Ch r, gr, b;
    } tints[] = {
        {9, l4, s78, s78},
        {10, l2, s34, s34},
        {11, s78, l4, s78},
        {12, s34, l2, s34},
        {13, s78, s78, l4},
        {14, s34, s34, l2},
        {15, l8, l8, s34},
        {16, l4, l4, {'s', 1, 2}},
        {17, l2, l4, {'s', 1, 4}},
        {18, {'l', 1.5, 1}, {'l', 3, 1}, {'s', 1, 8}},
        {24, {'i', 0, 0}, {'i', 0, 0}, {'i', 0, 0}},
        {25, {'c', 0.5, 0}, {'c', 0.5, 0}, {'c', 0.5, 0}},
        {26, {'c', 1, 0}, {'c', 1, 0}, {'c', 1, 0}},
        {27, {'c', -0.5, 0}, {'c', -0.5, 0}, {'c', -0.5, 0}},
        {28, {'c', -1, 0}, {'c', -1, 0}, {'c', -1, 0}},
    };
    for (const auto& t : tints)
        if (t.g == g) return packed(apply(t.r, R), apply(t.gr, G), apply(t.b, B));
    const double M = (R + G + B) / 3;
    auto away = [M](double c) { return std::max(0.0, std::floor(2 * c - M)); };
    switch (g) {
    case 1: return packed(std::floor(M), std::floor(M), std::floor(M));
    case 19: return packed(std::floor((R + M) / 2), std::floor((G + M) / 2), std::floor((B + M) / 2));
    case 20: return packed(away(R), away(G), away(B));
    }
    return -2;
}

// Every red, green and blue value 0 to 255 meets every other of a channel
// somewhere in a 258 x 258 picture, so each kernel is checked on all values
// of each channel, and the mean-based ones on 65536 mixes.
TEST_F(Filters, KernelsGiveTheRealArithmeticOnEveryChannelValue) {
    const int filters[] = {1, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 24, 25, 26, 27, 28};
    auto in = [](int x, int y) { return rgb(x - 1, y - 1, (3 * x + 5 * y) & 255); };
    for (int g : filters) {
        start(258, 258);
        {
            pm::PixelRows rows = form->surf.writeRows();
            for (int y = 1; y <= 256; ++y)
                for (int x = 1; x <= 256; ++x) rows.row(y)[x] = pm::packedToPixel(in(x, y));
        }
        menu("g", g);
        int differ = 0;
        for (int y = 1; y <= 256; ++y)
            for (int x = 1; x <= 256; ++x) {
                const int c = in(x, y);
                const int want = realColour(g, c & 255, (c >> 8) & 255, c >> 16);
                if (pixel(x, y) != want && differ++ < 3)
                    ADD_FAILURE() << "g" << g << " on " << (c & 255) << ", " << ((c >> 8) & 255) << ", " << (c >> 16)
                                  << ": " << pixel(x, y) << " instead of " << want;
            }
        EXPECT_EQ(differ, 0) << "g" << g;
    }
}

// Greyscale, softening and sharpening work from the sum of the channels. In
// a 512 x 257 picture each value 0 to 255 of one channel (down) meets every
// sum 0 to 510 of the other two (across), for each channel in turn; the rows
// of 511 samples also end part-way through the eight words the fast kernels
// take at a time.
TEST_F(Filters, SumKernelsGiveTheRealArithmeticOnEveryValueAgainstEverySum) {
    for (int g : {1, 19, 20})
        for (int ch = 0; ch < 3; ++ch) {
            auto in = [ch](int x, int y) {
                int c[3];
                c[ch] = y - 1;
                c[(ch + 1) % 3] = std::min(x - 1, 255);
                c[(ch + 2) % 3] = x - 1 - c[(ch + 1) % 3];
                return rgb(c[0], c[1], c[2]);
            };
            start(512, 257);
            {
                pm::PixelRows rows = form->surf.writeRows();
                for (int y = 1; y <= 256; ++y)
                    for (int x = 1; x <= 511; ++x) rows.row(y)[x] = pm::packedToPixel(in(x, y));
            }
            menu("g", g);
            int differ = 0;
            for (int y = 1; y <= 256; ++y)
                for (int x = 1; x <= 511; ++x) {
                    const int c = in(x, y);
                    const int want = realColour(g, c & 255, (c >> 8) & 255, c >> 16);
                    if (pixel(x, y) != want && differ++ < 3)
                        ADD_FAILURE() << "g" << g << " on " << (c & 255) << ", " << ((c >> 8) & 255) << ", "
                                      << (c >> 16) << ": " << pixel(x, y) << " instead of " << want;
                }
            EXPECT_EQ(differ, 0) << "g" << g << ", channel " << ch << " against the sum of the others";
        }
}

TEST_F(Filters, TintTwiceCompoundsAndInversionTwiceRestores) {
    start(32, 24);
    fill(0);
    menu("g10");
    menu("g10");
    EXPECT_EQ(pixel(5, 5), rgb(191, 0, 0));

    noise();
    const QImage before = form->surf.image().copy();
    menu("g24");
    EXPECT_NE(form->surf.image(), before);
    menu("g24");
    EXPECT_EQ(form->surf.image(), before);
}

// ---- The frame -------------------------------------------------------------

TEST_F(Filters, UnsetExtentDefaultsToTheScreenBothAtOnce) {
    const struct {
        double wi, he;
        bool replaced;
    } cases[] = {{0, 0, true}, {3000, 0, true}, {0, 1500, true}, {3000, 1500, false}};
    for (const auto& c : cases) {
        start(320, 240);
        st().wi = pm::Num::integer(static_cast<long long>(c.wi));
        st().he = pm::Num::integer(static_cast<long long>(c.he));
        menu("g1");
        EXPECT_EQ(st().wi.d(), c.replaced ? 4800 : c.wi) << c.wi << " x " << c.he;
        EXPECT_EQ(st().he.d(), c.replaced ? 3600 : c.he) << c.wi << " x " << c.he;
    }
    // An extent never set covers the whole screen: the last pixel inside is grey.
    fill(rgb(255, 0, 0));
    st().wi = pm::Num();
    st().he = pm::Num();
    menu("g1");
    EXPECT_EQ(pixel(319, 239), rgb(85, 85, 85));
    EXPECT_EQ(pixel(0, 0), rgb(255, 0, 0));
}

TEST_F(Filters, EachLeavesItsDotWidthAndTheDefaultPointer) {
    const int dot[34] = {0, 1, 2, 5, 13, 1, 1, 7, 13, 1, 1, 1, 1, 1, 1, 1, 1,
                         1, 1, 1, 1, 2,  4, 8, 1, 1,  1, 1, 1, 1, 1, 1, 1, 1};
    for (int g = 1; g <= 33; ++g) {
        start(40, 30);
        form->ctl.mousePointer = pm::kPointerBusy;
        menu("g", g);
        EXPECT_EQ(form->surf.drawWidth(), dot[g]) << "g" << g;
        EXPECT_EQ(form->ctl.mousePointer, pm::kPointerDefault) << "g" << g;
    }
}

// The last value read tells the last point of the scan; each column of the
// picture holds its own number.
TEST_F(Filters, LastColumnVisitedPerStepOnA1024WideExtent) {
    const struct {
        int g, lastX, lastY;
    } cases[] = {{1, 1024, 0},    {2, 1023, 767},  {3, 1021, 765}, {4, 1021, 761},
                 {21, 1023, 767}, {22, 1021, 765}, {23, 1017, 761}};
    for (const auto& c : cases) {
        start(1024, 768);
        {
            pm::PixelRows rows = form->surf.writeRows();
            for (int y = 0; y < 768; ++y)
                for (int x = 0; x < 1024; ++x) rows.row(y)[x] = pm::packedToPixel(x + 4096 * y);
        }
        extentPixels(1024, 767);
        menu("g", c.g);
        EXPECT_EQ(rb(), c.lastX < 1024 ? c.lastX + 4096 * c.lastY : -1) << "g" << c.g;
    }
}

TEST_F(Filters, FractionalExtentVisitsUpToItsWholePart) {
    start(400, 100);
    fill(rgb(255, 0, 0));
    extentPixels(341.5, 50);
    st().rb = pm::Num::integer(42);
    menu("g1");
    EXPECT_EQ(pixel(341, 50), rgb(85, 85, 85));
    EXPECT_EQ(pixel(342, 50), rgb(255, 0, 0));
    EXPECT_EQ(pixel(341, 51), rgb(255, 0, 0));
    EXPECT_EQ(rb(), rgb(255, 0, 0));
}

TEST_F(Filters, ExtentBelowOnePixelVisitsNothing) {
    for (int g : {1, 4, 7, 9, 19, 21, 24, 25, 29}) {
        start(40, 30);
        noise();
        const QImage before = form->surf.image().copy();
        extentPixels(0.9, 20);
        st().rb = pm::Num::integer(42);
        menu("g", g);
        EXPECT_EQ(form->surf.image(), before) << "g" << g;
        EXPECT_EQ(rb(), 42) << "g" << g;
    }
}

TEST_F(Filters, RowAndColumnZeroAreNeverSampledButWideDotsReachThem) {
    const struct {
        int g;
        bool reached;
    } cases[] = {{1, false}, {9, false}, {24, false}, {25, false}, {3, true}, {4, true}, {7, true}, {8, true}};
    for (const auto& c : cases) {
        start(40, 30);
        fill(rgb(255, 0, 0));
        menu("g", c.g);
        EXPECT_EQ(pixel(0, 0) != rgb(255, 0, 0), c.reached) << "g" << c.g;
        EXPECT_EQ(pixel(0, 20) != rgb(255, 0, 0), c.reached) << "g" << c.g;
        EXPECT_EQ(pixel(20, 0) != rgb(255, 0, 0), c.reached) << "g" << c.g;
    }
}

// A sample just past the image reads -1. Its greyscale or ink-wash dot would
// reach back into the image; it paints nothing instead.
TEST_F(Filters, AFailedReadNeverMarksTheImage) {
    // 31 wide: ink-wash 1 samples column 31, just outside; its 7-wide dot
    // would cover column 30, which no dot inside reaches.
    start(31, 31);
    fill(kWhite);
    menu("g7");
    EXPECT_EQ(pixel(29, 10), rgb(240, 240, 240));
    EXPECT_EQ(pixel(30, 10), kWhite);
    EXPECT_EQ(pixel(10, 30), kWhite);
    EXPECT_EQ(rb(), -1);

    // After a quarter turn of a wide screen the extent is taller than the
    // surface: the samples below it fail, and their grey (169, or level 160)
    // would reach the bottom rows. Red's own greys are 85 and 80.
    start(60, 20);
    menu("g31");
    for (int g : {3, 4, 7, 8}) {
        fill(rgb(255, 0, 0));
        menu("g", g);
        EXPECT_EQ(count(rgb(169, 169, 169), 0, 0, 59, 19) + count(rgb(160, 160, 160), 0, 0, 59, 19), 0) << "g" << g;
        const int bottom = g == 3   ? rgb(85, 85, 85)
                           : g == 7 ? rgb(80, 80, 80)
                                    : rgb(255, 0, 0);  // g4, g8: no dot inside reaches it
        EXPECT_EQ(pixel(1, 19), bottom) << "g" << g;
    }
}

// ---- Geometry --------------------------------------------------------------

TEST_F(Filters, EnlargeOnAnUnsetExtentClampsToHalfTheScreen) {
    start(1024, 768);
    noise();
    const QImage before = form->surf.image().copy();
    menu("g5");
    auto was = [&](int x, int y) { return pm::pixelToPacked(before.pixel(x, y)); };
    EXPECT_EQ(st().wi.d(), 1024 * 15);
    EXPECT_EQ(st().he.d(), 768 * 15);
    for (int i = 0; i < 1024; i += 37) {
        EXPECT_EQ(pixel(i, 0), was(i, 0));
        EXPECT_EQ(pixel(i, 1), was(i, 1));
    }
    for (int i = 0; i < 768; i += 37) {
        EXPECT_EQ(pixel(0, i), was(0, i));
        EXPECT_EQ(pixel(1, i), was(1, i));
    }
    EXPECT_EQ(pixel(2, 2), was(1, 1));
    EXPECT_EQ(pixel(3, 3), was(1, 1));
    EXPECT_EQ(pixel(1023, 767), was(511, 383));
    EXPECT_EQ(pixel(500, 301), was(250, 150));
    EXPECT_EQ(form->ctl.picture2, before);
}

TEST_F(Filters, EnlargeWithInBetweenColoursRoundsHalvesToEven) {
    start(40, 30);
    fill(0);
    form->surf.setDrawWidth(1);
    form->surf.pset(2, 1, kWhite);
    form->surf.pset(5, 1, rgb(2, 2, 2));
    form->surf.pset(6, 1, rgb(3, 3, 3));
    form->surf.pset(6, 2, rgb(9, 9, 9));
    menu("g6");
    EXPECT_EQ(pixel(2, 2), 0);                   // the pixel itself
    EXPECT_EQ(pixel(3, 2), rgb(128, 128, 128));  // mean with the right neighbour
    EXPECT_EQ(pixel(11, 2), rgb(2, 2, 2));       // 2.5 to the even 2
    EXPECT_EQ(pixel(10, 3), rgb(1, 1, 1));       // (5, 1) and (5, 2): 1
    EXPECT_EQ(pixel(11, 3), rgb(6, 6, 6));       // diagonal (5, 1) and (6, 2): 5.5 to 6
    EXPECT_EQ(pixel(12, 3), rgb(6, 6, 6));       // (6, 1) and (6, 2): 6
}

TEST_F(Filters, ReduceHalvesTheExtentDownToFractions) {
    start(1366, 768);
    menu("g29");
    EXPECT_EQ(st().wi.d() / st().wx.d(), 683);
    EXPECT_EQ(st().he.d() / st().wy.d(), 384);
    menu("g29");
    EXPECT_EQ(st().wi.d() / st().wx.d(), 341.5);
    noise();
    const QImage before = form->surf.image().copy();
    auto was = [&](int x, int y) { return pm::pixelToPacked(before.pixel(x, y)); };
    menu("g1");
    EXPECT_EQ(rb(), was(341, 192));
    EXPECT_NE(pixel(341, 100), was(341, 100));
    EXPECT_EQ(pixel(342, 100), was(342, 100));
    menu("g5");
    EXPECT_EQ(st().wi.d() / st().wx.d(), 683);
}

TEST_F(Filters, MovesRunTwiceGiveBackTheInnerPixels) {
    const struct {
        std::string first, second;
        int x0, x1, y0, y1;
    } cases[] = {
        {"g30", "g30", 1, 29, 1, 20},  // columns 1 to W - 1, rows 1 to H
        {"g33", "g33", 1, 29, 1, 19},  // columns 1 to W - 1, rows 1 to H - 1
        {"g31", "g32", 1, 30, 1, 29},  // columns 1 to W, rows 1 to H - 1
    };
    for (const auto& c : cases) {
        start(40, 40);
        fill(rgb(1, 2, 3));
        noise();
        const QImage before = form->surf.image().copy();
        extentPixels(30, c.first == "g31" ? 30 : 20);
        const double wi = st().wi.d(), he = st().he.d();
        menu(c.first);
        menu(c.second);
        EXPECT_EQ(st().wi.d(), wi);
        EXPECT_EQ(st().he.d(), he);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool kept = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
                ASSERT_EQ(pixel(x, y), kept ? pm::pixelToPacked(before.pixel(x, y)) : rgb(1, 2, 3))
                    << c.first << " " << c.second << " at " << x << ", " << y;
            }
    }
}

TEST_F(Filters, QuarterTurnsSwapTheExtentBeyondTheScreen) {
    start(60, 20);
    menu("g32");
    EXPECT_EQ(st().wi.d(), 300);
    EXPECT_EQ(st().he.d(), 900);
    menu("g33");  // a half turn of an extent taller than the snapshot: the failed reads land inside
    menu("g31");
    EXPECT_EQ(st().wi.d(), 900);
    EXPECT_EQ(st().he.d(), 300);
}

// ---- Against the plain walk of the frame ------------------------------------

// The frame as written: columns outer, rows inner, one read and one dot per
// sample through getPixel and pset, the geometry filters reading a copy.
// Colours use plain real arithmetic.
struct Walk {
    pm::Surface& s;
    QImage snap;
    double W, H;
    int read(int x, int y) const {
        if (x < 0 || y < 0 || x >= snap.width() || y >= snap.height()) return -1;
        return pm::pixelToPacked(snap.pixel(x, y));
    }
    template <class Visit>
    void scan(int step, Visit visit) {
        for (double x = 1; x <= W; x += step)
            for (double y = 1; y <= H; y += step) visit(static_cast<int>(x), static_cast<int>(y));
    }
};

int packed(double r, double g, double b) { return pm::packColor(pm::toIntEven(r), pm::toIntEven(g), pm::toIntEven(b)); }

// Runs filter g the plain way on s; W and H are the extent in pixels after
// any clamp. Returns rb.
int plainWalk(pm::Surface& s, int g, double W, double H) {
    Walk w{s, s.image().copy(), W, H};
    int rb = 0;
    auto split = [](int c, double& R, double& G, double& B) {
        R = c - 256 * std::floor(c / 256.0);
        G = std::floor((c - 65536 * std::floor(c / 65536.0)) / 256);
        B = std::floor(c / 65536.0);
    };
    auto colour = [&](int dot, int step, std::function<int(double, double, double)> f, bool test) {
        s.setDrawWidth(dot);
        w.scan(step, [&](int x, int y) {
            rb = s.getPixel(x, y);
            double R, G, B;
            split(rb, R, G, B);
            if (test && rb < 0) return;
            s.pset(static_cast<float>(x), static_cast<float>(y), f(R, G, B));
        });
    };
    auto grey = [&](int dot, int step, double L) {
        colour(
            dot, step,
            [L](double R, double G, double B) {
                double v = L * std::floor(((R + G + B) / 3) / L);
                return packed(v, v, v);
            },
            true);  // a failed read paints nothing
    };
    s.setDrawWidth(1);
    switch (g) {
    case 1: grey(1, 1, 1); break;
    case 2: grey(2, 2, 1); break;
    case 3: grey(5, 4, 1); break;
    case 4: grey(13, 10, 1); break;
    case 7: grey(7, 5, 20); break;
    case 8: grey(13, 10, 40); break;
    case 9:
        colour(
            1, 1,
            [](double R, double G, double B) { return packed(std::floor(R + (255 - R) / 4), G * 7 / 8, B * 7 / 8); },
            true);
        break;
    case 18:
        colour(
            1, 1,
            [](double R, double G, double B) {
                return packed(std::floor(R + (255 - R) / 1.5), std::floor(G + (255 - G) / 3), B * 1 / 8);
            },
            true);
        break;
    case 19:
        colour(
            1, 1,
            [](double R, double G, double B) {
                double M = (R + G + B) / 3;
                return packed(std::floor((R + M) / 2), std::floor((G + M) / 2), std::floor((B + M) / 2));
            },
            true);
        break;
    case 20:
        colour(
            1, 1,
            [](double R, double G, double B) {
                double M = (R + G + B) / 3;
                auto a = [M](double c) { return std::max(0.0, std::floor(2 * c - M)); };
                return packed(a(R), a(G), a(B));
            },
            true);
        break;
    case 21:
    case 22:
    case 23: {
        const int d = g == 21 ? 2 : g == 22 ? 4 : 8;
        s.setDrawWidth(d);
        w.scan(d, [&](int x, int y) {
            rb = s.getPixel(x, y);
            s.pset(static_cast<float>(x), static_cast<float>(y), rb);
        });
        break;
    }
    case 24:
        colour(
            1, 1, [](double R, double G, double B) { return packed(255 - R, 255 - G, 255 - B); }, false);
        break;
    case 25:
        colour(
            1, 1,
            [](double R, double G, double B) {
                auto c = [](double v) { return v + (0.5 * v) * (255 - v) / 255; };
                return packed(c(R), c(G), c(B));
            },
            true);
        break;
    case 28:
        colour(
            1, 1,
            [](double R, double G, double B) {
                auto c = [](double v) { return v - (255 - v) * v / 255; };
                return packed(c(R), c(G), c(B));
            },
            true);
        break;
    case 5:
    case 6:
        w.scan(1, [&](int x, int y) {
            rb = w.read(x, y);
            if (g == 5) {
                for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}})
                    s.pset(static_cast<float>(2 * x + dx), static_cast<float>(2 * y + dy), rb);
                return;
            }
            double R0, G0, B0, R1, G1, B1;
            split(rb, R0, G0, B0);
            for (int dx = 0; dx <= 1; ++dx)
                for (int dy = 0; dy <= 1; ++dy) {
                    int n = w.read(x + dx, y + dy);
                    split(n, R1, G1, B1);
                    if (rb >= 0 && n >= 0)
                        s.pset(static_cast<float>(2 * x + dx), static_cast<float>(2 * y + dy),
                               packed((R0 + R1) / 2, (G0 + G1) / 2, (B0 + B1) / 2));
                }
        });
        break;
    case 29:
        w.scan(1, [&](int x, int y) {
            rb = s.getPixel(x, y);
            s.pset(static_cast<float>(x), static_cast<float>(y), kWhite);
            s.pset(static_cast<float>(x / 2.0), static_cast<float>(y / 2.0), rb);
        });
        break;
    case 30:
    case 31:
    case 32:
    case 33:
        s.cls();
        w.scan(1, [&](int x, int y) {
            rb = w.read(x, y);
            double tx = g == 30 || g == 33 ? W - x : g == 31 ? H - y : y;
            double ty = g == 30 ? y : g == 33 ? H - y : g == 31 ? x : W - x;
            s.pset(static_cast<float>(tx), static_cast<float>(ty), rb);
        });
        break;
    }
    return rb;
}

TEST_F(Filters, PaintWhatThePlainWalkOfTheFramePaints) {
    const int filters[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 18, 19, 20, 21, 22, 23, 24, 25, 28, 29, 30, 31, 32, 33};
    // Extents in pixels on a 61 x 47 surface: the whole screen, fractional,
    // wider and taller than the surface, and with a last sample just outside.
    const struct { double w, h; } extents[] = {{61, 47}, {37.5, 20.5}, {90, 70}, {41, 46}, {45.25, 33.75}, {1, 1}};
    for (int g : filters)
        for (const auto& e : extents) {
            start(61, 47);
            form->surf.setBackColor(rgb(9, 8, 7));
            noise(static_cast<std::uint32_t>(g * 100 + e.w));
            pm::Surface ref(61, 47);
            ref.setBackColor(rgb(9, 8, 7));
            ref.replaceImage(form->surf.image().copy());
            extentPixels(e.w, e.h);
            double W = e.w, H = e.h;
            if (g == 5 || g == 6) W = std::min(W, 30.5), H = std::min(H, 23.5);
            const int want = plainWalk(ref, g, W, H);
            menu("g", g);
            int differ = 0, firstX = -1, firstY = -1;
            for (int y = 0; y < 47; ++y)
                for (int x = 0; x < 61; ++x)
                    if (form->surf.getPixel(x, y) != ref.getPixel(x, y) && differ++ == 0) firstX = x, firstY = y;
            EXPECT_EQ(differ, 0) << "g" << g << " on " << e.w << " x " << e.h << ", first at " << firstX << ", "
                                 << firstY;
            EXPECT_EQ(rb(), want) << "g" << g << " on " << e.w << " x " << e.h;
        }
}

// The filters that move pixels on surfaces far from square, including ones
// taller than many strips of rows and ones narrower than a block, with the
// extent whole, swapped (as a quarter turn leaves it) and fractional, over
// a plain background and over a picture (where what no sample reaches keeps
// the picture rather than being filled afterwards). On 24 x 100 and 100 x 24
// the turned rows end one short of a whole block.
TEST_F(Filters, GeometryOnNarrowAndFlatSurfacesPaintsWhatThePlainWalkPaints) {
    const struct { int w, h; } sizes[] = {{203, 37}, {29, 170}, {131, 9}, {3, 75}, {24, 100}, {100, 24}};
    QImage picture(13, 150, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, 0xff000000u | static_cast<unsigned>(x * 17 + y * 997));
    for (int g : {5, 6, 29, 30, 31, 32, 33})
        for (const auto& z : sizes) {
            const struct {
                double w, h;
            } extents[] = {
                {static_cast<double>(z.w), static_cast<double>(z.h)},
                {static_cast<double>(z.h), static_cast<double>(z.w)},
                {z.w * 0.61 + 0.5, z.h * 0.83 + 0.25},
            };
            for (const auto& e : extents) {
                for (bool withPicture : {false, true}) {
                    start(z.w, z.h);
                    form->surf.setBackColor(rgb(9, 8, 7));
                    if (withPicture) form->surf.setPicture(picture);
                    noise(static_cast<std::uint32_t>(g * 1000 + z.w + z.h));
                    pm::Surface ref(z.w, z.h);
                    ref.setBackColor(rgb(9, 8, 7));
                    if (withPicture) ref.setPicture(picture);
                    ref.replaceImage(form->surf.image().copy());
                    extentPixels(e.w, e.h);
                    double W = e.w, H = e.h;
                    if (g == 5 || g == 6) W = std::min(W, z.w / 2.0), H = std::min(H, z.h / 2.0);
                    const int want = plainWalk(ref, g, W, H);
                    menu("g", g);
                    int differ = 0, firstX = -1, firstY = -1;
                    for (int y = 0; y < z.h; ++y)
                        for (int x = 0; x < z.w; ++x)
                            if (form->surf.getPixel(x, y) != ref.getPixel(x, y) && differ++ == 0)
                                firstX = x, firstY = y;
                    EXPECT_EQ(differ, 0) << "g" << g << " on " << z.w << " x " << z.h << ", extent " << e.w << " x "
                                         << e.h << (withPicture ? " over a picture" : "") << ", first at " << firstX
                                         << ", " << firstY;
                    EXPECT_EQ(rb(), want)
                        << "g" << g << " on " << z.w << " x " << z.h << ", extent " << e.w << " x " << e.h;
                }
            }
        }
}

// Where nothing lands, the mirror and the turns leave what Cls leaves: the
// background colour, and over it the background picture where there is one.
TEST_F(Filters, MovesLeaveTheClearedBackgroundWhereNothingLands) {
    QImage picture(23, 35, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, 0xff000000u | static_cast<unsigned>(x * 11 + y * 1000));
    for (bool withPicture : {false, true})
        for (int g : {30, 31, 32, 33}) {
            start(61, 47);
            form->surf.setBackColor(rgb(9, 8, 7));
            if (withPicture) form->surf.setPicture(picture);
            noise(static_cast<std::uint32_t>(g));
            pm::Surface ref(61, 47);
            ref.setBackColor(rgb(9, 8, 7));
            if (withPicture) ref.setPicture(picture);
            ref.replaceImage(form->surf.image().copy());
            extentPixels(40.5, 30);
            plainWalk(ref, g, 40.5, 30);
            menu("g", g);
            EXPECT_EQ(form->surf.image(), ref.image()) << "g" << g << (withPicture ? " over a picture" : "");
        }
}

// Surfaces narrower and lower than one dot: every dot is clipped on both
// sides, and no pixel outside the image is touched.
TEST_F(Filters, WideDotsOnSurfacesSmallerThanADot) {
    const struct { int w, h; } sizes[] = {{1, 1}, {2, 3}, {3, 2}, {7, 5}, {12, 9}, {15, 14}};
    for (int g : {2, 3, 4, 7, 8, 21, 22, 23})
        for (const auto& z : sizes) {
            start(z.w, z.h);
            noise(static_cast<std::uint32_t>(g * 31 + z.w));
            pm::Surface ref(z.w, z.h);
            ref.replaceImage(form->surf.image().copy());
            const int want = plainWalk(ref, g, z.w, z.h);
            menu("g", g);
            EXPECT_EQ(form->surf.image(), ref.image()) << "g" << g << " on " << z.w << " x " << z.h;
            EXPECT_EQ(rb(), want) << "g" << g << " on " << z.w << " x " << z.h;
        }
}

}  // namespace
