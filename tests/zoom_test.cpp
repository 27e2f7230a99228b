// The view's zoom and pan under the offscreen platform: strokes through the
// window's events paint the picture exactly as at 100 %, a pan paints
// nothing, what shows is the zoomed picture, and the width keys and the
// pointer follow the pen.
#include "base/quiet_services.h"
#include "gui/colour_slider.h"
#include "gui/main_window.h"
#include "gui/view_zoom.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(ViewZoom, StepsRunThroughTheListWithTheFitBetweenAndStopAtTheEnds) {
    struct Case {
        QSize view;
        double from;
        int direction;
        double want;
    };
    // A 400 x 300 picture in a 400 x 250 view fits at 250/300.
    const double fit = 250.0 / 300;
    const Case cases[] = {
        {{400, 250}, 1, 1, 2},     {{400, 250}, 2, 1, 4},        {{400, 250}, 8, 1, 16},
        {{400, 250}, 16, 1, 16},   {{400, 250}, 1, -1, fit},     {{400, 250}, fit, -1, 0.5},
        {{400, 250}, 0.5, 1, fit}, {{400, 250}, 0.25, -1, 0.25}, {{400, 250}, 0.5, -1, 0.25},
        {{800, 600}, 1, -1, 0.5},  // the whole picture shows: no fit
    };
    for (const Case& c : cases) {
        pm::ViewZoom z;
        z.setSizes({400, 300}, c.view, 15);
        z.zoomTo(c.from, {});
        EXPECT_DOUBLE_EQ(z.nextZoom(c.direction), c.want) << c.from << " by " << c.direction;
    }
}

TEST(ViewZoom, ZoomKeepsThePointUnderTheAnchorAndHundredIsTheUnscrolledView) {
    pm::ViewZoom z;
    z.setSizes({400, 300}, {400, 250}, 15);
    EXPECT_FALSE(z.canPan());  // at 100 % nothing scrolls, though the picture is taller
    ASSERT_TRUE(z.zoomTo(4, {100, 60}));
    EXPECT_EQ(z.toPicture({100, 60}), QPointF(100, 60));
    EXPECT_EQ(z.offset(), QPoint(300, 180));
    EXPECT_TRUE(z.horizontalBar() && z.verticalBar());
    EXPECT_EQ(z.visible(), QSize(385, 235));
    // A view pixel is a quarter of a picture pixel, and a picture pixel four view pixels.
    EXPECT_EQ(z.toPicture({101, 61}), QPointF(100.25, 60.25));
    EXPECT_EQ(z.toView(QRect(100, 60, 1, 1)), QRect(100, 60, 4, 4));
    EXPECT_EQ(z.toPictureRect(QRect(101, 61, 4, 4)), QRect(100, 60, 2, 2));
    // Scrolling stops at the picture's far edges.
    z.scrollTo({100000, -5});
    EXPECT_EQ(z.offset(), QPoint(1600 - 385, 0));
    ASSERT_TRUE(z.zoomTo(1, {200, 100}));
    EXPECT_EQ(z.offset(), QPoint(0, 0));
    EXPECT_EQ(z.toPicture({37, 41}), QPointF(37, 41));
    EXPECT_FALSE(z.canPan());
}

void send(QWidget* w, QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons held,
          Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, p, w->mapToGlobal(p), button, held, mods);
    QApplication::sendEvent(w, &e);
}

void wheel(QWidget* w, QPointF p, int delta, Qt::KeyboardModifiers mods) {
    QWheelEvent e(p, w->mapToGlobal(p), QPoint(), QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

struct Session {
    QTemporaryDir dir;
    pm::FormConfig cfg;
    pm::SetClock clock;
    pm::CancelledFileDialog dialog;
    pm::NoMessageBox box;
    std::unique_ptr<pm::Form1> form;
    std::unique_ptr<pm::MainWindow> win;
    double scale = 1;
    Session() {
        scale = QGuiApplication::primaryScreen()->devicePixelRatio();
        cfg.screenWidth = static_cast<int>(std::lround(400 * scale));
        cfg.screenHeight = static_cast<int>(std::lround(300 * scale));
        cfg.folder = dir.path();
        form = std::make_unique<pm::Form1>(cfg, clock, dialog, box);
        form->startup();
        win = std::make_unique<pm::MainWindow>(*form, 15.0, scale);
        win->setCloseHandler([] {});
        win->resize(400, 300);
        win->show();
    }
    pm::SurfaceView* view() const { return win->view(); }
    // The view's point (its own coordinates) whose picture coordinates are p.
    QPointF at(QPointF p) const {
        const pm::ViewZoom& z = view()->zoom();
        return (p * z.zoom() - QPointF(z.offset())) / scale;
    }
    // A stroke through the points, given in picture coordinates.
    void stroke(const std::vector<QPointF>& points, Qt::MouseButton button = Qt::LeftButton) {
        send(view(), QEvent::MouseButtonPress, at(points.front()), button, button);
        for (const QPointF& p : points) send(view(), QEvent::MouseMove, at(p), Qt::NoButton, button);
        send(view(), QEvent::MouseButtonRelease, at(points.back()), button, Qt::NoButton);
        win->presentNow();
    }
};

// Each brush draws the same at 400 % (and 200 %) as at 100 % when the
// pointer's picture coordinates are the same, quarters of a pixel included.
TEST(ZoomedStroke, PaintsThePictureExactlyAsAtHundred) {
    struct Case {
        const char* brush;
        const char* width;
    };
    const Case cases[] = {{"f0", "fu10"},  {"f1", "fu20"}, {"f5", "fu5"},  {"f12", "fu3"},
                          {"f28", "fu15"}, {"f33", "fu8"}, {"f40", "fu40"}};
    std::vector<QPointF> points;
    for (int i = 0; i < 24; ++i) points.emplace_back(150 + 2.25 * i, 90 + 1.75 * i + 0.5 * (i % 3));
    for (const Case& c : cases) {
        for (double zoom : {4.0, 2.0}) {
            Session plain, zoomed;
            for (Session* s : {&plain, &zoomed}) {
                s->win->action(c.brush)->trigger();
                s->win->action(c.width)->trigger();
            }
            zoomed.view()->zoomAround(zoom, zoomed.at({170, 110}));
            ASSERT_EQ(zoomed.view()->zoom().zoom(), zoom);
            ASSERT_NE(zoomed.view()->zoom().offset(), QPoint());
            plain.stroke(points);
            zoomed.stroke(points);
            ASSERT_NE(plain.form->surf.image(), Session().form->surf.image()) << c.brush << " drew nothing";
            EXPECT_EQ(zoomed.form->surf.image(), plain.form->surf.image()) << c.brush << " at " << zoom;
        }
    }
}

// A pan by the middle button or by the left with Space held scrolls the
// view and leaves the picture and its history as they were; where the view
// cannot pan (at 100 %) the middle button draws as it always has.
TEST(ZoomedStroke, APanLeavesThePictureUntouchedAndAtHundredTheMiddleButtonDraws) {
    struct Case {
        double zoom;
        Qt::MouseButton button;
        bool space;
        bool pans;
    };
    const Case cases[] = {
        {4, Qt::MiddleButton, false, true},    {4, Qt::LeftButton, true, true},
        {0.5, Qt::MiddleButton, false, false},  // the whole picture shows: nothing to pan
        {1, Qt::MiddleButton, false, false},   {1, Qt::LeftButton, true, false},
    };
    for (const Case& c : cases) {
        Session s;
        s.win->action("fu10")->trigger();
        s.view()->zoomAround(c.zoom, {100, 100});
        const QImage before = s.form->surf.image();
        const QPoint offset = s.view()->zoom().offset();
        const auto steps = s.form->history().undoSteps();
        if (c.space) QTest::keyPress(s.view(), Qt::Key_Space);
        send(s.view(), QEvent::MouseButtonPress, {200, 150}, c.button, c.button);
        for (int i = 1; i <= 10; ++i)
            send(s.view(), QEvent::MouseMove, {200.0 - 7 * i, 150.0 - 5 * i}, Qt::NoButton, c.button);
        send(s.view(), QEvent::MouseButtonRelease, {130, 100}, c.button, Qt::NoButton);
        if (c.space) QTest::keyRelease(s.view(), Qt::Key_Space);
        s.win->presentNow();
        if (c.pans) {
            EXPECT_EQ(s.form->surf.image(), before) << c.zoom;
            EXPECT_EQ(s.form->history().undoSteps(), steps);
            EXPECT_EQ(s.view()->zoom().offset(), offset + QPoint(70, 50) * s.scale) << c.zoom;
        } else {
            EXPECT_NE(s.form->surf.image(), before) << "zoom " << c.zoom << " button " << c.button;
            EXPECT_EQ(s.view()->zoom().offset(), offset);
        }
    }
}

// A Space let go while the window was not active no longer pans: the drag paints.
TEST(ZoomedStroke, ASpaceLetGoElsewhereNoLongerPans) {
    Session s;
    s.view()->zoomAround(4, {100, 100});
    QTest::keyPress(s.view(), Qt::Key_Space);
    QEvent away(QEvent::WindowDeactivate);
    QApplication::sendEvent(s.view(), &away);
    const QImage before = s.form->surf.image();
    s.stroke({{120, 110}, {125, 112}, {130, 115}});
    EXPECT_NE(s.form->surf.image(), before);
}

// Space held in the text box to pan types nothing there.
TEST(ZoomedStroke, SpaceHeldInTheTextBoxToPanTypesNothing) {
    Session s;
    s.win->action("moji")->trigger();
    s.win->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.win.get()));
    QTest::keyClicks(s.win->text1(), QStringLiteral("ab"));
    s.view()->zoomAround(4, {100, 100});
    const QPoint offset = s.view()->zoom().offset();
    QTest::keyPress(s.win->text1(), Qt::Key_Space);
    QTest::keyPress(s.win->text1(), Qt::Key_Space, Qt::NoModifier, -1);
    send(s.view(), QEvent::MouseButtonPress, {200, 150}, Qt::LeftButton, Qt::LeftButton);
    send(s.view(), QEvent::MouseMove, {190, 150}, Qt::NoButton, Qt::LeftButton);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(s.win->text1(), &repeat);
    send(s.view(), QEvent::MouseButtonRelease, {190, 150}, Qt::LeftButton, Qt::NoButton);
    QTest::keyRelease(s.win->text1(), Qt::Key_Space);
    EXPECT_NE(s.view()->zoom().offset(), offset);
    EXPECT_EQ(s.win->text1()->text(), QStringLiteral("ab"));
    EXPECT_EQ(s.form->ctl.text1, QStringLiteral("ab"));
    // A Space typed with no pan stays.
    QTest::keyClick(s.win->text1(), Qt::Key_Space);
    EXPECT_EQ(s.win->text1()->text(), QStringLiteral("ab "));
}

// What shows at 400 % and 200 %, after strokes and a pan, is each picture
// pixel as a square of whole device pixels, wherever no control covers it.
TEST(ZoomedStroke, TheViewShowsEachPixelAsASquare) {
    Session s;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s.win.get()));
    for (double zoom : {4.0, 2.0}) {
        s.view()->zoomAround(zoom, {120, 90});
        s.win->action("f0")->trigger();
        s.win->action("fu10")->trigger();
        s.stroke({{110, 80}, {118, 85}, {126, 95}, {130, 99}});
        s.win->action("f5")->trigger();
        s.stroke({{125, 90}, {122, 93}});
        s.view()->horizontalBar()->setValue(s.view()->horizontalBar()->value() + 7);
        s.stroke({{135, 92}, {139, 96}});
        QTest::qWait(60);
        const pm::ViewZoom& z = s.view()->zoom();
        QWidget* v = s.view();
        // What the screen holds, repaints and all; on a scaled screen, where
        // the offscreen screen's grab is of the window's own pixels, the view
        // drawn again into a picture of its device pixels.
        const bool scaled = s.scale != 1;
        const QImage shown = (scaled ? v->grab() : s.win->screen()->grabWindow(s.win->winId()))
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        const QPoint origin = scaled ? QPoint() : v->mapTo(s.win.get(), QPoint(0, 0));
        QRegion controls;
        for (QWidget* c : v->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (c->isVisible()) controls += QRect(c->geometry().topLeft() * s.scale, c->geometry().size() * s.scale);
        const QImage& img = s.form->surf.image();
        int wrong = 0, checked = 0;
        for (int y = 0; y < z.visible().height(); ++y)
            for (int x = 0; x < z.visible().width(); ++x) {
                if (controls.contains(QPoint(x, y))) continue;
                const QPoint p(static_cast<int>(std::floor((x + z.offset().x()) / zoom)),
                               static_cast<int>(std::floor((y + z.offset().y()) / zoom)));
                ++checked;
                if ((shown.pixel(origin.x() + x, origin.y() + y) & 0xffffff) != (img.pixel(p) & 0xffffff)) ++wrong;
            }
        EXPECT_GT(checked, 10000);
        EXPECT_EQ(wrong, 0) << "at " << zoom;
    }
}

// Ctrl with the wheel zooms about the pointer, over a slider too, and moves no slider.
TEST(ZoomedStroke, CtrlWheelZoomsAboutThePointerAndMovesNoSlider) {
    Session s;
    pm::ColourSlider* slider = s.win->slider(2);
    const int value = slider->value();
    const QPointF p = s.at({250, 200});
    wheel(s.view(), p, 120, Qt::ControlModifier);
    EXPECT_EQ(s.view()->zoom().zoom(), 2);
    EXPECT_EQ(s.view()->zoom().toPicture(p * s.scale), QPointF(250, 200));
    const QPointF onSlider = slider->rect().center();
    wheel(slider, onSlider, 240, Qt::ControlModifier);
    EXPECT_EQ(s.view()->zoom().zoom(), 8);
    EXPECT_EQ(slider->value(), value);
    wheel(slider, onSlider, -120, Qt::ControlModifier);
    EXPECT_EQ(s.view()->zoom().zoom(), 4);
    // Ctrl+0 is 100 % again, unscrolled.
    s.win->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.win.get()));
    s.view()->setFocus();
    QTest::keyClick(s.win.get(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(s.view()->zoom().zoom(), 1);
    EXPECT_EQ(s.view()->zoom().offset(), QPoint());
    QTest::keyClick(s.win.get(), Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(s.view()->zoom().zoom(), 2);
    QTest::keyClick(s.win.get(), Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(s.win.get(), Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_LT(s.view()->zoom().zoom(), 1);  // the fit: the view is shorter than the picture
    EXPECT_GT(s.view()->zoom().zoom(), 0.5);
    EXPECT_FALSE(s.view()->horizontalBar()->isVisible() || s.view()->verticalBar()->isVisible());
}

// `[` and `]` choose the next width of the menu down and up, as choosing
// its item does, and stop at either end.
TEST(WidthKeys, StepThroughTheMenusWidthsAsItsItemsDo) {
    struct Case {
        const char* from;
        Qt::Key key;
        const char* item;  // what the key chooses; nullptr: the width stays
    };
    const Case cases[] = {
        {"fu10", Qt::Key_BracketRight, "fu15"},  {"fu10", Qt::Key_BracketLeft, "fu8"},
        {"fu1", Qt::Key_BracketLeft, nullptr},   {"fu100", Qt::Key_BracketRight, nullptr},
        {"fu80", Qt::Key_BracketRight, "fu100"}, {"fu2", Qt::Key_BracketLeft, "fu1"},
    };
    for (const Case& c : cases) {
        Session keys, menu;
        for (Session* s : {&keys, &menu}) s->win->action(c.from)->trigger();
        keys.win->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(keys.win.get()));
        QTest::keyClick(keys.win.get(), c.key);
        if (c.item) menu.win->action(c.item)->trigger();
        const std::string now = c.item ? c.item : c.from;
        EXPECT_EQ(keys.form->st.vals[pm::kPenWidth].toInt(), menu.form->st.vals[pm::kPenWidth].toInt()) << now;
        // The width the key chose draws as the item's does, and its mark follows on the moves.
        for (Session* s : {&keys, &menu}) s->stroke({{100, 100}, {140, 120}, {180, 110}});
        EXPECT_EQ(keys.form->surf.image(), menu.form->surf.image()) << now;
        EXPECT_TRUE(keys.win->action(now)->isChecked()) << now;
        EXPECT_EQ(keys.form->ctl.marks.width, menu.form->ctl.marks.width) << now;
    }
    // In the text box the brackets are typed.
    Session s;
    s.win->action("moji")->trigger();
    s.win->action("fu10")->trigger();
    QTest::keyClicks(s.win->text1(), QStringLiteral("[]"));
    EXPECT_EQ(s.win->text1()->text(), QStringLiteral("[]"));
    EXPECT_EQ(s.form->st.vals[pm::kPenWidth].toInt(), 10);
}

// The pointer shows the pen's circle for the brushes that lay their mark at
// the pointer, the plain pointer for the others and the busy one above all.
TEST(PenPointer, FollowsTheBrushTheWidthAndTheZoom) {
    struct Case {
        const char* brush;
        const char* width;
        double zoom;
        Qt::CursorShape want;
        int side;  // of the cursor's picture; 0: none
    };
    const Case cases[] = {
        {"f0", "fu10", 1, Qt::BitmapCursor, 15}, {"f0", "fu10", 4, Qt::BitmapCursor, 45},
        {"f2", "fu20", 2, Qt::BitmapCursor, 45}, {"f29", "fu5", 1, Qt::BitmapCursor, 10},
        {"f0", "fu100", 1, Qt::CrossCursor, 0},  // too large for a cursor: the view draws it
        {"f0", "fu30", 4, Qt::CrossCursor, 0},   {"f5", "fu10", 1, Qt::ArrowCursor, 0},
        {"f31", "fu10", 4, Qt::ArrowCursor, 0},  {"f39", "fu40", 1, Qt::ArrowCursor, 0},
    };
    for (const Case& c : cases) {
        Session s;
        s.win->action(c.brush)->trigger();
        s.win->action(c.width)->trigger();
        s.view()->zoomAround(c.zoom, {100, 100});
        const QCursor cur = s.view()->cursor();
        EXPECT_EQ(cur.shape(), c.want) << c.brush << " " << c.width << " at " << c.zoom;
        if (c.side) {
            EXPECT_EQ(cur.pixmap().width(), c.side) << c.brush << " " << c.width << " at " << c.zoom;
        }
        s.form->ctl.mousePointer = pm::kPointerBusy;
        s.win->sync();
        EXPECT_EQ(s.view()->cursor().shape(), Qt::WaitCursor);
        s.form->ctl.mousePointer = pm::kPointerDefault;
        s.win->sync();
        EXPECT_EQ(s.view()->cursor().shape(), c.want);
    }
}

// A circle too large for a cursor is drawn by the view where the pointer is,
// and a move repaints only the old and the new circle's squares.
TEST(PenPointer, ADrawnCircleFollowsThePointerAndLeavesNothingBehind) {
    Session s;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s.win.get()));
    s.win->action("fu100")->trigger();
    QWidget* v = s.view();
    send(v, QEvent::MouseMove, {200, 200}, Qt::NoButton, Qt::NoButton);
    QTest::qWait(60);
    auto shownAt = [&](QPoint p) {
        const QImage shown = s.win->screen()->grabWindow(s.win->winId()).toImage();
        return shown.pixel(v->mapTo(s.win.get(), p) * s.scale) & 0xffffff;
    };
    EXPECT_EQ(shownAt({200, 200}), 0xffffffU);  // the middle shows the picture
    EXPECT_NE(shownAt({250, 200}), 0xffffffU);  // the circle, 50 pixels out
    send(v, QEvent::MouseMove, {150, 220}, Qt::NoButton, Qt::NoButton);
    QTest::qWait(60);
    EXPECT_EQ(shownAt({250, 200}), 0xffffffU);
    EXPECT_NE(shownAt({200, 220}), 0xffffffU);
}

}  // namespace
