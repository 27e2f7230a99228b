// What recording a session adds to a mouse move: the same moves on a
// 1920 x 1080 surface with the form's services and inputs recorded and
// without (brush 0 at pen widths 1 and 10, the narrow brush whose move is
// cheapest, so the recorder's share is largest).
#include "base/quiet_services.h"
#include "bench/bench_form.h"
#include "form/form1.h"
#include "session/recorder.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_RecordedMove(benchmark::State& state) {
    const bool recorded = state.range(0) != 0;
    QTemporaryDir sessions;
    pm::SetClock clock;
    pm::CancelledFileDialog dialog;
    pm::NoMessageBox box;
    pm::NoClipboard clipboard;
    pm::Recorder recorder(clock, dialog, box, clipboard);
    pm::FormConfig cfg;
    cfg.screenWidth = 1920;
    cfg.screenHeight = 1080;
    cfg.folder = QStringLiteral("/nonexistent-pelumover-bench");
    pm::Form1 form(cfg, recorded ? recorder.clock() : clock, recorded ? recorder.dialog() : dialog,
                   recorded ? recorder.box() : box);
    form.startup();
    if (recorded) recorder.begin(sessions.path(), form, {});
    pmbench::choose(form, 0, static_cast<int>(state.range(1)));
    pmbench::movesAlongPath(state, form);
    recorder.finish(true);
    state.SetLabel(std::string(recorded ? "recorded" : "unrecorded") + " pen " + std::to_string(state.range(1)));
}

}  // namespace

BENCHMARK(BM_RecordedMove)->ArgsProduct({{0, 1}, {1, 10}})->Unit(benchmark::kMicrosecond);
