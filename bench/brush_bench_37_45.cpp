// Cost of one mouse move of brushes 37 to the last of the brush table on a
// 1920 x 1080 surface at pen widths 1, 10 and 100; the concentric brushes also with the solid fill that
// the fill brush leaves behind.
#include "base/quiet_services.h"
#include "bench/bench_form.h"
#include "brushes/brush_table.h"
#include "form/form1.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using Session = pmbench::BenchForm<>;

// Args: brush, pen width, fill style (1 transparent, 0 solid).
void BM_BrushMoveFrom37(benchmark::State& state) {
    Session s;
    pm::Form1& f = *s.form;
    pmbench::choose(f, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // A picture to blur: stripes of colour rather than one flat colour.
    {
        pm::PixelRows rows = f.surf.writeRows();
        for (int y = 0; y < rows.height(); ++y)
            for (int x = 0; x < rows.width(); ++x)
                rows.row(y)[x] = pm::packedToPixel(((x / 3) * 40503 + y * 97) & 0xffffff);
    }
    f.surf.fillStyle = static_cast<int>(state.range(2));
    f.surf.fillColor = 0x00ff00;
    pmbench::movesAlongPath(state, f);
    state.SetLabel("brush " + std::to_string(state.range(0)) + " pen " + std::to_string(state.range(1)) +
                   (state.range(2) == 0 ? " solid fill" : ""));
}

void brushArgs(benchmark::internal::Benchmark* b) {
    for (int brush = 37; brush < pm::kBrushCount; ++brush)
        for (int pen : {1, 10, 100}) b->Args({brush, pen, 1});
    for (int brush : {44, 45})
        for (int pen : {1, 10, 100}) b->Args({brush, pen, 0});
}

}  // namespace

BENCHMARK(BM_BrushMoveFrom37)->Apply(brushArgs)->Unit(benchmark::kMicrosecond);
