// The pictures of the brush and filter menus: drawn apart from the form,
// they depend on nothing of it but the colour a stroke would start with, and
// leave its picture, its history and its random draws as they were.
#include "preview/menu_pictures.h"
#include "brushes/brush_table.h"
#include "filters/filter_table.h"
#include "form_fixture.h"
#include "stroke/colour_modes.h"

#include <tuple>

using namespace pmtest;
using pm::Num;

namespace {

using MenuPictures = FormTest;

bool holds(const QImage& img, int packed) {
    const QRgb want = pm::packedToPixel(packed);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == want) return true;
    return false;
}

// The colour a stroke would start with is the one the form's own press
// gives, in every mode: the sliders in mode 1, a random colour in modes 2
// and 3 (from a copy of the form's source here), else the drawing colour.
TEST_F(MenuPictures, StartColourIsWhatAPressStartsWith) {
    for (int m = 1; m <= pm::kColourModeCount; ++m) {
        menu("i", m);
        form->userMovedSlider(1, 200);
        form->userMovedSlider(2, 10);
        form->userMovedSlider(3, 90);
        setVal(pm::kRed, Num::dbl(33.4));
        setVal(pm::kGreen, Num::integer(140));
        setVal(pm::kBlue, Num::single(251));
        pm::RandomSource peek = form->rnd;
        const int want = pm::strokeStartColour(st(), form->ctl, peek);
        down(50, 50);
        EXPECT_EQ(form->surf.foreColor, want) << "mode " << m;
        up(50, 50);
    }
}

// Two forms that differ in everything but that colour (brush, width, mode,
// background, picture, history, the brushes' angles and working colours,
// the random draws) get the same pictures; another colour gives another wave.
TEST_F(MenuPictures, DependOnTheStartColourAlone) {
    form->userMovedSlider(1, 30);
    form->userMovedSlider(2, 70);
    form->userMovedSlider(3, 200);
    pm::MenuPictures plain;
    const std::vector<QImage> first = plain.newBrushes(st(), form->ctl);
    const std::vector<QImage> filters = plain.newFilters();

    pm::FormConfig cfg;
    cfg.screenWidth = 200;
    cfg.screenHeight = 150;
    cfg.folder = dir.path();
    pm::Form1 other(cfg, clock, dialog, box);
    other.startup();
    other.clickMenu("black");
    for (const char* item : {"i3", "f5", "fu40", "f33", "f4", "f41"}) {
        other.clickMenu(item);
        other.mouseDown(1, 0, 20, 20);
        for (int i = 1; i < 8; ++i) other.mouseMove(1, 0, 20.f + 9 * i, 20.f + 5 * i);
        other.mouseUp(1, 0, 90, 60);
    }
    other.clickMenu("g24");
    other.clickMenu("i4");
    other.st.vals[pm::kRed] = Num::integer(30);
    other.st.vals[pm::kGreen] = Num::integer(70);
    other.st.vals[pm::kBlue] = Num::integer(200);
    pm::MenuPictures busy;
    const std::vector<QImage> second = busy.newBrushes(other.st, other.ctl);
    ASSERT_EQ(first.size(), static_cast<size_t>(pm::kBrushCount));
    ASSERT_EQ(second.size(), first.size());
    for (size_t b = 0; b < first.size(); ++b) EXPECT_EQ(first[b], second[b]) << "brush " << b;
    EXPECT_EQ(busy.newFilters(), filters);

    other.st.vals[pm::kGreen] = Num::integer(160);
    const QImage green = busy.newBrushes(other.st, other.ctl)[0];
    EXPECT_NE(green, first[0]);
    EXPECT_TRUE(holds(first[0], pm::packColor(30, 70, 200)));
    EXPECT_TRUE(holds(green, pm::packColor(30, 160, 200)));
}

// A session draws the same picture and the same random numbers, and keeps
// the same history, whether or not the menus' pictures were made in it.
TEST_F(MenuPictures, LeaveTheSessionAsItWas) {
    auto session = [&](bool pictures) {
        start();
        menu("i", 3);
        for (int b : {5, 27, 41, 1}) {
            menu("f", b);
            clock.now = 36000;
            down(30, 40);
            for (int i = 1; i < 12; ++i) move(30.f + 15 * i, 40.f + 7 * i);
            up(200, 117);
            clock.now = 36001;
            move(200, 117);
            if (pictures && b == 27) {
                pm::MenuPictures p;
                p.newBrushes(st(), form->ctl);
                p.newFilters();
            }
        }
        menu("g", 1);
        return std::make_tuple(form->surf.image(), form->rnd.drawn(), form->rnd(), form->history().undoSteps());
    };
    const auto without = session(false);
    const auto with = session(true);
    EXPECT_EQ(std::get<0>(with), std::get<0>(without));
    EXPECT_EQ(std::get<1>(with), std::get<1>(without));
    EXPECT_EQ(std::get<2>(with), std::get<2>(without));
    EXPECT_EQ(std::get<3>(with), std::get<3>(without));
}

// Drawn once: asked again, the brush pictures are made again only when the
// colour a stroke would start with has changed.
TEST_F(MenuPictures, MadeAgainOnlyForANewColour) {
    pm::MenuPictures p;
    const auto due = [&] { return !p.newBrushes(st(), form->ctl).empty(); };
    const auto stroke = [&] {
        down(40, 40);
        for (int i = 1; i < 6; ++i) move(40.f + 10 * i, 40);
        up(90, 40);
    };
    EXPECT_TRUE(due());
    menu("f", 9);
    menu("fu", 40);
    stroke();  // mode 1: the sliders decide, and they stay
    EXPECT_FALSE(due());
    form->userMovedSlider(2, form->ctl.slider(2) + 40);
    EXPECT_TRUE(due());
    EXPECT_EQ(p.brushColour(), pm::packColor(form->ctl.slider(1), form->ctl.slider(2), form->ctl.slider(3)));
    EXPECT_FALSE(due());
    menu("i", 3);  // random: the pictures' own first draw, the same each time
    due();
    stroke();
    EXPECT_FALSE(due());
    menu("i", 5);  // a walk goes on from the drawing colour, which the stroke moves
    due();
    stroke();
    EXPECT_TRUE(due());
}

// Every filter's picture is the filter run over the sample, in menu order,
// and every filter changes the sample.
TEST_F(MenuPictures, EachFilterOverTheSample) {
    pm::MenuPictures p;
    const std::vector<QImage> all = p.newFilters();
    EXPECT_TRUE(p.newFilters().empty()) << "made twice";
    const QImage sample = pm::filterSample();
    ASSERT_EQ(all.size(), static_cast<size_t>(pm::kFilterCount));
    for (int g = 1; g <= pm::kFilterCount; ++g) {
        const QImage& shown = all[static_cast<size_t>(g - 1)];
        EXPECT_EQ(shown, pm::filterPicture(g)) << "filter " << g;
        EXPECT_NE(shown, sample) << "filter " << g;
        EXPECT_EQ(shown.size(), pm::kMenuPictureSize);
    }
}

}  // namespace
