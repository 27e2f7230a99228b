// The colour step of every mode. The draws are predicted from a copy of the
// program's random source, so each expectation follows the stated formula.
#include "form_fixture.h"

#include <QFile>

#include <cmath>

using namespace pmtest;
using pm::Num;

using ColourModes = FormTest;

TEST_F(ColourModes, WalkStepsAndBounds) {
    struct Case {
        int mode;
        double start;
        int sign;
    };
    const Case cases[] = {{4, 100, 1}, {7, 254, 1}, {5, 1.5, -1}, {6, 250, 1}, {7, 3, -1}, {4, 128, -1}};
    for (const auto& c : cases) {
        menu("i", c.mode);
        for (int ch = 1; ch <= 3; ++ch) {
            setVal(ch + 6, Num::dbl(c.start));
            setVal(ch + 12, Num::integer(c.sign));
        }
        for (int step = 0; step < 20; ++step) {
            pm::RandomSource peek = form->rnd;
            double before[4] = {0, val(7), val(8), val(9)};
            int signBefore[4] = {0, static_cast<int>(val(13)), static_cast<int>(val(14)), static_cast<int>(val(15))};
            bool wasDouble[4] = {};
            for (int ch = 1; ch <= 3; ++ch)
                wasDouble[ch] = st().vals[static_cast<size_t>(ch + 6)].kind() == Num::Kind::Double;
            move(10, 10);
            for (int ch = 1; ch <= 3; ++ch) {
                double q = static_cast<float>(8 * peek());
                // The step is a single; a channel that held a double stays
                // one, and one set to a bound (an integer) becomes a single.
                const float delta = static_cast<float>(ch * signBefore[ch] * (c.mode - q));
                double next =
                    wasDouble[ch] ? before[ch] + delta : static_cast<float>(static_cast<float>(before[ch]) + delta);
                double expect = next < 1 ? 0 : (next > 255 ? 255 : next);
                int expectSign = next < 1 ? 1 : (next > 255 ? -1 : signBefore[ch]);
                ASSERT_DOUBLE_EQ(val(ch + 6), expect) << "mode " << c.mode << " channel " << ch;
                ASSERT_EQ(val(ch + 12), expectSign);
            }
            EXPECT_EQ(form->surf.foreColor,
                      pm::packColor(std::lround(val(7)), std::lround(val(8)), std::lround(val(9))));
        }
    }
}

TEST_F(ColourModes, WalkStepIsASingleAndKeepsADoubleChannelDouble) {
    // Red holds a whole number, green a single, blue a double (as a fraction
    // read from the settings file is): after one step red and green are
    // singles, written with at most 7 digits, and blue stays a double.
    menu("i4");
    setVal(7, Num::integer(100));
    setVal(8, Num::single(100.5));
    setVal(9, Num::dbl(100.25));
    for (int ch = 13; ch <= 15; ++ch) setVal(ch, Num::integer(ch == 14 ? -1 : 1));
    const double start[4] = {0, 100, 100.5, 100.25};
    pm::RandomSource peek = form->rnd;
    move(10, 10);
    float step[4];
    for (int ch = 1; ch <= 3; ++ch) {
        const float q = static_cast<float>(8 * peek());
        step[ch] = static_cast<float>(ch * (ch == 2 ? -1 : 1)) * (4.0f - q);
    }
    const float red = 100.0f + step[1], green = 100.5f + step[2];
    EXPECT_EQ(st().vals[7].kind(), Num::Kind::Single);
    EXPECT_EQ(val(7), red);
    EXPECT_EQ(st().vals[8].kind(), Num::Kind::Single);
    EXPECT_EQ(val(8), green);
    EXPECT_EQ(st().vals[9].kind(), Num::Kind::Double);
    EXPECT_EQ(val(9), start[3] + static_cast<double>(step[3]));

    ASSERT_TRUE(form->shutdown().isEmpty());
    QFile f(form->settingsPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> fields = f.readAll().trimmed().split(',');
    ASSERT_EQ(fields.size(), 9);
    EXPECT_EQ(fields[0].toStdString(), pm::formatPlain(red, 7));
    EXPECT_EQ(fields[1].toStdString(), pm::formatPlain(green, 7));
    EXPECT_EQ(fields[2].toStdString(), pm::formatPlain(val(9), 15));
    EXPECT_GT(fields[2].size(), 9);  // more digits than a single has
    for (int i = 0; i < 2; ++i) {
        int digits = 0;
        for (char d : fields[i]) digits += d >= '0' && d <= '9';
        EXPECT_LE(digits, 7) << fields[i].toStdString();
    }
}

TEST_F(ColourModes, WalkFirstStepRangesAndAStillSign) {
    menu("i4");
    for (int ch = 1; ch <= 3; ++ch) setVal(ch + 6, Num::integer(100)), setVal(ch + 12, Num::integer(1));
    setVal(15, Num::integer(0));
    move(5, 5);
    EXPECT_GT(val(7), 96);
    EXPECT_LE(val(7), 104);
    EXPECT_GT(val(8), 92);
    EXPECT_LE(val(8), 108);
    for (int i = 0; i < 50; ++i) move(5, 5);
    EXPECT_EQ(val(9), 100);  // sign 0 holds the channel
}

TEST_F(ColourModes, RandomModeDrawsThreeSinglesPerMoveAndNoneInOtherModes) {
    menu("i3");
    pm::RandomSource peek = form->rnd;
    move(1, 1);
    for (int ch = 7; ch <= 9; ++ch) {
        EXPECT_EQ(val(ch), std::floor(peek() * 256));
        EXPECT_EQ(st().vals[static_cast<size_t>(ch)].kind(), Num::Kind::Single);
    }
    for (const char* m : {"i1", "i2", "i8", "i9", "i10", "i11"}) {
        menu(m);
        auto drawn = form->rnd.drawn();
        move(3, 3);
        EXPECT_EQ(form->rnd.drawn(), drawn) << m;
    }
}

TEST_F(ColourModes, ChangeModeFixesARandomColourAtMouseDown) {
    menu("i2");
    pm::RandomSource peek = form->rnd;
    down(10, 10);
    const double r = std::floor(peek() * 256);
    EXPECT_EQ(val(7), r);
    move(20, 20);
    move(30, 30);
    EXPECT_EQ(val(7), r);
}

TEST_F(ColourModes, InkWashGreyFromTheDistance) {
    struct Case {
        int mode;
        float x;
        int grey;
    };
    // Outside a stroke the distance is measured from (0, 0).
    const Case cases[] = {{8, 9, 0},    {8, 10, 1},    {8, 136, 253}, {8, 137, 255}, {9, 60, 251},
                          {9, 61, 255}, {10, 35, 251}, {10, 36, 255}, {10, 300, 255}};
    for (const auto& c : cases) {
        menu("i", c.mode);
        move(c.x, 0);
        EXPECT_EQ(val(7), c.grey) << c.mode << " at " << c.x;
        EXPECT_EQ(form->surf.foreColor, pm::packColor(c.grey, c.grey, c.grey));
    }
}

TEST_F(ColourModes, InkWashFirstMoveOfAStrokeIsMeasuredFromTheCorner) {
    menu("i8");
    down(100, 0);
    move(100, 0);
    EXPECT_EQ(val(7), 181);  // 2 * (100 - 10) + 1
    move(103, 4);
    EXPECT_EQ(val(7), 0);  // 5 pixels from the previous point
}

TEST_F(ColourModes, InkWashLeavesTheColourWhenTheDistanceIsNoNumber) {
    // An infinite point measured from an infinite previous point: the
    // distance is NaN, which must not become a grey.
    const float inf = INFINITY;
    const struct { float fromX, fromY, x, y; } cases[] = {{inf, 0, inf, 0}, {0, -inf, 0, -inf}, {-inf, inf, -inf, inf}};
    for (int mode = 8; mode <= 10; ++mode) {
        for (const auto& c : cases) {
            start();
            menu("i", mode);
            for (int ch = 7; ch <= 9; ++ch) setVal(ch, Num::integer(100));
            st().XW = Num::single(c.fromX);
            st().YW = Num::single(c.fromY);
            move(c.x, c.y);
            for (int ch = 7; ch <= 9; ++ch) EXPECT_EQ(val(ch), 100) << "mode " << mode << " channel " << ch;
            EXPECT_EQ(form->surf.foreColor, pm::packColor(100, 100, 100)) << "mode " << mode;
        }
    }
}

TEST_F(ColourModes, InkWashSwatchShowsTheGreyBeforeTheSliderIsStored) {
    menu("i8");
    move(10, 0);  // grey 1
    form->userMovedSlider(1, 200);
    EXPECT_EQ(form->ctl.swatch, pm::packColor(1, 1, 1));
    EXPECT_EQ(val(7), 200);
    form->userMovedSlider(2, 30);
    EXPECT_EQ(form->ctl.swatch, pm::packColor(200, 200, 200));
}

TEST_F(ColourModes, PickOverBlackWithSlidersAtZeroRunsNoHandler) {
    menu("black");
    menu("i11");
    move(50, 50);
    EXPECT_EQ(val(7) + val(8) + val(9), 0);
    EXPECT_EQ(form->ctl.swatch, kWhite);  // no slider moved, so the swatch was not repainted
    EXPECT_EQ(st().rb.d(), 0);
}

TEST_F(ColourModes, PickFollowsTheSurfaceAndAFailedReadGivesTheFixedColour) {
    form->surf.setDrawWidth(1);
    form->surf.pset(40, 41, pm::packColor(10, 20, 30));
    menu("i11");
    move(40.4f, 40.5f);  // halves round to even: (40, 40) is still white
    EXPECT_EQ(val(7), 255);
    move(39.6f, 41.4f);
    EXPECT_EQ(form->ctl.slider(1), 10);
    EXPECT_EQ(form->ctl.slider(2), 20);
    EXPECT_EQ(form->ctl.slider(3), 30);
    EXPECT_EQ(form->ctl.swatch, pm::packColor(10, 20, 30));
    move(-5, 10);
    EXPECT_EQ(st().rb.d(), -1);
    EXPECT_EQ(val(7), 255);
    EXPECT_EQ(val(8), 255);
    EXPECT_EQ(val(9), 1);
    EXPECT_EQ(form->ctl.swatch, pm::packColor(255, 255, 1));
}

TEST_F(ColourModes, SingleModeTakesASliderAtTheNextMove) {
    form->userMovedSlider(1, 200);
    move(10, 10);
    EXPECT_EQ(form->surf.foreColor, 200);
}

TEST_F(ColourModes, SwatchShowsTheInkWashGreyOnlyInModesEightToTen) {
    // Red holds 90.5, which is not a slider position: the grey is that value
    // rounded half to even, and the slider colour otherwise.
    const struct {
        int mode;
        int swatch;
    } cases[] = {
        {7, pm::packColor(0, 30, 0)},    {8, pm::packColor(90, 90, 90)}, {9, pm::packColor(90, 90, 90)},
        {10, pm::packColor(90, 90, 90)}, {11, pm::packColor(0, 30, 0)},
    };
    for (const auto& c : cases) {
        start();
        menu("i", c.mode);
        setVal(7, Num::dbl(90.5));
        form->userMovedSlider(2, 30);
        EXPECT_EQ(form->ctl.swatch, c.swatch) << "mode " << c.mode;
        EXPECT_EQ(val(8), 30) << "mode " << c.mode;
    }
}

TEST_F(ColourModes, RandomModeMouseDownDrawsInItsOwnNewColour) {
    // The brush pen's press dot shows the colour mouse-down picks: the next
    // three draws, not the colour of the last hover move.
    menu("i3");
    menu("f1");
    menu("fu10");
    move(30, 30);
    const int hover = form->surf.foreColor;
    pm::RandomSource peek = form->rnd;
    const auto drawn = form->rnd.drawn();
    down(100, 100);
    EXPECT_EQ(form->rnd.drawn() - drawn, 3u);
    double ch[3];
    for (double& v : ch) v = std::floor(peek() * 256);
    const int want = pm::packColor(static_cast<int>(ch[0]), static_cast<int>(ch[1]), static_cast<int>(ch[2]));
    ASSERT_NE(want, hover);
    EXPECT_EQ(pixel(100, 100), want);
    EXPECT_EQ(form->surf.foreColor, want);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(val(7 + c), ch[c]);
}
