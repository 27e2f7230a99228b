#include "gui/main_window.h"

#include "base/num.h"
#include "commands/command_table.h"
#include "gui/colour_slider.h"
#include "gui/menu_icons.h"
#include "gui/translations.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyleOption>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace pm {

namespace {

const char kTimelapseCaption[] = QT_TRANSLATE_NOOP("Menu", "タイムラプス保存");

QRect twipRect(double l, double t, double w, double h, double tpp) {
    return QRect(qRound(l / tpp), qRound(t / tpp), qRound(w / tpp), qRound(h / tpp));
}

// The menus' look. A menu taller than the screen breaks into columns, read
// down the first and then the next, so that every item shows at once: the
// brush menu has 46 items, the filter menu 33.
class MenuStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* opt, const QWidget* w, QStyleHintReturn* ret) const override {
        if (hint == SH_Menu_Scrollable) return 0;
        return QProxyStyle::styleHint(hint, opt, w, ret);
    }
    // The brush and filter menus show their pictures larger than icons, each
    // beside its item's check box.
    int pixelMetric(PixelMetric m, const QStyleOption* opt, const QWidget* w) const override {
        if (m == PM_SmallIconSize)
            if (const int e = menuIconExtent(w); e > 0) return e;
        return QProxyStyle::pixelMetric(m, opt, w);
    }
    QSize sizeFromContents(ContentsType ct, const QStyleOption* opt, const QSize& size,
                           const QWidget* w) const override {
        const QSize s = QProxyStyle::sizeFromContents(ct, opt, size, w);
        return ct == CT_MenuItem ? pictureMenuItemSize(opt, s, w) : s;
    }
    // Each title draws its own piece of the menu bar's bottom line, and on a
    // scaled screen the pieces stop a device pixel short of each other: the
    // line is drawn again across the whole title.
    void drawControl(ControlElement el, const QStyleOption* opt, QPainter* p, const QWidget* w) const override {
        if (el == CE_MenuItem && drawPictureMenuItem(*baseStyle(), opt, p, w)) return;
        QProxyStyle::drawControl(el, opt, p, w);
        if (el != CE_MenuBarItem || !p || p->device()->devicePixelRatioF() == 1.0) return;
        if (opt->state & State_Selected) return;
        const QColor window = opt->palette.window().color();
        const QColor a = window.darker(120), b = window.darker(140).lighter(140);
        const QColor line((a.red() * 60 + b.red() * 40) / 100, (a.green() * 60 + b.green() * 40) / 100,
                          (a.blue() * 60 + b.blue() * 40) / 100);
        p->fillRect(QRectF(opt->rect.left(), opt->rect.bottom(), opt->rect.width(), 1.0), line);
    }
};

// The first local file among what is dragged; empty when there is none.
QString droppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    for (const QUrl& u : data->urls())
        if (u.isLocalFile()) return u.toLocalFile();
    return {};
}

bool sameMarks(const MenuMarks& a, const MenuMarks& b) {
    return a.mode == b.mode && a.brush == b.brush && a.width == b.width;
}

// The keys of undo and redo; the menu shows the first of each.
QList<QKeySequence> historyKeys(HistoryMove move) {
    switch (move) {
    case HistoryMove::Undo: return {QKeySequence(Qt::CTRL | Qt::Key_Z)};
    case HistoryMove::Redo: return {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)};
    case HistoryMove::None: break;
    }
    return {};
}

// The clipboard items' keys, which the menu shows as it shows undo's.
QKeySequence clipboardKey(const std::string& item) {
    if (item == "copy") return QKeySequence(Qt::CTRL | Qt::Key_C);
    if (item == "paste") return QKeySequence(Qt::CTRL | Qt::Key_V);
    return {};
}

}  // namespace

MainWindow::MainWindow(Form1& form, double twipsPerPixel, double scale) : form_(form), scale_(scale > 0 ? scale : 1.0) {
    setWindowTitle(QStringLiteral("Pelumover1.3"));
    // No menu of docks and tool bars on a right click: there are none, and its texts are not ours.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setAcceptDrops(true);
    view_ = new SurfaceView(form_, *this, this);
    setCentralWidget(view_);
    buildMenus();
    placeControls(twipsPerPixel);
    // The surface holds the first focus, so keys pressed before the user picks
    // a control move no slider.
    view_->setFocus(Qt::OtherFocusReason);
    addUndoKeys();
    onClosed_ = [] { QCoreApplication::exit(0); };

    frameTimer_.setSingleShot(true);
    frameTimer_.setTimerType(Qt::PreciseTimer);
    connect(&frameTimer_, &QTimer::timeout, this, &MainWindow::presentNow);
    if (QScreen* s = screen(); s && s->refreshRate() >= 20) frameNs_ = static_cast<qint64>(1e9 / s->refreshRate());
    sinceFrame_.start();
    winId();  // creates the native window now, so its exposures can be watched
    windowHandle()->installEventFilter(this);
    sync();
}

void MainWindow::addUndoKeys() {
    // Keys of the window, not menu items: the menu bar keeps its own items.
    // The text box takes these keys for its own text while it has the focus.
    auto add = [this](const QKeySequence& keys, bool (Form1::*step)()) {
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, [this, step] {
            if (closed_) return;
            userActed();
            (form_.*step)();
            sync();
        });
    };
    for (const QKeySequence& k : historyKeys(HistoryMove::Undo)) add(k, &Form1::undo);
    for (const QKeySequence& k : historyKeys(HistoryMove::Redo)) add(k, &Form1::redo);
    for (const char* item : {"copy", "paste"}) {
        auto* s = new QShortcut(clipboardKey(item), this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, [this, item] {
            if (closed_) return;
            userActed();
            form_.clickMenu(item);
            sync();
        });
    }
}

void MainWindow::buildMenus() {
    auto* menuStyle = new MenuStyle;
    menuStyle->setParent(this);
    menuBar()->setStyle(menuStyle);
    std::vector<QMenu*> menus, submenus(submenuTitles().size(), nullptr);
    for (const MenuTitle& t : menuTitles()) {
        QMenu* m = menuBar()->addMenu(titleCaption(t.caption));
        m->setObjectName(QString::fromUtf8(t.name.data(), static_cast<qsizetype>(t.name.size())));
        m->setStyle(menuStyle);
        menus.push_back(m);
    }
    for (const Command& c : commandTable()) {
        QMenu* m = menus[static_cast<size_t>(c.menu)];
        if (c.submenu >= 0) {
            QMenu*& sub = submenus[static_cast<size_t>(c.submenu)];
            if (!sub) {
                const MenuTitle& t = submenuTitles()[static_cast<size_t>(c.submenu)];
                sub = m->addMenu(titleCaption(t.caption));
                sub->setObjectName(QString::fromUtf8(t.name.data(), static_cast<qsizetype>(t.name.size())));
                sub->setStyle(menuStyle);
            }
            m = sub;
        }
        if (c.separated) m->addSeparator();
        const QString caption = menuCaption(menuTitles()[static_cast<size_t>(c.menu)].name, c.caption);
        QAction* a = m->addAction(caption);
        a->setObjectName(QString::fromStdString(c.name));
        if (c.move != HistoryMove::None) {
            // The keys are the window's own (addUndoKeys), so that they work
            // whether or not the item is greyed; the menu only shows one.
            a->setText(caption + u'\t' + historyKeys(c.move).value(0).toString(QKeySequence::NativeText));
            historyItems_.push_back({c.move, a});
        }
        if (const QKeySequence key = clipboardKey(c.name); !key.isEmpty())
            a->setText(caption + u'\t' + key.toString(QKeySequence::NativeText));
        a->setCheckable(c.checked != nullptr);
        const std::string name = c.name;
        // The filters work the whole image without yielding: the busy pointer
        // shows for the run, and no event is handled until it ends.
        const bool busy = menuTitles()[static_cast<size_t>(c.menu)].name == "gazou";
        connect(a, &QAction::triggered, this, [this, name, busy] {
            marksMayDiffer_ = true;
            if (closed_) return;
            userActed();
            if (busy) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            form_.clickMenu(name);
            if (busy) QGuiApplication::restoreOverrideCursor();
            sync();
        });
        actions_[name] = a;
        if (c.checked) marked_.push_back({&c, a, false});
    }
    // The time-lapse of the session works on the recording, which only the
    // window has, so it is the window's own item, after the table's.
    menus[0]->addSeparator();
    timelapseItem_ = menus[0]->addAction(menuCaption("mnu", QString::fromUtf8(kTimelapseCaption)));
    timelapseItem_->setObjectName(QStringLiteral("timelapse"));
    timelapseItem_->setEnabled(false);
    connect(timelapseItem_, &QAction::triggered, this, [this] {
        if (closed_ || !onTimelapse_) return;
        userActed();
        onTimelapse_();
    });
    // Greyed as the history stands when the menu opens, as well as after each step.
    connect(menus[0], &QMenu::aboutToShow, this, &MainWindow::syncHistoryItems);
    QMenu *brushMenu = nullptr, *filterMenu = nullptr;
    for (size_t i = 0; i < menus.size(); ++i) {
        if (menuTitles()[i].name == "fude") brushMenu = menus[i];
        if (menuTitles()[i].name == "gazou") filterMenu = menus[i];
    }
    if (brushMenu && filterMenu) new MenuIcons(form_, brushMenu, filterMenu, actions_, this);
}

void MainWindow::setTimelapseHandler(std::function<void()> h) {
    onTimelapse_ = std::move(h);
    if (timelapseItem_) timelapseItem_->setEnabled(static_cast<bool>(onTimelapse_));
}

void MainWindow::syncHistoryItems() {
    for (const HistoryItem& h : historyItems_) {
        const bool can = h.move == HistoryMove::Undo ? form_.canUndo() : form_.canRedo();
        if (h.action->isEnabled() != can) h.action->setEnabled(can);
    }
}

void MainWindow::placeControls(double tpp) {
    const char* captions[3] = {QT_TRANSLATE_NOOP("Window", "赤"), QT_TRANSLATE_NOOP("Window", "緑"),
                               QT_TRANSLATE_NOOP("Window", "青")};
    for (int c = 0; c < 3; ++c) {
        labels_[c] = new QLabel(QCoreApplication::translate("Window", captions[c]), view_);
        labels_[c]->setGeometry(twipRect(0, 240 * c, 255, 255, tpp));
        labels_[c]->setAutoFillBackground(true);
        auto* s = new ColourSlider(view_);
        s->setObjectName(QStringLiteral("HScroll%1").arg(c + 1));
        s->setRange(0, 255);
        s->setPageStep(5);
        s->setSingleStep(1);
        s->setGeometry(twipRect(240, 240 * c, 735, 255, tpp));
        connect(s, &QScrollBar::valueChanged, this, [this, c](int v) {
            if (syncing_ || closed_) return;
            userActed();
            form_.userMovedSlider(c + 1, v);
            sync();
        });
        sliders_[c] = s;
    }
    // A thin dark border keeps the swatch visible on a white surface.
    auto* swatch = new QFrame(view_);
    swatch->setFrameStyle(QFrame::Box | QFrame::Plain);
    swatch->setLineWidth(1);
    swatch_ = swatch;
    swatch_->setObjectName(QStringLiteral("Picture1"));
    swatch_->setGeometry(twipRect(960, 0, 135, 735, tpp));
    swatch_->setAutoFillBackground(true);

    text1_ = new QLineEdit(view_);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setGeometry(twipRect(1320, 0, 4695, 495, tpp));
    // Its menu stays only where Qt's texts are in the window's language.
    if (!qtSpeaksWindowLanguage()) text1_->setContextMenuPolicy(Qt::PreventContextMenu);
    connect(text1_, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!syncing_ && !closed_) form_.setText1(t);
    });
    command1_ = new QPushButton(QCoreApplication::translate("Window", "入力完了"), view_);
    command1_->setObjectName(QStringLiteral("Command1"));
    command1_->setGeometry(twipRect(1320, 480, 975, 375, tpp));
    auto confirm = [this] {
        if (closed_) return;
        form_.clickCommand1();
        sync();
    };
    connect(command1_, &QPushButton::clicked, this, confirm);
    // Enter in the box confirms as the button does.
    connect(text1_, &QLineEdit::returnPressed, this, confirm);
}

QAction* MainWindow::action(const std::string& item) const {
    auto it = actions_.find(item);
    return it == actions_.end() ? nullptr : it->second;
}

void MainWindow::sync() {
    syncWidgets();
    repaintLater(form_.surf.takeDirty());
}

void MainWindow::syncMove() {
    syncWidgets();
    const DirtyRects dirty = form_.surf.takeDirty();
    if (meter_) meter_->addMove(dirty, form_.surf.image().size());
    repaintLater(dirty);
}

void MainWindow::syncWidgets() {
    syncing_ = true;
    const Controls& ctl = form_.ctl;
    for (int c = 0; c < 3; ++c) {
        if (sliders_[c]->value() == ctl.slider(c + 1)) continue;
        holdRepaint(sliders_[c]);
        QSignalBlocker block(sliders_[c]);
        sliders_[c]->setValue(ctl.slider(c + 1));
    }
    // The marks are gone through only when they changed, or when a menu
    // choice may have toggled an item by itself: most moves change none.
    if (marksMayDiffer_ || !sameMarks(ctl.marks, shownMarks_)) {
        for (MarkedItem& m : marked_) {
            const bool want = m.command->checked(ctl.marks, m.command->mark);
            if (want != m.shown || m.action->isChecked() != want) m.action->setChecked(want);
            m.shown = want;
        }
        shownMarks_ = ctl.marks;
        marksMayDiffer_ = false;
    }

    if (ctl.swatch != shownSwatch_) {
        holdRepaint(swatch_);
        QPalette p = swatch_->palette();
        p.setColor(QPalette::Window, QColor::fromRgb(packedToPixel(ctl.swatch)));
        swatch_->setPalette(p);
        shownSwatch_ = ctl.swatch;
    }
    if (text1_->text() != ctl.text1) text1_->setText(ctl.text1);
    if (text1_->isVisibleTo(this) != ctl.text1Visible) {
        text1_->setVisible(ctl.text1Visible);
        // The box takes the keyboard as soon as it is shown.
        if (ctl.text1Visible) {
            activateWindow();
            text1_->setFocus(Qt::OtherFocusReason);
        }
    }
    if (command1_->isVisibleTo(this) != ctl.command1Visible) command1_->setVisible(ctl.command1Visible);
    syncHistoryItems();
    view_->syncWithForm();
    if (ctl.memoryRanOut) {
        form_.ctl.memoryRanOut = false;
        // After the event that ran out, once: failures while it is up add no box.
        if (!memoryBoxShown_) {
            memoryBoxShown_ = true;
            QMetaObject::invokeMethod(this, &MainWindow::sayMemoryRanOut, Qt::QueuedConnection);
        }
    }
    if (ctl.windowToScreenSize) {
        form_.ctl.windowToScreenSize = false;
        if (maximises_) {
            if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) showMaximized();
        } else {
            // The outer window, frame included, takes the screen's size again.
            // The frame is asked of the window itself, as in fitFrame.
            const QMargins m = windowHandle() ? windowHandle()->frameMargins() : QMargins();
            const QSize frame(m.left() + m.right(), m.top() + m.bottom());
            resize(QSize(form_.config().screenWidth, form_.config().screenHeight) - frame);
        }
    }
    syncing_ = false;
}

void MainWindow::sayMemoryRanOut() {
    QMessageBox::warning(this, QStringLiteral("Pelumover"),
                         QCoreApplication::translate("Box", "メモリが足りないため、操作を完了できませんでした。"));
    memoryBoxShown_ = false;
}

void MainWindow::repaintLater(const DirtyRects& dirty) {
    for (const QRect& r : dirty) pending_.add(view_->shownRect(r));
    presentInTime();
}

void MainWindow::repaintShownLater(const QRect& device) {
    pending_.add(device);
    presentInTime();
}

void MainWindow::presentInTime() {
    if ((pending_.isEmpty() && held_ == 0) || frameTimer_.isActive()) return;
    const qint64 waited = sinceFrame_.nsecsElapsed();
    if (waited >= frameNs_) presentNow();
    else frameTimer_.start(static_cast<int>((frameNs_ - waited + 999'999) / 1'000'000));
}

void MainWindow::holdRepaint(QWidget* w) {
    // A colour that changes on every move would repaint the sliders, the
    // swatch and the labels they touch once a move; they follow it once a
    // frame instead, with the surface. Their values are set at once.
    if (!w->updatesEnabled() || held_ == static_cast<int>(heldWidgets_.size())) return;
    w->setUpdatesEnabled(false);
    heldWidgets_[static_cast<size_t>(held_++)] = w;
}

void MainWindow::presentNow() {
    frameTimer_.stop();
    // Enabling updates again repaints each widget whole.
    for (int i = 0; i < held_; ++i) heldWidgets_[static_cast<size_t>(i)]->setUpdatesEnabled(true);
    held_ = 0;
    pending_.drain([this](const QRect& r) { view_->updateShown(r); });
    sinceFrame_.restart();
}

void MainWindow::openFile(const QString& path) {
    if (closed_ || path.isEmpty()) return;
    userActed();
    form_.openFile(path);
    sync();
    if (onOpened_) onOpened_(path);
}

void MainWindow::openWhenFramed(const QString& path) {
    framedOpen_ = path;
    if (placing_ <= 0) openFramedFile();  // not placed over the screen: nothing to wait for
}

void MainWindow::openFramedFile() {
    if (framedOpen_.isEmpty()) return;
    const QString path = std::exchange(framedOpen_, QString());
    QMetaObject::invokeMethod(
        this, [this, path] { openFile(path); }, Qt::QueuedConnection);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* e) {
    if (!closed_ && !droppedFile(e->mimeData()).isEmpty()) e->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* e) {
    if (!closed_ && !droppedFile(e->mimeData()).isEmpty()) e->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* e) {
    const QString path = droppedFile(e->mimeData());
    if (path.isEmpty()) return;
    e->acceptProposedAction();
    // The drop ends before the picture is read, so the program that dragged
    // is not kept waiting.
    QMetaObject::invokeMethod(
        this, [this, path] { openFile(path); }, Qt::QueuedConnection);
}

void MainWindow::closeEvent(QCloseEvent* e) {
    if (closed_) {
        e->accept();
        return;
    }
    // A second close while the question is up (the window manager again)
    // waits for its answer.
    if (asking_) {
        e->ignore();
        return;
    }
    asking_ = true;
    const bool close = form_.mayClose();
    asking_ = false;
    if (!close) {
        e->ignore();
        sync();
        return;
    }
    e->accept();
    // A settings file that cannot be written is told in a box by the form.
    form_.shutdown();
    // From here on nothing that comes in changes anything.
    closed_ = true;
    frameTimer_.stop();
    if (meter_) meter_->print(stderr);
    if (onClosed_) onClosed_();
}

void MainWindow::coverScreen(const QRect& screen) {
    screen_ = screen;
    placing_ = 8;
    framingLooks_ = 40;
    setGeometry(screen);
}

void MainWindow::maximiseOnScreen() {
    maximises_ = true;
    placing_ = 0;  // nothing to fit: a file named opens at once
    setWindowState(windowState() | Qt::WindowMaximized);
}

bool MainWindow::eventFilter(QObject* o, QEvent* e) {
    // A window manager maps the window only once it has framed it, so the
    // first exposure is when the frame's size can be known.
    if (o == windowHandle() && e->type() == QEvent::Expose)
        QMetaObject::invokeMethod(this, &MainWindow::fitFrame, Qt::QueuedConnection);
    return QMainWindow::eventFilter(o, e);
}

void MainWindow::fitFrame() {
    if (placing_ <= 0) {
        openFramedFile();
        return;
    }
    if (!isVisible()) return;
    // The frame is known only once the window manager has put one around
    // the window, so this runs when the window is first shown and on every
    // move and resize the window manager makes. The frame is asked of the
    // window itself: the widget's copy is brought up to date only on a move
    // or resize, and the window manager may frame the window with neither.
    // Until a frame is reported, look again shortly (for two seconds at
    // most, as there may be no window manager at all).
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (frame.isNull()) {
        if (framingLooks_ > 0) {
            --framingLooks_;
            QTimer::singleShot(50, this, &MainWindow::fitFrame);
        } else {
            openFramedFile();  // no window manager frames the window
        }
        return;
    }
    const QRect client = geometry(), want = screen_.marginsRemoved(frame);
    if (want.isEmpty() || client == want) {
        openFramedFile();
        return;
    }
    --placing_;
    setGeometry(want);
}

void MainWindow::moveEvent(QMoveEvent* e) {
    QMainWindow::moveEvent(e);
    fitFrame();
}

void MainWindow::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    fitFrame();
}

}  // namespace pm
