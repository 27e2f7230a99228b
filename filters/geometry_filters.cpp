// Filters that move pixels: the two enlargements, the reduction, the mirror
// and the three turns. Each sample paints one colour at a target point that
// depends on x alone across and y alone down (or, for the turns, the other
// way round). So the samples that land on one target pixel form a grid of
// columns by rows, and the last of them in the scan is the one with the
// largest column and row whichever way the scan goes: the picture can be
// built target by target, from two small tables of the winning source
// column and row.
#include "filters/filter_frame.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pm {

namespace {

constexpr std::uint32_t kWhitePixel = 0xffffffffu;

// v times f, keeping the kind of v where the result allows it.
Num scaled(const Num& v, double f) {
    const double r = v.d() * f;
    switch (v.kind()) {
    case Num::Kind::Single: return Num::single(r);
    case Num::Kind::Integer:
        if (r == std::floor(r) && std::fabs(r) < 9e15) return Num::integer(static_cast<long long>(r));
        return Num::dbl(r);
    default: return Num::dbl(r);
    }
}

// For each target pixel along an axis, the last source coordinate 1..last
// whose target lands there, or -1.
template <class Target>
void mapAxis(std::vector<int>& map, int size, int last, Target target) {
    map.assign(static_cast<size_t>(std::max(size, 0)), -1);
    for (int v = 1; v <= last; ++v) {
        const int t = target(v);
        if (t >= 0 && t < size) map[static_cast<size_t>(t)] = v;
    }
}

// Takes the snapshot: Picture2 gets the surface's image as it is, and the
// surface goes on with a buffer of the same size whose every pixel the
// caller then writes. The buffer of the previous snapshot is reused when it
// fits, so no copy of the image is made.
ConstPixelRows takeSnapshot(Canvas& cv) {
    QImage spare = std::move(cv.ctl.picture2);
    cv.ctl.picture2 = cv.surf.image();
    const QImage& snap = cv.ctl.picture2;
    if (spare.size() != snap.size() || spare.format() != QImage::Format_RGB32 || !spare.isDetached())
        spare = QImage(snap.size(), QImage::Format_RGB32);
    // Matching the resolution first keeps the surface from copying the buffer.
    spare.setDotsPerMeterX(snap.dotsPerMeterX());
    spare.setDotsPerMeterY(snap.dotsPerMeterY());
    cv.surf.replaceImage(spare);
    spare = QImage();
    return ConstPixelRows(snap.constBits(), snap.bytesPerLine(), snap.width(), snap.height());
}

// The mean of two colours channel by channel, halves rounded to even: the
// floored mean of each byte, plus one where the sum was odd and the floor odd.
std::uint32_t meanPixel(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t odd = (a ^ b) & 0x00010101u;
    const std::uint32_t q = (a & b & 0x00ffffffu) + (((a ^ b) >> 1) & 0x007f7f7fu);
    return 0xff000000u | (q + (odd & q));
}

// Doubling and the extent after it: twice as large, at most the screen.
void doubleExtent(PainterState& st) {
    st.wi = scaled(st.wi, 2);
    if (st.wi.d() > st.aa.d()) st.wi = st.aa;
    st.he = scaled(st.he, 2);
    if (st.he.d() > st.bb.d()) st.he = st.bb;
}

}  // namespace

void enlargeFilter(Canvas& cv, const FilterRow& f) {
    beginFilter(cv, 1);
    PainterState& st = cv.st;
    // The result must fit the screen: half of it at most, strictly greater is cut.
    if (st.wi.d() > st.aa.d() / 2) st.wi = scaled(st.aa, 0.5);
    if (st.he.d() > st.bb.d() / 2) st.he = scaled(st.bb, 0.5);
    const Scan s = scanOf(cv, 1);
    const ConstPixelRows snap = takeSnapshot(cv);
    setLastRead(cv, s, snap);

    // Source (x, y) paints the block (2x .. 2x + 1, 2y .. 2y + 1); blocks do
    // not overlap, and every other pixel keeps what it had.
    const int w = snap.width(), h = snap.height(), nx = s.x.inside, ny = s.y.inside;
    const bool between = f.variant == 1;
    PixelRows out = cv.surf.writeRows();
    for (int ty = 0; ty < h; ++ty) {
        const std::uint32_t* same = snap.row(ty);
        std::uint32_t* o = out.row(ty);
        const int y = ty >> 1, dy = ty & 1;
        if (ty < 2 || y > ny || nx == 0) {
            std::memcpy(o, same, static_cast<size_t>(w) * sizeof(std::uint32_t));
            continue;
        }
        const int blockEnd = std::min(w, 2 * nx + 2);
        o[0] = same[0];
        o[1] = same[1];
        const std::uint32_t* src = snap.row(y);
        if (!between) {
            for (int tx = 2; tx < blockEnd; ++tx) o[tx] = src[tx >> 1];
        } else {
            // Top-left is the pixel itself, the other three its mean with the
            // right, lower and lower-right neighbour; a neighbour outside the
            // image leaves the target as it was.
            const bool lowerInside = y + dy < h;
            const std::uint32_t* nb = lowerInside ? snap.row(y + dy) : nullptr;
            for (int tx = 2; tx < blockEnd; ++tx) {
                const int x = tx >> 1, dx = tx & 1;
                o[tx] = (lowerInside && x + dx < w) ? meanPixel(src[x], nb[x + dx]) : same[tx];
            }
        }
        if (blockEnd < w) std::memcpy(o + blockEnd, same + blockEnd, static_cast<size_t>(w - blockEnd) * sizeof(std::uint32_t));
    }
    // Picture2 is then cleared, which leaves its picture, the snapshot, showing.
    doubleExtent(st);
    endFilter(cv);
}

void reduceFilter(Canvas& cv, const FilterRow&) {
    beginFilter(cv, 1);
    const Scan s = scanOf(cv, 1);
    setLastRead(cv, s, cv.surf.readRows());
    const int nx = s.x.inside, ny = s.y.inside;
    if (nx > 0 && ny > 0) {
        // Each sample (x, y) paints itself white, then its colour at (x / 2,
        // y / 2). That target is always in an earlier column and row, so
        // nothing is read after it changed, and the colour there covers the
        // white of the target's own visit. Building the rows top-down reads
        // only rows below the one written.
        std::vector<int> cols, rows;
        mapAxis(cols, nx + 1, nx, [](int v) { return dotPixel(v / 2.0); });
        mapAxis(rows, ny + 1, ny, [](int v) { return dotPixel(v / 2.0); });
        PixelRows img = cv.surf.writeRows(QRect(0, 0, nx + 1, ny + 1));
        for (int ty = 0; ty <= ny; ++ty) {
            std::uint32_t* o = img.row(ty);
            const int sy = rows[static_cast<size_t>(ty)];
            const std::uint32_t* src = sy >= 0 ? img.row(sy) : nullptr;
            for (int tx = 0; tx <= nx; ++tx) {
                const int sx = cols[static_cast<size_t>(tx)];
                if (src && sx >= 0) o[tx] = src[sx] | 0xff000000u;
                else if (ty >= 1 && tx >= 1) o[tx] = kWhitePixel;
            }
        }
    }
    cv.st.wi = scaled(cv.st.wi, 0.5);
    cv.st.he = scaled(cv.st.he, 0.5);
    endFilter(cv);
}

void moveFilter(Canvas& cv, const FilterRow& f) {
    beginFilter(cv, 1);
    const Scan s = scanOf(cv, 1);
    const ConstPixelRows snap = takeSnapshot(cv);
    cv.surf.cls();
    setLastRead(cv, s, snap);

    const int w = snap.width(), h = snap.height(), nx = s.x.inside, ny = s.y.inside;
    const double W = s.x.bound, H = s.y.bound;
    auto straight = [](int v) { return v; };
    auto flipW = [W](int v) { return dotPixel(W - v); };
    auto flipH = [H](int v) { return dotPixel(H - v); };
    // cols: the source coordinate for each target column; rows: for each target row.
    std::vector<int> cols, rows;
    const bool turn = f.variant == kTurnRight || f.variant == kTurnLeft;
    switch (f.variant) {
    case kMirror:  // (W - x, y)
        mapAxis(cols, w, nx, flipW);
        mapAxis(rows, h, ny, straight);
        break;
    case kHalfTurn:  // (W - x, H - y)
        mapAxis(cols, w, nx, flipW);
        mapAxis(rows, h, ny, flipH);
        break;
    case kTurnRight:  // (H - y, x): target columns come from source rows
        mapAxis(cols, w, ny, flipH);
        mapAxis(rows, h, nx, straight);
        break;
    case kTurnLeft:  // (y, W - x)
        mapAxis(cols, w, ny, straight);
        mapAxis(rows, h, nx, flipW);
        break;
    }
    if (nx > 0 && ny > 0) {
        PixelRows out = cv.surf.writeRows();
        if (!turn) {
            for (int ty = 0; ty < h; ++ty) {
                const int sy = rows[static_cast<size_t>(ty)];
                if (sy < 0) continue;
                const std::uint32_t* src = snap.row(sy);
                std::uint32_t* o = out.row(ty);
                for (int tx = 0; tx < w; ++tx)
                    if (const int sx = cols[static_cast<size_t>(tx)]; sx >= 0) o[tx] = src[sx];
            }
        } else {
            // A transpose: tiles keep both images' rows in cache.
            constexpr int kTile = 32;
            for (int ty0 = 0; ty0 < h; ty0 += kTile)
                for (int tx0 = 0; tx0 < w; tx0 += kTile)
                    for (int ty = ty0, ty1 = std::min(h, ty0 + kTile); ty < ty1; ++ty) {
                        const int sx = rows[static_cast<size_t>(ty)];
                        if (sx < 0) continue;
                        std::uint32_t* o = out.row(ty);
                        for (int tx = tx0, tx1 = std::min(w, tx0 + kTile); tx < tx1; ++tx)
                            if (const int sy = cols[static_cast<size_t>(tx)]; sy >= 0) o[tx] = snap.row(sy)[sx];
                    }
        }
    }
    if (turn) std::swap(cv.st.wi, cv.st.he);
    endFilter(cv);
}

}  // namespace pm
