// The border flood fill against a plain breadth-first fill on small
// fixtures with pockets, overhangs and islands, so every turn of the
// scanline fill (up, down, back under an overhang) is exercised.
#include "surface/surface.h"

#include <QRegion>

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

namespace {

constexpr int kRed = 255, kBlue = 16711680, kWhite = 16777215, kGreen = 65280;

// Region of 4-connected pixels not of the border colour around (x, y), painted.
std::vector<int> reference(const pm::Surface& s, int x, int y, int border, int fill) {
    const int w = s.width(), h = s.height();
    std::vector<int> px(static_cast<size_t>(w * h));
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) px[static_cast<size_t>(j * w + i)] = s.getPixel(i, j);
    if (x < 0 || y < 0 || x >= w || y >= h || px[static_cast<size_t>(y * w + x)] == border) return px;
    std::vector<char> seen(px.size(), 0);
    std::deque<std::pair<int, int>> q{{x, y}};
    seen[static_cast<size_t>(y * w + x)] = 1;
    while (!q.empty()) {
        auto [i, j] = q.front();
        q.pop_front();
        px[static_cast<size_t>(j * w + i)] = fill;
        const int next[4][2] = {{i - 1, j}, {i + 1, j}, {i, j - 1}, {i, j + 1}};
        for (auto [a, b] : next) {
            if (a < 0 || b < 0 || a >= w || b >= h) continue;
            const size_t k = static_cast<size_t>(b * w + a);
            if (seen[k] || s.getPixel(a, b) == border) continue;
            seen[k] = 1;
            q.emplace_back(a, b);
        }
    }
    return px;
}

int differing(const pm::Surface& s, const std::vector<int>& want) {
    int n = 0;
    for (int j = 0; j < s.height(); ++j)
        for (int i = 0; i < s.width(); ++i) n += s.getPixel(i, j) != want[static_cast<size_t>(j * s.width() + i)];
    return n;
}

TEST(FloodFill, MatchesABreadthFirstFillOnWallsWithPocketsAndIslands) {
    // Random walls of the border colour, and specks of the fill colour inside
    // the region that the fill must pass through rather than stop at.
    const struct { int fill, border; } colours[] = {{kRed, kRed}, {kBlue, kRed}, {kGreen, kRed}};
    std::mt19937 gen(7);
    for (int round = 0; round < 40; ++round)
        for (const auto& c : colours) {
            pm::Surface s(37 + round % 5, 23 + round % 7);
            s.setBackColor(kWhite);
            std::uniform_int_distribution<int> xs(0, s.width() - 1), ys(0, s.height() - 1), len(1, 20), kind(0, 9);
            for (int k = 0; k < 25; ++k) {
                const int x = xs(gen), y = ys(gen), n = len(gen), t = kind(gen);
                s.foreColor = t == 0 ? c.fill : c.border;
                if (t % 2) s.line(float(x), float(y), float(x + n), float(y));
                else s.line(float(x), float(y), float(x), float(y + n));
            }
            const int x = xs(gen), y = ys(gen);
            const std::vector<int> want = reference(s, x, y, c.border, c.fill);
            s.fillColor = c.fill;
            s.floodFill(x, y, c.border);
            ASSERT_EQ(differing(s, want), 0) << "round " << round << " fill " << c.fill << " at " << x << "," << y;
        }
}

TEST(FloodFill, ASerpentineCorridorFillsToItsEndAndStartsOffTheSurfaceDoNothing) {
    // Walls every other row, open at alternate ends: one corridor that turns
    // back on itself 49 times.
    pm::Surface s(60, 99);
    s.setBackColor(kWhite);
    s.foreColor = kRed;
    for (int y = 1; y < 99; y += 2) {
        const bool left = (y / 2) % 2 == 0;
        s.line(left ? 0.f : 1.f, float(y), left ? 58.f : 59.f, float(y));
    }
    s.fillColor = kBlue;
    for (auto [x, y] : {std::pair{-1, 5}, {60, 5}, {5, -1}, {5, 99}, {-1000000, 1000000}}) s.floodFill(x, y, kRed);
    EXPECT_EQ(s.getPixel(5, 0), kWhite);
    s.floodFill(0, 0, kRed);
    EXPECT_EQ(s.getPixel(30, 0), kBlue);
    EXPECT_EQ(s.getPixel(59, 1), kBlue);
    EXPECT_EQ(s.getPixel(30, 98), kBlue);
    EXPECT_EQ(s.getPixel(0, 97), kRed);
    EXPECT_EQ(s.getPixel(30, 1), kRed);
    // The filled area is what is marked for repainting.
    s.takeDirty();
    s.fillColor = kGreen;
    s.floodFill(59, 98, kRed);
    EXPECT_EQ(s.takeDirty().region(), QRegion(QRect(0, 0, 60, 99)));
    EXPECT_EQ(s.getPixel(0, 50), kGreen);
}

}  // namespace
