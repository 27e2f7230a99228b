// The window under the offscreen platform: caption, menus, a drag that
// draws, and check marks that follow the menus on the next move.
#include "base/quiet_services.h"
#include "gui/colour_slider.h"
#include "gui/dirty_tiles.h"
#include "gui/main_window.h"
#include "gui/qt_services.h"
#include "gui/timelapse_export.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Delivers one mouse event straight to the widget and returns when it has been handled, so a test
// may check the result on its next line. As in Qt, button is the one that changed, NoButton for a
// move, and held is what is down after the event, so a release passes NoButton there.
void send(QWidget* w, QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, p, w->mapToGlobal(p), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Answers the question before closing as told, counting the questions; any
// other box is answered No.
struct CloseBox : pm::NoMessageBox {
    pm::Answer answer = pm::Answer::No;
    // Lets a test prove that no question was put, not just that the outcome was right.
    int asked = 0;
    pm::Answer askYesNoCancel(const QString&, int) override {
        ++asked;
        return answer;
    }
};

// Each test gets a new form and a 400 by 300 window over it, with the settings folder in a
// temporary directory. The members are declared in the order they depend on each other:
// destruction runs backwards, so the window goes before the form it was given, and the form before
// its clock, dialog and box.
class Window : public ::testing::Test {
protected:
    void SetUp() override {
        cfg.screenWidth = 400;
        cfg.screenHeight = 300;
        cfg.folder = dir.path();
        form = std::make_unique<pm::Form1>(cfg, clock, dialog, box);
        form->startup();
        win = std::make_unique<pm::MainWindow>(*form, 15.0);
        closed = false;
        // Stands in for ending the program: the tests read the flag to learn whether a close went
        // through.
        win->setCloseHandler([this] { closed = true; });
        win->resize(400, 300);
        win->show();
    }
    QTemporaryDir dir;
    pm::FormConfig cfg;
    pm::SetClock clock;
    pm::CancelledFileDialog dialog;
    CloseBox box;
    std::unique_ptr<pm::Form1> form;
    std::unique_ptr<pm::MainWindow> win;
    bool closed = false;

    // One black stroke at width 10 across (100, 150) - (200, 150), then the
    // window active, so that keys reach it.
    void strokeInAnActiveWindow() {
        win->action("fu10")->trigger();
        QWidget* v = win->view();
        send(v, QEvent::MouseButtonPress, {100, 150}, Qt::LeftButton, Qt::LeftButton);
        send(v, QEvent::MouseMove, {120, 150}, Qt::NoButton, Qt::LeftButton);
        // This move runs from 120 to 200, so the pixel at 160 that the tests look at lies in the
        // middle of its segment.
        send(v, QEvent::MouseMove, {200, 150}, Qt::NoButton, Qt::LeftButton);
        send(v, QEvent::MouseButtonRelease, {200, 150}, Qt::LeftButton, Qt::NoButton);
        // A failed ASSERT leaves this helper but not the test that called it. Callers therefore
        // wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on without a stroke.
        ASSERT_EQ(form->surf.getPixel(160, 150), 0);
        win->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
    }
};

TEST_F(Window, CaptionAndMenusInOrder) {
    EXPECT_EQ(win->windowTitle(), QStringLiteral("Pelumover1.3"));
    QStringList captions;
    for (QAction* a : win->menuBar()->actions()) captions << a->text();
    EXPECT_EQ(captions, (QStringList{"メニュー", "画像処理", "色選択", "描画筆選択", "筆太さ"}));
    EXPECT_EQ(win->action("f45")->text(), QStringLiteral("二重同心円"));
    EXPECT_EQ(win->action("fu100")->text(), QStringLiteral("100"));
    // The key and click tests below rest on this range and page step: a page up from 100 gives
    // 105, and one from 253 stops at 255.
    EXPECT_EQ(win->slider(1)->maximum(), 255);
    EXPECT_EQ(win->slider(1)->pageStep(), 5);
    EXPECT_EQ(win->slider(2)->geometry(), QRect(16, 16, 49, 17));
}

// A menu taller than the screen (the offscreen one is 800 x 600; the brush
// menu has 46 items, the filters 33) shows every item at once in columns,
// read down each column and then the next, none off the screen.
TEST_F(Window, EveryMenuShowsAllItsItemsAtOnceInColumnsOnTheScreen) {
    const QRect screen = win->screen()->availableGeometry();
    // 46 items at 20 pixels each need 920 pixels, more than the 600 of the offscreen screen. On a
    // taller screen one column might do, and the test would prove nothing about columns.
    ASSERT_LT(screen.height(), 46 * 20) << "the screen is tall enough for the brush menu in one column";
    std::vector<QMenu*> menus;
    for (QAction* title : win->menuBar()->actions()) menus.push_back(title->menu());
    // This menu is not under a title of the menu bar, so it is found by its object name. A wrong
    // name gives null, which the loop catches before using it.
    menus.push_back(win->findChild<QMenu*>(QStringLiteral("jpgsave")));
    int columns = 0;
    for (QMenu* m : menus) {
        ASSERT_NE(m, nullptr);
        SCOPED_TRACE(m->title().toStdString());
        // popup returns at once, where exec would wait for a choice. The geometry is read after
        // the menu is exposed, when its layout is settled.
        m->popup(win->mapToGlobal(QPoint(0, 0)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m));
        const QRect shown = m->geometry();
        EXPECT_TRUE(screen.contains(shown))
            << "menu at " << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
        // Null until the first item has been seen, so that one is compared with nothing. Each
        // later item must be lower in the same column or start higher up in a column to the right:
        // after an item at x 0, top 560, one at x 150, top 0 counts as a new column.
        QRect before;
        for (QAction* a : m->actions()) {
            SCOPED_TRACE(a->text().toStdString());
            const QRect r = m->actionGeometry(a);
            EXPECT_TRUE(m->rect().contains(r)) << "item at " << r.y() << " in a menu " << m->height() << " tall";
            EXPECT_FALSE(r.isEmpty());
            if (!before.isNull()) {
                const bool below = r.x() == before.x() && r.top() > before.top();
                const bool nextColumn = r.x() > before.x() && r.top() < before.top();
                EXPECT_TRUE(below || nextColumn) << "after the item at " << before.x() << "," << before.y();
                if (nextColumn) ++columns;
            }
            before = r;
        }
        m->hide();
    }
    // Without a break somewhere, the order check above would have seen single columns and nothing
    // else.
    EXPECT_GT(columns, 0) << "no menu broke into columns";
}

TEST_F(Window, ADragWithAnyButtonDrawsAndTheMarksFollowOnTheNextMove) {
    win->action("fu10")->trigger();
    win->action("f0")->trigger();
    EXPECT_FALSE(win->action("fu10")->isChecked());  // marked on the next move, not at once
    QWidget* v = win->view();
    send(v, QEvent::MouseButtonPress, {100, 150}, Qt::RightButton, Qt::RightButton);
    send(v, QEvent::MouseMove, {120, 150}, Qt::NoButton, Qt::RightButton);
    send(v, QEvent::MouseMove, {200, 150}, Qt::NoButton, Qt::RightButton);
    send(v, QEvent::MouseButtonRelease, {200, 150}, Qt::RightButton, Qt::NoButton);
    // The second move covers x 120 to 200, so 160 is well inside it. Row 153 is three below the
    // middle of the stroke, within half of its width of 8.
    EXPECT_EQ(form->surf.getPixel(160, 150), 0);
    EXPECT_EQ(form->surf.getPixel(160, 153), 0);  // 8 wide
    EXPECT_TRUE(win->action("fu10")->isChecked());
    EXPECT_TRUE(win->action("f0")->isChecked());
    EXPECT_FALSE(win->action("fu5")->isChecked());
}

// Under a colour that changes on every move the sliders and the swatch take
// each new colour at once and are repainted with the surface, once a frame:
// none of them may stay unpainted after the moves stop.
TEST_F(Window, PointsBeyondTheSingleRangeAreHeldAsTheLargestSingle) {
    // In an ink-wash mode the next move measures from the last point: an
    // infinite one would make the distance NaN.
    win->action("i8")->trigger();
    QWidget* v = win->view();
    // A mouse position is a double, so 3.5e38 is still finite there though it is beyond the
    // largest single, about 3.4e38. Converted as it stands, it would become infinite.
    const float top = std::numeric_limits<float>::max();
    send(v, QEvent::MouseButtonPress, {1, 1}, Qt::LeftButton, Qt::LeftButton);
    // From (0, 0) the first point is far, the same point again is no move.
    const struct {
        double x;
        int grey;
    } moves[] = {{3.5e38, 255}, {3.5e38, 0}, {-1e300, 255}, {-1e300, 0}};
    // Each far point is sent twice. The first time the distance is huge and the grey is 255; the
    // second time it is 0 and so is the grey. Had infinity been stored, the second distance would
    // be infinity minus infinity, which is NaN. copysign gives the expected limit the side of the
    // move, so -1e300 must be held as minus the largest single.
    for (const auto& m : moves) {
        send(v, QEvent::MouseMove, {m.x, 5}, Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(form->st.XW.d(), std::copysign(top, m.x)) << m.x;
        EXPECT_EQ(form->st.vals[pm::kRed].d(), m.grey) << m.x;
    }
    // A far point on release goes through as well; nothing is checked after it beyond getting
    // through.
    send(v, QEvent::MouseButtonRelease, {1e300, 5}, Qt::LeftButton, Qt::NoButton);
}

TEST_F(Window, SlidersFollowEveryMoveAndAreRepaintedByTheFrame) {
    win->action("i4")->trigger();
    win->action("f0")->trigger();
    QWidget* v = win->view();
    send(v, QEvent::MouseButtonPress, {100, 150}, Qt::LeftButton, Qt::LeftButton);
    std::vector<int> reds;
    for (int i = 1; i <= 20; ++i) {
        // Twenty moves, at x 105, 110 and so on up to 200, sent without returning to the event
        // loop. The checks after each one therefore see the values set by the move itself and not
        // by a later frame.
        send(v, QEvent::MouseMove, {100.f + 5 * i, 150}, Qt::NoButton, Qt::LeftButton);
        for (int c = 1; c <= 3; ++c) ASSERT_EQ(win->slider(c)->value(), form->ctl.slider(c)) << "move " << i;
        ASSERT_EQ(win->swatch()->palette().color(QPalette::Window),
                  QColor::fromRgb(pm::packedToPixel(form->ctl.swatch)));
        // Kept to show afterwards that the colour really changed; with a constant colour the
        // checks in this loop would pass even if the sliders followed nothing.
        reds.push_back(win->slider(1)->value());
    }
    send(v, QEvent::MouseButtonRelease, {200, 150}, Qt::LeftButton, Qt::NoButton);
    EXPECT_GT(std::set<int>(reds.begin(), reds.end()).size(), 1u) << "the colour should change from move to move";
    // Runs the event loop long enough for a frame to come. Updates left disabled on a slider or on
    // the swatch would leave it showing an old colour for good.
    QTest::qWait(100);
    for (int c = 1; c <= 3; ++c) EXPECT_TRUE(win->slider(c)->updatesEnabled()) << c;
    EXPECT_TRUE(win->swatch()->updatesEnabled());
}

TEST_F(Window, SlidersRunTheChangeHandlerAndCloseWritesTheSettings) {
    // Set from code, not by the mouse, yet the change handler runs: the form's value and the
    // swatch follow. Sliders 1 to 3 belong to vals 7 to 9, which other tests write as 6 + c.
    win->slider(1)->setValue(200);
    EXPECT_EQ(form->st.vals[7].toInt(), 200);
    EXPECT_EQ(win->swatch()->palette().color(QPalette::Window), QColor(200, 0, 0));
    win->close();
    EXPECT_TRUE(closed);
    QFile f(dir.filePath("pic-ini.dat"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The bytes are compared exactly, with the CR LF at the end. The first three fields are the
    // slider values, here the 200 just set and two zeros.
    EXPECT_EQ(f.readAll(), QByteArray("200,0,0,5,1,0,,,16777215\r\n"));
}

TEST_F(Window, TextEntryShowsAtItsPlaceAndTheButtonHandsTheTextOver) {
    EXPECT_FALSE(win->text1()->isVisible());
    // One menu item shows both the text box and its button; the button hides both again.
    win->action("moji")->trigger();
    EXPECT_TRUE(win->text1()->isVisible());
    EXPECT_TRUE(win->command1()->isVisible());
    EXPECT_EQ(win->text1()->geometry(), QRect(88, 0, 313, 33));
    EXPECT_EQ(win->command1()->geometry(), QRect(88, 32, 65, 25));
    EXPECT_EQ(win->command1()->text(), QStringLiteral("入力完了"));
    win->text1()->setText(QStringLiteral("文字"));
    win->command1()->click();
    EXPECT_FALSE(win->text1()->isVisible());
    EXPECT_FALSE(win->command1()->isVisible());
    // The box is emptied when the text is handed over, so the next entry starts blank.
    EXPECT_TRUE(win->text1()->text().isEmpty());
    EXPECT_EQ(form->st.ji, QStringLiteral("文字"));
}

TEST_F(Window, AFilterRunsFromItsMenuItemAndGivesThePointerBack) {
    // Black to start with, so that the filter's white at (10, 10) can be told from an untouched
    // surface. The corner is expected to keep its black.
    form->surf.setBackColor(0);
    QAction* g24 = win->action("g24");
    // trigger does nothing on a disabled action, so a greyed item is reported here and not as a
    // wrong pixel below.
    ASSERT_TRUE(g24 && g24->isEnabled());
    g24->trigger();
    EXPECT_EQ(form->surf.getPixel(10, 10), 16777215);
    EXPECT_EQ(form->surf.getPixel(0, 0), 0);
    // Qt stacks override cursors; null means that each one set during the filter was taken off
    // again. The form's own pointer value is checked separately below.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(form->ctl.mousePointer, pm::kPointerDefault);
}

TEST_F(Window, ASliderFollowsADragOfItsThumbAndPagesByFiveBesideIt) {
    pm::ColourSlider* red = win->slider(1);
    red->setValue(100);
    const QRect t = red->thumbRect();
    ASSERT_GT(t.width(), 0);
    ASSERT_LT(t.right(), red->moreArrowRect().left());  // room for the thumb between the arrows
    // The thumb is gripped at its centre, so the distance dragged can be compared with where the
    // centre ends up.
    const QPoint grab = t.center();
    QTest::mousePress(red, Qt::LeftButton, Qt::NoModifier, grab);
    QTest::mouseMove(red, grab + QPoint(10, 0));
    QTest::mouseRelease(red, Qt::LeftButton, Qt::NoModifier, grab + QPoint(10, 0));
    // A slider is about 49 pixels wide and covers 255 values on less than that, so one pixel is
    // worth more than five values. Ten pixels are then more than 50, which takes 100 past 150.
    const int dragged = form->st.vals[7].toInt();
    EXPECT_GT(dragged, 150);  // ten pixels of a short track is a long way, never back to 0
    // The thumb must stay under the pointer: ten pixels of drag move its centre by ten pixels,
    // with no jump at the grip.
    EXPECT_EQ(red->thumbRect().center().x(), grab.x() + 10);

    pm::ColourSlider* green = win->slider(2);
    green->setValue(100);
    // Two pixels inside the arrow is bare track, where a click pages. The green slider goes from
    // 100 to 105, then by two clicks on the other side to 95, and the click on the arrow itself
    // adds one to give 96.
    const QPoint right(green->moreArrowRect().left() - 2, green->height() / 2);
    QTest::mouseClick(green, Qt::LeftButton, Qt::NoModifier, right);
    EXPECT_EQ(form->st.vals[8].toInt(), 105);
    const QPoint left(green->lessArrowRect().right() + 2, green->height() / 2);
    QTest::mouseClick(green, Qt::LeftButton, Qt::NoModifier, left);
    QTest::mouseClick(green, Qt::LeftButton, Qt::NoModifier, left);
    EXPECT_EQ(form->st.vals[8].toInt(), 95);
    QTest::mouseClick(green, Qt::LeftButton, Qt::NoModifier, green->moreArrowRect().center());
    EXPECT_EQ(form->st.vals[8].toInt(), 96);
}

// The keys of a focused slider, each through the same handler as the mouse.
TEST_F(Window, ASliderFollowsTheKeysThroughTheSameHandlerAsTheMouse) {
    struct Case {
        int start;
        Qt::Key key;
        int want;
    };
    // The last four rows are the ends of the range: a step or a page that would pass 0 or 255
    // stops there, so 253 with a page up gives 255 and not 258, and 3 with a page down gives 0 and
    // not -2.
    const Case cases[] = {
        {100, Qt::Key_Right, 101},  {100, Qt::Key_Left, 99},     {100, Qt::Key_Up, 101},     {100, Qt::Key_Down, 99},
        {100, Qt::Key_PageUp, 105}, {100, Qt::Key_PageDown, 95}, {100, Qt::Key_Home, 0},     {100, Qt::Key_End, 255},
        {255, Qt::Key_Right, 255},  {0, Qt::Key_Left, 0},        {253, Qt::Key_PageUp, 255}, {3, Qt::Key_PageDown, 0},
    };
    // A widget in a window that is not active gets the focus later, when the window is activated,
    // so activation has to come first.
    win->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
    for (int c = 1; c <= 3; ++c) {
        pm::ColourSlider* s = win->slider(c);
        s->setFocus();
        for (const Case& k : cases) {
            // Every case starts from its own value, so one wrong key does not spoil the cases
            // after it.
            s->setValue(k.start);
            QTest::keyClick(s, k.key);
            // The value lives in three places, the widget, the form's variable and the form's
            // record of the control. They must agree after each key.
            EXPECT_EQ(s->value(), k.want) << "slider " << c << " key " << k.key << " from " << k.start;
            EXPECT_EQ(form->st.vals[6 + c].toInt(), k.want) << "slider " << c << " key " << k.key;
            EXPECT_EQ(form->ctl.slider(c), k.want) << "slider " << c << " key " << k.key;
        }
    }
}

// Counts the key presses that reach a widget.
class KeyCounter : public QObject {
public:
    int presses = 0;

protected:
    // Sees an event before the watched widget does. Returning false lets it go on, so that
    // counting changes nothing about who handles the key.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) ++presses;
        return false;
    }
};

TEST_F(Window, TheSlidersKeysStopThereAndTheUndoKeysStillWork) {
    QWidget* v = win->view();
    ASSERT_NO_FATAL_FAILURE(strokeInAnActiveWindow());
    pm::ColourSlider* s = win->slider(2);
    s->setFocus();
    // Qt offers a key press that a widget ignores to the widget's parent. A count on the view or
    // the window therefore means that the slider let the key through.
    KeyCounter view, window;
    v->installEventFilter(&view);
    win->installEventFilter(&window);
    for (Qt::Key k : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown,
                      Qt::Key_Home, Qt::Key_End})
        QTest::keyClick(s, k);
    EXPECT_EQ(view.presses, 0);
    EXPECT_EQ(window.presses, 0);
    QTest::keyClick(s, Qt::Key_A);  // a key with no meaning here goes on
    EXPECT_EQ(view.presses, 1);
    // The slider still has the focus, so the undo and redo keys below start from it as well.
    EXPECT_EQ(win->focusWidget(), s);
    QTest::keyClick(s, Qt::Key_Z, Qt::ControlModifier);
    // One undo takes the stroke away. The slider keys pressed after the stroke have thus added no
    // undo step of their own.
    EXPECT_EQ(form->surf.getPixel(160, 150), 16777215);
    QTest::keyClick(s, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(form->surf.getPixel(160, 150), 0);
    v->removeEventFilter(&view);
    win->removeEventFilter(&window);
}

TEST_F(Window, AWheelNotchUpRaisesASliderByOne) {
    struct Case {
        std::vector<int> deltas;
        int want;
    };
    // Qt reports one notch of a common wheel as 120. Two halves of 60 add up to one step, from 100
    // to 101, while a single 60 moves nothing yet; -240 is two notches down and gives 98.
    const Case cases[] = {
        {{120}, 101}, {{-120}, 99}, {{120, 120, 120}, 103}, {{60, 60}, 101}, {{60}, 100}, {{-240}, 98},
    };
    pm::ColourSlider* s = win->slider(3);
    const QPointF at = s->thumbRect().center();
    for (const Case& k : cases) {
        s->setValue(100);
        for (int d : k.deltas) {
            QWheelEvent e(at, s->mapToGlobal(at), QPoint(), QPoint(0, d), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
            QApplication::sendEvent(s, &e);
            // Accepted even when half a notch changes nothing, so the turn is not passed on to the
            // widget behind.
            EXPECT_TRUE(e.isAccepted());
        }
        EXPECT_EQ(s->value(), k.want) << k.deltas.size() << " turns of " << k.deltas.front();
        EXPECT_EQ(form->st.vals[9].toInt(), k.want);
        // Half a notch left over must not carry into the next case.
        if (k.want == 100) {
            // Minus 60 cancels the 60 still held; otherwise the next case, -240, would come out
            // wrong by the remainder.
            QWheelEvent e(at, s->mapToGlobal(at), QPoint(), QPoint(0, -60), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
            QApplication::sendEvent(s, &e);
        }
    }
}

TEST_F(Window, TheSlidersTakeTheFocusByTabAndByClickAndShowIt) {
    win->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
    pm::ColourSlider* red = win->slider(1);
    red->setValue(100);
    // The picture without the focus has to be taken first, in case the slider already has it.
    red->clearFocus();
    const QImage plain = red->grab().toImage();
    QTest::mouseClick(red, Qt::LeftButton, Qt::NoModifier, red->thumbRect().center());
    EXPECT_EQ(win->focusWidget(), red);
    EXPECT_EQ(red->value(), 100);  // a click on the thumb moves nothing
    // Tab goes from red to green to blue, and Shift with Tab goes back one.
    QTest::keyClick(red, Qt::Key_Tab);
    EXPECT_EQ(win->focusWidget(), win->slider(2));
    QTest::keyClick(win->slider(2), Qt::Key_Tab);
    EXPECT_EQ(win->focusWidget(), win->slider(3));
    QTest::keyClick(win->slider(3), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(win->focusWidget(), win->slider(2));
    // The value is still 100, as in the first picture, so what differs between the two can be put
    // down to the focus.
    red->setFocus();
    const QImage focused = red->grab().toImage();
    EXPECT_NE(focused, plain);
    const QColor frame = red->palette().color(QPalette::Highlight);
    // A corner, the right side and the bottom. The last two points lie one pixel in from the
    // widget's last column and row.
    for (QPoint p :
         {QPoint(0, 0), QPoint(red->width() - 2, red->height() / 2), QPoint(red->width() / 2, red->height() - 2)})
        EXPECT_EQ(focused.pixelColor(p), frame) << p.x() << "," << p.y();
}

TEST_F(Window, TheSwatchHasADarkBorderOnAWhiteSurface) {
    // White in the swatch is the hard case: without a border it could not be told from a white
    // surface.
    win->slider(1)->setValue(255);
    win->slider(2)->setValue(255);
    win->slider(3)->setValue(255);
    const QImage img = win->swatch()->grab().toImage();
    const QPoint edges[] = {{0, 0}, {img.width() - 1, img.height() / 2}, {img.width() / 2, img.height() - 1}};
    // Lightness runs from 0 to 255, so under 100 is clearly dark. The centre is checked as well,
    // so a swatch that is dark throughout does not pass.
    for (QPoint p : edges) EXPECT_LT(img.pixelColor(p).lightness(), 100) << p.x() << "," << p.y();
    EXPECT_EQ(img.pixelColor(img.width() / 2, img.height() / 2), QColor(255, 255, 255));
}

TEST_F(Window, NoEnglishContextMenus) {
    for (QWidget* w : {static_cast<QWidget*>(win->slider(1)), static_cast<QWidget*>(win->view()),
                       static_cast<QWidget*>(win.get())}) {
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), w->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(w, &e);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << w->metaObject()->className();
        // Closes a menu that did open, so that a failure on one widget is not reported again for
        // the next.
        if (QWidget* p = QApplication::activePopupWidget()) p->close();
    }
}

TEST_F(Window, TheTextBoxTakesTheKeyboardWhenShownAndEnterConfirms) {
    win->activateWindow();
    win->action("moji")->trigger();
    // Nothing has been clicked: showing the box is enough to give it the focus.
    EXPECT_EQ(win->focusWidget(), win->text1());
    QTest::keyClicks(win->text1(), QStringLiteral("abc"));
    // Return does what the button does: both controls go away and the form has the text.
    QTest::keyClick(win->text1(), Qt::Key_Return);
    EXPECT_FALSE(win->text1()->isVisible());
    EXPECT_FALSE(win->command1()->isVisible());
    EXPECT_EQ(form->st.ji, QStringLiteral("abc"));
}

// Ctrl+C and Ctrl+V work the application's clipboard: the copy is the whole
// picture; a browser's PNG data pastes; text alone pastes nothing. While
// the text box has the focus the keys are its own.
TEST_F(Window, CtrlCAndCtrlVCopyAndPasteThePictureAndTheTextBoxKeepsThem) {
    pm::QtClipboard clip;
    form->setClipboard(clip);
    QClipboard* cb = QGuiApplication::clipboard();
    ASSERT_NO_FATAL_FAILURE(strokeInAnActiveWindow());
    QTest::keyClick(win.get(), Qt::Key_C, Qt::ControlModifier);
    // A deep copy, kept apart from the surface, because the next stroke changes the surface
    // itself.
    const QImage atCopy = form->surf.image().copy();
    // What is on the clipboard stays as copied while the picture changes.
    QWidget* v = win->view();
    send(v, QEvent::MouseButtonPress, {100, 200}, Qt::LeftButton, Qt::LeftButton);
    send(v, QEvent::MouseMove, {120, 200}, Qt::NoButton, Qt::LeftButton);
    send(v, QEvent::MouseMove, {200, 200}, Qt::NoButton, Qt::LeftButton);
    send(v, QEvent::MouseButtonRelease, {200, 200}, Qt::LeftButton, Qt::NoButton);
    // Makes sure that the second stroke changed the picture; if it had not, the comparison with
    // the clipboard below would say nothing.
    ASSERT_NE(form->surf.image(), atCopy);
    const QImage copied = cb->image();
    ASSERT_EQ(copied.size(), QSize(400, 300));
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), atCopy);

    QImage red(50, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    // The picture is put on the clipboard as encoded PNG bytes under their MIME type, not as a
    // ready image, so the paste has to decode them.
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    red.save(&buf, "PNG");
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png);
    // The clipboard takes over the QMimeData and deletes it, so the test must not.
    cb->setMimeData(data);
    QTest::keyClick(win.get(), Qt::Key_V, Qt::ControlModifier);
    // getPixel gives red in the lowest byte, so pure red is 255 and white is 16777215.
    EXPECT_EQ(form->surf.getPixel(10, 10), 255);
    EXPECT_EQ(form->surf.getPixel(160, 150), 16777215);  // drawn over the stroke, as an open is
    EXPECT_EQ(form->st.wi.d(), 50 * 15.0);

    const QImage pasted = form->surf.image().copy();
    // The count of undo steps shows that a paste of plain text does not even record an empty step.
    const size_t steps = form->history().undoSteps();
    cb->setText(QStringLiteral("words"));
    QTest::keyClick(win.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form->surf.image(), pasted);
    EXPECT_EQ(form->history().undoSteps(), steps);
    // None of the pastes asked anything, although the picture had strokes on it that were not
    // saved.
    EXPECT_EQ(box.asked, 0);

    win->action("moji")->trigger();
    ASSERT_EQ(win->focusWidget(), win->text1());
    QTest::keyClick(win->text1(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(win->text1()->text(), QStringLiteral("words"));
    win->text1()->selectAll();
    QTest::keyClick(win->text1(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(cb->text(), QStringLiteral("words"));
    // The text box's copy replaced the clipboard with text alone; had the picture's copy run too,
    // there would be an image here.
    EXPECT_FALSE(cb->mimeData()->hasImage());
    EXPECT_EQ(form->surf.image(), pasted);
}

TEST_F(Window, AfterCloseNoEventChangesAnything) {
    win->close();
    ASSERT_TRUE(closed);
    // The first close wrote this file. It is removed so that finding it at the end could only mean
    // a second write.
    QFile::remove(dir.filePath("pic-ini.dat"));
    const QImage before = form->surf.image().copy();
    QWidget* v = win->view();
    send(v, QEvent::MouseButtonPress, {100, 150}, Qt::LeftButton, Qt::LeftButton);
    send(v, QEvent::MouseMove, {200, 150}, Qt::NoButton, Qt::LeftButton);
    send(v, QEvent::MouseButtonRelease, {200, 150}, Qt::LeftButton, Qt::NoButton);
    // Menu items and sliders are tried as well as the mouse, because they reach the form by other
    // ways than the view's events.
    win->action("f5")->trigger();
    win->slider(1)->setValue(77);
    EXPECT_EQ(form->surf.image(), before);
    EXPECT_EQ(form->st.dd.toInt(), 0);
    EXPECT_EQ(form->st.vals[7].toInt(), 0);
    // Reset, so that a second call of the close handler would show.
    closed = false;
    win->close();  // a second close request writes nothing and ends nothing again
    EXPECT_FALSE(closed);
    EXPECT_FALSE(QFile::exists(dir.filePath("pic-ini.dat")));
}

}  // namespace

// The tests register themselves while static objects are built, before main starts, so those
// written below this function run too. The platform is set before the application, which reads it
// when built and has to be there before a test makes a widget.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

TEST_F(Window, UndoAndRedoKeysRewindThePictureButTheTextBoxKeepsItsOwnUndo) {
    QWidget* v = win->view();
    ASSERT_NO_FATAL_FAILURE(strokeInAnActiveWindow());
    v->setFocus();
    QTest::keyClick(win.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form->surf.getPixel(160, 150), 16777215);
    QTest::keyClick(win.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(form->surf.getPixel(160, 150), 0);
    QTest::keyClick(win.get(), Qt::Key_Z, Qt::ControlModifier);
    // Redo has two keys, Ctrl+Y and Ctrl+Shift+Z; this is the second one.
    QTest::keyClick(win.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form->surf.getPixel(160, 150), 0);
    // The undo keys bring no new title to the menu bar; there are still the five captions.
    EXPECT_EQ(win->menuBar()->actions().size(), 5);

    // In the text box, Ctrl+Z undoes the typing, not the picture.
    win->action("moji")->trigger();
    QTest::keyClicks(win->text1(), QStringLiteral("abc"));
    QTest::keyClick(win->text1(), Qt::Key_Z, Qt::ControlModifier);
    // The three letters were typed in one go, and the box takes them back as one step.
    EXPECT_EQ(win->text1()->text(), QString());
    EXPECT_EQ(form->surf.getPixel(160, 150), 0);
}

// "メニュー" has its edit group after a separator: undo, redo, copy and
// paste, each showing its key; undo and redo are greyed while there is
// nothing to undo or redo. The window's own "タイムラプス保存" ends it, after
// another separator, greyed while the window has nothing to make it from.
TEST_F(Window, UndoAndRedoEndTheMenuGreyedWhenThereIsNothingToTake) {
    auto* mnu = win->menuBar()->findChild<QMenu*>(QStringLiteral("mnu"));
    ASSERT_NE(mnu, nullptr);
    const QList<QAction*> items = mnu->actions();
    // The items are counted from the end, so at least seven are needed before indexing. In a menu
    // of 20 the separator is item 13, undo to paste are 14 to 17, the second separator is 18 and
    // the time-lapse is 19.
    ASSERT_GE(items.size(), 7);
    EXPECT_TRUE(items[items.size() - 7]->isSeparator());
    EXPECT_EQ(items[items.size() - 6], win->action("undo"));
    EXPECT_EQ(items[items.size() - 5], win->action("redo"));
    EXPECT_EQ(items[items.size() - 4], win->action("copy"));
    EXPECT_EQ(items[items.size() - 3], win->action("paste"));
    EXPECT_TRUE(items[items.size() - 2]->isSeparator());
    EXPECT_EQ(items.back()->text(), QStringLiteral("タイムラプス保存"));
    EXPECT_FALSE(items.back()->isEnabled());
    int asked = 0;
    // Setting a handler is what enables the item; one trigger must then call it once.
    win->setTimelapseHandler([&asked] { ++asked; });
    EXPECT_TRUE(items.back()->isEnabled());
    items.back()->trigger();
    EXPECT_EQ(asked, 1);
    // In a menu, what follows the tab is drawn in the column for keys. The text is part of the
    // caption and shows the key to the user.
    EXPECT_EQ(win->action("undo")->text(), QStringLiteral("元に戻す\tCtrl+Z"));
    EXPECT_EQ(win->action("redo")->text(), QStringLiteral("やり直し\tCtrl+Shift+Z"));
    EXPECT_EQ(win->action("copy")->text(), QStringLiteral("画像コピー\tCtrl+C"));
    EXPECT_EQ(win->action("paste")->text(), QStringLiteral("画像貼り付け\tCtrl+V"));
    // Reads both states afresh on each call, undo first and redo second.
    const auto enabled = [&] { return std::pair{win->action("undo")->isEnabled(), win->action("redo")->isEnabled()}; };
    EXPECT_EQ(enabled(), std::pair(false, false));
    ASSERT_NO_FATAL_FAILURE(strokeInAnActiveWindow());
    EXPECT_EQ(enabled(), std::pair(true, false));
    win->action("undo")->trigger();
    EXPECT_EQ(form->surf.getPixel(160, 150), 16777215);
    EXPECT_EQ(enabled(), std::pair(false, true));
    win->action("redo")->trigger();
    EXPECT_EQ(form->surf.getPixel(160, 150), 0);
    EXPECT_EQ(enabled(), std::pair(true, false));
    // Greyed items keep their keys working.
    QTest::keyClick(win.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(enabled(), std::pair(false, true));
    // There is nothing left to undo, so this key must change nothing. The single Ctrl+Y after it
    // brings the stroke back, which shows that the history did not lose its place.
    QTest::keyClick(win.get(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(win.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(form->surf.getPixel(160, 150), 0);
    // A step taken behind the window's back shows when the menu opens.
    form->undo();
    // The form was called directly, so the window has not heard of it and the items still show the
    // state from before.
    EXPECT_EQ(enabled(), std::pair(true, false));
    // Emitted by hand, in place of opening the menu.
    emit mnu->aboutToShow();
    EXPECT_EQ(enabled(), std::pair(false, true));
}

// Closing a changed picture asks first: Cancel keeps the window open and
// working and writes no settings; a picture undone to the start closes at once.
TEST_F(Window, ClosingAChangedPictureAsksAndCancelKeepsTheWindow) {
    ASSERT_NO_FATAL_FAILURE(strokeInAnActiveWindow());
    box.answer = pm::Answer::Cancel;
    // close gives false when the window refused the event, which is how Cancel reaches the caller.
    EXPECT_FALSE(win->close());
    EXPECT_EQ(box.asked, 1);
    EXPECT_FALSE(closed);
    EXPECT_FALSE(win->closed());
    EXPECT_TRUE(win->isVisible());
    EXPECT_FALSE(QFile::exists(dir.filePath("pic-ini.dat")));
    win->action("undo")->trigger();
    EXPECT_EQ(form->surf.getPixel(160, 150), 16777215);
    EXPECT_TRUE(win->close());
    // The box would still answer Cancel. The window closes because it does not ask: the undo has
    // brought the picture back to its start, so the count stays at 1.
    EXPECT_EQ(box.asked, 1);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(QFile::exists(dir.filePath("pic-ini.dat")));
}

namespace {

// What the window shows, after each stroke, is the surface: every device
// pixel of the view that no control covers. The strokes are sent move after
// move without waiting, so several moves share one frame's repaint, and the
// brushes dirty one small rectangle, many scattered ones, rings, spokes
// across the whole view and a flood fill.
class ShownSurface : public ::testing::Test {
protected:
    void SetUp() override {
        scale = QGuiApplication::primaryScreen()->devicePixelRatio();
        // The surface is measured in device pixels and the window in logical ones. At a ratio of
        // 1.5 the surface is 600 by 450 behind a window that is resized to 400 by 300.
        cfg.screenWidth = static_cast<int>(std::lround(400 * scale));
        cfg.screenHeight = static_cast<int>(std::lround(300 * scale));
        cfg.folder = dir.path();
        form = std::make_unique<pm::Form1>(cfg, clock, dialog, box);
        form->startup();
        win = std::make_unique<pm::MainWindow>(*form, 15.0, scale);
        win->setCloseHandler([] {});
        win->resize(400, 300);
        win->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
    }

    // Lets the frame come, then counts the view's device pixels outside the
    // controls that differ from the surface; `first` is the first of them.
    int wrongPixels(QPoint& first) {
        QTest::qWait(60);
        QWidget* v = win->view();
        // Read from the screen, not with the widget's own grab: that would paint the view anew and
        // so hide a part whose repaint was missed.
        const QImage shown = win->screen()->grabWindow(win->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        // The view does not start at the window's corner, since the menu bar lies above it. Its
        // offset is turned into device pixels, as the grabbed picture has them.
        const QPoint at = v->mapTo(win.get(), QPoint(0, 0)) * scale;
        QRegion controls;
        for (QWidget* c : v->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (c->isVisible()) controls += QRect(c->geometry().topLeft() * scale, c->geometry().size() * scale);
        const QImage& img = form->surf.image();
        // The part that both pictures have. The surface can reach below the end of the view, and
        // pixels outside an image must not be read.
        const int w = std::min(img.width(), shown.width() - at.x()),
                  h = std::min(img.height(), shown.height() - at.y());
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (controls.contains(QPoint(x, y))) continue;
                // The top byte is masked off, since it holds no colour.
                if ((shown.pixel(at.x() + x, at.y() + y) & 0xffffff) == (img.pixel(x, y) & 0xffffff)) continue;
                // The count is compared before it goes up, so the first wrong pixel alone is
                // stored. When none is wrong, first keeps what the caller had in it.
                if (wrong++ == 0) first = QPoint(x, y);
            }
        return wrong;
    }

    void stroke(QPointF from, QPointF step, int moves) {
        QWidget* v = win->view();
        send(v, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        // Each move is measured from the start and not from the one before, so no rounding builds
        // up. From (60, 120) with step (7, 3), 30 moves end at (270, 210), where the button is
        // released.
        for (int i = 1; i <= moves; ++i) send(v, QEvent::MouseMove, from + step * i, Qt::NoButton, Qt::LeftButton);
        send(v, QEvent::MouseButtonRelease, from + step * moves, Qt::LeftButton, Qt::NoButton);
    }

    double scale = 1;
    QTemporaryDir dir;
    pm::FormConfig cfg;
    pm::SetClock clock;
    pm::CancelledFileDialog dialog;
    pm::NoMessageBox box;
    std::unique_ptr<pm::Form1> form;
    std::unique_ptr<pm::MainWindow> win;
};

TEST_F(ShownSurface, AfterEachStrokeUndoAndFilter) {
    QPoint first;
    ASSERT_EQ(wrongPixels(first), 0) << "at start, first at " << first.x() << "," << first.y();
    struct Stroke {
        const char* brush;
        const char* width;
        QPointF from, step;
        int moves;
    };
    const Stroke strokes[] = {
        {"f0", "fu10", {60, 120}, {7, 3}, 30},    // one line
        {"f5", "fu20", {200, 150}, {-5, 2}, 25},  // dots scattered past the edges
        {"f9", "fu30", {150, 200}, {6, -4}, 20},  // rings
        {"f13", "fu15", {300, 80}, {-9, 5}, 24},  // stripes
        {"f31", "fu10", {180, 140}, {4, 4}, 15},  // spokes across the view
        {"f30", "fu5", {100, 220}, {3, -2}, 12},  // a flood fill
        {"f39", "fu40", {120, 100}, {8, 6}, 20},  // a mosaic of what is there
    };
    // The strokes are painted over one another on one surface, so the mosaic at the end has
    // something to work on. Checking after each stroke lets the message name the brush that left a
    // wrong pixel.
    for (const Stroke& s : strokes) {
        win->action(s.brush)->trigger();
        win->action(s.width)->trigger();
        stroke(s.from, s.step, s.moves);
        const int wrong = wrongPixels(first);
        ASSERT_EQ(wrong, 0) << "after brush " << s.brush << ", first at " << first.x() << "," << first.y();
    }
    form->undo();
    // undo was called on the form, past the window, so the window has to be told to take over the
    // new state before its pixels are compared.
    win->sync();
    ASSERT_EQ(wrongPixels(first), 0) << "after undo, first at " << first.x() << "," << first.y();
    win->action("g24")->trigger();
    ASSERT_EQ(wrongPixels(first), 0) << "after a filter, first at " << first.x() << "," << first.y();
}

}  // namespace

namespace {

// The share of the surface a move dirtied, for bench/window_moves.sh.
TEST(DirtyMeter, PixelsUnderTwoRectanglesCountOnceAndAMoveThatDirtiedNothingCountsAsNone) {
    pm::DirtyRects cross;
    // The four numbers are left, top, right and bottom, with the last ones included: 1000 pixels
    // wide and 10 high, then the same upright.
    cross.add(0, 495, 999, 504);
    cross.add(495, 0, 504, 999);
    ASSERT_EQ(cross.size(), 2);  // far from worth joining: the middle is under both
    pm::DirtyMeter meter;
    meter.addMove(cross, QSize(1000, 1000));
    meter.addMove(pm::DirtyRects(), QSize(1000, 1000));
    EXPECT_EQ(meter.moves(), 2);
    // Each bar has 10000 pixels and the 10 by 10 crossing is counted once, which makes 19900 of a
    // million, or 0.0199. Averaged with the move that dirtied nothing, that is 0.00995.
    EXPECT_DOUBLE_EQ(meter.meanShare(), (10000 + 10000 - 100) / 1e6 / 2);
}

TEST(DirtyMeter, TheWindowCountsTheMovesOfAStrokeAndReportsWhenClosed) {
    QTemporaryDir dir;
    pm::FormConfig cfg;
    cfg.screenWidth = 400;
    cfg.screenHeight = 300;
    cfg.folder = dir.path();
    pm::SetClock clock;
    pm::CancelledFileDialog dialog;
    pm::NoMessageBox box;
    pm::Form1 form(cfg, clock, dialog, box);
    form.startup();
    // The window looks at this variable while it is being built, so it is set for just that long
    // and the windows of other tests are not affected.
    qputenv("PELUMOVER_DIRTY_SHARE", "1");
    pm::MainWindow win(form, 15.0);
    qunsetenv("PELUMOVER_DIRTY_SHARE");
    win.setCloseHandler([] {});
    win.resize(400, 300);
    win.show();
    win.action("fu10")->trigger();
    QWidget* v = win.view();
    send(v, QEvent::MouseButtonPress, {100, 150}, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 3; ++i) send(v, QEvent::MouseMove, {100.f + 20 * i, 150}, Qt::NoButton, Qt::LeftButton);
    send(v, QEvent::MouseButtonRelease, {160, 150}, Qt::LeftButton, Qt::NoButton);
    // The report goes to standard error while the window closes, so just that call is captured.
    testing::internal::CaptureStderr();
    win.close();
    const std::string out = testing::internal::GetCapturedStderr();
    double share = -1;
    long long moves = -1;
    ASSERT_EQ(std::sscanf(out.c_str(), "dirty share per move: %lf over %lld moves", &share, &moves), 2) << out;
    // The press and the release are not counted as moves.
    EXPECT_EQ(moves, 3);
    // Each move dirties a segment 20 pixels long and 8 wide, with its round ends.
    EXPECT_GT(share, 20.0 * 8 / (400 * 300));
    EXPECT_LT(share, 40.0 * 16 / (400 * 300));
}

}  // namespace

namespace {

// What the window holds for its next frame.
std::vector<QRect> drained(pm::DirtyTiles& t) {
    std::vector<QRect> out;
    t.drain([&](const QRect& r) { out.push_back(r); });
    return out;
}

// Each tile a rectangle touches, as a region of whole tiles.
QRegion tilesUnder(const QRegion& g) {
    constexpr int k = pm::DirtyTiles::kTile;
    QRegion tiles;
    for (const QRect& r : g) {
        // Integer division finds the tile. With a tile of 16, a pixel at x 37 gives 32 as the left
        // edge and 47 as the right one. QRect counts its right and bottom as included, hence the -
        // 1. The rounding needs positions from 0 up, since division of a negative number rounds
        // towards zero.
        const int x0 = r.left() / k * k, y0 = r.top() / k * k;
        tiles += QRect(QPoint(x0, y0), QPoint((r.right() / k + 1) * k - 1, (r.bottom() / k + 1) * k - 1));
    }
    return tiles;
}

TEST(DirtyTiles, WhatIsHandedOverCoversEveryMarkOnlyNearItAndNeverTwice) {
    struct Case {
        const char* what;
        std::vector<QRect> marks;
    };
    const Case cases[] = {
        {"one pixel", {QRect(37, 41, 1, 1)}},
        {"dots at opposite corners", {QRect(0, 0, 3, 3), QRect(1900, 1060, 20, 20)}},
        {"a tall bar and a wide one crossing it", {QRect(100, 0, 5, 1000), QRect(0, 500, 1000, 7)}},
        {"edges of tiles", {QRect(15, 15, 2, 2), QRect(32, 0, 16, 16), QRect(47, 47, 1, 1)}},
        {"marks past the left and top edges", {QRect(-20, -30, 40, 50)}},
        {"nested and overlapping", {QRect(10, 10, 300, 200), QRect(50, 50, 10, 10), QRect(200, 150, 300, 300)}},
    };
    for (const Case& c : cases) {
        pm::DirtyTiles t;
        QRegion marked;
        for (const QRect& r : c.marks) {
            t.add(r);
            // The tiles start at 0, so what lies left of or above that is not expected back: the
            // mark at (-20, -30) of 40 by 50 leaves the 20 by 20 pixels at the origin. The other
            // bound is just larger than any mark here.
            marked += r & QRect(0, 0, 1 << 20, 1 << 20);
        }
        ASSERT_FALSE(t.isEmpty()) << c.what;
        const std::vector<QRect> out = drained(t);
        QRegion shown;
        std::int64_t pixels = 0;
        for (const QRect& r : out) {
            pixels += std::int64_t(r.width()) * r.height();
            shown += r;
        }
        EXPECT_EQ(shown.intersected(marked), marked) << c.what << ": a mark is left out";
        // Rounding out to tiles stops at the furthest mark on the right and at the bottom. The
        // pixel at (37, 41), with tiles of 16, may bring back x 32 to 37 and y 32 to 41, but
        // nothing beyond it.
        const QRect extent(QPoint(0, 0), marked.boundingRect().bottomRight());
        EXPECT_TRUE(shown.subtracted(tilesUnder(marked) & extent).isEmpty()) << c.what << ": beyond the marks' tiles";
        // A region holds rectangles that do not overlap, so its area counts each pixel once. The
        // plain sum above would be larger if two of the rectangles handed over shared a pixel.
        std::int64_t unique = 0;
        for (const QRect& r : shown) unique += std::int64_t(r.width()) * r.height();
        EXPECT_EQ(pixels, unique) << c.what << ": a pixel handed over twice";
        EXPECT_TRUE(t.isEmpty()) << c.what;
        EXPECT_TRUE(drained(t).empty()) << c.what << ": handed over again";
    }
}

TEST(DirtyTiles, ScatteredDotsOfManyMovesStayApartAndATallMarkStaysOneRectangle) {
    // The dots of eight moves of a mist brush over a 1920 x 1080 screen.
    pm::DirtyTiles t;
    std::uint32_t seed = 12345;
    // A small generator with a fixed seed, so the dots fall in the same places on each run. The
    // unsigned product wraps by rule, and the shift drops the lowest bits, which vary least, and
    // keeps the number from turning negative.
    auto next = [&seed](int n) { return static_cast<int>((seed = seed * 1664525u + 1013904223u) >> 8) % n; };
    std::int64_t dots = 0;
    for (int i = 0; i < 80; ++i) {
        // The corner is at most (1819, 979) and a dot is 101 wide, so it ends inside the 1920 by
        // 1080 screen.
        t.add(QRect(next(1820), next(980), 101, 101));
        dots += 101 * 101;
    }
    std::int64_t pixels = 0;
    for (const QRect& r : drained(t)) pixels += std::int64_t(r.width()) * r.height();
    // Each dot may round out to whole tiles, but what lies between the dots stays out.
    EXPECT_LE(pixels, dots * 3 / 2);
    EXPECT_LT(pixels, 1920 * 1080 * 3 / 4);

    // The drain above left the tiles empty, so the same object serves for the bar.
    t.add(QRect(40, 20, 30, 900));
    const std::vector<QRect> bar = drained(t);
    ASSERT_EQ(bar.size(), 1u);
    constexpr int k = pm::DirtyTiles::kTile;
    // The left and top edges go down to the start of their tiles, to 32 and 16 if a tile is 16.
    // The right and bottom edges stay at the mark's own last pixel, 40 + 30 - 1 and 20 + 900 - 1.
    EXPECT_EQ(bar[0], QRect(QPoint(40 / k * k, 20 / k * k), QPoint(69, 919)));
}

}  // namespace

// The time-lapse's written name: one of its video extensions is kept, in
// any case; any other name gets ".mp4".
TEST(TimelapseName, KeepsAVideoExtensionElseAddsMp4) {
    // An empty name stays empty. Another extension is kept and ".mp4" added after it, so "a.bmp"
    // gives "a.bmp.mp4". The last case shows that ".mp4" in a folder's name does not count.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"/tmp/a", "/tmp/a.mp4"},
        {"/tmp/a.webm", "/tmp/a.webm"},
        {"/tmp/a.GIF", "/tmp/a.GIF"},
        {"/tmp/a.webp", "/tmp/a.webp"},
        {"/tmp/a.bmp", "/tmp/a.bmp.mp4"},
        {"/tmp/v.mp4.d/a", "/tmp/v.mp4.d/a.mp4"},
    };
    for (const auto& [given, written] : cases)
        EXPECT_EQ(pm::timelapseName(QString::fromUtf8(given)), QString::fromUtf8(written)) << given;
}
