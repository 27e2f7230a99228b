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

// Stretches of a map from target to source coordinates where the source
// goes up or down by one with the target: a whole mirror is one stretch, a
// fractional extent breaks into short ones. Targets without a source are
// left out.
struct Run {
    int target, length, source, dir;
};
std::vector<Run> runsOf(const std::vector<int>& map) {
    std::vector<Run> runs;
    const int n = static_cast<int>(map.size());
    for (int t = 0; t < n;) {
        const int s = map[static_cast<size_t>(t)];
        if (s < 0) {
            ++t;
            continue;
        }
        int dir = 1, len = 1;
        if (t + 1 < n && map[static_cast<size_t>(t) + 1] == s - 1) dir = -1;
        while (t + len < n && map[static_cast<size_t>(t + len)] == s + dir * len) ++len;
        runs.push_back({t, len, s, dir});
        t += len;
    }
    return runs;
}
void copyRuns(std::uint32_t* o, const std::uint32_t* src, const std::vector<Run>& runs) {
    for (const Run& r : runs) {
        std::uint32_t* to = o + r.target;
        if (r.dir > 0) {
            std::memcpy(to, src + r.source, static_cast<size_t>(r.length) * sizeof(std::uint32_t));
        } else {
            // Locals the stores cannot alias, so the loop vectorises.
            std::uint32_t* __restrict t = to;
            const std::uint32_t* __restrict from = src + r.source;
            const int n = r.length;
            for (int i = 0; i < n; ++i) t[i] = from[-i];
        }
    }
}

// Four target columns tx .. tx + 3 of four target rows, from the source
// rows f[0..3] at columns x .. x + 3 (read backwards when reversed): a 4 x 4
// transpose in registers.
void transpose4(const std::uint32_t* const* f, int x, bool reversed, std::uint32_t* const o[4], int tx) {
    typedef std::uint32_t V __attribute__((vector_size(16)));
    V a, b, c, d;
    std::memcpy(&a, f[0] + x, sizeof a);
    std::memcpy(&b, f[1] + x, sizeof b);
    std::memcpy(&c, f[2] + x, sizeof c);
    std::memcpy(&d, f[3] + x, sizeof d);
    if (reversed) {
        a = __builtin_shufflevector(a, a, 3, 2, 1, 0);
        b = __builtin_shufflevector(b, b, 3, 2, 1, 0);
        c = __builtin_shufflevector(c, c, 3, 2, 1, 0);
        d = __builtin_shufflevector(d, d, 3, 2, 1, 0);
    }
    const V t0 = __builtin_shufflevector(a, b, 0, 4, 1, 5), t1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const V t2 = __builtin_shufflevector(c, d, 0, 4, 1, 5), t3 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    const V r0 = __builtin_shufflevector(t0, t2, 0, 1, 4, 5), r1 = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    const V r2 = __builtin_shufflevector(t1, t3, 0, 1, 4, 5), r3 = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
    std::memcpy(o[0] + tx, &r0, sizeof r0);
    std::memcpy(o[1] + tx, &r1, sizeof r1);
    std::memcpy(o[2] + tx, &r2, sizeof r2);
    std::memcpy(o[3] + tx, &r3, sizeof r3);
}

// The blocks x = 1 .. n of a doubled row: o[2x] = op(a[x], b[x]) and
// o[2x + 1] = op(a[x], b[x + 1]), as one loop the compiler vectorises.
template <class Op>
void pairPixels(std::uint32_t* __restrict o, const std::uint32_t* __restrict a, const std::uint32_t* __restrict b, int n, Op op) {
    for (int x = 1; x <= n; ++x) {
        o[2 * x] = op(a[x], b[x]);
        o[2 * x + 1] = op(a[x], b[x + 1]);
    }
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
        // Blocks whose both columns lie in the image, then at most one half block.
        const int pairs = std::min(nx, (w - 2) / 2);
        const bool half = nx > pairs && 2 * (pairs + 1) < w;
        if (!between) {
            pairPixels(o, src, src, pairs, [](std::uint32_t a, std::uint32_t) { return a; });
            if (half) o[2 * (pairs + 1)] = src[pairs + 1];
        } else if (y + dy < h) {
            // Top-left is the pixel itself, the other three its mean with the
            // right, lower and lower-right neighbour. A right neighbour
            // outside the image leaves the target as it was: only the half
            // block can meet that.
            const std::uint32_t* nb = snap.row(y + dy);
            pairPixels(o, src, nb, pairs, meanPixel);
            if (half) o[2 * (pairs + 1)] = meanPixel(src[pairs + 1], nb[pairs + 1]);
        } else {
            // The lower neighbour is outside the image: the row keeps what it had.
            std::memcpy(o + 2, same + 2, static_cast<size_t>(blockEnd - 2) * sizeof(std::uint32_t));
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
        // Stretches of target columns that have a source, and the rest.
        std::vector<std::pair<int, int>> mapped, unmapped;
        for (int tx = 0; tx <= nx;) {
            const bool has = cols[static_cast<size_t>(tx)] >= 0;
            int end = tx + 1;
            while (end <= nx && (cols[static_cast<size_t>(end)] >= 0) == has) ++end;
            (has ? mapped : unmapped).emplace_back(tx, end);
            tx = end;
        }
        const int* from = cols.data();
        for (int ty = 0; ty <= ny; ++ty) {
            std::uint32_t* o = img.row(ty);
            const int sy = rows[static_cast<size_t>(ty)];
            // Row 0 and column 0 are never visited, so they never turn white.
            if (sy < 0) {
                if (ty >= 1) std::fill(o + 1, o + nx + 1, kWhitePixel);
                continue;
            }
            const std::uint32_t* src = img.row(sy);
            for (const auto& [t0, t1] : mapped)
                for (int tx = t0; tx < t1; ++tx) o[tx] = src[from[tx]] | 0xff000000u;
            if (ty >= 1)
                for (const auto& [t0, t1] : unmapped) std::fill(o + std::max(t0, 1), o + t1, kWhitePixel);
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
    const int w = snap.width(), h = snap.height(), nx = s.x.inside, ny = s.y.inside;
    // What no sample lands on is left as Cls leaves it. Over a plain
    // background that colour is put in after the copy, only where nothing
    // landed, which spares a whole pass over the image; a background picture
    // is drawn by Cls first.
    const bool fillAfter = nx > 0 && ny > 0 && !cv.surf.hasPicture();
    if (!fillAfter) cv.surf.cls();
    setLastRead(cv, s, snap);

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
            const std::vector<Run> runs = runsOf(cols);
            for (int ty = 0; ty < h; ++ty) {
                const int sy = rows[static_cast<size_t>(ty)];
                if (sy < 0) continue;
                copyRuns(out.row(ty), snap.row(sy), runs);
            }
        } else {
            // A transpose: tiles keep both images' rows in cache. Each target
            // column reads one source row, found once; a tile whose columns
            // and rows all have a source is copied without a test per pixel.
            std::vector<const std::uint32_t*> from(static_cast<size_t>(w), nullptr);
            std::vector<int> unmappedCols(static_cast<size_t>(w) + 1, 0), unmappedRows(static_cast<size_t>(h) + 1, 0);
            for (int tx = 0; tx < w; ++tx) {
                const int sy = cols[static_cast<size_t>(tx)];
                if (sy >= 0) from[static_cast<size_t>(tx)] = snap.row(sy);
                unmappedCols[static_cast<size_t>(tx) + 1] = unmappedCols[static_cast<size_t>(tx)] + (sy < 0);
            }
            for (int ty = 0; ty < h; ++ty)
                unmappedRows[static_cast<size_t>(ty) + 1] = unmappedRows[static_cast<size_t>(ty)] + (rows[static_cast<size_t>(ty)] < 0);
            // Where four target rows read four neighbouring source columns,
            // blocks of 4 x 4 pixels go through registers whole.
            std::vector<signed char> run4(static_cast<size_t>(h), 0);
            for (int ty = 0; ty + 3 < h; ++ty) {
                const int* r = rows.data() + ty;
                if (r[0] < 0) continue;
                if (r[1] == r[0] + 1 && r[2] == r[0] + 2 && r[3] == r[0] + 3) run4[static_cast<size_t>(ty)] = 1;
                else if (r[3] >= 0 && r[1] == r[0] - 1 && r[2] == r[0] - 2 && r[3] == r[0] - 3) run4[static_cast<size_t>(ty)] = -1;
            }
            constexpr int kTileRows = 16, kTileCols = 16;
            const std::uint32_t* const* f = from.data();
            // Tiles of rows start where the first block does, so that blocks fill them.
            int first = 0;
            while (first < h && run4[static_cast<size_t>(first)] == 0) ++first;
            const int offset = first < h ? first % kTileRows : 0;
            for (int ty0 = 0, ty1 = 0; ty0 < h; ty0 = ty1) {
                ty1 = std::min(h, ty0 == 0 && offset > 0 ? offset : ty0 + kTileRows);
                const bool rowsFull = unmappedRows[static_cast<size_t>(ty1)] == unmappedRows[static_cast<size_t>(ty0)];
                for (int tx0 = 0; tx0 < w; tx0 += kTileCols) {
                    const int tx1 = std::min(w, tx0 + kTileCols);
                    const int unmapped = unmappedCols[static_cast<size_t>(tx1)] - unmappedCols[static_cast<size_t>(tx0)];
                    if (unmapped == tx1 - tx0) continue;  // nothing lands in these columns
                    const bool full = unmapped == 0;
                    int ty = ty0;
                    if (full)
                        while (ty + 3 < ty1 && run4[static_cast<size_t>(ty)] != 0) {
                            std::uint32_t* o[4] = {out.row(ty), out.row(ty + 1), out.row(ty + 2), out.row(ty + 3)};
                            const int sx = rows[static_cast<size_t>(ty)];
                            int tx = tx0;
                            if (run4[static_cast<size_t>(ty)] > 0)
                                for (; tx + 3 < tx1; tx += 4) transpose4(f + tx, sx, false, o, tx);
                            else
                                for (; tx + 3 < tx1; tx += 4) transpose4(f + tx, sx - 3, true, o, tx);
                            for (int k = 0; k < 4; ++k) {
                                const int sk = rows[static_cast<size_t>(ty + k)];
                                for (int x = tx; x < tx1; ++x) o[k][x] = f[x][sk];
                            }
                            ty += 4;
                        }
                    for (; ty < ty1; ++ty) {
                        const int sx = rows[static_cast<size_t>(ty)];
                        if (sx < 0) continue;
                        std::uint32_t* o = out.row(ty);
                        if (full && rowsFull) {
                            for (int tx = tx0; tx < tx1; ++tx) o[tx] = f[tx][sx];
                        } else {
                            for (int tx = tx0; tx < tx1; ++tx)
                                if (f[tx]) o[tx] = f[tx][sx];
                        }
                    }
                }
            }
        }
    }
    if (fillAfter) {
        const std::uint32_t back = packedToPixel(cv.surf.backColor() & 0xffffff);
        PixelRows out = cv.surf.writeRows();
        std::vector<std::pair<int, int>> gaps;  // target columns [from, to) that nothing lands on
        for (int tx = 0; tx < w;) {
            if (cols[static_cast<size_t>(tx)] >= 0) {
                ++tx;
                continue;
            }
            int end = tx + 1;
            while (end < w && cols[static_cast<size_t>(end)] < 0) ++end;
            gaps.emplace_back(tx, end);
            tx = end;
        }
        for (int ty = 0; ty < h; ++ty) {
            std::uint32_t* o = out.row(ty);
            if (rows[static_cast<size_t>(ty)] < 0) std::fill(o, o + w, back);
            else
                for (const auto& [from, to] : gaps) std::fill(o + from, o + to, back);
        }
    }
    if (turn) std::swap(cv.st.wi, cv.st.he);
    endFilter(cv);
}

}  // namespace pm
