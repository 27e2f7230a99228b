// Border flood fill: a scanline fill over the image rows with an explicit
// stack of runs, so it never recurses and reads each pixel about once.
#include "surface.h"

#include <algorithm>

namespace pm {

void Surface::floodFill(int x, int y, int borderColor) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || fillColor < 0) return;
    beginWrite();
    const std::uint32_t border = packedToPixel(borderColor & 0xffffff);
    const std::uint32_t fill = packedToPixel(fillColor & 0xffffff);
    if (row(y)[x] == border) return;

    // A filled pixel must never count as open again. When the fill colour is
    // the border colour that holds by itself; otherwise the fill first writes
    // its colour with a clear top byte, a value no pixel of the image has,
    // and sets the top byte once the region is done.
    const std::uint32_t mark = fill == border ? border : (fill & 0x00ffffffu);
    auto open = [border, mark](std::uint32_t px) { return px != border && px != mark; };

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
            // cx is open: its run may reach left of the span only if it starts the span.
            int start = cx;
            if (start == s.x1)
                while (start > 0 && open(r[start - 1])) --start;
            int end = cx;
            while (end + 1 < w_ && open(r[end + 1])) ++end;
            std::fill(r + start, r + end + 1, mark);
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
            for (int xx = minX; xx <= maxX; ++xx)
                if (r[xx] == mark) r[xx] = fill;
        }
    }
    markDirty(minX, minY, maxX, maxY);
}

}  // namespace pm
