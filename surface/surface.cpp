#include "surface.h"
#include "surface/fill_run.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <utility>

namespace pm {

namespace {

constexpr double kFar = 1 << 28;  // coordinates beyond this are clipped anyway

// Whole pixel of a fractional coordinate: round half to even, bounded so
// far-away points stay far away without overflowing. Callers have already
// turned away NaN and infinity.
int pix(double v) {
    v = std::clamp(v, -kFar, kFar);
    return static_cast<int>(std::nearbyint(v));
}

bool finite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

// Cuts a segment to the square of half side kFar / 2, keeping its direction,
// so that ends far beyond the image cannot bend it when they are bounded.
// False when nothing of it lies in the square.
bool clipFar(double& ax, double& ay, double& bx, double& by) {
    constexpr double m = kFar / 2;
    if (std::fabs(ax) <= m && std::fabs(ay) <= m && std::fabs(bx) <= m && std::fabs(by) <= m) return true;
    double t0 = 0, t1 = 1;
    const double dx = bx - ax, dy = by - ay;
    auto edge = [&](double p, double q) {  // keep the part where p * t <= q
        if (p == 0) return q >= 0;
        const double t = q / p;
        if (p < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        return t0 <= t1;
    };
    if (!edge(-dx, ax + m) || !edge(dx, m - ax) || !edge(-dy, ay + m) || !edge(dy, m - ay)) return false;
    const double nax = ax + t0 * dx, nay = ay + t0 * dy;
    bx = ax + t1 * dx;
    by = ay + t1 * dy;
    ax = nax;
    ay = nay;
    return true;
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

inline double floorWide(double v) { return v < 1e9 ? floorInt(v) : std::floor(v); }
inline double ceilWide(double v) { return v < 1e9 ? ceilInt(v) : std::ceil(v); }

}  // namespace

Surface::Surface(int width, int height)
    : img_(std::max(1, width), std::max(1, height), QImage::Format_RGB32), w_(img_.width()), h_(img_.height()) {
    scaleWidth = w_;
    scaleHeight = h_;
    img_.fill(Qt::black);
    markDirty(0, 0, w_ - 1, h_ - 1);
    discHalf_.reserve(256);
}

Surface::~Surface() { watcher_.p.reset(); }

void WriteWatcher::writeIn(Surface& s, QImage&& buffer) {
    if (!buffer.isNull()) s.img_ = std::move(buffer);
    s.beginWrite();
}

void Surface::setDrawWidth(int w) { drawWidth_ = std::clamp(w, 1, 32767); }

void Surface::setDpi(double dpi) {
    if (dpi <= 0) return;
    int dpm = static_cast<int>(std::lround(dpi / 0.0254));
    beforeRowsMove();  // a shared image is copied to take the new resolution
    ownPixels();
    img_.setDotsPerMeterX(dpm);
    img_.setDotsPerMeterY(dpm);
}

void Surface::ownPixels() {
    if (img_.isNull() || img_.isDetached()) return;
    // A failed copy leaves the image null: the shared one is put back.
    QImage shared = img_;
    if (img_.bits() != nullptr) return;
    img_ = std::move(shared);
    bits_ = nullptr;
    throw std::bad_alloc();
}

void Surface::beginWrite() {
    // Writing detaches the image if a copy shares it, so a saved copy never changes.
    const std::uint8_t* shared = img_.constBits();
    ownPixels();
    bits_ = img_.bits();
    stride_ = img_.bytesPerLine();
    // Detached: the old buffer, still alive in the copy that shared it, is
    // let go before anything can free it.
    if (bits_ != shared) beforeRowsMove();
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
    // Setting the resolution detaches a shared image: only when it differs.
    if (next.dotsPerMeterX() != img_.dotsPerMeterX()) next.setDotsPerMeterX(img_.dotsPerMeterX());
    if (next.dotsPerMeterY() != img_.dotsPerMeterY()) next.setDotsPerMeterY(img_.dotsPerMeterY());
    // A conversion or copy that could not be allocated leaves a null image:
    // then nothing has changed yet.
    if (next.isNull()) throw std::bad_alloc();
    if (watcher_.p) watcher_.p->beforeReplace();
    img_ = std::move(next);
    w_ = img_.width();
    h_ = img_.height();
    bits_ = nullptr;
    stride_ = 0;
    dirty_.clear();
    markDirty(0, 0, w_ - 1, h_ - 1);
}

void Surface::markDirty(int x0, int y0, int x1, int y1) {
    // Every operation marks what it will write before writing it.
    beforeWrite(x0, y0, x1, y1);
    dirty_.add(x0, y0, x1, y1);
}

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
    fillRun(row(y) + x0, x1 - x0 + 1, px);
}

void Surface::markDirtyBox(double x0, double y0, double x1, double y1) {
    // One bounding box per operation keeps the per-row work to the fill itself.
    // Bounded on both sides before becoming whole numbers, so far boxes cannot overflow.
    int l = static_cast<int>(std::clamp(std::floor(x0), 0.0, double(w_))),
        t = static_cast<int>(std::clamp(std::floor(y0), 0.0, double(h_)));
    int r = static_cast<int>(std::clamp(std::ceil(x1), -1.0, double(w_ - 1))),
        b = static_cast<int>(std::clamp(std::ceil(y1), -1.0, double(h_ - 1)));
    if (l <= r && t <= b) markDirty(l, t, r, b);
}

void Surface::disc(int cx, int cy, std::uint32_t px) {
    if (discWidth_ != drawWidth_) {
        // Row half widths of the pixels within w/2 of the centre.
        double r = drawWidth_ / 2.0;
        int n = static_cast<int>(std::floor(r));
        discHalf_.assign(static_cast<size_t>(n) + 1, 0);
        for (int dy = 0; dy <= n; ++dy)
            discHalf_[static_cast<size_t>(dy)] =
                static_cast<int>(std::floor(std::sqrt(r * r - double(dy) * dy) + 1e-9));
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
    if (!validColor(color) || !finite(x, y)) return;
    beginWrite();
    int cx = pix(x), cy = pix(y);
    std::uint32_t px = toPx(color);
    if (drawWidth_ <= 1) {
        if (cx >= 0 && cy >= 0 && cx < w_ && cy < h_) {
            markDirty(cx, cy, cx, cy);
            row(cy)[cx] = px;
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
    markDirtyBox(steep ? std::min(x0, x1) : from, steep ? from : std::min(x0, x1), steep ? std::max(x0, x1) : to,
                 steep ? to : std::max(x0, x1));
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
    // Every run lies within r of the ends' columns: a capsule wholly beside
    // the image (a frame drawn out to the screen's size in twips) writes
    // nothing, and its rows need not be gone through. The margin of a pixel
    // covers the rounding of the runs' ends.
    if (std::min(ax, bx) - r - 1 > w_ || std::max(ax, bx) + r + 1 < -1) return;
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
            if (a <= b) {
                lo = std::min(lo, a);
                hi = std::max(hi, b);
            }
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
    if (!validColor(color) || !finite(x1, y1) || !finite(x2, y2)) return;
    double fx1 = x1, fy1 = y1, fx2 = x2, fy2 = y2;
    if (!clipFar(fx1, fy1, fx2, fy2)) return;
    beginWrite();
    double ax = pix(fx1), ay = pix(fy1), bx = pix(fx2), by = pix(fy2);
    std::uint32_t px = toPx(color);
    if (drawWidth_ <= 1) thinLine(ax, ay, bx, by, px);
    else wideLine(ax, ay, bx, by, drawWidth_ / 2.0, px);
}

void Surface::box(float x1, float y1, float x2, float y2) {
    currentX = x2;
    currentY = y2;
    if (!validColor(foreColor) || !finite(x1, y1) || !finite(x2, y2)) return;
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

void Surface::span(int y, double x0, double x1, std::uint32_t px) {
    // Ends far outside the image are bounded before they become whole numbers.
    span(y, static_cast<int>(std::clamp(x0, -1.0, double(w_))), static_cast<int>(std::clamp(x1, -1.0, double(w_))), px);
}

void Surface::markRing(double cx, double cy, double n, double ri) {
    // No row of the ring reaches within ri of the centre, so the square of
    // half side s inside that is left out: a wide thin ring (the ring
    // brushes at a narrow pen) then repaints its edge, not its whole box.
    // On rows |dy| <= s the inner edge lies at least sqrt(ri^2 - s^2) >= s + 1
    // out, so no pixel of the square is written.
    constexpr double kLeastHole = 32;
    const double s = ri > 0 ? std::floor(ri / std::sqrt(2.0)) - 1 : 0;
    if (!(s >= kLeastHole)) {
        markDirtyBox(cx - n, cy - n, cx + n, cy + n);
        return;
    }
    markDirtyBox(cx - n, cy - n, cx + n, cy - s - 1);
    markDirtyBox(cx - n, cy + s + 1, cx + n, cy + n);
    markDirtyBox(cx - n, cy - s, cx - s - 1, cy + s);
    markDirtyBox(cx + s + 1, cy - s, cx + n, cy + s);
}

void Surface::circle(float cxf, float cyf, float rf) {
    if (!(rf >= 0) || !std::isfinite(rf) || !finite(cxf, cyf)) return;
    beginWrite();
    // Centre and radius stay real numbers: a huge circle far away may still
    // cross the image, and its rows must not overflow.
    const double cx = std::nearbyint(double(cxf)), cy = std::nearbyint(double(cyf));
    double r = rf, half = drawWidth_ / 2.0;
    if (drawWidth_ <= 1) half = 0.5;
    double ro = r + half, ri = r - half;
    const double n = floorWide(ro);
    if (cx + n < 0 || cx - n >= w_ || cy + n < 0 || cy - n >= h_) return;
    const int yFrom = static_cast<int>(std::max(cy - n, 0.0)), yTo = static_cast<int>(std::min(cy + n, double(h_ - 1)));
    markRing(cx, cy, n, fillStyle == 0 && validColor(fillColor) ? 0 : ri);
    if (fillStyle == 0 && validColor(fillColor)) {
        std::uint32_t fp = toPx(fillColor);
        for (int y = yFrom; y <= yTo; ++y) {
            double dy = y - cy, q = r * r - dy * dy;
            if (q < 0) continue;
            double h = floorWide(std::sqrt(q) + 1e-9);
            span(y, cx - h, cx + h, fp);
        }
    }
    if (!validColor(foreColor)) return;
    std::uint32_t px = toPx(foreColor);
    for (int y = yFrom; y <= yTo; ++y) {
        double dy = y - cy, qo = ro * ro - dy * dy;
        if (qo < 0) continue;
        double ho = floorWide(std::sqrt(qo) + 1e-9);
        double qi = ri * ri - dy * dy;
        if (ri <= 0 || qi <= 0) {
            span(y, cx - ho, cx + ho, px);
            continue;
        }
        double hi = ceilWide(std::sqrt(qi) - 1e-9);
        if (hi > ho) continue;
        span(y, cx - ho, cx - hi, px);
        span(y, cx + hi, cx + ho, px);
    }
}

namespace {

// The pixels of a ring on the row dy from its centre: a <= |x - cx| <= b,
// in the same arithmetic as Surface::circle. False when the row has none.
inline bool ringRow(double dy, double ro, double ri, double& a, double& b) {
    const double qo = ro * ro - dy * dy;
    if (qo < 0) return false;
    b = floorWide(std::sqrt(qo) + 1e-9);
    const double qi = ri * ri - dy * dy;
    if (ri <= 0 || qi <= 0) {
        a = 0;
        return true;
    }
    a = ceilWide(std::sqrt(qi) - 1e-9);
    return a <= b;
}

// Largest s with s * s <= q, for 0 <= q < 2^52: there the square root,
// correctly rounded, never reaches the next whole number.
inline long long isqrt(long long q) { return static_cast<long long>(std::sqrt(static_cast<double>(q))); }

// The same edges in whole numbers, row after row: when both radii are whole
// or half numbers of modest size, the rounded roots above are exactly the
// integer roots (no square lies within 1e-9 of them). From one row to the
// next they move by a few steps, which cost less than a square root; an
// edge far out and not known from the row before is taken from the root.
struct RingWalk {
    long long o2 = 0, i2 = 0;  // twice the outer and inner radius
    long long a = -1, b = -1;  // the edges last found, -1 when not known
    // An edge not known starts from 0 unless it lies more than 32 steps out.
    static constexpr long long kFarWalk = 4 * 32 * 32;
    static bool fits(double ro, double ri, double cy) {
        constexpr double kMax = 1 << 20;
        return ro * 2 == std::floor(ro * 2) && ri * 2 == std::floor(ri * 2) && std::fabs(ro) <= kMax &&
               std::fabs(ri) <= kMax && std::fabs(cy) <= kMax * 16;
    }
    // The outer edge alone.
    bool outer(long long dy, double& outB) {
        const long long q = o2 * o2 - 4 * dy * dy;
        if (q < 0) return false;
        walkOuter(q);
        outB = static_cast<double>(b);
        return true;
    }
    bool row(long long dy, double& outA, double& outB) {
        const long long d4 = 4 * dy * dy, q = o2 * o2 - d4;
        if (q < 0) return false;
        walkOuter(q);
        // The smallest a with 4 a^2 >= p.
        const long long p = i2 * i2 - d4;
        if (i2 <= 0 || p <= 0) {
            a = 0;
        } else {
            if (a < 0) a = p < kFarWalk ? 0 : (isqrt(p - 1) + 2) >> 1;
            while (a > 0 && 4 * (a - 1) * (a - 1) >= p) --a;
            while (4 * a * a < p) ++a;
        }
        outA = static_cast<double>(a);
        outB = static_cast<double>(b);
        return a <= b;
    }

private:
    // The largest b with 4 b^2 <= q.
    void walkOuter(long long q) {
        if (b < 0) b = q < kFarWalk ? 0 : isqrt(q) >> 1;
        while (4 * (b + 1) * (b + 1) <= q) ++b;
        while (4 * b * b > q) --b;
    }
};

// Columns from .. to of one colour on a row, before clipping.
struct Run {
    double from, to;
    std::uint32_t px;
};

}  // namespace

void Surface::circles(const CircleMark* c, int n) {
    if (n <= 0) return;
    auto oneByOne = [&] {
        for (int k = 0; k < n; ++k) {
            foreColor = c[k].color;
            circle(c[k].x, c[k].y, c[k].r);
        }
    };
    // A solid fill is painted under each ring in turn: only the plain order gets that right.
    if (n > kMaxCircles || (fillStyle == 0 && validColor(fillColor))) return oneByOne();
    double cxs[2] = {}, cys[2] = {};
    int centres = 0;
    std::array<int, kMaxCircles> centreOf{};
    bool oneColour = true, outsideIn = true;
    for (int k = 0; k < n; ++k) {
        if (!(c[k].r >= 0) || !std::isfinite(c[k].r) || !finite(c[k].x, c[k].y)) return oneByOne();
        const double cx = std::nearbyint(double(c[k].x)), cy = std::nearbyint(double(c[k].y));
        int i = 0;
        while (i < centres && (cxs[i] != cx || cys[i] != cy)) ++i;
        if (i == centres) {
            if (centres == 2) return oneByOne();
            cxs[i] = cx, cys[i] = cy, ++centres;
        }
        centreOf[static_cast<size_t>(k)] = i;
        if (k > 0) {
            oneColour = oneColour && c[k].color == c[0].color;
            outsideIn = outsideIn && c[k].r <= c[k - 1].r;
        }
    }
    // Rings of several colours: the last one drawn over a pixel decides it.
    // Outside in around one centre, a ring shows only beyond the outer edge
    // of the next ring that reaches the row, since that one also reaches in
    // at least as far.
    const bool painter = !oneColour && centres == 1 && outsideIn;
    if (!oneColour && !painter) return oneByOne();

    beginWrite();
    const double half = drawWidth_ <= 1 ? 0.5 : drawWidth_ / 2.0;
    std::array<double, kMaxCircles> ro{}, ri{};
    std::array<bool, kMaxCircles> drawn{}, exact{};
    std::array<RingWalk, kMaxCircles> walk{};
    // The edges of ring i on row y.
    auto edges = [&](size_t i, int y, double cy, double& a, double& b) {
        return exact[i] ? walk[i].row(static_cast<long long>(y - cy), a, b) : ringRow(y - cy, ro[i], ri[i], a, b);
    };
    std::array<std::uint32_t, kMaxCircles> px{};
    int yFrom = h_, yTo = -1;
    bool allExact = true;
    // Marked in the order of the circles, each before anything is drawn:
    // every circle writes only inside its own box, so the journal keeps the
    // same pixels as when they come one by one.
    for (int k = 0; k < n; ++k) {
        const size_t i = static_cast<size_t>(k);
        const double cx = cxs[centreOf[i]], cy = cys[centreOf[i]];
        ro[i] = c[k].r + half;
        ri[i] = c[k].r - half;
        exact[i] = RingWalk::fits(ro[i], ri[i], cy);
        allExact = allExact && exact[i];
        walk[i].o2 = exact[i] ? static_cast<long long>(ro[i] * 2) : 0;
        walk[i].i2 = exact[i] ? static_cast<long long>(ri[i] * 2) : 0;
        const double reach = floorWide(ro[i]);
        if (cx + reach < 0 || cx - reach >= w_ || cy + reach < 0 || cy - reach >= h_) continue;
        markRing(cx, cy, reach, ri[i]);
        drawn[i] = validColor(c[k].color);
        px[i] = toPx(c[k].color);
        yFrom = std::min(yFrom, static_cast<int>(std::max(cy - reach, 0.0)));
        yTo = std::max(yTo, static_cast<int>(std::min(cy + reach, double(h_ - 1))));
    }
    foreColor = c[n - 1].color;

    // For one colour, per centre the rings go largest first; on each row
    // their runs then come sorted by start, left halves outward in, right
    // halves inward out.
    std::array<std::array<int, kMaxCircles>, 2> order{};
    std::array<int, 2> count{};
    if (!painter) {
        for (int k = 0; k < n; ++k) {
            const int ci = centreOf[static_cast<size_t>(k)];
            auto& o = order[static_cast<size_t>(ci)];
            int j = count[static_cast<size_t>(ci)]++;
            while (j > 0 && c[o[static_cast<size_t>(j - 1)]].r < c[k].r) {
                o[static_cast<size_t>(j)] = o[static_cast<size_t>(j - 1)];
                --j;
            }
            o[static_cast<size_t>(j)] = k;
        }
    }

    // Rings are symmetric about their centre row, so a row and its mirror
    // through it get the same runs. Two centres with the same rings make a
    // picture symmetric about the point midway between them: there a row's
    // runs, mirrored left to right, are those of its mirror row. Whole
    // numbers of modest size keep the mirrored columns exact.
    constexpr double kMirrorMax = 1 << 24;
    bool symmetric = allExact && std::fabs(cxs[0]) <= kMirrorMax && std::fabs(cxs[1]) <= kMirrorMax;
    if (symmetric && centres == 2) {
        symmetric = count[0] == count[1];
        for (int j = 0; symmetric && j < count[0]; ++j)
            symmetric = c[order[0][static_cast<size_t>(j)]].r == c[order[1][static_cast<size_t>(j)]].r;
        // A ring whose box misses the image is left out above, but its twin
        // may be drawn: both take part, and clipping drops what lies outside.
        if (symmetric)
            for (int k = 0; k < n; ++k) drawn[static_cast<size_t>(k)] = validColor(c[0].color);
    }
    const double mirrorY = cys[0] + cys[centres - 1], mirrorX = cxs[0] + cxs[centres - 1];

    // Runs of a row: at most two per ring, and those of two centres merged.
    std::array<Run, 4 * kMaxCircles> runs;
    auto painterRuns = [&](int y) {
        const double cx = cxs[0], cy = cys[0];
        int m = 0;
        double reached = 0;  // outer edge of the rings after this one
        bool any = false;
        // Twice the outer radius of a whole-numbered ring that reached the
        // row, so that `reached` is at least its outer edge; -1 for none.
        long long coverO2 = -1;
        for (int k = n - 1; k >= 0; --k) {
            const size_t i = static_cast<size_t>(k);
            if (!drawn[i]) continue;
            double a, b;
            if (exact[i] && coverO2 >= 0 && walk[i].i2 <= coverO2) {
                // Its inner edge lies at most one column beyond `reached`,
                // so only its outer edge can show. Should the ring have no
                // column of its own on the row, its b <= reached and nothing
                // below changes.
                if (!walk[i].outer(static_cast<long long>(y - cy), b)) continue;
                a = reached + 1;
            } else if (!edges(i, y, cy, a, b)) {
                continue;
            }
            if (exact[i]) coverO2 = std::max(coverO2, walk[i].o2);
            const double lo = any ? std::max(a, reached + 1) : a;
            if (lo == 0) {
                runs[static_cast<size_t>(m++)] = {cx - b, cx + b, px[i]};
            } else if (lo <= b) {
                runs[static_cast<size_t>(m++)] = {cx - b, cx - lo, px[i]};
                runs[static_cast<size_t>(m++)] = {cx + lo, cx + b, px[i]};
            }
            reached = any ? std::max(reached, b) : b;
            any = true;
        }
        return m;
    };
    // One colour: the union of the rings, whatever their order.
    const std::uint32_t onePx = toPx(c[0].color);
    struct Span {
        double from, to;
    };
    // Scratch for each row, written before it is read.
    std::array<std::array<Span, 2 * kMaxCircles>, 2> sides;
    std::array<double, kMaxCircles> as, bs;
    std::array<bool, kMaxCircles> has;
    auto unionRuns = [&](int y) {
        std::array<int, 2> nr{};
        for (int ci = 0; ci < centres; ++ci) {
            const size_t cs = static_cast<size_t>(ci);
            const double cx = cxs[cs];
            auto& r = sides[cs];
            int m = 0;
            for (int j = 0; j < count[cs]; ++j) {
                const size_t i = static_cast<size_t>(order[cs][static_cast<size_t>(j)]);
                has[static_cast<size_t>(j)] =
                    drawn[i] && edges(i, y, cys[cs], as[static_cast<size_t>(j)], bs[static_cast<size_t>(j)]);
                if (has[static_cast<size_t>(j)])
                    r[static_cast<size_t>(m++)] = {cx - bs[static_cast<size_t>(j)], cx - as[static_cast<size_t>(j)]};
            }
            for (int j = count[cs] - 1; j >= 0; --j)
                if (has[static_cast<size_t>(j)])
                    r[static_cast<size_t>(m++)] = {cx + as[static_cast<size_t>(j)], cx + bs[static_cast<size_t>(j)]};
            nr[cs] = m;
        }
        // Both centres' runs merged by start, joined where they touch or overlap.
        int i0 = 0, i1 = 0, m = 0;
        bool open = false;
        Span cur{};
        while (i0 < nr[0] || i1 < nr[1]) {
            const bool first = i1 >= nr[1] || (i0 < nr[0] && sides[0][static_cast<size_t>(i0)].from <=
                                                                 sides[1][static_cast<size_t>(i1)].from);
            const Span next = first ? sides[0][static_cast<size_t>(i0++)] : sides[1][static_cast<size_t>(i1++)];
            if (open && next.from <= cur.to + 1) {
                cur.to = std::max(cur.to, next.to);
                continue;
            }
            if (open) runs[static_cast<size_t>(m++)] = {cur.from, cur.to, onePx};
            cur = next;
            open = true;
        }
        if (open) runs[static_cast<size_t>(m++)] = {cur.from, cur.to, onePx};
        return m;
    };
    // The runs on row y, or mirrored left to right; rows are drawn downwards,
    // their mirrors upwards.
    auto fill = [&](int y, int m, bool mirrored) {
        std::uint32_t* p = row(y);
        std::uint32_t* ahead = row(mirrored ? std::max(y - kRowsAhead, 0) : std::min(y + kRowsAhead, h_ - 1));
        const double last = w_ - 1;
        for (int k = 0; k < m; ++k) {
            const Run& r = runs[static_cast<size_t>(k)];
            const double from = mirrored ? mirrorX - r.to : r.from, to = mirrored ? mirrorX - r.from : r.to;
            const int x0 = static_cast<int>(std::clamp(from, 0.0, last + 1)),
                      x1 = static_cast<int>(std::clamp(to, -1.0, last));
            if (x0 > x1) continue;
            prefetchRunEnds(ahead, x0, x1);
            fillRun(p + x0, x1 - x0 + 1, r.px);
        }
    };
    if (!painter && !validColor(c[0].color)) return;
    for (int y = yFrom; y <= yTo; ++y) {
        const double my = mirrorY - y;
        const bool pair = symmetric && my >= yFrom && my <= yTo;
        if (pair && my < y) continue;  // drawn with its mirror
        const int m = painter ? painterRuns(y) : unionRuns(y);
        fill(y, m, false);
        if (pair && my > y) fill(static_cast<int>(my), m, true);
    }
}

void Surface::repaintBackground() {
    if (watcher_.p) watcher_.p->beforeRepaint();
    // An opaque picture that covers the image hides the colour entirely.
    const bool covered =
        picture_ && !picture_->hasAlphaChannel() && picture_->width() >= w_ && picture_->height() >= h_;
    if (covered && picture_->size() == img_.size() && picture_->format() == img_.format() &&
        picture_->dotsPerMeterX() == img_.dotsPerMeterX() && picture_->dotsPerMeterY() == img_.dotsPerMeterY()) {
        // A picture the very size of the image becomes the image, shared
        // until the first mark is drawn on it.
        img_ = *picture_;
        bits_ = nullptr;
        markDirty(0, 0, w_ - 1, h_ - 1);
        return;
    }
    ownPixels();
    if (!covered) img_.fill(QColor::fromRgb(packedToPixel(backColor_ & 0xffffff)));
    if (picture_) {
        // Over the background colour, so that what a picture leaves
        // transparent shows that colour.
        QPainter p(&img_);
        p.drawImage(0, 0, *picture_);
    }
    markDirty(0, 0, w_ - 1, h_ - 1);
}

void Surface::cls() { repaintBackground(); }

void Surface::setBackColor(int color) {
    const int before = backColor_;
    backColor_ = color;
    try {
        repaintBackground();
    } catch (const std::bad_alloc&) {
        backColor_ = before;  // the image was not painted
        throw;
    }
}

void Surface::setPicture(std::optional<QImage> picture) {
    if (picture) {
        // The image's resolution, so that the picture can stand in for it.
        if (picture->dotsPerMeterX() != img_.dotsPerMeterX()) picture->setDotsPerMeterX(img_.dotsPerMeterX());
        if (picture->dotsPerMeterY() != img_.dotsPerMeterY()) picture->setDotsPerMeterY(img_.dotsPerMeterY());
        if (picture->isNull()) throw std::bad_alloc();
    }
    std::optional<QImage> before = std::exchange(picture_, std::move(picture));
    try {
        repaintBackground();
    } catch (const std::bad_alloc&) {
        picture_ = std::move(before);  // the image was not painted
        throw;
    }
}

void Surface::printText(const QString& text) {
    if (text.isEmpty() || !validColor(foreColor)) return;
    QFont f = textFont_;
    f.setPointSizeF(std::clamp(fontSize, 1.0, 2048.0));
    QFontMetricsF fm(f, &img_);
    QPointF origin(currentX, currentY);
    QRectF bounds = fm.boundingRect(text).translated(origin.x(), origin.y() + fm.ascent());
    QRect b = bounds.toAlignedRect().intersected(img_.rect());
    // Marked before the painter takes hold of the pixels, once they are the
    // image's own.
    beginWrite();
    if (!b.isEmpty()) markDirty(b.left(), b.top(), b.right(), b.bottom());
    QPainter p(&img_);
    p.setFont(f);
    p.setPen(QColor::fromRgb(toPx(foreColor)));
    p.drawText(QPointF(origin.x(), origin.y() + fm.ascent()), text);
}

}  // namespace pm
