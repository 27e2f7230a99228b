#include "dirty_rects.h"

#include <cstdint>
#include <limits>

namespace pm {

namespace {

std::int64_t area(const QRect& r) { return std::int64_t(r.width()) * r.height(); }

// Pixels a joined rectangle would repaint that neither part needs.
std::int64_t waste(const QRect& a, const QRect& b) {
    const QRect u = a.united(b), i = a.intersected(b);
    return area(u) - area(a) - area(b) + (i.isEmpty() ? 0 : area(i));
}

// Two rectangles are joined when the join costs little against what they
// cover already: the pieces of one stroke overlap and become one, dots
// scattered over the screen stay apart.
bool worthJoining(const QRect& a, const QRect& b) {
    const std::int64_t w = waste(a, b);
    return w <= 1024 || w * 2 <= area(a) + area(b);
}

}  // namespace

void DirtyRects::add(int x0, int y0, int x1, int y1) {
    if (x1 < x0 || y1 < y0) return;
    add(QRect(QPoint(x0, y0), QPoint(x1, y1)));
}

void DirtyRects::add(const QRect& r) {
    if (r.isEmpty()) return;
    for (int i = 0; i < n_; ++i) {
        if (r_[static_cast<size_t>(i)].contains(r)) return;
    }
    r_[static_cast<size_t>(n_)] = r;
    ++n_;
    absorb(n_ - 1);
    if (n_ <= kCapacity) return;
    // Full: join the pair that wastes least.
    int bi = 0, bj = 1;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (int i = 0; i < n_; ++i)
        for (int j = i + 1; j < n_; ++j) {
            const std::int64_t w = waste(r_[static_cast<size_t>(i)], r_[static_cast<size_t>(j)]);
            if (w < best) best = w, bi = i, bj = j;
        }
    r_[static_cast<size_t>(bi)] = r_[static_cast<size_t>(bi)].united(r_[static_cast<size_t>(bj)]);
    removeAt(bj);
    absorb(bi < bj ? bi : bi - 1);
}

void DirtyRects::add(const DirtyRects& other) {
    for (const QRect& r : other) add(r);
}

void DirtyRects::absorb(int i) {
    for (bool joined = true; joined;) {
        joined = false;
        for (int j = 0; j < n_; ++j) {
            if (j == i) continue;
            QRect& a = r_[static_cast<size_t>(i)];
            const QRect& b = r_[static_cast<size_t>(j)];
            if (!worthJoining(a, b)) continue;
            a = a.united(b);
            removeAt(j);
            if (j < i) --i;
            joined = true;
            break;
        }
    }
}

void DirtyRects::removeAt(int i) {
    for (int k = i; k + 1 < n_; ++k) r_[static_cast<size_t>(k)] = r_[static_cast<size_t>(k + 1)];
    --n_;
}

QRect DirtyRects::bounds() const {
    QRect b;
    for (const QRect& r : *this) b = b.united(r);
    return b;
}

QRegion DirtyRects::region() const {
    QRegion g;
    for (const QRect& r : *this) g += r;
    return g;
}

}  // namespace pm
