#include "gui/main_window.h"

#include "commands/command_table.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include <cstdio>
#include <cstdlib>


namespace pm {

namespace {

QRect twipRect(double l, double t, double w, double h, double tpp) {
    return QRect(qRound(l / tpp), qRound(t / tpp), qRound(w / tpp), qRound(h / tpp));
}

int buttonsOf(QMouseEvent* e) {
    Qt::MouseButtons b = e->buttons() | e->button();
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

int shiftOf(QMouseEvent* e) {
    auto m = e->modifiers();
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

}  // namespace

MainWindow::MainWindow(Form1& form, double tpp) : form_(form) {
    setWindowTitle(QStringLiteral("Pelumover1.3"));
    view_ = new SurfaceView(form_, *this, this);
    setCentralWidget(view_);
    buildMenus();
    placeControls(tpp);
    onClosed_ = [] { std::exit(0); };
    sync();
}

void MainWindow::buildMenus() {
    std::vector<QMenu*> menus, submenus(submenuTitles().size(), nullptr);
    for (const MenuTitle& t : menuTitles()) {
        QMenu* m = menuBar()->addMenu(QString::fromUtf8(t.caption));
        m->setObjectName(QString::fromUtf8(t.name.data(), static_cast<qsizetype>(t.name.size())));
        menus.push_back(m);
    }
    for (const Command& c : commandTable()) {
        QMenu* m = menus[static_cast<size_t>(c.menu)];
        if (c.submenu >= 0) {
            QMenu*& sub = submenus[static_cast<size_t>(c.submenu)];
            if (!sub) {
                const MenuTitle& t = submenuTitles()[static_cast<size_t>(c.submenu)];
                sub = m->addMenu(QString::fromUtf8(t.caption));
                sub->setObjectName(QString::fromUtf8(t.name.data(), static_cast<qsizetype>(t.name.size())));
            }
            m = sub;
        }
        QAction* a = m->addAction(c.caption);
        a->setObjectName(QString::fromStdString(c.name));
        a->setCheckable(c.checked != nullptr);
        a->setEnabled(c.run != nullptr);
        const std::string name = c.name;
        // The filters work the whole image without yielding: the busy pointer
        // shows for the run, and no event is handled until it ends.
        const bool busy = menuTitles()[static_cast<size_t>(c.menu)].name == "gazou";
        connect(a, &QAction::triggered, this, [this, name, busy] {
            if (busy) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            form_.clickMenu(name);
            if (busy) QGuiApplication::restoreOverrideCursor();
            sync();
        });
        actions_[name] = a;
        if (c.checked) marked_.push_back({&c, a, false});
    }
}

void MainWindow::placeControls(double tpp) {
    const char* captions[3] = {"赤", "緑", "青"};
    for (int c = 0; c < 3; ++c) {
        labels_[c] = new QLabel(QString::fromUtf8(captions[c]), view_);
        labels_[c]->setGeometry(twipRect(0, 240 * c, 255, 255, tpp));
        labels_[c]->setAutoFillBackground(true);
        auto* s = new QScrollBar(Qt::Horizontal, view_);
        s->setObjectName(QStringLiteral("HScroll%1").arg(c + 1));
        s->setRange(0, 255);
        s->setPageStep(5);
        s->setSingleStep(1);
        s->setGeometry(twipRect(240, 240 * c, 735, 255, tpp));
        connect(s, &QScrollBar::valueChanged, this, [this, c](int v) {
            if (syncing_) return;
            form_.userMovedSlider(c + 1, v);
            sync();
        });
        sliders_[c] = s;
    }
    swatch_ = new QWidget(view_);
    swatch_->setObjectName(QStringLiteral("Picture1"));
    swatch_->setGeometry(twipRect(960, 0, 135, 735, tpp));
    swatch_->setAutoFillBackground(true);

    text1_ = new QLineEdit(view_);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setGeometry(twipRect(1320, 0, 4695, 495, tpp));
    connect(text1_, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!syncing_) form_.setText1(t);
    });
    command1_ = new QPushButton(QString::fromUtf8("入力完了"), view_);
    command1_->setObjectName(QStringLiteral("Command1"));
    command1_->setGeometry(twipRect(1320, 480, 975, 375, tpp));
    connect(command1_, &QPushButton::clicked, this, [this] {
        form_.clickCommand1();
        sync();
    });
}

QAction* MainWindow::action(const std::string& item) const {
    auto it = actions_.find(item);
    return it == actions_.end() ? nullptr : it->second;
}

void MainWindow::sync() {
    syncing_ = true;
    const Controls& ctl = form_.ctl;
    for (int c = 0; c < 3; ++c) {
        if (sliders_[c]->value() == ctl.slider(c + 1)) continue;
        QSignalBlocker block(sliders_[c]);
        sliders_[c]->setValue(ctl.slider(c + 1));
    }
    for (MarkedItem& m : marked_) {
        const bool want = m.command->checked(ctl.marks, m.command->mark);
        if (want != m.shown || m.action->isChecked() != want) m.action->setChecked(want);
        m.shown = want;
    }

    if (ctl.swatch != shownSwatch_) {
        QPalette p = swatch_->palette();
        p.setColor(QPalette::Window, QColor::fromRgb(packedToPixel(ctl.swatch)));
        swatch_->setPalette(p);
        shownSwatch_ = ctl.swatch;
    }
    if (text1_->text() != ctl.text1) text1_->setText(ctl.text1);
    if (text1_->isVisibleTo(this) != ctl.text1Visible) text1_->setVisible(ctl.text1Visible);
    if (command1_->isVisibleTo(this) != ctl.command1Visible) command1_->setVisible(ctl.command1Visible);
    if (ctl.mousePointer != shownPointer_) {
        if (ctl.mousePointer == kPointerBusy) view_->setCursor(Qt::WaitCursor);
        else view_->unsetCursor();
        shownPointer_ = ctl.mousePointer;
    }
    if (ctl.windowToScreenSize) {
        form_.ctl.windowToScreenSize = false;
        // The outer window, frame included, takes the screen's size again.
        const QSize frame = frameGeometry().size() - geometry().size();
        resize(QSize(form_.config().screenWidth, form_.config().screenHeight) - frame);
    }
    syncing_ = false;

    QRect dirty = form_.surf.takeDirty();
    if (!dirty.isEmpty()) view_->update(dirty);
}

void MainWindow::closeEvent(QCloseEvent* e) {
    QString err = form_.shutdown();
    if (!err.isEmpty()) std::fprintf(stderr, "%s\n", err.toLocal8Bit().constData());
    e->accept();
    if (onClosed_) onClosed_();
}

SurfaceView::SurfaceView(Form1& form, MainWindow& win, QWidget* parent) : QWidget(parent), form_(form), win_(win) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SurfaceView::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.drawImage(e->rect(), form_.surf.image(), e->rect());
}

void SurfaceView::mousePressEvent(QMouseEvent* e) {
    QPointF pt = e->position();
    form_.mouseDown(buttonsOf(e), shiftOf(e), static_cast<float>(pt.x()), static_cast<float>(pt.y()));
    win_.sync();
}

void SurfaceView::mouseMoveEvent(QMouseEvent* e) {
    QPointF pt = e->position();
    form_.mouseMove(buttonsOf(e), shiftOf(e), static_cast<float>(pt.x()), static_cast<float>(pt.y()));
    win_.sync();
}

void SurfaceView::mouseReleaseEvent(QMouseEvent* e) {
    QPointF pt = e->position();
    form_.mouseUp(buttonsOf(e), shiftOf(e), static_cast<float>(pt.x()), static_cast<float>(pt.y()));
    win_.sync();
}

void SurfaceView::resizeEvent(QResizeEvent*) {
    form_.surf.scaleWidth = width();
    form_.surf.scaleHeight = height();
}

}  // namespace pm
