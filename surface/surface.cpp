#include "surface.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pm {

namespace {

constexpr double kFar = 1 << 28;  // coordinates beyond this are clipped anyway

// Whole pixel of a fractional coordinate: round half to even, bounded so
// far-away points stay far away without overflowing.
int pix(double v) {
    if (!(v == v)) return static_cast<int>(kFar);
    v = std::clamp(v, -kFar, kFar);
    return static_cast<int>(std::nearbyint(v));
}

bool validColor(int c) { return c >= 0; }

// Floor and ceiling of values already bounded to the int range, without a
// library call per row.
inline int floorInt(double v) {
    int t = static_cast<int>(v);
    return t - (t > v);
}
inline int ceilInt(double v) {
    int t = static_cast<int>(v);
    return t + (t < v);
}
std::uint32_t toPx(int c) { return packedToPixel(c & 0xffffff); }

}  // namespace

Surface::Surface(int width, int height)
    : img_(std::max(1, width), std::max(1, height), QImage::Format_RGB32),
      w_(img_.width()), h_(img_.height()) {
    scaleWidth = w_;
    scaleHeight = h_;
    img_.fill(Qt::black);
    markDirty(0, 0, w_ - 1, h_ - 1);
    discHalf_.reserve(256);
}

void Surface::setDrawWidth(int w) { drawWidth_ = std::clamp(w, 1, 32767); }

void Surface::setDpi(double dpi) {
    if (dpi <= 0) return;
    int dpm = static_cast<int>(std::lround(dpi / 0.0254));
    img_.setDotsPerMeterX(dpm);
    img_.setDotsPerMeterY(dpm);
}

void Surface::beginWrite() {
    // bits() detaches the image if a copy shares it, so a saved copy never changes.
    bits_ = img_.bits();
    stride_ = img_.bytesPerLine();
}

PixelRows Surface::writeRows(const QRect& area) {
    beginWrite();
    const QRect r = area.intersected(QRect(0, 0, w_, h_));
    if (!r.isEmpty()) markDirty(r.left(), r.top(), r.right(), r.bottom());
    return PixelRows(bits_, stride_, w_, h_);
}

void Surface::replaceImage(const QImage& image) {
    QImage next = image.isNull() ? QImage(1, 1, QImage::Format_RGB32) : image.convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) next.fill(Qt::black);
    next.setDotsPerMeterX(img_.dotsPerMeterX());
    next.setDotsPerMeterY(img_.dotsPerMeterY());
    img_ = std::move(next);
    w_ = img_.width();
    h_ = img_.height();
    bits_ = nullptr;
    stride_ = 0;
    fillSeen_.clear();
    dirty_.clear();
    markDirty(0, 0, w_ - 1, h_ - 1);
}

void Surface::markDirty(int x0, int y0, int x1, int y1) { dirty_.add(x0, y0, x1, y1); }

DirtyRects Surface::takeDirty() {
    DirtyRects d = dirty_;
    dirty_.clear();
    return d;
}

void Surface::span(int y, int x0, int x1, std::uint32_t px) {
    if (y < 0 || y >= h_) return;
    if (x0 < 0) x0 = 0;
    if (x1 >= w_) x1 = w_ - 1;
    if (x0 > x1) return;
    std::fill(row(y) + x0, row(y) + x1 + 1, px);
}

void Surface::markDirtyBox(double x0, double y0, double x1, double y1) {
    // One bounding box per operation keeps the per-row work to the fill itself.
    int l = static_cast<int>(std::max(std::floor(x0), 0.0)), t = static_cast<int>(std::max(std::floor(y0), 0.0));
    int r = static_cast<int>(std::min(std::ceil(x1), double(w_ - 1))), b = static_cast<int>(std::min(std::ceil(y1), double(h_ - 1)));
    if (l <= r && t <= b) markDirty(l, t, r, b);
}

void Surface::disc(int cx, int cy, std::uint32_t px) {
    if (discWidth_ != drawWidth_) {
        // Row half widths of the pixels within w/2 of the centre.
        double r = drawWidth_ / 2.0;
        int n = static_cast<int>(std::floor(r));
        discHalf_.assign(static_cast<size_t>(n) + 1, 0);
        for (int dy = 0; dy <= n; ++dy)
            discHalf_[static_cast<size_t>(dy)] = static_cast<int>(std::floor(std::sqrt(r * r - double(dy) * dy) + 1e-9));
        discWidth_ = drawWidth_;
    }
    int n = static_cast<int>(discHalf_.size()) - 1;
    if (cx + n < 0 || cx - n >= w_ || cy + n < 0 || cy - n >= h_) return;
    int yFrom = std::max(-n, -cy), yTo = std::min(n, h_ - 1 - cy);
    markDirtyBox(cx - n, cy - n, cx + n, cy + n);
    for (int dy = yFrom; dy <= yTo; ++dy) {
        int hw = discHalf_[static_cast<size_t>(dy < 0 ? -dy : dy)];
        span(cy + dy, cx - hw, cx + hw, px);
    }
}

void Surface::pset(float x, float y, int color) {
    if (!validColor(color)) return;
    beginWrite();
    int cx = pix(x), cy = pix(y);
    std::uint32_t px = toPx(color);
    if (drawWidth_ <= 1) {
        if (cx >= 0 && cy >= 0 && cx < w_ && cy < h_) {
            row(cy)[cx] = px;
            markDirty(cx, cy, cx, cy);
        }
        return;
    }
    disc(cx, cy, px);
}

void Surface::thinLine(double ax, double ay, double bx, double by, std::uint32_t px) {
    // One pixel per step along the longer axis, the other coordinate rounded
    // half to even; integer steps, and only the steps inside the image.
    long long x0 = static_cast<long long>(ax), y0 = static_cast<long long>(ay);
    long long x1 = static_cast<long long>(bx), y1 = static_cast<long long>(by);
    const bool steep = std::llabs(y1 - y0) >= std::llabs(x1 - x0);
    if (!steep) {
        std::swap(x0, y0);
        std::swap(x1, y1);
    }
    // Now the main axis is "y": one pixel for each of its steps.
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const long long limitMain = steep ? h_ - 1 : w_ - 1, limitSide = steep ? w_ - 1 : h_ - 1;
    const long long from = std::max(y0, 0LL), to = std::min(y1, limitMain);
    if (from > to) return;
    const long long dm = y1 - y0, ds = x1 - x0;
    markDirtyBox(steep ? std::min(x0, x1) : from, steep ? from : std::min(x0, x1),
                 steep ? std::max(x0, x1) : to, steep ? to : std::max(x0, x1));
    // side = x0 + (m - y0) * ds / dm, kept as quotient and remainder.
    long long q = 0, r = 0;
    if (dm != 0) {
        long long n = (from - y0) * ds;
        q = n / dm;
        r = n % dm;
        if (r < 0) r += dm, --q;
    }
    for (long long m = from; m <= to; ++m) {
        long long side = x0 + q;
        if (dm != 0 && (2 * r > dm || (2 * r == dm && (side & 1)))) ++side;
        if (side >= 0 && side <= limitSide) {
            if (steep) row(static_cast<int>(m))[side] = px;
            else row(static_cast<int>(side))[m] = px;
        }
        r += ds;
        while (r >= dm && dm != 0) r -= dm, ++q;
        while (r < 0) r += dm, --q;
    }
}

void Surface::wideLine(double ax, double ay, double bx, double by, double r, std::uint32_t px) {
    // Every row of the capsule (pixels within r of the segment) is one run:
    // the union of the two end discs and the band along the segment.
    const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy, len = std::sqrt(len2);
    const double top = std::min(ay, by) - r, bottom = std::max(ay, by) + r;
    const int yFrom = std::max(0, static_cast<int>(std::ceil(top - 1e-9)));
    const int yTo = std::min(h_ - 1, static_cast<int>(std::floor(bottom + 1e-9)));
    const double r2 = r * r + 1e-9, rlen = r * len;
    const double invDx = dx != 0 ? 1 / dx : 0, invDy = dy != 0 ? 1 / dy : 0;
    markDirtyBox(std::min(ax, bx) - r, top, std::max(ax, bx) + r, bottom);
    for (int y = yFrom; y <= yTo; ++y) {
        double lo = 1e300, hi = -1e300;
        auto discPart = [&](double cx, double cy) {
            double ry = y - cy, q = r2 - ry * ry;
            if (q < 0) return;
            double h = std::sqrt(q);
            lo = std::min(lo, cx - h);
            hi = std::max(hi, cx + h);
        };
        discPart(ax, ay);
        discPart(bx, by);
        if (len2 > 0) {
            double ry = y - ay, a = -1e300, b = 1e300;
            // Projection onto the segment between its ends.
            if (dx != 0) {
                double p = -ry * dy * invDx, q = (len2 - ry * dy) * invDx;
                if (p > q) std::swap(p, q);
                a = std::max(a, ax + p);
                b = std::min(b, ax + q);
            } else if (ry * dy < 0 || ry * dy > len2) {
                a = 1, b = 0;
            }
            // Distance from the segment's line at most r.
            if (dy != 0) {
                double p = (ry * dx - rlen) * invDy, q = (ry * dx + rlen) * invDy;
                if (p > q) std::swap(p, q);
                a = std::max(a, ax + p);
                b = std::min(b, ax + q);
            } else if (std::fabs(ry) > r + 1e-9) {
                a = 1, b = 0;
            }
            if (a <= b) { lo = std::min(lo, a); hi = std::max(hi, b); }
        }
        if (lo > hi) continue;
        lo = std::max(lo, -1.0);
        hi = std::min(hi, double(w_));
        span(y, ceilInt(lo - 1e-9), floorInt(hi + 1e-9), px);
    }
}

void Surface::line(float x1, float y1, float x2, float y2, int color) {
    currentX = x2;
    currentY = y2;
    if (!validColor(color)) return;
    beginWrite();
    double ax = pix(x1), ay = pix(y1), bx = pix(x2), by = pix(y2);
    std::uint32_t px = toPx(color);
    if (drawWidth_ <= 1) thinLine(ax, ay, bx, by, px);
    else wideLine(ax, ay, bx, by, drawWidth_ / 2.0, px);
}

void Surface::box(float x1, float y1, float x2, float y2) {
    currentX = x2;
    currentY = y2;
    if (!validColor(foreColor)) return;
    beginWrite();
    int ax = pix(x1), ay = pix(y1), bx = pix(x2), by = pix(y2);
    if (ax > bx) std::swap(ax, bx);
    if (ay > by) std::swap(ay, by);
    ay = std::max(ay, 0);
    by = std::min(by, h_ - 1);
    std::uint32_t px = toPx(foreColor);
    markDirtyBox(ax, ay, bx, by);
    for (int y = ay; y <= by; ++y) span(y, ax, bx, px);
}

void Surface::circle(float cxf, float cyf, float rf) {
    if (!(rf >= 0)) return;
    beginWrite();
    int cx = pix(cxf), cy = pix(cyf);
    double r = rf, half = drawWidth_ / 2.0;
    if (drawWidth_ <= 1) half = 0.5;
    double ro = r + half, ri = r - half;
    int n = static_cast<int>(std::floor(ro));
    int yFrom = std::max(cy - n, 0), yTo = std::min(cy + n, h_ - 1);
    if (cx + n < 0 || cx - n >= w_) return;
    markDirtyBox(cx - n, cy - n, cx + n, cy + n);
    if (fillStyle == 0 && validColor(fillColor)) {
        std::uint32_t fp = toPx(fillColor);
        for (int y = yFrom; y <= yTo; ++y) {
            double dy = y - cy, q = r * r - dy * dy;
            if (q < 0) continue;
            int h = floorInt(std::sqrt(q) + 1e-9);
            span(y, cx - h, cx + h, fp);
        }
    }
    if (!validColor(foreColor)) return;
    std::uint32_t px = toPx(foreColor);
    for (int y = yFrom; y <= yTo; ++y) {
        double dy = y - cy, qo = ro * ro - dy * dy;
        if (qo < 0) continue;
        int ho = floorInt(std::sqrt(qo) + 1e-9);
        double qi = ri * ri - dy * dy;
        if (ri <= 0 || qi <= 0) {
            span(y, cx - ho, cx + ho, px);
            continue;
        }
        int hi = ceilInt(std::sqrt(qi) - 1e-9);
        if (hi > ho) continue;
        span(y, cx - ho, cx - hi, px);
        span(y, cx + hi, cx + ho, px);
    }
}

void Surface::repaintBackground() {
    img_.fill(QColor::fromRgb(packedToPixel(backColor_ & 0xffffff)));
    if (picture_) {
        QPainter p(&img_);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, *picture_);
    }
    markDirty(0, 0, w_ - 1, h_ - 1);
}

void Surface::cls() { repaintBackground(); }

void Surface::setBackColor(int color) {
    backColor_ = color;
    repaintBackground();
}

void Surface::setPicture(std::optional<QImage> picture) {
    picture_ = std::move(picture);
    repaintBackground();
}

void Surface::printText(const QString& text) {
    if (text.isEmpty() || !validColor(foreColor)) return;
    QFont f = textFont_;
    f.setPointSizeF(std::clamp(fontSize, 1.0, 2048.0));
    QPainter p(&img_);
    p.setFont(f);
    p.setPen(QColor::fromRgb(toPx(foreColor)));
    QFontMetricsF fm(f, &img_);
    QPointF origin(currentX, currentY);
    QRectF bounds = fm.boundingRect(text).translated(origin.x(), origin.y() + fm.ascent());
    p.drawText(QPointF(origin.x(), origin.y() + fm.ascent()), text);
    QRect b = bounds.toAlignedRect().intersected(img_.rect());
    if (!b.isEmpty()) markDirty(b.left(), b.top(), b.right(), b.bottom());
}

void Surface::floodFill(int x, int y, int borderColor) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || !validColor(fillColor)) return;
    beginWrite();
    const std::uint32_t border = toPx(borderColor), fill = toPx(fillColor);
    if (row(y)[x] == border) return;
    // Scanline fill; a seen map keeps it finite when the fill colour differs
    // from the border colour.
    fillSeen_.assign(static_cast<size_t>(w_) * static_cast<size_t>(h_), 0);
    fillStack_.clear();
    fillStack_.emplace_back(x, y);
    auto open = [&](int px, int py) {
        return row(py)[px] != border && !fillSeen_[static_cast<size_t>(py) * static_cast<size_t>(w_) + static_cast<size_t>(px)];
    };
    while (!fillStack_.empty()) {
        auto [sx, sy] = fillStack_.back();
        fillStack_.pop_back();
        if (!open(sx, sy)) continue;
        int l = sx, r = sx;
        while (l > 0 && open(l - 1, sy)) --l;
        while (r < w_ - 1 && open(r + 1, sy)) ++r;
        std::fill(fillSeen_.begin() + static_cast<std::ptrdiff_t>(sy) * w_ + l,
                  fillSeen_.begin() + static_cast<std::ptrdiff_t>(sy) * w_ + r + 1, 1);
        span(sy, l, r, fill);
        markDirty(l, sy, r, sy);
        for (int ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= h_) continue;
            bool inRun = false;
            for (int i = l; i <= r; ++i) {
                bool o = open(i, ny);
                if (o && !inRun) fillStack_.emplace_back(i, ny);
                inRun = o;
            }
        }
    }
}

}  // namespace pm
