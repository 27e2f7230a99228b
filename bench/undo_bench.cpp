// What undo recording costs: a whole stroke (down, 64 moves, up) through the
// form, which records it as a step, beside the same stroke through the stroke
// engine alone, both back to back and with a hand's pause between strokes;
// and undo plus redo of a step that changed the whole image.
#include "base/quiet_services.h"
#include "bench/bench_form.h"
#include "commands/command_table.h"
#include "form/form1.h"
#include "stroke/stroke_controller.h"
#include "undo/write_journal.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct UndoSession : pmbench::BenchForm<> {
    UndoSession(int brush, int pen) {
        form->clickMenu(pmbench::item("fu", pen));
        form->clickMenu(pmbench::item("f", brush));
        form->clickMenu("i4");
    }
};

constexpr int kMovesPerStroke = 64;

void strokePoint(long stroke, int i, float& x, float& y) {
    const double t = stroke * 0.37 + i * 0.02;
    x = static_cast<float>(960 + 800 * std::sin(t * 1.1));
    y = static_cast<float>(540 + 450 * std::cos(t * 0.7));
}

// Between paced strokes: the pause of a hand lifted from the mouse, then the
// caches emptied by reading a buffer twice the size of the last level cache,
// so that both rows start each stroke equally cold.
void handPause() {
    static const std::vector<std::uint64_t> big((std::size_t{64} << 20) / sizeof(std::uint64_t), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < big.size(); i += 64 / sizeof(std::uint64_t)) sum += big[i];
    benchmark::DoNotOptimize(sum);
}

// recorded: through the form (each stroke a step); else the stroke engine
// alone. paced: a hand's pause, not timed, before each stroke; else the
// strokes come back to back.
template <bool recorded, bool paced>
void BM_StrokeMoves(benchmark::State& state) {
    UndoSession s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    pm::Form1& f = *s.form;
    pm::Canvas cv = f.canvas();
    long stroke = 0;
    for (auto _ : state) {
        if (paced) {
            state.PauseTiming();
            handPause();
            state.ResumeTiming();
        }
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
                   (recorded ? " recorded" : " engine only") + (paced ? ", paced" : ", back to back"));
}

// The picture under the full-image step: blank, painted with strokes of a
// few brushes over the whole screen, or noise (which packs worst).
enum class Under { Blank, Painted, Noise };

void paintStrokes(pm::Form1& f) {
    const struct {
        int brush, pen, red, green, blue;
    } strokes[] = {{0, 40, 200, 40, 40},   {9, 100, 40, 90, 210}, {3, 20, 30, 170, 70},   {28, 60, 250, 200, 20},
                   {33, 30, 120, 60, 160}, {0, 5, 10, 10, 10},    {45, 30, 220, 220, 250}};
    long stroke = 0;
    for (const auto& k : strokes) {
        f.clickMenu(pmbench::item("fu", k.pen));
        f.clickMenu(pmbench::item("f", k.brush));
        f.userMovedSlider(1, k.red);
        f.userMovedSlider(2, k.green);
        f.userMovedSlider(3, k.blue);
        for (int n = 0; n < 6; ++n, ++stroke) {
            float x, y;
            strokePoint(stroke * 7, 0, x, y);
            f.mouseDown(1, 0, x, y);
            for (int i = 1; i <= kMovesPerStroke; ++i) {
                strokePoint(stroke * 7, i * 3, x, y);
                f.mouseMove(1, 0, x, y);
            }
            f.mouseUp(1, 0, x, y);
        }
    }
}

void fillWithNoise(pm::Surface& surf) {
    pm::PixelRows rows = surf.writeRows();
    std::uint32_t v = 12345;
    for (int y = 0; y < rows.height(); ++y)
        for (int x = 0; x < rows.width(); ++x) {
            v = v * 1664525u + 1013904223u;
            rows.row(y)[x] = 0xff000000u | (v >> 8);
        }
}

// Undo then redo of a step that changed every pixel of the image: the
// background made black (a step that keeps the whole image), or the colours
// inverted (a step of tiles, which stays unpacked while it is among the newest
// few tens of megabytes of tiles). Packed: every step is packed, and the
// packer finishes before each undo and redo (not timed), so that each of them
// unpacks the step.
void BM_UndoRedoFullImage(benchmark::State& state) {
    UndoSession s(0, 1);
    pm::Form1& f = *s.form;
    const auto under = static_cast<Under>(state.range(1));
    const bool settled = state.range(2) != 0;
    if (under == Under::Painted) paintStrokes(f);
    if (under == Under::Noise) fillWithNoise(f.surf);
    if (settled) f.history().setUnpackedTileBytes(0);
    // The strokes of the painting are packed before the timing starts.
    f.history().settle(f.surf);
    f.clickMenu(state.range(0) == 0 ? "black" : "g24");
    const auto settle = [&] {
        if (!settled) return;
        state.PauseTiming();
        f.history().settle(f.surf);
        state.ResumeTiming();
    };
    for (auto _ : state) {
        settle();
        f.undo();
        settle();
        f.redo();
    }
    const char* underName[] = {"blank", "painted", "noise"};
    state.SetLabel(std::string(state.range(0) == 0 ? "black" : "g24") + " over " + underName[state.range(1)] +
                   (settled ? ", packed" : ", as recorded"));
}

}  // namespace

BENCHMARK_TEMPLATE(BM_StrokeMoves, true, false)
    ->Args({0, 100})
    ->Args({10, 100})
    ->Args({22, 100})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_StrokeMoves, false, false)
    ->Args({0, 100})
    ->Args({10, 100})
    ->Args({22, 100})
    ->Unit(benchmark::kMicrosecond);
// A fixed number of strokes: the pauses are not timed, and would otherwise
// be repeated until the strokes alone fill the usual time.
BENCHMARK_TEMPLATE(BM_StrokeMoves, true, true)
    ->Args({0, 100})
    ->Args({10, 100})
    ->Args({22, 100})
    ->Iterations(64)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_StrokeMoves, false, true)
    ->Args({0, 100})
    ->Args({10, 100})
    ->Args({22, 100})
    ->Iterations(64)
    ->Unit(benchmark::kMicrosecond);
// The first two rows are the ones measured before packing (black and g24 over a blank picture).
BENCHMARK(BM_UndoRedoFullImage)
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({1, 0, 1})
    ->Args({1, 1, 0})
    ->Args({0, 1, 1})
    ->Args({1, 1, 1})
    ->Args({0, 2, 1})
    ->Args({1, 2, 1})
    ->Unit(benchmark::kMillisecond);

// What recording adds to a full-screen filter: the filter through the form
// (recorded as a step) and through the command table alone. Back to back,
// the filters outrun the packer, and once the budget is reached each step
// waits for it; settled (1), the packer finishes between filters (not
// timed); paced (2), the tile copier finishes too, as both do between the
// clicks of a hand; cold (3), a hand's pause follows as well, which empties
// the caches. The row not recorded runs back to back, with the image hot in
// the cache, and cold: the recorded rows compare with the one of their kind.
template <bool recorded>
void BM_FilterStep(benchmark::State& state) {
    UndoSession s(0, 1);
    pm::Form1& f = *s.form;
    const pm::Command* c = pm::findCommand("g24");
    pm::Canvas cv = f.canvas();
    const int between = static_cast<int>(state.range(0));
    for (auto _ : state) {
        if (recorded) f.clickMenu("g24");
        else c->run(cv, c->arg);
        if (between > 0) {
            state.PauseTiming();
            f.history().settle(f.surf);
            if (between > 1) pm::SurfaceJournal::of(f.surf).settleShadow();
            if (between > 2) handPause();
            state.ResumeTiming();
        }
    }
    const char* betweenName[] = {"", ", settled", ", paced", ", paced, cold"};
    state.SetLabel(std::string(recorded ? "recorded" : "not recorded") + betweenName[between]);
}
BENCHMARK_TEMPLATE(BM_FilterStep, true)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FilterStep, false)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);
