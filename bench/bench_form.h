#pragma once
// What the benchmarks share: a started form on a 1920 x 1080 surface with
// platform services that ask nobody, the wandering path the per-move rows
// follow (computed before any timing), and the main of a benchmark program.
#include "base/quiet_services.h"
#include "form/form1.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

namespace pmbench {

// A numbered menu item: item("f", 12) is brush 12. The name is appended to
// the prefix, as GCC 12 warns wrongly (-Wrestrict) on "f" + std::to_string(12).
inline std::string item(const char* prefix, long n) {
    std::string name = prefix;
    name += std::to_string(n);
    return name;
}

template <class Dialog = pm::CancelledFileDialog, class Box = pm::NoMessageBox>
struct BenchForm {
    pm::SetClock clock;
    Dialog dialog;
    Box box;
    std::unique_ptr<pm::Form1> form;
    explicit BenchForm(const QString& folder = QStringLiteral("/nonexistent-pelumover-bench"), int w = 1920,
                       int h = 1080) {
        pm::FormConfig cfg;
        cfg.screenWidth = w;
        cfg.screenHeight = h;
        cfg.folder = folder;
        form = std::make_unique<pm::Form1>(cfg, clock, dialog, box);
        form->startup();
    }
};

// About 6 pixels per move over the whole surface.
struct Path {
    static constexpr int kPoints = 8192;
    float x[kPoints], y[kPoints];
    Path() {
        for (int i = 0; i < kPoints; ++i) {
            double t = i * 0.01;
            x[i] = static_cast<float>(960 + 700 * std::sin(t * 1.3) + 40 * std::sin(t * 7));
            y[i] = static_cast<float>(540 + 400 * std::cos(t * 0.9) + 40 * std::cos(t * 5));
        }
    }
};

inline const Path& path() {
    static const Path p;
    return p;
}

inline void pathPoint(long i, float& x, float& y) {
    x = path().x[i & (Path::kPoints - 1)];
    y = path().y[i & (Path::kPoints - 1)];
}

// Brush, pen width and colour mode chosen from the menus, red at 200.
inline void choose(pm::Form1& f, int brush, int pen, const char* mode = "i1") {
    f.clickMenu(pmbench::item("fu", pen));
    f.clickMenu(pmbench::item("f", brush));
    f.clickMenu(mode);
    f.userMovedSlider(1, 200);
}

// One drawing move along the path per iteration; a brush that ends its
// stroke starts a new one. With a `gap`, the clock stops for that long after
// each move, as a real stream of mouse moves leaves the program idle: the
// image has then left the caches and the core may have slowed, so that a
// move which paints most of the screen costs several times what it does
// back to back.
inline void movesAlongPath(benchmark::State& state, pm::Form1& f,
                           std::chrono::microseconds gap = std::chrono::microseconds::zero()) {
    float x, y;
    pathPoint(0, x, y);
    f.mouseDown(1, 0, x, y);
    long i = 1;
    for (auto _ : state) {
        pathPoint(i++, x, y);
        f.mouseMove(1, 0, x, y);
        if (!f.st.drawing) f.mouseDown(1, 0, x, y);
        if (gap.count() > 0) {
            state.PauseTiming();
            std::this_thread::sleep_for(gap);
            state.ResumeTiming();
        }
    }
}

// The core needs a GUI application for fonts and pictures; no window is shown.
inline int runBenchmarks(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace pmbench
