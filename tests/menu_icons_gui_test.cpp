// The pictures on the brush and filter menus' items under the offscreen
// platform: none before a menu first opens, each item's own picture after,
// made again only for a new colour, and the mark of the item in force drawn
// as in a menu of plain items.
#include "base/quiet_services.h"
#include "gui/main_window.h"
#include "gui/menu_icons.h"
#include "preview/menu_pictures.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class MenuIcons : public ::testing::Test {
protected:
    void SetUp() override {
        pm::FormConfig cfg;
        cfg.screenWidth = 400;
        cfg.screenHeight = 300;
        cfg.folder = dir.path();
        form = std::make_unique<pm::Form1>(cfg, clock, dialog, box);
        form->startup();
        win = std::make_unique<pm::MainWindow>(*form, 15.0);
        win->resize(400, 300);
        win->show();
    }
    QMenu* menu(const char* name) { return win->findChild<QMenu*>(QString::fromLatin1(name)); }
    QMenu* open(const char* name) {
        QMenu* m = menu(name);
        m->popup(win->mapToGlobal(QPoint(0, 0)));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m));
        return m;
    }
    QAction* item(const char* prefix, int n) { return win->action(prefix + std::to_string(n)); }
    // The picture an item shows at the menu's size, as an image.
    static QImage shown(QAction* a) {
        return a->icon().pixmap(pm::kMenuIconSize, 1.0).toImage().convertToFormat(QImage::Format_RGB32);
    }
    static QImage expected(const QImage& picture) {
        return picture.scaled(pm::kMenuIconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB32);
    }
    void moveOverSurface() {
        QWidget* v = win->view();
        QMouseEvent e(QEvent::MouseMove, QPointF(200, 200), v->mapToGlobal(QPointF(200, 200)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(v, &e);
    }

    QTemporaryDir dir;
    pm::SetClock clock;
    pm::CancelledFileDialog dialog;
    pm::NoMessageBox box;
    std::unique_ptr<pm::Form1> form;
    std::unique_ptr<pm::MainWindow> win;
};

TEST_F(MenuIcons, EachItemShowsItsOwnPictureOnceItsMenuOpened) {
    EXPECT_TRUE(item("f", 0)->icon().isNull());
    EXPECT_TRUE(item("g", 1)->icon().isNull());
    form->userMovedSlider(1, 30);
    form->userMovedSlider(2, 70);
    form->userMovedSlider(3, 200);
    open("fude")->hide();
    EXPECT_TRUE(item("g", 1)->icon().isNull()) << "the filter pictures wait for their own menu";
    const int colour = pm::packColor(30, 70, 200);
    for (int b : {0, 8, 23, 45}) EXPECT_EQ(shown(item("f", b)), expected(pm::brushPicture(b, colour))) << b;
    open("gazou")->hide();
    for (int g : {1, 17, 33}) EXPECT_EQ(shown(item("g", g)), expected(pm::filterPicture(g))) << g;
}

// Opened again with the colour as it was, the brush items keep their icons;
// after the sliders moved they show the new colour.
TEST_F(MenuIcons, BrushPicturesFollowTheColourAStrokeStartsWith) {
    open("fude")->hide();
    const qint64 before = item("f", 3)->icon().cacheKey();
    win->action("fu40")->trigger();
    open("fude")->hide();
    EXPECT_EQ(item("f", 3)->icon().cacheKey(), before);
    form->userMovedSlider(1, 250);
    open("fude")->hide();
    EXPECT_NE(item("f", 3)->icon().cacheKey(), before);
    EXPECT_EQ(shown(item("f", 3)), expected(pm::brushPicture(3, form->ctl.swatch)));
}

// The check box beside each picture: the item in force shows the same mark
// as the checked item of the colour mode menu, whose items have no picture.
TEST_F(MenuIcons, TheItemInForceKeepsItsMark) {
    win->action("f45")->trigger();
    win->action("i2")->trigger();
    moveOverSurface();
    ASSERT_TRUE(item("f", 45)->isChecked());
    ASSERT_TRUE(item("i", 2)->isChecked());
    auto markOf = [](QMenu* m, QAction* a) {
        const QRect r = m->actionGeometry(a);
        const QImage all = m->grab().toImage();
        // Right of the menu's frame, which covers the first pixels of the first column.
        return all.copy(QRect(r.left() + 3, r.top() + (r.height() - 22) / 2, 21, 22));
    };
    QMenu* plain = open("iro");
    const QImage want = markOf(plain, item("i", 2)), none = markOf(plain, item("i", 3));
    plain->hide();
    ASSERT_NE(want, none) << "no mark to look for";
    QMenu* brushes = open("fude");
    EXPECT_EQ(markOf(brushes, item("f", 45)), want);
    EXPECT_EQ(markOf(brushes, item("f", 44)), none);
    brushes->hide();
}

}  // namespace
