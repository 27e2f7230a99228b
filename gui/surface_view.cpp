#include "gui/surface_view.h"

#include "base/num.h"
#include "brushes/brush_table.h"
#include "form/form1.h"
#include "gui/main_window.h"

#include <QAction>
#include <QChildEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace pm {

namespace {

int buttonsOf(QMouseEvent* e) {
    Qt::MouseButtons b = e->buttons() | e->button();
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

int shiftOf(QMouseEvent* e) {
    auto m = e->modifiers();
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

// The window's own pixels of a rectangle of device pixels, rounded outwards.
QRect toWindow(const QRect& r, double scale) {
    if (scale == 1.0) return r;
    const int l = static_cast<int>(std::floor(r.left() / scale)), t = static_cast<int>(std::floor(r.top() / scale));
    const int rr = static_cast<int>(std::ceil((r.right() + 1) / scale)),
              b = static_cast<int>(std::ceil((r.bottom() + 1) / scale));
    return QRect(l, t, rr - l, b - t);
}

// Device pixels of a rectangle of the window's pixels, rounded outwards.
QRect toDevice(const QRect& r, double scale) {
    if (scale == 1.0) return r;
    const int l = static_cast<int>(std::floor(r.left() * scale)), t = static_cast<int>(std::floor(r.top() * scale));
    const int rr = static_cast<int>(std::ceil((r.right() + 1) * scale)),
              b = static_cast<int>(std::ceil((r.bottom() + 1) * scale));
    return QRect(l, t, rr - l, b - t);
}

// The largest circle shown as the pointer itself, in the window's pixels;
// X servers and compositors take cursors of this size.
constexpr double kLargestCursor = 64;
// The smallest circle drawn, so that the finest pens still show one.
constexpr double kSmallestCircle = 3;

// A thin dark circle with a light rim, seen on any colour.
void drawPenCircle(QPainter& p, QPointF centre, double diameter) {
    const double r = std::max(diameter, kSmallestCircle) / 2;
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 200), 3));
    p.drawEllipse(centre, r, r);
    p.setPen(QPen(Qt::black, 1));
    p.drawEllipse(centre, r, r);
}

// The view's rectangle d (within the zoomed picture) at a whole zoom z into
// the top-left of `out`, each picture pixel a z x z square: the rows that
// repeat one of the picture's are copied from the one above. Qt's scaled
// drawing takes each pixel on its own and costs several times this.
void enlarge(const QImage& img, int z, QPoint off, const QRect& d, QImage& out) {
    if (out.width() < d.width() || out.height() < d.height())
        out = QImage(std::max(out.width(), d.width()), std::max(out.height(), d.height()), QImage::Format_RGB32);
    const auto bytes = static_cast<size_t>(d.width()) * sizeof(QRgb);
    int lastRow = -1;
    for (int y = 0; y < d.height(); ++y) {
        auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
        const int row = (d.y() + y + off.y()) / z;
        if (row == lastRow) {
            std::memcpy(to, out.constScanLine(y - 1), bytes);
            continue;
        }
        lastRow = row;
        const auto* from = reinterpret_cast<const QRgb*>(img.constScanLine(row));
        const int first = d.x() + off.x();
        int col = first / z, run = z - first % z;
        for (int x = 0; x < d.width(); ++col, run = z) {
            const int n = std::min(run, d.width() - x);
            std::fill_n(to + x, n, from[col]);
            x += n;
        }
    }
}

QCursor penCursor(double diameter) {
    const int side = static_cast<int>(std::ceil(std::max(diameter, kSmallestCircle))) + 5;
    QPixmap pix(side, side);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    drawPenCircle(p, QPointF(side / 2.0, side / 2.0), diameter);
    p.end();
    return QCursor(pix, side / 2, side / 2);
}

}  // namespace

SurfaceView::SurfaceView(Form1& form, MainWindow& win, QWidget* parent) : QWidget(parent), form_(form), win_(win) {
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setContextMenuPolicy(Qt::PreventContextMenu);
    hBar_ = new QScrollBar(Qt::Horizontal, this);
    vBar_ = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar* b : {hBar_, vBar_}) {
        b->hide();
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QScrollBar::valueChanged, this, [this] {
            if (placingBars_) return;
            if (zoom_.scrollTo(QPoint(hBar_->value(), vBar_->value()))) relayout();
        });
    }
    addKeys();
    relayout();
}

void SurfaceView::addKeys() {
    // Keys of the window, as undo's are; the text box keeps the brackets it types.
    auto add = [this](const QKeySequence& keys, auto step) {
        auto* s = new QShortcut(keys, &win_);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, [this, step] {
            if (!win_.closed()) step();
        });
    };
    add(QKeySequence(Qt::CTRL | Qt::Key_Plus), [this] { zoomStep(1); });
    add(QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { zoomStep(1); });
    add(QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { zoomStep(-1); });
    add(QKeySequence(Qt::CTRL | Qt::Key_0), [this] { zoomReset(); });
    add(QKeySequence(Qt::Key_BracketLeft), [this] { stepWidth(-1); });
    add(QKeySequence(Qt::Key_BracketRight), [this] { stepWidth(1); });
}

void SurfaceView::stepWidth(int direction) {
    // The next width of the menu from the pen's, whatever the pen's is; at
    // either end the keys stop.
    const double now = form_.st.vals[kPenWidth].d();
    int next = 0;
    for (int w : kPenWidths) {
        if (direction > 0 && w > now) {
            next = w;
            break;
        }
        if (direction < 0 && w < now) next = w;
    }
    if (next == 0) return;
    // Exactly as choosing the item.
    if (QAction* a = win_.action("fu" + std::to_string(next))) a->trigger();
}

void SurfaceView::zoomAround(double zoom, QPointF at) {
    if (zoom_.zoomTo(zoom, at * win_.scale_)) relayout();
}

void SurfaceView::zoomStep(int direction) {
    const QPointF middle = QPointF(zoom_.visible().width(), zoom_.visible().height()) / (2 * win_.scale_);
    zoomAround(zoom_.nextZoom(direction), middle);
}

void SurfaceView::zoomReset() { zoomAround(1, QPointF()); }

void SurfaceView::relayout() {
    const double s = win_.scale_;
    const QSize device(static_cast<int>(std::lround(width() * s)), static_cast<int>(std::lround(height() * s)));
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, vBar_);
    zoom_.setSizes(form_.surf.image().size(), device, static_cast<int>(std::ceil(bar * s)));
    placeBars();
    showPointer();
    update();
}

void SurfaceView::placeBars() {
    placingBars_ = true;
    const double s = win_.scale_;
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, vBar_);
    const QSize extent = zoom_.extent(), seen = zoom_.visible();
    const bool h = zoom_.horizontalBar(), v = zoom_.verticalBar();
    if (h) {
        hBar_->setGeometry(0, height() - bar, width() - (v ? bar : 0), bar);
        hBar_->setRange(0, extent.width() - seen.width());
        hBar_->setPageStep(seen.width());
        hBar_->setSingleStep(static_cast<int>(std::lround(20 * s)));
        hBar_->setValue(zoom_.offset().x());
        hBar_->raise();
    }
    if (v) {
        vBar_->setGeometry(width() - bar, 0, bar, height() - (h ? bar : 0));
        vBar_->setRange(0, extent.height() - seen.height());
        vBar_->setPageStep(seen.height());
        vBar_->setSingleStep(static_cast<int>(std::lround(20 * s)));
        vBar_->setValue(zoom_.offset().y());
        vBar_->raise();
    }
    if (hBar_->isVisibleTo(this) != h) hBar_->setVisible(h);
    if (vBar_->isVisibleTo(this) != v) vBar_->setVisible(v);
    placingBars_ = false;
}

QRect SurfaceView::shownRect(const QRect& picture) const {
    if (zoom_.zoom() == 1) return picture;
    return zoom_.toView(picture) & QRect(QPoint(), zoom_.visible());
}

void SurfaceView::updateShown(const QRect& device) { update(toWindow(device, win_.scale_)); }

void SurfaceView::syncWithForm() {
    if (form_.surf.image().size() != zoom_.picture()) relayout();
    else showPointer();
}

bool SurfaceView::event(QEvent* e) {
    // A Space let go while another window had the keyboard is never seen.
    if (e->type() == QEvent::WindowDeactivate && spaceHeld_) {
        spaceHeld_ = false;
        cursorBeforeSpace_ = -1;
        showPointer();
    }
    return QWidget::event(e);
}

void SurfaceView::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    const QImage& img = form_.surf.image();
    const double s = win_.scale_;
    // One surface pixel per device pixel at 100 %: on a scaled screen draw in device pixels.
    if (s != 1.0) p.setWorldTransform(QTransform::fromScale(1.0 / s, 1.0 / s));
    const double z = zoom_.zoom();
    if (z == 1) {
        // Each rectangle under a clip of its own: under a clip of one
        // rectangle Qt copies the rows straight across, while under the
        // whole region it blends the same pixels span by span and hands the
        // spans to its thread pool, which costs more than the copy.
        for (const QRect& r : e->region()) {
            const QRect d = toDevice(r, s);
            p.setClipRect(d);
            p.drawImage(d.topLeft(), img, d);
        }
    } else {
        // Zoomed in, each picture pixel is a square of whole device pixels;
        // zoomed out, the picture is smoothed. Only the pixels under each
        // rectangle are drawn, with a margin the smoothing reads.
        p.setRenderHint(QPainter::SmoothPixmapTransform, z < 1);
        const QPoint off = zoom_.offset();
        const QRect shown(-off, zoom_.extent());
        for (const QRect& r : e->region()) {
            const QRect d = toDevice(r, s);
            p.setClipRect(d);
            if (const QRect on = d & shown; z > 1 && z == std::floor(z) && img.format() == QImage::Format_RGB32) {
                if (!on.isEmpty()) {
                    enlarge(img, static_cast<int>(z), off, on, enlarged_);
                    p.drawImage(on.topLeft(), enlarged_, QRect(QPoint(), on.size()));
                }
            } else if (const QRect src = zoom_.toPictureRect(d).adjusted(-2, -2, 2, 2) & img.rect(); !src.isEmpty()) {
                p.drawImage(QRectF(src.x() * z - off.x(), src.y() * z - off.y(), src.width() * z, src.height() * z),
                            img, src);
            }
            if (!shown.contains(d))
                for (const QRect& beyond : QRegion(d) - QRegion(shown))
                    p.fillRect(beyond, palette().color(QPalette::Dark));
        }
    }
    if (zoom_.horizontalBar() && zoom_.verticalBar()) {
        // The corner between the two scroll bars.
        const QSize seen = zoom_.visible();
        p.setClipping(false);
        p.fillRect(QRect(QPoint(seen.width(), seen.height()), toDevice(rect(), s).bottomRight()),
                   palette().color(QPalette::Window));
    }
    if (pointer_ == Pointer::PenDrawn && pointerInside_) {
        p.resetTransform();
        p.setClipRegion(e->region());
        drawPenCircle(p, pointerAt_, penSize_ / s);
    }
}

void SurfaceView::startPan(Qt::MouseButton button, QPointF at) {
    panButton_ = button;
    panFrom_ = at;
    panOffset_ = zoom_.offset();
    // A Space that went to the text box or the button was the pan's, not theirs.
    if (spaceHeld_ && cursorBeforeSpace_ >= 0 && win_.text1()->text() != textBeforeSpace_) {
        win_.text1()->setText(textBeforeSpace_);
        win_.text1()->setCursorPosition(cursorBeforeSpace_);
    }
    if (spaceHeld_ && win_.command1()->isDown()) win_.command1()->setDown(false);
    showPointer();
}

void SurfaceView::mousePressEvent(QMouseEvent* e) {
    if (win_.closed_ || panButton_ != Qt::NoButton) return;
    const Qt::MouseButton b = e->button();
    // The middle button and Space reach the form as before wherever the view cannot pan.
    if (e->buttons() == b && zoom_.canPan() && (b == Qt::MiddleButton || (b == Qt::LeftButton && spaceHeld_))) {
        startPan(b, e->position());
        return;
    }
    win_.userActed();
    const QPointF pt = zoom_.toPicture(e->position() * win_.scale_);
    form_.mouseDown(buttonsOf(e), shiftOf(e), toCoordinate(pt.x()), toCoordinate(pt.y()));
    win_.sync();
}

void SurfaceView::mouseMoveEvent(QMouseEvent* e) {
    if (win_.closed_) return;
    // The circle follows the pointer once a frame, with the picture, not once a move.
    if (pointer_ == Pointer::PenDrawn) win_.repaintShownLater(toDevice(penRect(pointerAt_), win_.scale_));
    pointerAt_ = e->position();
    pointerInside_ = true;
    if (pointer_ == Pointer::PenDrawn) win_.repaintShownLater(toDevice(penRect(pointerAt_), win_.scale_));
    if (panButton_ != Qt::NoButton) {
        if (zoom_.scrollTo(panOffset_ + ((panFrom_ - e->position()) * win_.scale_).toPoint())) relayout();
        return;
    }
    const QPointF pt = zoom_.toPicture(e->position() * win_.scale_);
    form_.mouseMove(buttonsOf(e), shiftOf(e), toCoordinate(pt.x()), toCoordinate(pt.y()));
    win_.syncMove();
}

void SurfaceView::mouseReleaseEvent(QMouseEvent* e) {
    if (win_.closed_) return;
    if (panButton_ != Qt::NoButton) {
        if (e->button() == panButton_) {
            panButton_ = Qt::NoButton;
            showPointer();
        }
        return;
    }
    const QPointF pt = zoom_.toPicture(e->position() * win_.scale_);
    form_.mouseUp(buttonsOf(e), shiftOf(e), toCoordinate(pt.x()), toCoordinate(pt.y()));
    win_.sync();
}

bool SurfaceView::ctrlWheel(QWheelEvent* e, QPointF at) {
    if (!(e->modifiers() & Qt::ControlModifier)) return false;
    e->accept();
    if (win_.closed_) return true;
    // Notches of 120; a finer wheel adds up to whole ones.
    wheelRest_ += e->angleDelta().y();
    const int steps = wheelRest_ / QWheelEvent::DefaultDeltasPerStep;
    wheelRest_ -= steps * QWheelEvent::DefaultDeltasPerStep;
    for (int i = 0; i < std::abs(steps); ++i) zoomAround(zoom_.nextZoom(steps > 0 ? 1 : -1), at);
    return true;
}

void SurfaceView::wheelEvent(QWheelEvent* e) {
    if (ctrlWheel(e, e->position())) return;
    if (win_.closed_ || !zoom_.canPan()) {
        e->ignore();
        return;
    }
    e->accept();
    const QPoint d = e->pixelDelta().isNull() ? e->angleDelta() / 2 : e->pixelDelta();
    if (zoom_.panBy(-(QPointF(d) * win_.scale_).toPoint())) relayout();
}

bool SurfaceView::spaceKey(QObject* o, QKeyEvent* e) {
    if (e->key() != Qt::Key_Space || (e->modifiers() & ~Qt::KeypadModifier)) return false;
    if (e->type() == QEvent::KeyPress) {
        if (!e->isAutoRepeat() && !spaceHeld_) {
            spaceHeld_ = true;
            cursorBeforeSpace_ = -1;
            if (o == win_.text1()) {
                textBeforeSpace_ = win_.text1()->text();
                cursorBeforeSpace_ = win_.text1()->cursorPosition();
            }
            showPointer();
        }
        // While a pan runs, the repeats of its Space type nothing.
        return panButton_ != Qt::NoButton;
    }
    if (!e->isAutoRepeat()) {
        spaceHeld_ = false;
        cursorBeforeSpace_ = -1;
        showPointer();
    }
    return false;
}

void SurfaceView::keyPressEvent(QKeyEvent* e) {
    spaceKey(this, e);
    e->ignore();
}

void SurfaceView::keyReleaseEvent(QKeyEvent* e) {
    spaceKey(this, e);
    e->ignore();
}

bool SurfaceView::eventFilter(QObject* o, QEvent* e) {
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: return spaceKey(o, static_cast<QKeyEvent*>(e));
    case QEvent::Wheel: {
        // Ctrl with the wheel zooms over the controls too, and moves no slider.
        auto* w = qobject_cast<QWidget*>(o);
        auto* wheel = static_cast<QWheelEvent*>(e);
        return w && ctrlWheel(wheel, w->mapTo(this, wheel->position()));
    }
    default: return false;
    }
}

void SurfaceView::childEvent(QChildEvent* e) {
    // The controls placed on the view: Space and Ctrl with the wheel are seen through them.
    if (e->added()) e->child()->installEventFilter(this);
    QWidget::childEvent(e);
}

void SurfaceView::leaveEvent(QEvent* e) {
    pointerInside_ = false;
    if (pointer_ == Pointer::PenDrawn) update(penRect(pointerAt_));
    QWidget::leaveEvent(e);
}

void SurfaceView::resizeEvent(QResizeEvent*) {
    form_.surf.scaleWidth = static_cast<int>(std::lround(width() * win_.scale_));
    form_.surf.scaleHeight = static_cast<int>(std::lround(height() * win_.scale_));
    relayout();
}

QRect SurfaceView::penRect(QPointF at) const {
    const double r = std::max(penSize_ / win_.scale_, kSmallestCircle) / 2 + 3;
    return QRectF(at.x() - r, at.y() - r, 2 * r, 2 * r).toAlignedRect();
}

void SurfaceView::showPointer() {
    Pointer want = Pointer::Plain;
    double size = 0;
    if (form_.ctl.mousePointer == kPointerBusy) {
        want = Pointer::Busy;
    } else if (panButton_ != Qt::NoButton) {
        want = Pointer::ClosedHand;
    } else if (spaceHeld_ && zoom_.canPan()) {
        want = Pointer::OpenHand;
    } else if (const BrushRow* row = brushRow(form_.st.dd); row && markFollowsPointer(*row)) {
        size = form_.st.vals[kPenWidth].d() * zoom_.zoom();
        if (!(size > 0) || !std::isfinite(size)) size = 0;
        else want = size / win_.scale_ <= kLargestCursor ? Pointer::PenCursor : Pointer::PenDrawn;
    }
    if (want == pointer_ && size == penSize_) return;
    if (pointer_ == Pointer::PenDrawn && pointerInside_) update(penRect(pointerAt_));
    pointer_ = want;
    penSize_ = size;
    switch (want) {
    case Pointer::Plain: unsetCursor(); break;
    case Pointer::Busy: setCursor(Qt::WaitCursor); break;
    case Pointer::OpenHand: setCursor(Qt::OpenHandCursor); break;
    case Pointer::ClosedHand: setCursor(Qt::ClosedHandCursor); break;
    case Pointer::PenCursor: setCursor(penCursor(size / win_.scale_)); break;
    case Pointer::PenDrawn:
        // The circle is the view's; the cross marks its middle.
        setCursor(Qt::CrossCursor);
        if (pointerInside_) update(penRect(pointerAt_));
        break;
    }
}

}  // namespace pm
