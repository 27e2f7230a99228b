#pragma once
// What changed on the surface since it was last shown: a few rectangles
// rather than one bounding box, so marks far apart (a mist of dots, a brush
// that draws at both ends of the screen) are repainted each on its own
// instead of everything between them. Fixed capacity: adding never allocates.
#include <QRect>
#include <QRegion>

#include <array>

namespace pm {

class DirtyRects {
public:
    static constexpr int kCapacity = 8;

    // Adds the rectangle with corners (x0, y0) and (x1, y1), both inclusive.
    void add(int x0, int y0, int x1, int y1);
    void add(const QRect& r);
    void add(const DirtyRects& other);
    void clear() { n_ = 0; }

    bool isEmpty() const { return n_ == 0; }
    int size() const { return n_; }
    const QRect* begin() const { return r_.data(); }
    const QRect* end() const { return r_.data() + n_; }
    QRect bounds() const;
    QRegion region() const;

private:
    // Merges rectangle i with every other it should be joined to.
    void absorb(int i);
    void removeAt(int i);

    std::array<QRect, kCapacity + 1> r_{};
    int n_ = 0;
};

}  // namespace pm
