// What undo recording costs: a whole stroke (down, 64 moves, up) through the
// form, which records it as a step, beside the same stroke through the stroke
// engine alone; and undo plus redo of a step that changed the whole image.
#include "base/quiet_services.h"
#include "commands/command_table.h"
#include "bench/bench_form.h"
#include "form/form1.h"
#include "stroke/stroke_controller.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

struct UndoSession : pmbench::BenchForm<> {
    UndoSession(int brush, int pen) {
        form->clickMenu("fu" + std::to_string(pen));
        form->clickMenu("f" + std::to_string(brush));
        form->clickMenu("i4");
    }
};

constexpr int kMovesPerStroke = 64;

void strokePoint(long stroke, int i, float& x, float& y) {
    const double t = stroke * 0.37 + i * 0.02;
    x = static_cast<float>(960 + 800 * std::sin(t * 1.1));
    y = static_cast<float>(540 + 450 * std::cos(t * 0.7));
}

// recorded: through the form (each stroke a step); else the stroke engine alone.
template <bool recorded>
void BM_StrokeMoves(benchmark::State& state) {
    UndoSession s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    pm::Form1& f = *s.form;
    pm::Canvas cv = f.canvas();
    long stroke = 0;
    for (auto _ : state) {
        float x, y;
        strokePoint(stroke, 0, x, y);
        if (recorded) f.mouseDown(1, 0, x, y);
        else pm::strokeMouseDown(cv, x, y);
        for (int i = 1; i <= kMovesPerStroke; ++i) {
            strokePoint(stroke, i, x, y);
            if (recorded) f.mouseMove(1, 0, x, y);
            else pm::strokeMouseMove(cv, x, y);
        }
        if (recorded) f.mouseUp(1, 0, x, y);
        else pm::strokeMouseUp(cv, x, y);
        ++stroke;
    }
    state.SetItemsProcessed(state.iterations() * kMovesPerStroke);
    state.SetLabel("brush " + std::to_string(state.range(0)) + " pen " + std::to_string(state.range(1)) +
                   (recorded ? " recorded" : " engine only"));
}

// Undo then redo of a step that changed every pixel of the image: the
// background made black, or the colours inverted.
void BM_UndoRedoFullImage(benchmark::State& state) {
    UndoSession s(0, 1);
    pm::Form1& f = *s.form;
    f.clickMenu(state.range(0) == 0 ? "black" : "g24");
    for (auto _ : state) {
        f.undo();
        f.redo();
    }
}

}  // namespace

BENCHMARK_TEMPLATE(BM_StrokeMoves, true)->Args({0, 100})->Args({10, 100})->Args({22, 100})->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_StrokeMoves, false)->Args({0, 100})->Args({10, 100})->Args({22, 100})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoRedoFullImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What recording adds to a full-screen filter: the filter through the form
// (recorded as a step) and through the command table alone.
template <bool recorded>
void BM_FilterStep(benchmark::State& state) {
    UndoSession s(0, 1);
    pm::Form1& f = *s.form;
    const pm::Command* c = pm::findCommand("g24");
    pm::Canvas cv = f.canvas();
    for (auto _ : state) {
        if (recorded) f.clickMenu("g24");
        else c->run(cv, c->arg);
    }
    state.SetLabel(recorded ? "recorded" : "not recorded");
}
BENCHMARK_TEMPLATE(BM_FilterStep, true)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FilterStep, false)->Unit(benchmark::kMillisecond);
