/*
 * Draws dots, lines, boxes, circles, text and fills on small surfaces and compares the pixels with
 * expectations worked out separately: by distance, by exact interpolation, or by a second way of
 * drawing the same thing. The Surface tests start from a white surface and set state such as draw
 * width, fore colour and fill style, which later drawing calls read. Pixels come back as packed
 * colours through getPixel or as whole images through image(). takeDirty hands over the repaint
 * marks and clears them, so tests of those marks call it once after setting up and again after
 * drawing. The journal is likewise started after the setup.
 */
#include "surface/surface.h"
#include "base/random_source.h"
#include "undo/write_journal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include <QRegion>

using pm::Surface;

namespace {

// Packed colours keep red in the lowest byte and blue in the third: 16711680 is 255 * 65536. Raw
// image rows use the opposite order, where opaque red is 0xffff0000, so a packed value has to go
// through packedToPixel before it is written to a row.
constexpr int kRed = 255, kBlue = 16711680, kWhite = 16777215;

// The default of 120 by 100 makes (119, 99) the last pixel, and several tests below place shapes
// against that corner. Setting the background colour repaints the surface but also marks it dirty,
// so tests of the dirty area must discard that mark first.
Surface whiteSurface(int w = 120, int h = 100) {
    Surface s(w, h);
    s.setBackColor(kWhite);
    return s;
}

// Projects the point onto the segment and clamps the position t to 0..1, so beyond an end the
// distance is measured to the end point and a wide line gets round caps. For the segment
// (10,10)-(60,10) and the point (65,10), t is 1.1, clamped to 1, and the distance is 5. A segment
// of zero length takes t = 0, which avoids dividing zero by zero and makes the capsule a disc.
double segDistance(double px, double py, double ax, double ay, double bx, double by) {
    double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
    double t = l2 == 0 ? 0 : std::clamp(((px - ax) * dx + (py - ay) * dy) / l2, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

}  // namespace

TEST(Surface, DotOfWidthOneIsOnePixelAtTheRoundedPoint) {
    Surface s = whiteSurface();
    s.pset(2.5f, 3.5f, kRed);  // halves go to the even neighbour: (2, 4)
    EXPECT_EQ(s.getPixel(2, 4), kRed);
    // The count over the corner block catches a stray neighbour, such as (3, 4), that the single
    // check above would miss.
    int painted = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) painted += s.getPixel(x, y) == kRed;
    EXPECT_EQ(painted, 1);
}

TEST(Surface, WideDotCoversPixelsWithinHalfTheWidth) {
    Surface s = whiteSurface();
    s.setDrawWidth(10);
    s.pset(50, 50, kRed);
    // The window reaches twice the radius from the centre, so both gaps and spills show up. The
    // limit is inclusive: (53, 54) lies exactly 5 away and must be painted, while (54, 54) at
    // about 5.66 must not.
    for (int y = 40; y <= 60; ++y)
        for (int x = 40; x <= 60; ++x)
            EXPECT_EQ(s.getPixel(x, y) == kRed, std::hypot(x - 50, y - 50) <= 5.0) << x << "," << y;
}

TEST(Surface, WideLineIsTheCapsuleAroundTheSegment) {
    // In the cases beside the image the edge distance decides. From x = 124 with width 10, column
    // 119 is exactly 5 away and is painted along the segment; from x = 125 it is 6 away and the
    // image stays white.
    const struct {
        float ax, ay, bx, by;
        int w;
    } cases[] = {{10, 10, 60, 10, 6},
                 {20, 15, 70, 80, 9},
                 {30, 80, 35, 12, 4},
                 {40, 40, 40, 40, 12},
                 // across the edges, where each row's run is cut
                 {100, 40, 140, 95, 15},
                 {-10, 20, 30, -5, 9},
                 {115, 5, 115, 60, 11},
                 // beside the image, the capsule reaching in by its last column or not at all
                 {124, 20, 124, 70, 10},
                 {-5, 10, -30, 80, 10},
                 {125, 30, 160, 50, 10},
                 {-500, 5, -6, 90, 10}};
    for (const auto& c : cases) {
        Surface s = whiteSurface();
        s.setDrawWidth(c.w);
        s.line(c.ax, c.ay, c.bx, c.by, kRed);
        // The whole image is compared, so paint far from the line is noticed too. The 1e-9 keeps
        // rounding in segDistance from rejecting pixels exactly on the rim, which count as inside.
        // ASSERT_EQ leaves the test at the first wrong pixel, so one bad case does not report
        // thousands.
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x)
                ASSERT_EQ(s.getPixel(x, y) == kRed, segDistance(x, y, c.ax, c.ay, c.bx, c.by) <= c.w / 2.0 + 1e-9)
                    << "width " << c.w << " at " << x << "," << y;
        // The current point moves to the end of the line as given, not to where clipping cut it:
        // the case ending at (160, 50) must leave exactly that, although x = 160 is outside the
        // image.
        EXPECT_EQ(s.currentX, c.bx);
        EXPECT_EQ(s.currentY, c.by);
    }
}

TEST(Surface, ThinLineHasOnePixelPerStepAndBothEnds) {
    Surface s = whiteSurface();
    s.line(5, 2, 8, 30, kRed);
    // The line spans 28 rows but 3 columns, so y is the stepping axis and a row holds one pixel.
    // Two in a row would mean a thickened step, none a gap that a flood fill could leak through.
    for (int y = 2; y <= 30; ++y) {
        int n = 0;
        for (int x = 0; x < 20; ++x) n += s.getPixel(x, y) == kRed;
        EXPECT_EQ(n, 1) << "row " << y;
    }
    EXPECT_EQ(s.getPixel(5, 2), kRed);
    EXPECT_EQ(s.getPixel(8, 30), kRed);
    EXPECT_EQ(s.getPixel(5, 1), kWhite);
    EXPECT_EQ(s.getPixel(8, 31), kWhite);
}

TEST(Surface, FilledBoxIncludesBothCornersInAnyOrder) {
    Surface s = whiteSurface();
    s.foreColor = kBlue;
    // The first corner is the lower right one, so the box has to sort its coordinates. Both limits
    // are inclusive, giving columns 10..30 and rows 20..40, and the pixels just past them at 9, 31
    // and 41 stay white.
    s.box(30, 40, 10, 20);
    EXPECT_EQ(s.getPixel(10, 20), kBlue);
    EXPECT_EQ(s.getPixel(30, 40), kBlue);
    EXPECT_EQ(s.getPixel(20, 30), kBlue);
    EXPECT_EQ(s.getPixel(9, 20), kWhite);
    EXPECT_EQ(s.getPixel(31, 40), kWhite);
    EXPECT_EQ(s.getPixel(10, 41), kWhite);
}

TEST(Surface, CircleIsARingFilledOnlyWhenTheFillStyleIsSolid) {
    Surface s = whiteSurface();
    s.foreColor = kRed;
    // A new surface does not fill its circles, so the centre stays white here. Width 1 paints the
    // pixels nearest the radius: 19.8 counts as on the ring, while 18 and 22 do not.
    s.circle(50, 50, 20);
    EXPECT_EQ(s.getPixel(70, 50), kRed);
    EXPECT_EQ(s.getPixel(50, 30), kRed);
    EXPECT_EQ(s.getPixel(64, 64), kRed);  // distance 19.8
    EXPECT_EQ(s.getPixel(50, 50), kWhite);
    EXPECT_EQ(s.getPixel(68, 50), kWhite);
    EXPECT_EQ(s.getPixel(72, 50), kWhite);

    s.fillStyle = 0;
    s.fillColor = kBlue;
    s.setDrawWidth(4);
    s.circle(50, 50, 20);
    EXPECT_EQ(s.getPixel(50, 50), kBlue);
    // At distance 17 this pixel is just inside the ring's inner edge of 18, so the fill has to
    // reach right up to the ring.
    EXPECT_EQ(s.getPixel(67, 50), kBlue);
    EXPECT_EQ(s.getPixel(72, 50), kRed);  // ring 18..22 drawn over the fill
    EXPECT_EQ(s.getPixel(73, 50), kWhite);
}

TEST(Surface, ReadsOutsideTheImageFailAndDrawingIsClipped) {
    Surface s = whiteSurface(64, 48);
    // A failed read gives -1, which cannot be confused with a packed colour because those run from
    // 0 to 16777215.
    EXPECT_EQ(s.getPixel(-1, 0), -1);
    EXPECT_EQ(s.getPixel(64, 0), -1);
    EXPECT_EQ(s.getPixel(0, 48), -1);
    s.setDrawWidth(80);
    // With width 80 the half width is 40, so the diagonal covers (20, 20), which lies on it. The
    // ends are a million pixels out, so the work has to be limited to the image and the direction
    // must survive the clipping.
    s.line(-1e6f, -1e6f, 1e6f, 1e6f, kRed);
    EXPECT_EQ(s.getPixel(20, 20), kRed);
    s.setDrawWidth(1);
    // The image's left edge is halfway along this line, so y there is halfway between 10 and 12.
    // Clipping that moved an end without recomputing y would miss row 11.
    s.line(-1e6f, 10, 1e6f, 12, kBlue);
    EXPECT_EQ(s.getPixel(0, 11), kBlue);
    s.foreColor = kBlue;
    // The image lies about 1.4 million from the centre, well within the radius of 5 million, so
    // the ring passes far outside it. The box that follows covers the image, and its colour is
    // what the next check reads.
    s.circle(1e6f, 1e6f, 5e6f);
    s.box(-1e6f, -1e6f, 1e6f, 1e6f);
    EXPECT_EQ(s.getPixel(63, 47), kBlue);
    s.pset(-1e6f, 1e6f, kRed);
}

TEST(Surface, ColourMinusOnePaintsNothingAndChannelsAreClamped) {
    Surface s = whiteSurface();
    s.setDrawWidth(5);
    s.pset(10, 10, -1);
    s.line(0, 0, 50, 50, -1);
    EXPECT_EQ(s.getPixel(10, 10), kWhite);
    EXPECT_EQ(s.getPixel(25, 25), kWhite);
    // Clamping makes this 255, 0, 255. Without it, 300 would carry into the green byte and -4
    // would borrow from the blue one.
    EXPECT_EQ(pm::packColor(300, -4, 255), 255 + 65536 * 255);
}

TEST(Surface, BackgroundColourClearsMarksButKeepsThePicture) {
    Surface s = whiteSurface();
    QImage pic(10, 10, QImage::Format_RGB32);
    pic.fill(QColor(0, 0, 255));
    s.setPicture(pic);
    s.pset(50, 50, kRed);
    // A new background colour wipes the red dot and then lays the picture over the top left 10 by
    // 10 pixels again. Removing the picture afterwards uncovers the current background, 0, rather
    // than the white set at the start.
    s.setBackColor(0);
    EXPECT_EQ(s.getPixel(50, 50), 0);
    EXPECT_EQ(s.getPixel(5, 5), kBlue);
    s.setPicture(std::nullopt);
    EXPECT_EQ(s.getPixel(5, 5), 0);
}

TEST(Surface, FloodFillStopsAtTheBorderColour) {
    Surface s = whiteSurface();
    s.foreColor = kRed;
    s.circle(50, 50, 20);
    s.fillColor = kBlue;
    // The last argument is the colour that stops the fill, not the colour being replaced, and the
    // paint comes from fillColor. The ring is one pixel wide, so it must have no gap: the white at
    // (5, 5) shows that nothing leaked out.
    s.floodFill(50, 50, kRed);
    EXPECT_EQ(s.getPixel(50, 50), kBlue);
    EXPECT_EQ(s.getPixel(60, 60), kBlue);
    EXPECT_EQ(s.getPixel(5, 5), kWhite);
    EXPECT_EQ(s.getPixel(70, 50), kRed);
}

TEST(Surface, ACopyOfTheImageDoesNotChangeWithLaterDrawing) {
    Surface s = whiteSurface();
    // QImage copies share their pixels until one is written through Qt's detaching calls. The
    // surface must therefore separate its own pixels from a handed out image before drawing, or
    // the dot would appear in both. The raw value 0xffffffff is opaque white.
    QImage copy = s.image();
    s.pset(3, 3, kRed);
    EXPECT_EQ(copy.pixel(3, 3), 0xffffffffu);
    EXPECT_EQ(s.getPixel(3, 3), kRed);
}

TEST(Surface, ThinLineRoundsTheCrossCoordinateHalfToEvenAndClips) {
    // Reference: for each step of the longer axis, the other coordinate on the
    // exact segment, rounded half to even.
    const struct {
        int ax, ay, bx, by;
    } cases[] = {{2, 3, 9, 30},     {9, 30, 2, 3},       {0, 0, 4, 8},      {3, 1, 61, 7},
                 {61, 7, 3, 1},     {-50, -20, 150, 90}, {10, 50, 110, 49}, {5, 5, 5, 5},
                 {20, 70, -30, 10}, {0, 0, 119, 99},     {7, 0, 8, 99}};
    for (const auto& c : cases) {
        Surface s = whiteSurface();
        s.line(static_cast<float>(c.ax), static_cast<float>(c.ay), static_cast<float>(c.bx), static_cast<float>(c.by),
               kRed);
        Surface ref = whiteSurface();
        const int dx = c.bx - c.ax, dy = c.by - c.ay;
        // The reference writes raw rows, so its red is 0xffff0000 and put does the clipping
        // itself. Cases such as (-50,-20)-(150,90) have steps outside the image, and writing those
        // through a row would run past its memory.
        pm::PixelRows img = ref.writeRows();
        auto put = [&](int x, int y) {
            if (x >= 0 && y >= 0 && x < img.width() && y < img.height()) img.row(y)[x] = 0xffff0000u;
        };
        // The longer axis is stepped from the smaller end to the larger, so a line and its reverse
        // have the same reference. For (0,0)-(4,8), x at rows 1, 3, 5 and 7 is 0.5, 1.5, 2.5 and
        // 3.5, which rounds to 0, 2, 2 and 4. Here dy is 0 only when dx is 0 too, and the guard
        // then draws the single point.
        if (std::abs(dy) >= std::abs(dx)) {
            for (int y = std::min(c.ay, c.by); y <= std::max(c.ay, c.by); ++y)
                put(dy == 0 ? c.ax : static_cast<int>(std::nearbyint(c.ax + double(y - c.ay) * dx / dy)), y);
        } else {
            for (int x = std::min(c.ax, c.bx); x <= std::max(c.ax, c.bx); ++x)
                put(x, static_cast<int>(std::nearbyint(c.ay + double(x - c.ax) * dy / dx)));
        }
        EXPECT_EQ(s.image(), ref.image()) << c.ax << "," << c.ay << " - " << c.bx << "," << c.by;
    }
}

TEST(Surface, ReplacingTheImageWithASmallerOneKeepsDrawingInsideIt) {
    Surface s = whiteSurface(120, 100);
    s.setDrawWidth(9);
    QImage small(30, 20, QImage::Format_ARGB32);
    small.fill(Qt::white);
    // The size must follow the new image at once, because the drawing below clips against it. The
    // 32-bit format with alpha given here has to end up as RGB32, the layout that the raw pixel
    // code writes.
    s.replaceImage(small);
    EXPECT_EQ(s.width(), 30);
    EXPECT_EQ(s.height(), 20);
    // Points that were inside the old image are outside the new one: clipped, not written.
    s.pset(100, 90, kRed);
    s.line(0, 0, 119, 99, kRed);
    s.pset(29, 19, kRed);
    EXPECT_EQ(s.getPixel(29, 19), kRed);
    EXPECT_EQ(s.getPixel(100, 90), -1);
    EXPECT_EQ(s.image().format(), QImage::Format_RGB32);
    pm::PixelRows rows = s.writeRows();
    EXPECT_EQ(rows.width(), 30);
    EXPECT_EQ(rows.height(), 20);
}

TEST(Surface, RowSpansWriteThePixelsAndMarkTheAreaDirtyOnce) {
    Surface s = whiteSurface(120, 100);
    // Forgets the marks left by setting the background, so the area read below comes from the row
    // access alone.
    s.takeDirty();
    // Asking for writable rows marks the given rectangle, and the caller must stay inside it for
    // the repaint to be right. row(y) is indexed with image coordinates, not relative to the
    // rectangle: columns 10..14 and rows 20..23 are written, so (15, 21) stays white.
    pm::PixelRows rows = s.writeRows(QRect(10, 20, 5, 4));
    for (int y = 20; y < 24; ++y)
        for (int x = 10; x < 15; ++x) rows.row(y)[x] = pm::packedToPixel(kBlue);
    EXPECT_EQ(s.getPixel(12, 21), kBlue);
    EXPECT_EQ(s.getPixel(15, 21), kWhite);
    EXPECT_EQ(s.takeDirty().region(), QRegion(10, 20, 5, 4));
    EXPECT_EQ(s.readRows().row(23)[14], pm::packedToPixel(kBlue));
}

// NaN and infinite inputs paint nothing; huge finite ones are clipped like
// any other far-away shape, and a far shape that crosses the image still shows.
TEST(Surface, NonFiniteInputsPaintNothingAndHugeOnesAreClipped) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        int width;
        std::function<void(Surface&)> draw;
    } nothing[] = {
        {"thin line to NaN", 1, [&](Surface& s) { s.line(10, 10, nan, 50, kRed); }},
        {"wide line from NaN", 7, [&](Surface& s) { s.line(nan, nan, 60, 50, kRed); }},
        {"line to infinity", 3, [&](Surface& s) { s.line(10, 10, inf, 10, kRed); }},
        {"box with a NaN corner", 1, [&](Surface& s) { s.box(5, 5, nan, 90); }},
        {"box to infinity", 1, [&](Surface& s) { s.box(5, 5, 90, -inf); }},
        {"dot at NaN", 9, [&](Surface& s) { s.pset(nan, 20, kRed); }},
        {"circle of NaN radius", 1, [&](Surface& s) { s.circle(50, 50, nan); }},
        {"circle of infinite radius", 5, [&](Surface& s) { s.circle(50, 50, inf); }},
        {"circle centred at NaN", 5, [&](Surface& s) { s.circle(nan, 50, 10); }},
        {"filled circle of infinite radius", 1,
         [&](Surface& s) {
             s.fillStyle = 0;
             s.fillColor = kBlue;
             s.circle(50, 50, inf);
         }},
    };
    // Fore colour is set to red because box and circle take it from there; a shape wrongly drawn
    // in white would go unnoticed on this background. The kept image doubles as the expected
    // result.
    for (const auto& c : nothing) {
        Surface s = whiteSurface();
        s.foreColor = kRed;
        s.setDrawWidth(c.width);
        QImage before = s.image();
        c.draw(s);
        EXPECT_EQ(s.image(), before) << c.what;
    }

    Surface s = whiteSurface();
    s.foreColor = kRed;
    // A line towards a point 1e30 away along y = 20 keeps its direction.
    s.line(0, 20, 1e30f, 20, kRed);
    EXPECT_EQ(s.getPixel(119, 20), kRed);
    EXPECT_EQ(s.getPixel(119, 21), kWhite);
    // A circle with a radius beyond the int range, centred far to the left,
    // crosses the image as an almost straight band at x = 0.
    s.setDrawWidth(5);
    // Both numbers are exact as floats, so the ring's outer side still meets x = 0. Width 5
    // reaches 2.5 to either side, and over the image's height the arc bends by far less than a
    // pixel.
    s.circle(-3e9f, 50, 3e9f);
    EXPECT_EQ(s.getPixel(0, 50), kRed);
    EXPECT_EQ(s.getPixel(10, 50), kWhite);
    // Far boxes and dots are simply outside.
    s.box(-1e30f, -1e30f, -1e29f, -1e29f);
    s.pset(3e38f, 3e38f, kBlue);
    s.fillStyle = 0;
    s.fillColor = kBlue;
    // The square of this radius is about 9e76, beyond a float though within a double, so the
    // distance arithmetic must not be done in float.
    s.circle(50, 50, 3e38f);  // the fill covers everything, the ring is far outside
    EXPECT_EQ(s.getPixel(60, 60), kBlue);
}

namespace {

// What the window repaints, as a region: the one place to adapt when the
// surface reports its changes another way.
QRegion dirtyRegion(Surface& s) { return s.takeDirty().region(); }

// Every pixel the operation changed must lie in what it reported.
void expectChangesInsideDirty(Surface& s, const std::function<void(Surface&)>& op, const char* what) {
    dirtyRegion(s);  // forget what the setting up marked
    const QImage before = s.image();
    op(s);
    const QRegion dirty = dirtyRegion(s);
    int changed = 0, outside = 0;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            // This checks one direction: a changed pixel must be reported, while a reported area
            // may be larger than the change. An operation that marks generously passes here.
            if (s.image().pixel(x, y) == before.pixel(x, y)) continue;
            ++changed;
            if (!dirty.contains(QPoint(x, y))) {
                // The increment sits in the condition, so the total stays exact while at most five
                // pixels are listed for a case.
                if (outside++ < 5) ADD_FAILURE() << what << ": " << x << "," << y << " changed outside the dirty area";
            }
        }
    // Without this, an operation that drew nothing would pass with an empty dirty area.
    EXPECT_GT(changed, 0) << what << " changed nothing, so it shows nothing";
    EXPECT_EQ(outside, 0) << what;
}

}  // namespace

TEST(Surface, DirtyAreaCoversEveryChangedPixel) {
    using Op = std::function<void(Surface&)>;
    const Op nothing = [](Surface&) {};
    // prepare runs before the marks are forgotten, so it can build a scene without adding to the
    // result. Clearing needs it, since clearing a white surface would change no pixel and fail the
    // check for changes; the flood fill needs its border ring.
    const struct {
        const char* what;
        Op prepare, op;
    } cases[] = {
        {"thin line", nothing, [](Surface& s) { s.line(3, 90, 110, 4, kRed); }},
        {"thin line off the edges", nothing, [](Surface& s) { s.line(-40, 30, 300, 70, kRed); }},
        {"wide line", nothing,
         [](Surface& s) {
             s.setDrawWidth(9);
             s.line(20, 15, 70, 80, kRed);
         }},
        {"wide line at the corner", nothing,
         [](Surface& s) {
             s.setDrawWidth(25);
             s.line(-3, -3, 2, 1, kRed);
         }},
        {"one-pixel dot", nothing, [](Surface& s) { s.pset(119, 99, kRed); }},
        {"wide dot", nothing,
         [](Surface& s) {
             s.setDrawWidth(14);
             s.pset(60.5f, 7.5f, kRed);
         }},
        {"filled box", nothing,
         [](Surface& s) {
             s.foreColor = kBlue;
             s.box(90, 70, 30, 40);
         }},
        {"box past the edges", nothing,
         [](Surface& s) {
             s.foreColor = kBlue;
             s.box(100, -50, 500, 500);
         }},
        {"circle", nothing,
         [](Surface& s) {
             s.foreColor = kRed;
             s.setDrawWidth(5);
             s.circle(50, 50, 30);
         }},
        {"filled circle", nothing,
         [](Surface& s) {
             s.fillStyle = 0;
             s.fillColor = kBlue;
             s.foreColor = kRed;
             s.circle(100, 20, 40);
         }},
        {"background colour", nothing, [](Surface& s) { s.setBackColor(kBlue); }},
        {"clear",
         [](Surface& s) {
             s.setDrawWidth(7);
             s.pset(5, 5, kRed);
         },
         [](Surface& s) { s.cls(); }},
        {"background picture", nothing,
         [](Surface& s) {
             QImage pic(30, 20, QImage::Format_RGB32);
             pic.fill(Qt::green);
             s.setPicture(pic);
         }},
        {"text", nothing,
         [](Surface& s) {
             s.foreColor = kRed;
             s.fontSize = 30;
             s.currentX = 10;
             s.currentY = 20;
             s.printText("Wqj|");
         }},
        {"japanese text", nothing,
         [](Surface& s) {
             s.foreColor = kRed;
             s.fontSize = 24;
             s.currentX = 4;
             s.currentY = 50;
             s.printText(QString::fromUtf8("背景黒にじみ"));
         }},
        {"text past the edge", nothing,
         [](Surface& s) {
             s.foreColor = kRed;
             s.fontSize = 40;
             s.currentX = 90;
             s.currentY = 70;
             s.printText("Mg");
         }},
        {"flood fill",
         [](Surface& s) {
             s.foreColor = kRed;
             s.circle(50, 50, 20);
         },
         [](Surface& s) {
             s.fillColor = kBlue;
             s.floodFill(50, 50, kRed);
         }},
    };
    for (const auto& c : cases) {
        Surface s = whiteSurface();
        c.prepare(s);
        expectChangesInsideDirty(s, c.op, c.what);
    }
}

TEST(Surface, ATransparentPartOfThePictureShowsTheBackgroundColour) {
    Surface s = whiteSurface(40, 30);
    QImage pic(10, 10, QImage::Format_ARGB32);
    pic.fill(Qt::transparent);
    pic.setPixel(1, 1, qRgba(0, 0, 255, 255));
    // Zero alpha with blue still in its colour bytes: copying the pixel without looking at alpha
    // would show blue here, and the other transparent pixels would come out black instead of the
    // background's red.
    pic.setPixel(2, 2, qRgba(0, 0, 255, 0));
    s.setBackColor(kRed);
    s.setPicture(pic);
    EXPECT_EQ(s.getPixel(1, 1), kBlue);
    EXPECT_EQ(s.getPixel(2, 2), kRed);
    EXPECT_EQ(s.getPixel(5, 5), kRed);
    EXPECT_EQ(s.getPixel(20, 20), kRed);
}

TEST(DirtyRects, MarksFarApartStayApartAndEverythingMarkedStaysCovered) {
    // Dots scattered over a large square, as the mist brushes draw them:
    // repainting one box around them would cover the whole square.
    pm::DirtyRects d;
    QRegion marked;
    pm::RandomSource rnd;
    for (int i = 0; i < 40; ++i) {
        const int x = static_cast<int>(rnd() * 1800), y = static_cast<int>(rnd() * 1000);
        d.add(QRect(x, y, 21, 21));
        marked += QRect(x, y, 21, 21);
    }
    // Forty marks go in, and the list may hold no more than its capacity, so it has to join
    // rectangles when room runs out. Joining may enlarge the covered area but must not lose a
    // marked pixel.
    EXPECT_LE(d.size(), pm::DirtyRects::kCapacity);
    EXPECT_TRUE((marked - d.region()).isEmpty());
    std::int64_t area = 0;
    // Summing counts overlaps twice, which makes the limit stricter. The dots themselves cover at
    // most 40 * 441 = 17640 pixels, so the list has to stay under half of the bounding box even
    // after joining.
    for (const QRect& r : d) area += std::int64_t(r.width()) * r.height();
    const QRect box = d.bounds();
    EXPECT_LT(area * 2, std::int64_t(box.width()) * box.height());

    // The overlapping pieces of one stroke become one rectangle.
    pm::DirtyRects s;
    // The four numbers are left, top, right and bottom, with the last two inclusive. The pieces
    // run 95..115, 105..125 and so on to 385..405, so neighbours overlap and the union is exactly
    // the rectangle expected below.
    for (int x = 100; x < 400; x += 10) s.add(x - 5, 200 - 5, x + 15, 200 + 5);
    EXPECT_EQ(s.size(), 1);
    EXPECT_EQ(s.bounds(), QRect(QPoint(95, 195), QPoint(405, 205)));
}

// A set of circles drawn at once gives exactly what drawing them one by one
// gives: the pixels, ForeColor after, the rectangles marked for repaint and
// what the write journal kept.
TEST(Surface, CircleSetsMatchTheCirclesDrawnOneByOne) {
    struct Case {
        const char* name;
        int width, fillStyle, fillColor;
        std::vector<pm::CircleMark> marks;
    };
    // A negative step lists the rings from the outside in, a positive one from the inside out. The
    // mask keeps the varied colours within 24 bits, so none of them becomes -1, which would paint
    // nothing.
    auto rings = [](float x, float y, int count, float r0, float step, bool oneColour) {
        std::vector<pm::CircleMark> m;
        for (int i = 0; i < count; ++i)
            m.push_back({x, y, r0 + step * static_cast<float>(i), oneColour ? kRed : (i * 0x2a1f37 + 99) & 0xffffff});
        return m;
    };
    // Puts each ring at both centres in turn, with equal radius and colour, so ten rings give
    // twenty marks.
    auto twoCentres = [&](float x1, float y1, float x2, float y2, int count, float r0, float step) {
        std::vector<pm::CircleMark> m;
        for (const pm::CircleMark& a : rings(x1, y1, count, r0, step, true)) {
            m.push_back(a);
            m.push_back({x2, y2, a.r, a.color});
        }
        return m;
    };
    // Order and overlap matter in this table. In the case with a colour that draws nothing, width
    // 12 makes radius 40 cover 34..46 and radius 33 cover 27..39; the shared part 34..39 must stay
    // red, so the batch may not treat the inner ring as hiding the outer one.
    std::vector<Case> cases = {
        {"outside in, many colours, wide", 100, 1, 0, rings(80, 60, 25, 200, -8, false)},
        {"outside in, many colours, thin", 1, 1, 0, rings(80, 60, 25, 75, -3, false)},
        {"outside in, even width", 10, 1, 0, rings(80.4f, 59.6f, 25, 100, -4, false)},
        {"outside in, odd width, off the edge", 7, 1, 0, rings(-5, 110, 20, 90, -4.5f, false)},
        {"outside in, centre far outside", 30, 1, 0, rings(400, -300, 10, 600, -25, false)},
        {"outside in with equal and zero radii",
         4,
         1,
         0,
         {{50, 50, 30, 1}, {50, 50, 30, 2}, {50, 50, 10, 3}, {50, 50, 0, 4}, {50, 50, 0, 5}}},
        {"a colour that draws nothing keeps what is under it",
         12,
         1,
         0,
         {{60, 50, 40, kRed}, {60, 50, 33, -1}, {60, 50, 26, kBlue}}},
        {"one colour, inside out", 100, 1, 0, rings(70, 40, 10, 1, 100, true)},
        {"one colour, inside out, thin", 1, 1, 0, rings(70, 40, 10, 1, 10, true)},
        {"one colour, two centres", 100, 1, 0, twoCentres(70, 40, 90, 80, 10, 1, 100)},
        {"one colour, two centres, narrow", 10, 1, 0, twoCentres(20, 30, 140, 90, 10, 1, 13)},
        {"one colour, mirrored through the centre", 3, 1, 0, twoCentres(30, 20, 130, 100, 8, 5, 9)},
        {"one colour, the same centre twice", 20, 1, 0, twoCentres(60, 50, 60.3f, 49.8f, 5, 3, 17)},
        {"one colour that draws nothing", 10, 1, 0, rings(60, 50, 5, 5, 10, true)},
        {"solid fill", 10, 0, kBlue, rings(60, 50, 6, 50, -8, false)},
        {"solid fill of no colour", 10, 0, -1, rings(60, 50, 6, 50, -8, false)},
        {"three centres", 10, 1, 0, {{10, 10, 20, kRed}, {50, 50, 20, kRed}, {90, 90, 20, kRed}}},
        {"many colours inside out", 10, 1, 0, rings(60, 50, 6, 5, 8, false)},
        {"a radius of no number", 10, 1, 0, {{60, 50, 40, kRed}, {60, 50, std::nanf(""), kBlue}}},
        {"huge radii", 50, 1, 0, {{60, 50, 3e9f, kRed}, {60, 50, 2e9f, kBlue}}},
    };
    // The last entry so far is the one with huge radii; an ordinary ring is added so that the
    // batch also has something visible to draw. This line and the next pick entries by position,
    // so inserting one above index 13 or at the end would alter a different case.
    cases.back().marks.push_back({60, 50, 20, 7});
    for (pm::CircleMark& m : cases[13].marks) m.color = -1;
    // Two centres with the same rings mirror each other's rows; one centre mirrors its own.
    cases.push_back({"one colour, two centres, one whose rings all miss the image", 6, 1, 0,
                     twoCentres(30, 40, -200, 60, 8, 5, 8)});
    // Row 10 mirrored through the centre at y = 90 becomes row 170, below the image, so copying
    // rows between the halves has to respect the edges.
    cases.push_back(
        {"one colour, two centres, rows mirrored off the image", 9, 1, 0, twoCentres(40, 90, 100, 70, 8, 4, 11)});
    // The largest ring has radius 1000 + 5 * 37 = 1185 and half width 20, reaching 1205. The
    // corner (0, 99) is about 1181 from the first centre, so just a thin arc enters the image.
    cases.push_back({"one colour, large rings whose arcs cross the image", 40, 1, 0,
                     twoCentres(-700, 1050, 900, -950, 6, 1000, 37)});
    cases.push_back(
        {"outside in, large rings whose arcs cross the image", 3, 1, 0, rings(1100, 50, 30, 1060, -2, false)});
    // The radii fall from 9040 to 9007 around x = 9100, so the rings cross row 50 between x = 60
    // and x = 93 as nearly straight lines.
    cases.push_back({"outside in, rings far larger than the image", 2, 1, 0, rings(9100, 50, 12, 9040, -3, false)});
    // Rings that just touch the next one in, and that leave half a pixel between.
    cases.push_back({"outside in, each ring touching the next", 6, 1, 0, rings(80, 50, 12, 90, -6, false)});
    // With width 6, radius 90 covers 87..93. A step of 6 puts the next ring at 81..87, sharing the
    // edge; a step of 6.5 puts it at 80.5..86.5, where a pixel centre may fall in the gap and must
    // keep its old colour.
    cases.push_back({"outside in, half a pixel between rings", 6, 1, 0, rings(80, 50, 12, 90, -6.5f, false)});
    cases.push_back({"outside in, thin, half a pixel between rings", 1, 1, 0, rings(70, 45, 25, 60, -1.5f, false)});
    // A mixed batch drawn from a seeded source as well.
    pm::RandomSource rnd;
    // The case number picks the mixture: even ones use one colour, multiples of 6 use two centres
    // mirrored about (60, 50), and multiples of 4 grow outwards. So t = 4 is one centre, one
    // colour, inside out, with whole radii. Shrinking rings can pass below zero and are then held
    // at 0. Adding or removing a random draw shifts the cases after it.
    for (int t = 0; t < 120; ++t) {
        const bool one = t % 2 == 0;
        const int count = 1 + static_cast<int>(rnd() * 25);
        const float x = static_cast<float>(rnd() * 240 - 60), y = static_cast<float>(rnd() * 200 - 50);
        const float r0 = static_cast<float>(rnd() * 150),
                    step = static_cast<float>(rnd() * 12) * (one && t % 4 == 0 ? 1.f : -1.f);
        auto m = one && t % 3 == 0 ? twoCentres(x, y, 120 - x, 100 - y, count / 2 + 1, r0, std::fabs(step))
                                   : rings(x, y, count, r0, step, one);
        // Whole radii half of the time, as the brushes draw them.
        for (pm::CircleMark& k : m) k.r = t % 4 < 2 ? std::floor(std::max(k.r, 0.f)) : std::max(k.r, 0.f);
        cases.push_back({"random", 1 + static_cast<int>(rnd() * 120), 1, 0, m});
    }
    for (size_t ci = 0; ci < cases.size(); ++ci) {
        const Case& c = cases[ci];
        auto prepare = [&](Surface& s) {
            // Bands of three rows in different colours give the journal distinct old pixels to
            // keep, so a tile saved from the wrong place or after drawing would differ. The marks
            // are dropped and the journal started last, which leaves just the circles in both
            // records.
            for (int y = 0; y < 100; y += 7) {
                s.foreColor = y * 1000;
                s.box(0, static_cast<float>(y), 159, static_cast<float>(y + 2));
            }
            s.takeDirty();
            s.setDrawWidth(c.width);
            s.fillStyle = c.fillStyle;
            s.fillColor = c.fillColor;
            pm::SurfaceJournal::of(s).start();
        };
        Surface plain = whiteSurface(160, 100), batched = whiteSurface(160, 100);
        prepare(plain);
        prepare(batched);
        for (const pm::CircleMark& m : c.marks) {
            // A single circle takes its colour from the surface, while the set takes it from the
            // marks. That is why the fore colour is compared below: the set must leave its last
            // mark's colour there, even -1.
            plain.foreColor = m.color;
            plain.circle(m.x, m.y, m.r);
        }
        batched.circles(c.marks.data(), static_cast<int>(c.marks.size()));
        const std::string what = std::string(c.name) + " #" + std::to_string(ci);
        ASSERT_EQ(batched.image(), plain.image()) << what;
        EXPECT_EQ(batched.foreColor, plain.foreColor) << what;
        const pm::DirtyRects dp = plain.takeDirty(), db = batched.takeDirty();
        // With both ends given, the comparison also covers the number of rectangles, and their
        // order counts. The set must therefore mark in the same sequence as separate calls, not
        // merely cover the same region.
        EXPECT_TRUE(std::equal(dp.begin(), dp.end(), db.begin(), db.end())) << what;
        const pm::WriteJournal jp = pm::SurfaceJournal::of(plain).take(), jb = pm::SurfaceJournal::of(batched).take();
        // The sizes must match before the loop, since it indexes both lists with one counter.
        // Tiles are compared in order, position first and then the kept pixels.
        ASSERT_EQ(jb.tiles.size(), jp.tiles.size()) << what;
        for (size_t i = 0; i < jp.tiles.size(); ++i) {
            EXPECT_EQ(jb.tiles[i].x, jp.tiles[i].x) << what;
            EXPECT_EQ(jb.tiles[i].y, jp.tiles[i].y) << what;
            EXPECT_EQ(jb.tiles[i].px, jp.tiles[i].px) << what;
        }
        EXPECT_EQ(jb.replaced.has_value(), jp.replaced.has_value()) << what;
    }
}

// A ring marks for repaint (and for the journal) every pixel it writes,
// alone or in a set; a wide thin ring with nothing filling it leaves out
// the hole inside, a filled one marks its whole box.
TEST(Surface, RingsMarkEveryPixelTheyWriteAndLeaveOutTheirHole) {
    pm::RandomSource rnd;
    // Random pixels make a write almost certain to change the value beneath it, where a plain
    // background could hide a write of the same colour. Its own marks are dropped at the end.
    auto noise = [&](Surface& s) {
        pm::PixelRows rows = s.writeRows(QRect(0, 0, s.width(), s.height()));
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x) rows.row(y)[x] = static_cast<std::uint32_t>(rnd() * 16777215);
        s.takeDirty();
    };
    for (int t = 0; t < 300; ++t) {
        Surface s = whiteSurface(240, 180);
        noise(s);
        s.setDrawWidth(1 + static_cast<int>(rnd() * 30));
        s.fillStyle = t % 3 == 0 ? 0 : 1;
        s.fillColor = 0x123456;
        const float x = static_cast<float>(rnd() * 400 - 80), y = static_cast<float>(rnd() * 340 - 80);
        const int count = 1 + static_cast<int>(rnd() * 5);
        std::vector<pm::CircleMark> marks;
        for (int k = 0; k < count; ++k)
            marks.push_back({x, y, static_cast<float>(rnd() * 260), static_cast<int>(rnd() * 16777215)});
        // A deep copy, so the comparison does not rest on the surface separating shared pixels
        // before it draws.
        const QImage before = s.image().copy();
        if (t % 2 == 0) {
            for (const pm::CircleMark& m : marks) {
                s.foreColor = m.color;
                s.circle(m.x, m.y, m.r);
            }
        } else {
            // Odd cases give the set one colour and one centre, while even ones draw separately
            // with mixed colours. Every third case is filled, so both routes meet rings with and
            // without a fill.
            for (pm::CircleMark& m : marks) m.color = marks[0].color;
            s.circles(marks.data(), count);
        }
        const QRegion dirty = s.takeDirty().region();
        for (int py = 0; py < s.height(); ++py) {
            for (int px = 0; px < s.width(); ++px) {
                if (s.image().pixel(px, py) != before.pixel(px, py)) {
                    ASSERT_TRUE(dirty.contains(QPoint(px, py))) << "case " << t << " at " << px << "," << py;
                }
            }
        }
    }
    for (const bool filled : {false, true}) {
        Surface s = whiteSurface(400, 300);
        s.setDrawWidth(4);
        s.fillStyle = filled ? 0 : 1;
        s.fillColor = 0x123456;
        s.foreColor = 0;
        s.takeDirty();
        // The ring covers distances 118..122. The centre and (270, 220), about 99 away, lie in the
        // hole and are marked only when it is filled. The points at distance 120 and 121 are on
        // the ring and must be marked either way.
        s.circle(200, 150, 120);
        const QRegion dirty = s.takeDirty().region();
        EXPECT_EQ(dirty.contains(QPoint(200, 150)), filled);
        EXPECT_EQ(dirty.contains(QPoint(200 + 70, 150 + 70)), filled);
        EXPECT_TRUE(dirty.contains(QPoint(200 + 120, 150)));
        EXPECT_TRUE(dirty.contains(QPoint(200, 150 - 121)));
    }
}
