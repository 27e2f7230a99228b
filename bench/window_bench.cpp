// The window's side of a stroke under the offscreen platform: each move sent
// to the surface view as a mouse event, then what it dirtied repainted at
// once (no waiting for the next frame), so that every move pays its repaint.
// On a 1920 x 1080 and a 640 x 480 window the same stroke should cost the
// same per move: only what a move dirtied is repainted. A full repaint of
// the window is the yardstick for brushes that change most of the screen.
#include "base/quiet_services.h"
#include "bench/bench_form.h"
#include "form/form1.h"
#include "gui/main_window.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

struct WindowSession {
    pm::SetClock clock;
    pm::CancelledFileDialog dialog;
    pm::NoMessageBox box;
    std::unique_ptr<pm::Form1> form;
    std::unique_ptr<pm::MainWindow> win;
    WindowSession(int w, int h) {
        pm::FormConfig cfg;
        cfg.screenWidth = w;
        cfg.screenHeight = h;
        cfg.folder = QStringLiteral("/nonexistent-pelumover-bench");
        form = std::make_unique<pm::Form1>(cfg, clock, dialog, box);
        form->startup();
        win = std::make_unique<pm::MainWindow>(*form, 15.0);
        win->setGeometry(0, 0, w, h);
        win->show();
        settle();
    }
    void settle() {
        win->presentNow();
        QCoreApplication::processEvents();
    }
    void send(QEvent::Type type, float x, float y, Qt::MouseButtons held) {
        const QPointF p(x, y);
        QMouseEvent e(type, p, win->view()->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      held, Qt::NoModifier);
        QCoreApplication::sendEvent(win->view(), &e);
    }
};

constexpr int kMoves = 64;

// A zigzag inside the top-left 640 x 480, so both window sizes see the same stroke.
void point(long stroke, int i, float& x, float& y) {
    const double t = stroke * 0.29 + i * 0.05;
    x = static_cast<float>(320 + 250 * std::sin(t * 1.7));
    y = static_cast<float>(260 + 170 * std::cos(t * 1.1));
}

// One stroke of kMoves moves per iteration; the window catches up (repaints
// what waits for it) after every `framed` moves and after press and release.
void strokes(benchmark::State& state, WindowSession& s, int framed) {
    long stroke = 0;
    for (auto _ : state) {
        float x, y;
        point(stroke, 0, x, y);
        s.send(QEvent::MouseButtonPress, x, y, Qt::LeftButton);
        s.settle();
        for (int i = 1; i <= kMoves; ++i) {
            point(stroke, i, x, y);
            s.send(QEvent::MouseMove, x, y, Qt::LeftButton);
            if (i % framed == 0) s.settle();
        }
        s.send(QEvent::MouseButtonRelease, x, y, Qt::NoButton);
        s.settle();
        ++stroke;
    }
}

// Args: window width, height, brush, pen width, colour mode. Under colour
// mode 1 the colour stays and only the surface is repainted; under mode 4
// it changes on every move, and the sliders and the swatch follow it.
void BM_WindowStroke(benchmark::State& state) {
    WindowSession s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    s.form->clickMenu(pmbench::item("fu", state.range(3)));
    s.form->clickMenu(pmbench::item("f", state.range(2)));
    s.form->clickMenu(pmbench::item("i", state.range(4)));
    s.win->sync();
    s.settle();
    strokes(state, s, 1);
    state.counters["per_move"] = benchmark::Counter(
        static_cast<double>(kMoves), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)) + " brush " +
                   std::to_string(state.range(2)) + " pen " + std::to_string(state.range(3)) + " mode " +
                   std::to_string(state.range(4)));
}

// A stroke whose moves come faster than the frames: the window shows what
// `framed` moves dirtied in one frame, as when a 500 Hz mouse meets a 60 Hz
// screen. Args: window width, height, brush, pen width, moves per frame.
void BM_WindowFramedStroke(benchmark::State& state) {
    WindowSession s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    s.form->clickMenu(pmbench::item("fu", state.range(3)));
    s.form->clickMenu(pmbench::item("f", state.range(2)));
    s.win->sync();
    s.settle();
    const int framed = static_cast<int>(state.range(4));
    strokes(state, s, framed);
    state.counters["per_move"] = benchmark::Counter(
        static_cast<double>(kMoves), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)) + " brush " +
                   std::to_string(state.range(2)) + " pen " + std::to_string(state.range(3)) + ", " +
                   std::to_string(framed) + " moves a frame");
}

// The same stroke (the same moves of the pointer over the window) with the
// view zoomed about its top-left corner: at 400 % each move is a quarter as
// long on the picture, and each picture pixel it dirties is 16 of the
// window's. Args: window width, height, brush, pen width, zoom in percent.
void BM_WindowZoomedStroke(benchmark::State& state) {
    WindowSession s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    s.form->clickMenu(pmbench::item("fu", state.range(3)));
    s.form->clickMenu(pmbench::item("f", state.range(2)));
    s.win->sync();
    s.win->view()->zoomAround(static_cast<double>(state.range(4)) / 100, QPointF());
    s.settle();
    strokes(state, s, 1);
    state.counters["per_move"] = benchmark::Counter(
        static_cast<double>(kMoves), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)) + " brush " +
                   std::to_string(state.range(2)) + " pen " + std::to_string(state.range(3)) + " at " +
                   std::to_string(state.range(4)) + " %");
}

// The whole window repainted, as after a filter.
void BM_WindowFullRepaint(benchmark::State& state) {
    WindowSession s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        s.win->view()->update();
        QCoreApplication::processEvents();
    }
    state.SetLabel(std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)));
}

// Opening the brush menu (0) or the filter menu (1) of a new window, whose
// first opening makes the items' pictures, against opening it again.
void menuOpens(benchmark::State& state, bool first) {
    const char* name = state.range(0) == 0 ? "fude" : "gazou";
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<WindowSession>(1024, 768);
        auto* menu = s->win->findChild<QMenu*>(QString::fromLatin1(name));
        if (!first) {
            menu->popup(QPoint(0, 20));
            QCoreApplication::processEvents();
            menu->hide();
        }
        state.ResumeTiming();
        menu->popup(QPoint(0, 20));
        QCoreApplication::processEvents();
        menu->hide();
        QCoreApplication::processEvents();
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    state.SetLabel(name);
}
void BM_MenuFirstOpen(benchmark::State& state) { menuOpens(state, true); }
void BM_MenuOpenAgain(benchmark::State& state) { menuOpens(state, false); }

}  // namespace

BENCHMARK(BM_MenuFirstOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_MenuOpenAgain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_WindowStroke)
    ->Args({1920, 1080, 0, 10, 1})
    ->Args({640, 480, 0, 10, 1})
    ->Args({1920, 1080, 0, 100, 1})
    ->Args({640, 480, 0, 100, 1})
    ->Args({1920, 1080, 0, 10, 4})
    ->Args({640, 480, 0, 10, 4})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowFramedStroke)
    ->Args({1920, 1080, 5, 100, 8})
    ->Args({1920, 1080, 6, 100, 8})
    ->Args({1920, 1080, 7, 100, 8})
    ->Args({1920, 1080, 0, 100, 8})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowZoomedStroke)
    ->Args({1920, 1080, 0, 10, 100})
    ->Args({1920, 1080, 0, 10, 400})
    ->Args({1920, 1080, 0, 10, 50})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowFullRepaint)->Args({1920, 1080})->Args({640, 480})->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
