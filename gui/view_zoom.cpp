/*
 * Converts between picture pixels and view pixels under a zoom and a scroll offset, and decides
 * which scroll bars show. The offset counts zoomed pixels, so a view position is picture * zoom_ -
 * offset_. setSizes, zoomTo and scrollTo change their inputs and then call place, which brings
 * bars, visible area and offset back in line; new code that changes those fields has to do the
 * same.
 */
#include "gui/view_zoom.h"

#include <algorithm>
#include <cmath>

namespace pm {

namespace {

int floorInt(double v) { return static_cast<int>(std::floor(v)); }
int ceilInt(double v) { return static_cast<int>(std::ceil(v)); }

}  // namespace

void ViewZoom::setSizes(QSize picture, QSize view, int bar) {
    picture_ = picture;
    view_ = view;
    bar_ = bar;
    place();
}

QSize ViewZoom::extent() const {
    return QSize(static_cast<int>(std::lround(picture_.width() * zoom_)),
                 static_cast<int>(std::lround(picture_.height() * zoom_)));
}

// 0 means there is no fit to offer: a size is empty, or the picture already fits at 100 %. A
// 2000x1000 picture in a 1000x800 view gives min(0.5, 0.8) = 0.5.
double ViewZoom::fitZoom() const {
    if (picture_.isEmpty() || view_.isEmpty()) return 0;
    const double f = std::min(static_cast<double>(view_.width()) / picture_.width(),
                              static_cast<double>(view_.height()) / picture_.height());
    return f < 1 ? f : 0;
}

void ViewZoom::place() {
    hBar_ = vBar_ = false;
    if (zoom_ == 1) {
        offset_ = QPoint();
        visible_ = view_;
        return;
    }
    const QSize e = extent();
    // A bar on one side takes room from the other, which may then need one too.
    for (int pass = 0; pass < 2; ++pass) {
        // With bars 10 wide, a 100x100 view and a 95x120 extent, the first pass sets only vBar_;
        // the second finds 95 > 90 and sets hBar_ too.
        hBar_ = e.width() > view_.width() - (vBar_ ? bar_ : 0);
        vBar_ = e.height() > view_.height() - (hBar_ ? bar_ : 0);
    }
    visible_ = QSize(std::max(0, view_.width() - (vBar_ ? bar_ : 0)), std::max(0, view_.height() - (hBar_ ? bar_ : 0)));
    offset_.setX(std::clamp(offset_.x(), 0, std::max(0, e.width() - visible_.width())));
    offset_.setY(std::clamp(offset_.y(), 0, std::max(0, e.height() - visible_.height())));
}

QRect ViewZoom::toView(const QRect& picture) const {
    if (zoom_ == 1) return picture;
    const int grow = zoom_ < 1 ? 1 : 0;
    const int l = floorInt(picture.left() * zoom_ - offset_.x()) - grow,
              t = floorInt(picture.top() * zoom_ - offset_.y()) - grow;
    // QRect::right() is the last pixel inside, hence the + 1 to reach the edge.
    const int rr = ceilInt((picture.right() + 1) * zoom_ - offset_.x()) + grow,
              b = ceilInt((picture.bottom() + 1) * zoom_ - offset_.y()) + grow;
    return QRect(l, t, rr - l, b - t);
}

QRect ViewZoom::toPictureRect(const QRect& view) const {
    if (zoom_ == 1) return view;
    const int l = floorInt((view.left() + offset_.x()) / zoom_), t = floorInt((view.top() + offset_.y()) / zoom_);
    const int rr = ceilInt((view.right() + 1 + offset_.x()) / zoom_),
              b = ceilInt((view.bottom() + 1 + offset_.y()) / zoom_);
    return QRect(l, t, rr - l, b - t);
}

bool ViewZoom::zoomTo(double zoom, QPointF anchor) {
    if (!(zoom > 0) || zoom == zoom_) return false;
    // Taken before zoom_ changes, because the point under the anchor depends on the old zoom and
    // offset.
    const QPointF p = toPicture(anchor);
    zoom_ = zoom;
    offset_ = (p * zoom - anchor).toPoint();
    place();
    return true;
}

double ViewZoom::nextZoom(int direction) const {
    // A hair of slack, so that a fit that lands on a step is that step.
    constexpr double kSlack = 1e-9;
    // While best equals zoom_ nothing has been found yet, so beyond the last step the current zoom
    // is returned.
    double best = zoom_;
    auto consider = [&](double z) {
        if (direction > 0 && z > zoom_ * (1 + kSlack) && (best == zoom_ || z < best)) best = z;
        if (direction < 0 && z < zoom_ * (1 - kSlack) && (best == zoom_ || z > best)) best = z;
    };
    for (double z : kSteps) consider(z);
    if (const double f = fitZoom(); f > 0) consider(f);
    return best;
}

bool ViewZoom::panBy(QPoint delta) { return scrollTo(offset_ + delta); }

bool ViewZoom::scrollTo(QPoint offset) {
    const QPoint before = offset_;
    offset_ = offset;
    place();
    // Compares after clamping, so a scroll past an end already reached, or one at 100 %, returns
    // false.
    return offset_ != before;
}

}  // namespace pm
