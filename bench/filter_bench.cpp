// Every filter of the image menu on a 1920 x 1080 surface with the extent
// at the full screen, beside a plain copy of the same image in the same run:
// into a buffer that already exists (memcpy), and as a new image.
#include "base/quiet_services.h"
#include "bench/bench_form.h"
#include "filters/filter_table.h"
#include "form/form1.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Session : pmbench::BenchForm<> {
    Session() {
        // A noisy picture, so no filter meets a flat image.
        pm::PixelRows rows = form->surf.writeRows();
        std::uint32_t seed = 1;
        for (int y = 0; y < rows.height(); ++y)
            for (int x = 0; x < rows.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                rows.row(y)[x] = 0xff000000u | (seed >> 8);
            }
    }
    void fullExtent() {
        form->st.wi = form->st.aa;
        form->st.he = form->st.bb;
    }
};

void BM_CopyImageIntoBuffer(benchmark::State& state) {
    Session s;
    const QImage& img = s.form->surf.image();
    std::vector<std::uint32_t> buffer(static_cast<size_t>(img.width()) * static_cast<size_t>(img.height()));
    for (auto _ : state) {
        std::memcpy(buffer.data(), img.constBits(), buffer.size() * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
}

void BM_CopyImageNew(benchmark::State& state) {
    Session s;
    for (auto _ : state) {
        QImage c = s.form->surf.image().copy();
        benchmark::DoNotOptimize(c.constBits());
    }
}

void BM_Filter(benchmark::State& state) {
    Session s;
    const int g = static_cast<int>(state.range(0));
    pm::Canvas cv = s.form->canvas();
    for (auto _ : state) {
        s.fullExtent();
        pm::runFilter(cv, g);
        benchmark::DoNotOptimize(s.form->st.rb);
    }
    state.SetLabel(pmbench::item("g", g));
}

void BM_AllFilters(benchmark::State& state) {
    Session s;
    pm::Canvas cv = s.form->canvas();
    for (auto _ : state)
        for (int g = 1; g <= pm::kFilterCount; ++g) {
            s.fullExtent();
            pm::runFilter(cv, g);
        }
}

}  // namespace

BENCHMARK(BM_CopyImageIntoBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyImageNew)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filter)->DenseRange(1, pm::kFilterCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllFilters)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return pmbench::runBenchmarks(argc, argv); }
