#pragma once
// How the window shows the picture: a zoom factor and how far the zoomed
// picture is scrolled, both the view's own; the form never sees them. All
// lengths are device pixels of the view. At 100 % the picture sits at the
// view's top-left corner, unscrolled, exactly as without zoom.
#include <QPointF>
#include <QRect>
#include <QSize>

#include <array>

namespace pm {

class ViewZoom {
public:
    // The zooms the keys and the wheel step through; a fit of the whole
    // picture joins them when the picture does not fit the view at 100 %.
    static constexpr std::array<double, 7> kSteps = {0.25, 0.5, 1, 2, 4, 8, 16};

    // The picture's size, the view's and the thickness of a scroll bar.
    void setSizes(QSize picture, QSize view, int bar);

    QSize picture() const { return picture_; }
    double zoom() const { return zoom_; }
    QPoint offset() const { return offset_; }
    // Which scroll bars show, and the part of the view they leave free.
    bool horizontalBar() const { return hBar_; }
    bool verticalBar() const { return vBar_; }
    QSize visible() const { return visible_; }
    // The zoomed picture's size.
    QSize extent() const;
    // Whether there is anywhere to scroll to: never at 100 %.
    bool canPan() const { return hBar_ || vBar_; }
    // The zoom that shows the whole picture, when it is below 100 %; else 0.
    double fitZoom() const;

    // Picture coordinates of a point of the view, fractional when zoomed.
    QPointF toPicture(QPointF view) const { return (view + QPointF(offset_)) / zoom_; }
    // The view's pixels that show a rectangle of picture pixels, rounded
    // outwards; below 100 % a pixel more on each side, which the smoothing
    // blends with its neighbours.
    QRect toView(const QRect& picture) const;
    // The picture's pixels a rectangle of the view shows, rounded outwards.
    QRect toPictureRect(const QRect& view) const;

    // Zooms keeping the picture point under `anchor` where it is; 100 %
    // returns to the unscrolled view. Returns whether anything changed.
    bool zoomTo(double zoom, QPointF anchor);
    // The next zoom in or out from the current one (direction +1 or -1);
    // the current one at the ends.
    double nextZoom(int direction) const;
    // Scrolls by a distance, within the picture. Returns whether it moved.
    bool panBy(QPoint delta);
    bool scrollTo(QPoint offset);

private:
    void place();
    QSize picture_, view_;
    int bar_ = 0;
    double zoom_ = 1;
    QPoint offset_;
    bool hBar_ = false, vBar_ = false;
    QSize visible_;
};

}  // namespace pm
