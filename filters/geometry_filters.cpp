// Filters that move pixels: the two enlargements, the reduction, the mirror
// and the three turns. Each sample paints one colour at a target point that
// depends on x alone across and y alone down (or, for the turns, the other
// way round). So the samples that land on one target pixel form a grid of
// columns by rows, and the last of them in the scan is the one with the
// largest column and row whichever way the scan goes: the picture can be
// built target by target, from two small tables of the winning source
// column and row.
#include "filters/filter_frame.h"
#include "filters/row_kernels.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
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
// fits, so no copy of the image is made; else, for the move filters, which
// come back to back, one of the undo history's spares, whose memory is
// touched already.
ConstPixelRows takeSnapshot(Canvas& cv, bool spareFromHistory = false) {
    QImage spare = std::move(cv.ctl.picture2);
    const QSize size = cv.surf.image().size();
    if (spare.size() != size || spare.format() != QImage::Format_RGB32 || !spare.isDetached()) {
        QImage fresh = spareFromHistory ? cv.surf.spareImage() : QImage();
        if (fresh.size() != size || fresh.format() != QImage::Format_RGB32) fresh = QImage(size, QImage::Format_RGB32);
        // Without memory for the buffer the filter does nothing.
        if (fresh.isNull()) {
            cv.ctl.picture2 = std::move(spare);
            throw std::bad_alloc();
        }
        spare = std::move(fresh);
    }
    cv.ctl.picture2 = cv.surf.image();
    const QImage& snap = cv.ctl.picture2;
    // Matching the resolution first keeps the surface from copying the buffer.
    spare.setDotsPerMeterX(snap.dotsPerMeterX());
    spare.setDotsPerMeterY(snap.dotsPerMeterY());
    cv.surf.replaceImage(spare);
    spare = QImage();
    return ConstPixelRows(snap.constBits(), snap.bytesPerLine(), snap.width(), snap.height());
}

// The pixel loops of these filters are passes: a struct whose static
// run<Wide>() holds the loop, with every helper it calls inlined. Each is
// compiled twice, for the baseline instruction set and for AVX2, and the
// processor picks as it does for the row kernels (PELUMOVER_BASELINE_KERNELS=1
// keeps to the baseline). Besides the wider vectors, the AVX2 build is
// VEX-encoded: once AVX code elsewhere has left the upper halves of the
// vector registers dirty, legacy SSE instructions, which the in-between
// doubling is made of, pay for that state on every instruction, and VEX
// ones do not.
#if defined(__x86_64__) && defined(__GNUC__)
template <class Pass, class... Args>
[[gnu::target("avx2")]] void runWide(Args&&... args) {
    Pass::template run<true>(std::forward<Args>(args)...);
}
#endif
template <class Pass, class... Args>
void runPass(Args&&... args) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (kernels::haveAvx2()) {
        runWide<Pass>(std::forward<Args>(args)...);
        return;
    }
#endif
    Pass::template run<false>(std::forward<Args>(args)...);
}

[[gnu::always_inline]] inline void fillWords(std::uint32_t* o, int n, std::uint32_t v) {
#pragma GCC unroll 4
    for (int i = 0; i < n; ++i) o[i] = v;
}

// The mean of two colours channel by channel, halves rounded to even: the
// floored mean of each byte, plus one where the sum was odd and the floor odd.
[[gnu::always_inline]] inline std::uint32_t meanPixel(std::uint32_t a, std::uint32_t b) {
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
[[gnu::always_inline]] inline void copyRuns(std::uint32_t* o, const std::uint32_t* src, const std::vector<Run>& runs) {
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

// Transposes of square blocks in registers: o[k][tx + i] = f[i][x + k].
// A block whose target rows read the source columns downwards passes its
// rows in the other order, so no word is turned round in a register.
[[gnu::always_inline]] inline void transpose4(const std::uint32_t* const* f, int x, std::uint32_t* const* o, int tx) {
    using V [[gnu::vector_size(16)]] = std::uint32_t;
    V a, b, c, d;
    std::memcpy(&a, f[0] + x, sizeof a);
    std::memcpy(&b, f[1] + x, sizeof b);
    std::memcpy(&c, f[2] + x, sizeof c);
    std::memcpy(&d, f[3] + x, sizeof d);
    const V t0 = __builtin_shufflevector(a, b, 0, 4, 1, 5), t1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const V t2 = __builtin_shufflevector(c, d, 0, 4, 1, 5), t3 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    const V r0 = __builtin_shufflevector(t0, t2, 0, 1, 4, 5), r1 = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    const V r2 = __builtin_shufflevector(t1, t3, 0, 1, 4, 5), r3 = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
    std::memcpy(o[0] + tx, &r0, sizeof r0);
    std::memcpy(o[1] + tx, &r1, sizeof r1);
    std::memcpy(o[2] + tx, &r2, sizeof r2);
    std::memcpy(o[3] + tx, &r3, sizeof r3);
}
// The same on 8 x 8 words: pairs of words, then pairs of pairs within each
// 128-bit half, then the halves. Named values, not arrays, so that nothing
// goes through memory.
[[gnu::always_inline]] inline void transpose8(const std::uint32_t* const* f, int x, std::uint32_t* const* o, int tx) {
    using V [[gnu::vector_size(32)]] = std::uint32_t;
    V r0, r1, r2, r3, r4, r5, r6, r7;
    std::memcpy(&r0, f[0] + x, sizeof r0);
    std::memcpy(&r1, f[1] + x, sizeof r1);
    std::memcpy(&r2, f[2] + x, sizeof r2);
    std::memcpy(&r3, f[3] + x, sizeof r3);
    std::memcpy(&r4, f[4] + x, sizeof r4);
    std::memcpy(&r5, f[5] + x, sizeof r5);
    std::memcpy(&r6, f[6] + x, sizeof r6);
    std::memcpy(&r7, f[7] + x, sizeof r7);
#define PM_LO32(a, b) __builtin_shufflevector(a, b, 0, 8, 1, 9, 4, 12, 5, 13)
#define PM_HI32(a, b) __builtin_shufflevector(a, b, 2, 10, 3, 11, 6, 14, 7, 15)
#define PM_LO64(a, b) __builtin_shufflevector(a, b, 0, 1, 8, 9, 4, 5, 12, 13)
#define PM_HI64(a, b) __builtin_shufflevector(a, b, 2, 3, 10, 11, 6, 7, 14, 15)
    const V t0 = PM_LO32(r0, r1), t1 = PM_HI32(r0, r1), t2 = PM_LO32(r2, r3), t3 = PM_HI32(r2, r3);
    const V t4 = PM_LO32(r4, r5), t5 = PM_HI32(r4, r5), t6 = PM_LO32(r6, r7), t7 = PM_HI32(r6, r7);
    // Columns k and 4 + k: of rows 0 to 3 in uk, of rows 4 to 7 in vk.
    const V u0 = PM_LO64(t0, t2), u1 = PM_HI64(t0, t2), u2 = PM_LO64(t1, t3), u3 = PM_HI64(t1, t3);
    const V v0 = PM_LO64(t4, t6), v1 = PM_HI64(t4, t6), v2 = PM_LO64(t5, t7), v3 = PM_HI64(t5, t7);
#undef PM_LO32
#undef PM_HI32
#undef PM_LO64
#undef PM_HI64
    // Column k goes to target row k, column 4 + k to row 4 + k.
    const V c0 = __builtin_shufflevector(u0, v0, 0, 1, 2, 3, 8, 9, 10, 11),
            c4 = __builtin_shufflevector(u0, v0, 4, 5, 6, 7, 12, 13, 14, 15);
    const V c1 = __builtin_shufflevector(u1, v1, 0, 1, 2, 3, 8, 9, 10, 11),
            c5 = __builtin_shufflevector(u1, v1, 4, 5, 6, 7, 12, 13, 14, 15);
    const V c2 = __builtin_shufflevector(u2, v2, 0, 1, 2, 3, 8, 9, 10, 11),
            c6 = __builtin_shufflevector(u2, v2, 4, 5, 6, 7, 12, 13, 14, 15);
    const V c3 = __builtin_shufflevector(u3, v3, 0, 1, 2, 3, 8, 9, 10, 11),
            c7 = __builtin_shufflevector(u3, v3, 4, 5, 6, 7, 12, 13, 14, 15);
    std::memcpy(o[0] + tx, &c0, sizeof c0);
    std::memcpy(o[1] + tx, &c1, sizeof c1);
    std::memcpy(o[2] + tx, &c2, sizeof c2);
    std::memcpy(o[3] + tx, &c3, sizeof c3);
    std::memcpy(o[4] + tx, &c4, sizeof c4);
    std::memcpy(o[5] + tx, &c5, sizeof c5);
    std::memcpy(o[6] + tx, &c6, sizeof c6);
    std::memcpy(o[7] + tx, &c7, sizeof c7);
}

// One target row of a doubling, blocks x = 1 .. n, from source row a (and
// the row b below it for the lower half of an in-between block).
enum class BlockRow { Repeat, UpperMeans, LowerMeans };
template <BlockRow K>
[[gnu::always_inline]] inline void doubleRow(std::uint32_t* __restrict o, const std::uint32_t* __restrict a,
                                             const std::uint32_t* __restrict b, int n) {
    for (int x = 1; x <= n; ++x) {
        if constexpr (K == BlockRow::Repeat) {
            o[2 * x] = a[x];
            o[2 * x + 1] = a[x];
        } else if constexpr (K == BlockRow::UpperMeans) {
            // The mean of a pixel with itself is the pixel, made opaque.
            o[2 * x] = a[x] | 0xff000000u;
            o[2 * x + 1] = meanPixel(a[x], a[x + 1]);
        } else {
            o[2 * x] = meanPixel(a[x], b[x]);
            o[2 * x + 1] = meanPixel(a[x], b[x + 1]);
        }
    }
}

// Doubling and the extent after it: twice as large, at most the screen.
void doubleExtent(PainterState& st) {
    st.wi = scaled(st.wi, 2);
    if (st.wi.d() > st.aa.d()) st.wi = st.aa;
    st.he = scaled(st.he, 2);
    if (st.he.d() > st.bb.d()) st.he = st.bb;
}

// Source (x, y), x <= nx and y <= ny, paints the block (2x .. 2x + 1, 2y ..
// 2y + 1); blocks do not overlap, and every other pixel keeps what it had.
struct DoublePass {
    template <bool Wide>
    [[gnu::always_inline]] static void run(const PixelRows& out, const ConstPixelRows& snap, int nx, int ny,
                                           bool between) {
        const int w = snap.width(), h = snap.height();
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
                doubleRow<BlockRow::Repeat>(o, src, src, pairs);
                if (half) o[2 * (pairs + 1)] = src[pairs + 1];
            } else if (y + dy < h) {
                // Top-left is the pixel itself, the other three its mean with the
                // right, lower and lower-right neighbour. A right neighbour
                // outside the image leaves the target as it was: only the half
                // block can meet that.
                const std::uint32_t* nb = snap.row(y + dy);
                if (dy == 0) doubleRow<BlockRow::UpperMeans>(o, src, src, pairs);
                else doubleRow<BlockRow::LowerMeans>(o, src, nb, pairs);
                if (half) o[2 * (pairs + 1)] = meanPixel(src[pairs + 1], nb[pairs + 1]);
            } else {
                // The lower neighbour is outside the image: the row keeps what it had.
                std::memcpy(o + 2, same + 2, static_cast<size_t>(blockEnd - 2) * sizeof(std::uint32_t));
            }
            if (blockEnd < w)
                std::memcpy(o + blockEnd, same + blockEnd, static_cast<size_t>(w - blockEnd) * sizeof(std::uint32_t));
        }
    }
};

// The reduction in place: each sample (x, y) paints itself white, then its
// colour at (x / 2, y / 2). That target is always in an earlier column and
// row, so nothing is read after it changed, and the colour there covers the
// white of the target's own visit. Building the rows top-down reads only
// rows below the one written. cols and rows give the source of each target
// column and row 0 .. nx and 0 .. ny, or -1.
struct HalvePass {
    // Target columns tx of one stretch that all have a source.
    [[gnu::always_inline]] static void gather(std::uint32_t* __restrict o, const std::uint32_t* __restrict src,
                                              const int* __restrict from, int t0, int t1) {
        for (int tx = t0; tx < t1; ++tx) o[tx] = src[from[tx]] | 0xff000000u;
    }
    template <bool Wide>
    [[gnu::always_inline]] static void run(const PixelRows& img, const std::vector<int>& cols,
                                           const std::vector<int>& rows) {
        const int nx = static_cast<int>(cols.size()) - 1, ny = static_cast<int>(rows.size()) - 1;
        // Stretches of target columns that have a source, and the rest.
        std::vector<std::pair<int, int>> mapped, unmapped;
        for (int tx = 0; tx <= nx;) {
            const bool has = cols[static_cast<size_t>(tx)] >= 0;
            int end = tx + 1;
            while (end <= nx && (cols[static_cast<size_t>(end)] >= 0) == has) ++end;
            (has ? mapped : unmapped).emplace_back(tx, end);
            tx = end;
        }
        for (int ty = 0; ty <= ny; ++ty) {
            std::uint32_t* o = img.row(ty);
            const int sy = rows[static_cast<size_t>(ty)];
            // Row 0 and column 0 are never visited, so they never turn white.
            if (sy < 0) {
                if (ty >= 1) fillWords(o + 1, nx, kWhitePixel);
                continue;
            }
            const std::uint32_t* src = img.row(sy);
            for (const auto& [t0, t1] : mapped) gather(o, src, cols.data(), t0, t1);
            if (ty >= 1)
                for (const auto& [t0, t1] : unmapped) fillWords(o + std::max(t0, 1), t1 - std::max(t0, 1), kWhitePixel);
        }
    }
};

// The mirror and the half turn: each target row that has a source is that
// source row copied by stretches.
struct FlipPass {
    template <bool Wide>
    [[gnu::always_inline]] static void run(const PixelRows& out, const ConstPixelRows& snap,
                                           const std::vector<int>& cols, const std::vector<int>& rows) {
        const std::vector<Run> runs = runsOf(cols);
        // The rows are read backwards: taken so that the source rows go up
        // the image, the reads make one falling stream through memory, which
        // the processor fetches ahead, where rows read backwards one after the
        // other down the image break the stream at every row.
        const int h = out.height();
        int first = 0, last = h - 1;
        while (first < h && rows[static_cast<size_t>(first)] < 0) ++first;
        while (last > first && rows[static_cast<size_t>(last)] < 0) --last;
        const bool upwards = first < last && rows[static_cast<size_t>(first)] < rows[static_cast<size_t>(last)];
        for (int i = 0; i < h; ++i) {
            const int ty = upwards ? h - 1 - i : i;
            const int sy = rows[static_cast<size_t>(ty)];
            if (sy >= 0) copyRuns(out.row(ty), snap.row(sy), runs);
        }
    }
};

// The quarter turns: target (tx, ty) is source (rows[ty], cols[tx]), where
// both have a source. The work goes in strips of target rows across the
// whole width: each step reads neighbouring words of a few source rows and
// writes a few words to each row of the strip. With AVX2 a strip is 64 rows,
// whose pages stay within the processor's first-level address cache while
// it crosses the image; each strip reads a page of every source row, so the
// taller the strip, the fewer times the image's pages are walked.
// Where a run of target rows reads neighbouring source columns, and a group
// of as many target columns all have a source, the square between goes
// through registers whole: 8 x 8 words with AVX2, 4 x 4 without.
struct TurnPass {
    template <bool Wide>
    [[gnu::always_inline]] static void run(const PixelRows& out, const ConstPixelRows& snap,
                                           const std::vector<int>& cols, const std::vector<int>& rows) {
        constexpr int kSide = Wide ? 8 : 4, kStripRows = Wide ? 64 : 16;
        const int w = out.width(), h = out.height();
        // Each target column reads one source row, found once.
        std::vector<const std::uint32_t*> from(static_cast<size_t>(w), nullptr);
        for (int tx = 0; tx < w; ++tx)
            if (cols[static_cast<size_t>(tx)] >= 0)
                from[static_cast<size_t>(tx)] = snap.row(cols[static_cast<size_t>(tx)]);
        // square[ty]: 1 when target rows ty .. ty + kSide - 1 read neighbouring
        // source columns upwards, -1 downwards, else 0.
        std::vector<signed char> square(static_cast<size_t>(h), 0);
        for (int ty = 0; ty + kSide <= h; ++ty) {
            const int* r = rows.data() + ty;
            if (r[0] < 0) continue;
            bool up = true, down = r[kSide - 1] >= 0;
            for (int k = 1; k < kSide; ++k) {
                up = up && r[k] == r[0] + k;
                down = down && r[k] == r[0] - k;
            }
            square[static_cast<size_t>(ty)] = up ? 1 : down ? -1 : 0;
        }
        // Strips start where the first square does, so that squares fill them.
        int first = 0;
        while (first < h && square[static_cast<size_t>(first)] == 0) ++first;
        const int offset = first < h ? first % kStripRows : 0;
        const std::uint32_t* const* f = from.data();
        struct Part {
            int ty, kind;  // kind: a square of kSide rows from ty going 1 up or -1 down, or 0 for one row
            // A square's lowest source column, and its target rows in the
            // order of the source columns from there: downwards, the other way.
            int sx;
            std::uint32_t* o[kSide];
        };
        Part parts[kStripRows];
        for (int ty0 = 0, ty1 = 0; ty0 < h; ty0 = ty1) {
            ty1 = std::min(h, ty0 == 0 && offset > 0 ? offset : ty0 + kStripRows);
            int n = 0;
            bool falling = false;
            for (int ty = ty0; ty < ty1;) {
                const int kind = ty + kSide <= ty1 ? square[static_cast<size_t>(ty)] : 0;
                if (kind != 0 || rows[static_cast<size_t>(ty)] >= 0) {
                    Part& part = parts[n++];
                    part.ty = ty;
                    part.kind = kind;
                    if (kind != 0) {
                        part.sx = rows[static_cast<size_t>(kind > 0 ? ty : ty + kSide - 1)];
                        for (int k = 0; k < kSide; ++k) part.o[k] = out.row(kind > 0 ? ty + k : ty + kSide - 1 - k);
                    }
                }
                falling = falling || kind < 0;
                ty += kind != 0 ? kSide : 1;
            }
            // Each source row is read forwards in memory, a step at a time:
            // the processor fetches ahead of that far better than backwards.
            if (falling) std::reverse(parts, parts + n);
            for (int tx0 = 0; tx0 < w; tx0 += kSide) {
                const int tx1 = std::min(w, tx0 + kSide);
                bool all = tx1 - tx0 == kSide, none = true;
                for (int tx = tx0; tx < tx1; ++tx) {
                    all = all && f[tx];
                    none = none && !f[tx];
                }
                if (none) continue;
                for (int p = 0; p < n; ++p) {
                    const Part& part = parts[p];
                    if (all && part.kind != 0) {
                        if constexpr (Wide) transpose8(f + tx0, part.sx, part.o, tx0);
                        else transpose4(f + tx0, part.sx, part.o, tx0);
                        continue;
                    }
                    const int end = part.kind != 0 ? part.ty + kSide : part.ty + 1;
                    for (int ty = part.ty; ty < end; ++ty) {
                        const int sx = rows[static_cast<size_t>(ty)];
                        std::uint32_t* o = out.row(ty);
                        if (all) {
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
};

// The background colour where no sample of a move landed: whole target rows
// without a source, and the target columns without one in the others.
struct BackgroundPass {
    template <bool Wide>
    [[gnu::always_inline]] static void run(const PixelRows& out, const std::vector<int>& cols,
                                           const std::vector<int>& rows, std::uint32_t back) {
        const int w = out.width();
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
        for (int ty = 0; ty < out.height(); ++ty) {
            std::uint32_t* o = out.row(ty);
            if (rows[static_cast<size_t>(ty)] < 0) fillWords(o, w, back);
            else
                for (const auto& [from, to] : gaps) fillWords(o + from, to - from, back);
        }
    }
};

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
    runPass<DoublePass>(cv.surf.writeRows(), snap, s.x.inside, s.y.inside, f.variant == 1);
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
        std::vector<int> cols, rows;
        mapAxis(cols, nx + 1, nx, [](int v) { return dotPixel(v / 2.0); });
        mapAxis(rows, ny + 1, ny, [](int v) { return dotPixel(v / 2.0); });
        runPass<HalvePass>(cv.surf.writeRows(QRect(0, 0, nx + 1, ny + 1)), cols, rows);
    }
    cv.st.wi = scaled(cv.st.wi, 0.5);
    cv.st.he = scaled(cv.st.he, 0.5);
    endFilter(cv);
}

void moveFilter(Canvas& cv, const FilterRow& f) {
    beginFilter(cv, 1);
    const Scan s = scanOf(cv, 1);
    const ConstPixelRows snap = takeSnapshot(cv, true);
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
        if (turn) runPass<TurnPass>(cv.surf.writeRows(), snap, cols, rows);
        else runPass<FlipPass>(cv.surf.writeRows(), snap, cols, rows);
    }
    if (fillAfter)
        runPass<BackgroundPass>(cv.surf.writeRows(), cols, rows, packedToPixel(cv.surf.backColor() & 0xffffff));
    if (turn) std::swap(cv.st.wi, cv.st.he);
    endFilter(cv);
}

}  // namespace pm
