// The stroke controller's order of steps and the brush pens and rotation.
#include "form_fixture.h"

#include <cmath>

using namespace pmtest;
using pm::Num;

using StrokeController = FormTest;
using PenBrushes = FormTest;

TEST_F(StrokeController, AMoveAtTheLeftEdgeLeavesNoPreviousPoint) {
    menu("fu10");
    down(0, 50);
    move(0, 50);
    EXPECT_EQ(st().XW.d(), 0);
    move(60, 50);
    EXPECT_EQ(pixel(30, 50), kWhite);  // nothing connects to the edge point
    move(100, 50);
    EXPECT_EQ(pixel(80, 50), 0);
}

TEST_F(StrokeController, WidthStepFollowsTheStrokeWidthForEveryBrushAfterThePens) {
    menu("fu10");
    menu("f45");  // a brush without its own width
    EXPECT_EQ(form->surf.drawWidth(), 5);
    down(50, 50);
    EXPECT_EQ(form->surf.drawWidth(), 5);  // mouse-down leaves it
    move(60, 60);
    EXPECT_EQ(form->surf.drawWidth(), 8);
}

TEST_F(StrokeController, SlidersFollowTheColourOnlyOnDrawingMoves) {
    menu("i3");
    move(10, 10);
    EXPECT_EQ(form->ctl.slider(1), 0);
    EXPECT_NE(val(7), 0);
    down(10, 10);
    for (int i = 0; i < 5; ++i) {
        move(20.f + i, 10);
        for (int c = 1; c <= 3; ++c) {
            EXPECT_EQ(form->ctl.slider(c), std::lround(val(c + 6)));
            EXPECT_EQ(val(c + 6), std::floor(val(c + 6)));  // each slider that moved wrote back its whole position
        }
    }
}

TEST_F(StrokeController, SliderStepKeepsAFractionWhenTheSliderDoesNotMove) {
    form->userMovedSlider(1, 100);
    down(50, 50);
    setVal(7, Num::dbl(100.3));
    move(60, 50);
    EXPECT_EQ(val(7), 100.3);
    setVal(7, Num::dbl(102.6));
    move(70, 50);
    EXPECT_EQ(form->ctl.slider(1), 103);
    EXPECT_EQ(st().vals[7].kind(), Num::Kind::Integer);
    EXPECT_EQ(val(7), 103);
}

TEST_F(StrokeController, BackgroundIsRecordedOnlyByTheNextDrawingMove) {
    menu("black");
    EXPECT_EQ(st().c9.d(), kWhite);
    move(5, 5);
    EXPECT_EQ(st().c9.d(), kWhite);  // not a drawing move
    down(5, 5);
    move(6, 6);
    EXPECT_EQ(st().c9.d(), 0);
}

TEST_F(StrokeController, ABrushChosenDuringTheTailDrawsOnFromItsLastPoint) {
    menu("f1");
    menu("fu10");
    down(100, 100);
    move(100, 100);
    move(102, 100);
    up(102, 100);
    EXPECT_TRUE(st().drawing);
    EXPECT_EQ(st().XW.d(), 102);
    menu("f0");
    move(150, 100);
    EXPECT_EQ(pixel(130, 100), 0);  // the plain pen joins the tail's last point
    up(150, 100);
    EXPECT_FALSE(st().drawing);
}

TEST_F(PenBrushes, BrushPenWidthsAtPenTen) {
    menu("fu10");
    menu("f1");
    down(100, 100);
    EXPECT_EQ(pixel(100, 100), 0);  // the press dot
    move(100, 100);
    EXPECT_DOUBLE_EQ(val(16), 5.6);
    EXPECT_EQ(form->surf.drawWidth(), 6);
    move(101, 100);  // slow: asks for 201, capped at 15, then at 5.6 + 4
    EXPECT_DOUBLE_EQ(val(16), 9.6);
    EXPECT_EQ(form->surf.drawWidth(), 10);
    EXPECT_EQ(pixel(100, 95), 0);
    EXPECT_EQ(pixel(100, 94), kWhite);
}

TEST_F(PenBrushes, NoPressDotAtTheLeftEdge) {
    menu("f1");
    down(0, 100);
    EXPECT_EQ(pixel(0, 100), kWhite);
}

TEST_F(PenBrushes, TailShrinksByEightyFivePercentUntilBelowFour) {
    menu("fu10");
    menu("f1");
    down(20, 100);
    move(20, 100);
    for (int i = 1; i <= 4; ++i) move(20.f + i, 100);  // slow: 5.6, 9.6, 13.6, 15, 15
    EXPECT_DOUBLE_EQ(val(16), 15);
    up(24, 100);
    // Fast moves: the speed asks for 1, the shrink limit allows c4 - 2, then 85 % floored.
    const double widths[] = {11, 7, 4};  // floor(.85*13), floor(.85*9), floor(.85*5)
    float x = 24;
    for (double w : widths) {
        x += 250;
        move(x, 100);
        ASSERT_TRUE(st().drawing);
        EXPECT_DOUBLE_EQ(val(16), w);
    }
    move(x + 250, 100);  // floor(.85 * 2) = 1 < 4
    EXPECT_FALSE(st().drawing);
    EXPECT_EQ(st().XW.d(), 0);
}

TEST_F(PenBrushes, TailEndsWithoutDrawingOnAMoveMoreThanATenthAfterRelease) {
    menu("fu100");
    menu("f1");
    down(50, 50);
    move(50, 50);
    move(51, 50);
    up(51, 50);
    EXPECT_TRUE(st().drawing);
    clock.now += 0.2;
    form->surf.setBackColor(kWhite);
    move(52, 50);
    EXPECT_FALSE(st().drawing);
    EXPECT_EQ(count(0, 0, 0, 319, 239), 0);
}

TEST_F(PenBrushes, SmallPenTailEndsOnTheFirstMoveAfterRelease) {
    menu("fu3");
    menu("f1");
    down(50, 50);
    move(50, 50);
    move(51, 50);
    up(51, 50);
    move(52, 50);
    EXPECT_FALSE(st().drawing);
}

TEST_F(PenBrushes, SecondBlotDrawsWithThePreviousMovesWidth) {
    menu("fu10");
    menu("f3");
    down(100, 100);
    move(100, 100);
    EXPECT_EQ(form->surf.drawWidth(), 6);  // 0.56 * pen, set by the width step after the brush
    move(101, 100);
    EXPECT_DOUBLE_EQ(val(16), 15);
    EXPECT_EQ(st().sabun.d(), 20);
    EXPECT_EQ(pixel(100, 97), 0);  // the segment is 6 wide
    EXPECT_EQ(pixel(100, 96), kWhite);
    EXPECT_EQ(form->surf.drawWidth(), 15);
}

TEST_F(PenBrushes, RotationDotsLieThreeStrokeWidthsAwayAndAdvance) {
    menu("fu10");
    menu("f4");
    down(150, 120);
    move(150, 120);
    EXPECT_DOUBLE_EQ(st().ta.d(), 0.4);
    // The centre of the painted dot is 24 pixels from the mouse point, 8 wide.
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            if (pixel(x, y) == 0) sx += x, sy += y, ++n;
    EXPECT_EQ(n, 49);  // one dot 8 wide: the width step ran before the brush
    EXPECT_NEAR(std::hypot(sx / n - 150, sy / n - 120), 24, 1.0);
    EXPECT_GT(sy / n, 120);  // small angles lie below the point
    EXPECT_EQ(pixel(150, 120), kWhite);
    move(150, 120);
    EXPECT_DOUBLE_EQ(st().ta.d(), 0.8);
}

TEST_F(PenBrushes, FirstBlotGrowsAndShrinksWithinItsLimits) {
    // Pen 100: the press sets 80, the first move 56. Slow moves may grow by
    // at most 16 up to 1.5 x pen; fast moves (asking for 1) shrink by at most 8.
    start(600, 400);
    menu("fu100");
    menu("f2");
    down(100, 200);
    move(100, 200);
    EXPECT_DOUBLE_EQ(val(16), 56);
    const struct {
        float dx;
        double w;
    } steps[] = {
        {1, 72},    {1, 88},     {1, 104},   {1, 120}, {1, 136}, {1, 150}, {1, 150},  // growth, then the pen cap
        {250, 142}, {-250, 134}, {250, 126},                                          // shrink limit
    };
    float x = 100;
    for (const auto& s : steps) {
        x += s.dx;
        move(x, 200);
        EXPECT_DOUBLE_EQ(val(16), s.w) << "after a step of " << s.dx;
        EXPECT_EQ(st().sabun.d(), 4);
    }
}

TEST_F(PenBrushes, FirstBlotShrinkLimitWinsOverThePenCap) {
    start(600, 400);
    menu("fu100");
    menu("f2");
    down(100, 200);
    move(100, 200);
    for (int i = 1; i <= 7; ++i) move(100.f + i, 200);  // up to 150
    menu("fu10");                                       // the cap drops to 15, but one move may only lose 8
    move(108, 200);
    EXPECT_DOUBLE_EQ(val(16), 142);
}

TEST_F(PenBrushes, FirstBlotSetsItsWidthBeforeItsSegment) {
    // The second move asks 56 + 16 = 72, so its segment is 72 wide (36 each
    // side of the line), not the 56 of the previous move.
    start(600, 400);
    menu("fu100");
    menu("f2");
    down(100, 200);
    move(100, 200);
    EXPECT_EQ(count(0, 0, 0, 599, 399), 0);  // the first move draws nothing
    move(101, 200);
    EXPECT_EQ(pixel(100, 164), 0);
    EXPECT_EQ(pixel(101, 236), 0);
    EXPECT_EQ(pixel(100, 163), kWhite);
    EXPECT_EQ(pixel(101, 237), kWhite);
}

TEST_F(PenBrushes, FirstBlotDrawsNothingAfterRelease) {
    menu("fu10");
    menu("f2");
    down(100, 100);
    move(100, 100);
    move(120, 100);
    up(120, 100);
    EXPECT_FALSE(st().drawing);  // no tail for the blot
    EXPECT_EQ(st().XW.d(), 0);
    const QImage before = form->surf.image();
    for (float x : {140.f, 200.f, 201.f}) move(x, 150);
    EXPECT_EQ(form->surf.image(), before);
    EXPECT_FALSE(st().drawing);
}
