// Brushes 23 to 36 on a 1920 x 1080 surface: one mouse move at pen widths 1,
// 10 and 100; the bucket fill under a colour that changes on every move, so
// that every move floods the whole surface; and the flood fill by itself
// beside a plain copy of the image, measured in the same run.
#include "base/quiet_services.h"
#include "bench/bench_form.h"
#include "form/form1.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kW = 1920, kH = 1080;

using Session = pmbench::BenchForm<>;

void stroke(benchmark::State& state, int brush, int pen, const char* mode) {
    Session s;
    pm::Form1& f = *s.form;
    pmbench::choose(f, brush, pen, mode);
    f.userMovedSlider(3, 40);
    pmbench::movesAlongPath(state, f);
    state.SetLabel("brush " + std::to_string(brush) + " pen " + std::to_string(pen) + " " + mode);
}

// One colour throughout: the bucket fill floods once, then finds its start
// pixel already of the border colour.
void BM_BrushMove23to36(benchmark::State& state) {
    stroke(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), "i1");
}

// A new random colour on every move: every move of the bucket fill floods
// the whole surface.
void BM_FillMoveNewColour(benchmark::State& state) { stroke(state, 30, static_cast<int>(state.range(0)), "i3"); }

// The flood by itself over the whole surface; the two colours take turns so
// every run floods all. With `ownBorder` the border is the fill colour, as
// the bucket fill uses it; else a colour found nowhere, so filled pixels
// must be told from open ones.
void floodWholeSurface(benchmark::State& state, bool ownBorder) {
    pm::Surface surf(kW, kH);
    const int colours[2] = {pm::packColor(200, 0, 40), pm::packColor(10, 90, 250)};
    surf.setBackColor(colours[1]);
    long i = 0;
    for (auto _ : state) {
        const int c = colours[i++ & 1];
        surf.fillColor = c;
        surf.floodFill(kW / 2, kH / 2, ownBorder ? c : pm::packColor(1, 2, 3));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kW * kH * 4);
}
void BM_FloodFillWholeSurface(benchmark::State& state) { floodWholeSurface(state, true); }
void BM_FloodFillOtherBorder(benchmark::State& state) { floodWholeSurface(state, false); }

// The yardstick: a plain copy of the image's pixels into a buffer of the same size.
void BM_ImageCopy(benchmark::State& state) {
    pm::Surface surf(kW, kH);
    surf.setBackColor(pm::packColor(10, 90, 250));
    const pm::ConstPixelRows from = surf.readRows();
    std::vector<std::uint32_t> to(static_cast<size_t>(kW) * kH);
    for (auto _ : state) {
        for (int y = 0; y < kH; ++y) std::memcpy(to.data() + static_cast<size_t>(y) * kW, from.row(y), kW * 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kW * kH * 4);
}

void brushArgs(benchmark::internal::Benchmark* b) {
    for (int brush = 23; brush <= 36; ++brush)
        for (int pen : {1, 10, 100}) b->Args({brush, pen});
}

}  // namespace

BENCHMARK(BM_BrushMove23to36)->Apply(brushArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillMoveNewColour)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ImageCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloodFillWholeSurface)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloodFillOtherBorder)->Unit(benchmark::kMicrosecond);
