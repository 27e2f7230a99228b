// Cost of one mouse move on a 1920 x 1080 surface: every brush at pen
// widths 1, 10 and 100, and the colour step of every colour mode.
#include "base/quiet_services.h"
#include "bench/bench_form.h"
#include "form/form1.h"
#include "stroke/colour_modes.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

namespace {

using Session = pmbench::BenchForm<>;

// A wandering path over the surface, about 6 pixels per move, computed once
// so the timings hold only the program's own work.
using pmbench::pathPoint;

void BM_BrushMove(benchmark::State& state) {
    Session s;
    pmbench::choose(*s.form, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    pmbench::movesAlongPath(state, *s.form);
    state.SetLabel("brush " + std::to_string(state.range(0)) + " pen " + std::to_string(state.range(1)));
}

// Brushes 9 to 11 with a solid fill style in force: every ring is filled.
void BM_BrushMoveSolidFill(benchmark::State& state) {
    Session s;
    pmbench::choose(*s.form, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    s.form->surf.fillStyle = 0;
    s.form->surf.fillColor = 0x00ff00;
    pmbench::movesAlongPath(state, *s.form);
    state.SetLabel("brush " + std::to_string(state.range(0)) + " pen " + std::to_string(state.range(1)) +
                   " solid fill");
}

// Moves 2 ms apart, as bench/window_moves.sh sends them to the real window:
// the brushes that paint most of the screen on every move, beside the
// fill brush and a narrow pen.
void BM_BrushMoveSpaced(benchmark::State& state) {
    Session s;
    pmbench::choose(*s.form, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    pmbench::movesAlongPath(state, *s.form, std::chrono::milliseconds(2));
    state.SetLabel("brush " + std::to_string(state.range(0)) + " pen " + std::to_string(state.range(1)) +
                   " 2 ms apart");
}

// Start-up to a form ready for the first event: the form built over a
// 1920 x 1080 screen and its start-up run (no settings file).
void BM_StartupToReadyForm(benchmark::State& state) {
    for (auto _ : state) {
        Session s;
        benchmark::DoNotOptimize(s.form->surf.image().constBits());
    }
}

// The colour step alone, as every mouse move runs it.
void BM_ColourStep(benchmark::State& state) {
    Session s;
    pm::Form1& f = *s.form;
    f.clickMenu(pmbench::item("i", state.range(0)));
    pm::Canvas cv = f.canvas();
    float x, y;
    long i = 0;
    for (auto _ : state) {
        pathPoint(i++, x, y);
        pm::colourStep(cv, x, y);
        benchmark::DoNotOptimize(f.surf.foreColor);
    }
}

// A whole mouse move without a stroke: check marks, then the colour step.
void BM_IdleMove(benchmark::State& state) {
    Session s;
    pm::Form1& f = *s.form;
    f.clickMenu(pmbench::item("i", state.range(0)));
    float x, y;
    long i = 0;
    for (auto _ : state) {
        pathPoint(i++, x, y);
        f.mouseMove(0, 0, x, y);
    }
}

void brushArgs(benchmark::internal::Benchmark* b) {
    for (int brush = 0; brush <= 22; ++brush)
        for (int pen : {1, 10, 100}) b->Args({brush, pen});
}

}  // namespace

BENCHMARK(BM_BrushMove)->Apply(brushArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BrushMoveSolidFill)->ArgsProduct({{9, 10, 11}, {1, 10, 100}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BrushMoveSpaced)
    ->Args({33, 100})
    ->Args({44, 100})
    ->Args({45, 100})
    ->Args({30, 100})
    ->Args({0, 10})
    ->Iterations(1000)  // a narrow pen would otherwise sleep through minutes of gaps
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartupToReadyForm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColourStep)->DenseRange(1, 11)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_IdleMove)->DenseRange(1, 11)->Unit(benchmark::kNanosecond);

int main(int argc, char** argv) { return pmbench::runBenchmarks(argc, argv); }
