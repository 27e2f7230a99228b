// Border flood fill: a scanline fill over the image rows with an explicit
// stack of runs, so it never recurses and reads each pixel about once.
#include "surface.h"

#include <algorithm>
#include <cstring>

namespace pm {

namespace {

// Pixels count as open when they are neither the border nor already filled.
// The scans test eight pixels at a time with vector compares; the tail goes
// one by one.
using V4 = std::uint32_t __attribute__((vector_size(16)));

struct Open {
    std::uint32_t border, mark;
    V4 vBorder, vMark;
    Open(std::uint32_t b, std::uint32_t m) : border(b), mark(m), vBorder(V4{} + b), vMark(V4{} + m) {}
    bool operator()(std::uint32_t px) const { return px != border && px != mark; }
    bool block(const std::uint32_t* p) const {
        V4 a, b;
        std::memcpy(&a, p, sizeof a);
        std::memcpy(&b, p + 4, sizeof b);
        const V4 hit = (a == vBorder) | (a == vMark) | (b == vBorder) | (b == vMark);
        std::uint64_t h[2];
        std::memcpy(h, &hit, sizeof h);
        return (h[0] | h[1]) == 0;
    }
    void fillBlock(std::uint32_t* p) const {
        std::memcpy(p, &vMark, sizeof vMark);
        std::memcpy(p + 4, &vMark, sizeof vMark);
    }
};

// Fills the open run that starts at `from` towards the right, looking no
// further than `limit`; returns the first column after it.
int fillRight(std::uint32_t* r, int from, int limit, const Open& open) {
    int e = from;
    for (; limit - e >= 8 && open.block(r + e); e += 8) open.fillBlock(r + e);
    for (; e < limit && open(r[e]); ++e) r[e] = open.mark;
    return e;
}

// Fills the open run that ends just before `to` towards the left; returns its first column.
int fillLeft(std::uint32_t* r, int to, const Open& open) {
    int s = to;
    for (; s >= 8 && open.block(r + s - 8); s -= 8) open.fillBlock(r + s - 8);
    for (; s > 0 && open(r[s - 1]); --s) r[s - 1] = open.mark;
    return s;
}

}  // namespace

void Surface::floodFill(int x, int y, int borderColor) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || fillColor < 0) return;
    const std::uint32_t border = packedToPixel(borderColor & 0xffffff);
    const std::uint32_t fill = packedToPixel(fillColor & 0xffffff);
    // Looked at before taking write access, which would copy a shared image.
    if (reinterpret_cast<const std::uint32_t*>(img_.constScanLine(y))[x] == border) return;
    beforeWrite(0, 0, w_ - 1, h_ - 1);  // the fill may reach anywhere: saved before it starts
    beginWrite();

    // A filled pixel must never count as open again. When the fill colour is
    // the border colour that holds by itself; otherwise the fill first writes
    // its colour with a clear top byte, a value no pixel of the image has,
    // and sets the top byte once the region is done.
    const std::uint32_t mark = fill == border ? border : (fill & 0x00ffffffu);
    const Open open(border, mark);

    int minX = x, maxX = x, minY = y, maxY = y;
    fillStack_.clear();
    fillStack_.push_back({x, x, y, 1});
    fillStack_.push_back({x, x, y - 1, -1});
    while (!fillStack_.empty()) {
        const FillSpan s = fillStack_.back();
        fillStack_.pop_back();
        if (s.y < 0 || s.y >= h_) continue;
        std::uint32_t* r = row(s.y);
        int cx = s.x1;
        while (cx <= s.x2 && !open(r[cx])) ++cx;
        while (cx <= s.x2) {
            // cx is open; its run may reach left of the span only if it starts the span.
            r[cx] = mark;
            const int start = cx == s.x1 ? fillLeft(r, cx, open) : cx;
            const int end = fillRight(r, cx + 1, w_, open) - 1;
            minX = std::min(minX, start);
            maxX = std::max(maxX, end);
            minY = std::min(minY, s.y);
            maxY = std::max(maxY, s.y);
            // Onwards in the same direction, and back where the run overhangs the row it came from.
            fillStack_.push_back({start, end, s.y + s.dy, s.dy});
            if (start < s.x1) fillStack_.push_back({start, s.x1 - 1, s.y - s.dy, -s.dy});
            if (end > s.x2) fillStack_.push_back({s.x2 + 1, end, s.y - s.dy, -s.dy});
            cx = end + 2;
            while (cx <= s.x2 && !open(r[cx])) ++cx;
        }
    }
    if (mark != fill) {
        for (int yy = minY; yy <= maxY; ++yy) {
            std::uint32_t* r = row(yy);
            for (int xx = minX; xx <= maxX; ++xx) r[xx] |= 0xff000000u;
        }
    }
    markDirty(minX, minY, maxX, maxY);
}

}  // namespace pm
