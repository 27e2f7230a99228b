/*
 * Draws and drives a narrow horizontal scroll bar by itself, leaving value, range and actions to
 * the Qt base class. The layout is worked out afresh from the widget's size and slider position,
 * and painting and hit tests share the same rectangles. A left press sets held_, which decides
 * what moves and timer ticks do, and makes keys and the wheel have no effect until the release
 * clears it.
 */
#include "gui/colour_slider.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace pm {

namespace {
constexpr int kFirstRepeatMs = 400;
constexpr int kRepeatMs = 50;
}  // namespace

ColourSlider::ColourSlider(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {
    setContextMenuPolicy(Qt::PreventContextMenu);
    setFocusPolicy(Qt::StrongFocus);
}

// The inner max keeps the upper bound from falling below the lower one, which std::clamp requires.
// At 49 x 17 the arrow is 17 / 2 = 8 wide, the thumb 17 / 3 = 5, and the travel 49 - 16 - 5 = 28.
int ColourSlider::arrowWidth() const { return std::clamp(height() / 2, 4, std::max(4, width() / 5)); }

int ColourSlider::thumbWidth() const {
    const int track = width() - 2 * arrowWidth();
    return std::clamp(height() / 3, 3, std::max(3, track / 4));
}

// At least 1, since valueAt() divides by it.
int ColourSlider::travel() const { return std::max(1, width() - 2 * arrowWidth() - thumbWidth()); }

QRect ColourSlider::lessArrowRect() const { return QRect(0, 0, arrowWidth(), height()); }
QRect ColourSlider::moreArrowRect() const { return QRect(width() - arrowWidth(), 0, arrowWidth(), height()); }

// Uses sliderPosition(), the place of a drag in progress. For a range of 0 to 255 at 49 x 17,
// position 128 gives 8 + round(128 * 28 / 255) = 22. An empty range takes a span of 1, so nothing
// is divided by zero.
QRect ColourSlider::thumbRect() const {
    const int span = std::max(1, maximum() - minimum());
    const int left =
        arrowWidth() + static_cast<int>(std::lround(double(sliderPosition() - minimum()) * travel() / span));
    return QRect(left, 0, thumbWidth(), height());
}

int ColourSlider::valueAt(int x) const {
    // The thumb's centre is a whole pixel.
    const int centre = arrowWidth() + thumbWidth() / 2;
    // The reverse of thumbRect() up to rounding: with the thumb at 22, its centre 24 gives (24 -
    // 10) / 28 = 0.5 and so 128 of 255. One pixel is worth about 9 values there, and an x beyond
    // the travel is clamped to the ends.
    const double f = double(x - centre) / travel();
    const int v = minimum() + static_cast<int>(std::lround(f * (maximum() - minimum())));
    return std::clamp(v, minimum(), maximum());
}

void ColourSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    const QRect all = rect();
    p.fillRect(all, pal.color(QPalette::Mid));

    // Light edges at the top and left look raised; exchanging the two edge colours makes the part
    // look pressed.
    auto bevel = [&](const QRect& r, bool down) {
        p.fillRect(r, down ? pal.color(QPalette::Mid) : pal.color(QPalette::Button));
        p.setPen(down ? pal.color(QPalette::Dark) : pal.color(QPalette::Light));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(down ? pal.color(QPalette::Light) : pal.color(QPalette::Dark));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    };
    auto arrow = [&](const QRect& r, bool left) {
        const double cx = r.center().x() + 0.5, cy = r.center().y() + 0.5;
        const double s = std::max(2.0, std::min(r.width(), r.height()) / 3.0);
        QPainterPath path;
        if (left) {
            path.moveTo(cx - s * 0.6, cy);
            path.lineTo(cx + s * 0.6, cy - s);
            path.lineTo(cx + s * 0.6, cy + s);
        } else {
            path.moveTo(cx + s * 0.6, cy);
            path.lineTo(cx - s * 0.6, cy - s);
            path.lineTo(cx - s * 0.6, cy + s);
        }
        path.closeSubpath();
        // Smoothing is on for the triangle only, so that the straight edges drawn after it stay
        // sharp.
        p.setRenderHint(QPainter::Antialiasing, true);
        p.fillPath(path, pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        p.setRenderHint(QPainter::Antialiasing, false);
    };
    bevel(lessArrowRect(), held_ == Held::Less);
    arrow(lessArrowRect(), true);
    bevel(moreArrowRect(), held_ == Held::More);
    arrow(moreArrowRect(), false);
    // The thumb: a raised block with a dark outline, plain to see on the track.
    const QRect t = thumbRect();
    p.fillRect(t, pal.color(QPalette::Light));
    p.setPen(pal.color(QPalette::Shadow));
    // A drawn rectangle's outline reaches one pixel past its width and height, hence the -1 to
    // stay inside the thumb.
    p.drawRect(t.adjusted(0, 0, -1, -1));
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(t.left() + 1, t.top() + 1, t.right() - 1, t.top() + 1);
    // The focus: a frame of the highlight colour round the slider, inside
    // the last column and row, which the swatch and the next slider cover.
    if (hasFocus()) {
        p.setPen(pal.color(QPalette::Highlight));
        p.drawRect(all.adjusted(0, 0, -2, -2));
    }
}

void ColourSlider::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || held_ != Held::None) {
        e->ignore();
        return;
    }
    e->accept();
    // Floor, not a plain cast, so that -0.5 becomes -1, outside the slider, and not pixel 0.
    const int x = static_cast<int>(std::floor(e->position().x()));
    const QRect t = thumbRect();
    if (x >= t.left() && x <= t.right()) {
        held_ = Held::Thumb;
        grab_ = x - t.left();
        setSliderDown(true);
        update();
        return;
    }
    // Only x decides which part was pressed; the arrow's own middle height stands in for the
    // mouse's y.
    if (lessArrowRect().contains(x, lessArrowRect().center().y())) held_ = Held::Less;
    else if (moreArrowRect().contains(x, moreArrowRect().center().y())) held_ = Held::More;
    else held_ = x < t.left() ? Held::PageLess : Held::PageMore;
    heldX_ = x;
    update();
    // The first step is taken at once. The timer starts only if that step changed the value, so a
    // press on an arrow at the end of the range doesn't repeat.
    if (stepHeld()) repeat_.start(kFirstRepeatMs, this);
}

void ColourSlider::mouseMoveEvent(QMouseEvent* e) {
    if (held_ == Held::Thumb) {
        const int x = static_cast<int>(std::floor(e->position().x()));
        // Taking off grab_ gives the thumb's left edge, and half its width leads to the centre
        // valueAt() expects. A 5-pixel thumb at 22 grabbed at 24 has grab_ 2; with the mouse at 30
        // the centre is 30, the value 182 of 255, and the thumb's left edge lands at 28.
        setSliderPosition(valueAt(x - grab_ + thumbWidth() / 2));
        e->accept();
        return;
    }
    // Moving the mouse shifts the point the paging aims for, but doesn't restart a repeat that has
    // already stopped.
    if (held_ == Held::PageLess || held_ == Held::PageMore) heldX_ = static_cast<int>(std::floor(e->position().x()));
    e->accept();
}

void ColourSlider::mouseReleaseEvent(QMouseEvent* e) {
    // Letting go of another button must not end the left button's press.
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    repeat_.stop();
    if (held_ == Held::Thumb) setSliderDown(false);
    held_ = Held::None;
    update();
    e->accept();
}

void ColourSlider::contextMenuEvent(QContextMenuEvent* e) { e->accept(); }

void ColourSlider::keyPressEvent(QKeyEvent* e) {
    // The keys with a meaning here stop at the slider; any other goes on
    // to the window. The steps run the same actions as the arrows.
    SliderAction a = SliderNoAction;
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down: a = SliderSingleStepSub; break;
    case Qt::Key_Right:
    case Qt::Key_Up: a = SliderSingleStepAdd; break;
    case Qt::Key_PageDown: a = SliderPageStepSub; break;
    case Qt::Key_PageUp: a = SliderPageStepAdd; break;
    case Qt::Key_Home: a = SliderToMinimum; break;
    case Qt::Key_End: a = SliderToMaximum; break;
    default: e->ignore(); return;
    }
    // The keypad flag is let through so that the number pad's arrows work too; with Ctrl or Shift
    // the key goes on to the window.
    if (e->modifiers() & ~(Qt::KeypadModifier)) {
        e->ignore();
        return;
    }
    // Accepted even during a press, when it does nothing, so the key doesn't reach the window
    // either.
    e->accept();
    // A drag in progress keeps the thumb.
    if (held_ == Held::None) triggerAction(a);
}

void ColourSlider::wheelEvent(QWheelEvent* e) {
    const int dy = e->angleDelta().y();
    if (dy == 0) {
        e->ignore();
        return;
    }
    e->accept();
    if (held_ != Held::None) return;
    // Notches of 120; a finer wheel adds up to whole ones.
    wheelRest_ += dy;
    // Three turns of 50 add up to 150: one step, with 30 kept for later. Division rounds towards
    // zero, so -150 likewise gives one step down and keeps -30.
    const int steps = wheelRest_ / QWheelEvent::DefaultDeltasPerStep;
    wheelRest_ -= steps * QWheelEvent::DefaultDeltasPerStep;
    if (steps != 0) setValue(value() + steps * singleStep());
}

void ColourSlider::timerEvent(QTimerEvent* e) {
    if (e->timerId() != repeat_.timerId()) {
        QScrollBar::timerEvent(e);
        return;
    }
    // Starting the running timer again replaces the long first delay with the short one.
    if (stepHeld()) repeat_.start(kRepeatMs, this);
    else repeat_.stop();
}

// Judges by the value itself: at an end of the range the action changes nothing, and the false
// return stops the repeat.
bool ColourSlider::stepHeld() {
    const int before = value();
    switch (held_) {
    case Held::Less: triggerAction(SliderSingleStepSub); break;
    case Held::More: triggerAction(SliderSingleStepAdd); break;
    case Held::PageLess:
        // Paging stops once the thumb has reached the mouse.
        if (heldX_ >= thumbRect().left()) return false;
        triggerAction(SliderPageStepSub);
        break;
    case Held::PageMore:
        // The last page may carry the thumb past the mouse; it doesn't come back, because the
        // direction is fixed for the whole press.
        if (heldX_ <= thumbRect().right()) return false;
        triggerAction(SliderPageStepAdd);
        break;
    default: return false;
    }
    return value() != before;
}

}  // namespace pm
