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
std::uint32_t toPx(int c) { return packedToPixel(c & 0xffffff); }

}  // namespace

Surface::Surface(int width, int height)
    : img_(std::max(1, width), std::max(1, height), QImage::Format_RGB32),
      w_(img_.width()), h_(img_.height()) {
    scaleWidth = w_;
    scaleHeight = h_;
    img_.fill(Qt::black);
    dx0_ = dy0_ = 0;
    dx1_ = w_ - 1;
    dy1_ = h_ - 1;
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

void Surface::markDirty(int x0, int y0, int x1, int y1) {
    if (dx0_ > dx1_) {
        dx0_ = x0; dy0_ = y0; dx1_ = x1; dy1_ = y1;
        return;
    }
    dx0_ = std::min(dx0_, x0);
    dy0_ = std::min(dy0_, y0);
    dx1_ = std::max(dx1_, x1);
    dy1_ = std::max(dy1_, y1);
}

QRect Surface::takeDirty() {
    if (dx0_ > dx1_) return {};
    QRect r(QPoint(dx0_, dy0_), QPoint(dx1_, dy1_));
    dx0_ = 1;
    dx1_ = 0;
    return r;
}

void Surface::span(int y, int x0, int x1, std::uint32_t px) {
    if (y < 0 || y >= h_) return;
    if (x0 < 0) x0 = 0;
    if (x1 >= w_) x1 = w_ - 1;
    if (x0 > x1) return;
    std::fill(row(y) + x0, row(y) + x1 + 1, px);
    markDirty(x0, y, x1, y);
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
    double dx = bx - ax, dy = by - ay;
    if (std::fabs(dy) >= std::fabs(dx)) {
        if (dy == 0) {  // a single point
            int x = static_cast<int>(ax), y = static_cast<int>(ay);
            if (x >= 0 && y >= 0 && x < w_ && y < h_) { row(y)[x] = px; markDirty(x, y, x, y); }
            return;
        }
        // One pixel per row; only the rows of the image are visited.
        double y0 = std::max(std::min(ay, by), 0.0), y1 = std::min(std::max(ay, by), double(h_ - 1));
        for (int y = static_cast<int>(y0); y <= static_cast<int>(y1); ++y) {
            int x = static_cast<int>(std::nearbyint(ax + (y - ay) * dx / dy));
            if (x >= 0 && x < w_) { row(y)[x] = px; markDirty(x, y, x, y); }
        }
    } else {
        double x0 = std::max(std::min(ax, bx), 0.0), x1 = std::min(std::max(ax, bx), double(w_ - 1));
        for (int x = static_cast<int>(x0); x <= static_cast<int>(x1); ++x) {
            int y = static_cast<int>(std::nearbyint(ay + (x - ax) * dy / dx));
            if (y >= 0 && y < h_) { row(y)[x] = px; markDirty(x, y, x, y); }
        }
    }
}

void Surface::wideLine(double ax, double ay, double bx, double by, double r, std::uint32_t px) {
    // Every row of the capsule (pixels within r of the segment) is one run:
    // the union of the two end discs and the band along the segment.
    double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy, len = std::sqrt(len2);
    double top = std::min(ay, by) - r, bottom = std::max(ay, by) + r;
    int yFrom = std::max(0, static_cast<int>(std::ceil(top - 1e-9)));
    int yTo = std::min(h_ - 1, static_cast<int>(std::floor(bottom + 1e-9)));
    const double r2 = r * r + 1e-9;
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
                double p = (-ry * dy) / dx, q = (len2 - ry * dy) / dx;
                if (p > q) std::swap(p, q);
                a = std::max(a, ax + p);
                b = std::min(b, ax + q);
            } else if (ry * dy < 0 || ry * dy > len2) {
                a = 1, b = 0;
            }
            // Distance from the segment's line at most r.
            if (dy != 0) {
                double p = (ry * dx - r * len) / dy, q = (ry * dx + r * len) / dy;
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
        span(y, static_cast<int>(std::ceil(lo - 1e-9)), static_cast<int>(std::floor(hi + 1e-9)), px);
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
    if (fillStyle == 0 && validColor(fillColor)) {
        std::uint32_t fp = toPx(fillColor);
        for (int y = yFrom; y <= yTo; ++y) {
            double dy = y - cy, q = r * r - dy * dy;
            if (q < 0) continue;
            int h = static_cast<int>(std::floor(std::sqrt(q) + 1e-9));
            span(y, cx - h, cx + h, fp);
        }
    }
    if (!validColor(foreColor)) return;
    std::uint32_t px = toPx(foreColor);
    for (int y = yFrom; y <= yTo; ++y) {
        double dy = y - cy, qo = ro * ro - dy * dy;
        if (qo < 0) continue;
        int ho = static_cast<int>(std::floor(std::sqrt(qo) + 1e-9));
        double qi = ri * ri - dy * dy;
        if (ri <= 0 || qi <= 0) {
            span(y, cx - ho, cx + ho, px);
            continue;
        }
        int hi = static_cast<int>(std::ceil(std::sqrt(qi) - 1e-9));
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
