// bounds_2d_in on 1e6 samples along each of its paths, and grouped/stacked
// bars against the per-bar rescan of bar_geometry.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "vexlor_core/plot.hpp"
#include "vexlor_core/stats.hpp"

namespace {

using vexlor_core::BarMode;
using vexlor_core::Orientation;
using vexlor_core::Plot;
using vexlor_core::Rgb;
using vexlor_core::Window;
using vexlor_core::YAxis;

// One colour for every trace in this file, so colour plays no part in the timings.
constexpr Rgb INK{69, 200, 209};
// Sample count of the scatter and box charts, and the total bar count of the large bar charts (10
// series of N / 10).
constexpr std::size_t N = 1'000'000;

// Seed 3 gives the same million points on every run. x starts at 0.001 rather than 0, so every
// sample stays positive when computed_log turns on the log x axis.
Plot scatter_1e6() {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> x(0.001f, 1000.0f), y(-50.0f, 50.0f);
    std::vector<float> xs(N), ys(N);
    for (std::size_t i = 0; i < N; ++i) xs[i] = x(rng), ys[i] = y(rng);
    Plot p;
    p.add_scatter2d(std::move(xs), std::move(ys), INK, 1.0f, {}, YAxis::Y);
    return p;
}

// Linear axes and no window. This is the only run here without an items count or a millisecond
// unit, so its time reads per call, not per sample.
void cached(benchmark::State& state) {
    const Plot p = scatter_1e6();
    for (auto _ : state) benchmark::DoNotOptimize(p.bounds_2d_in({}));
}
BENCHMARK(cached)->Name("core/extents/cached_1e6");

// p is not const because x_log is set after the scatter is built. The items count credits all N
// samples to each call.
void computed_log(benchmark::State& state) {
    Plot p = scatter_1e6();
    p.x_log = true;
    for (auto _ : state) benchmark::DoNotOptimize(p.bounds_2d_in({}));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(N));
}
BENCHMARK(computed_log)->Name("core/extents/computed_log_1e6")->Unit(benchmark::kMillisecond);

void window(benchmark::State& state) {
    const Plot p = scatter_1e6();
    // Uniform x over about 0 to 1000, cut to [100, 400], keeps roughly 300 / 1000 of the samples,
    // about 300,000 points inside the window.
    for (auto _ : state) benchmark::DoNotOptimize(p.bounds_2d_in(Window{100.0, 400.0}));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(N));
}
BENCHMARK(window)->Name("core/extents/window_1e6")->Unit(benchmark::kMillisecond);

void boxes_log(benchmark::State& state) {
    // Box statistics have no cache: the computed path works out the
    // quartiles of 10 groups of 1e5 samples on every call.
    std::mt19937 rng(5);
    std::lognormal_distribution<float> v(0.0f, 1.0f);
    std::vector<float> samples(N);
    for (auto& x : samples) x = v(rng);
    std::vector<std::uint32_t> starts;
    // Group g starts at g * 100000 (0, 100000, …, 900000), giving 10 groups of 1e5 samples each,
    // with the last running to the end.
    for (std::uint32_t g = 0; g < 10; ++g) starts.push_back(g * static_cast<std::uint32_t>(N / 10));
    Plot p;
    p.add_box2d(std::move(samples), std::move(starts), INK, Orientation::Vertical, {}, YAxis::Y);
    // Lognormal samples are always positive, so every value can sit on the log y axis.
    p.y_log = true;
    for (auto _ : state) benchmark::DoNotOptimize(p.bounds_2d_in({}));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(N));
}
BENCHMARK(boxes_log)->Name("core/extents/computed_boxes_1e6")->Unit(benchmark::kMillisecond);

// `series` bar series of `per` bars each over shared positions.
Plot bar_chart(BarMode mode, std::size_t series, std::size_t per) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> h(-5.0f, 10.0f);
    Plot p;
    p.barmode = mode;
    for (std::size_t s = 0; s < series; ++s) {
        std::vector<float> xs(per), hs(per);
        // Every series shares the positions 0..per-1. Under stacking, the bar at position i sits
        // on the bars of all earlier series at i. Heights from -5 to 10 give both signs.
        for (std::size_t i = 0; i < per; ++i) xs[i] = static_cast<float>(i), hs[i] = h(rng);
        p.add_bar2d_oriented(std::move(xs), std::move(hs), INK, Orientation::Vertical, {}, YAxis::Y);
    }
    return p;
}

void bars_stacked(benchmark::State& state) {
    // 10 series of 100,000 bars make the 1e6 items counted below.
    const Plot p = bar_chart(BarMode::Stack, 10, N / 10);
    for (auto _ : state) benchmark::DoNotOptimize(p.bounds_2d_in({}));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(N));
}
BENCHMARK(bars_stacked)->Name("core/extents/computed_stacked_bars_1e6")->Unit(benchmark::kMillisecond);

void bars_grouped_window(benchmark::State& state) {
    const Plot p = bar_chart(BarMode::Group, 10, N / 10);
    // Positions 1000 through 5000 keep about 4001 of the 100,000 bars in each series.
    for (auto _ : state) benchmark::DoNotOptimize(p.bounds_2d_in(Window{1000.0, 5000.0}));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(N));
}
BENCHMARK(bars_grouped_window)->Name("core/extents/window_grouped_bars_1e6")->Unit(benchmark::kMillisecond);

void bars_stacked_rescan(benchmark::State& state) {
    // The same extent built from bar_geometry per bar, which rescans every
    // earlier series: quadratic, so only 1e4 bars.
    const Plot p = bar_chart(BarMode::Stack, 10, 1'000);
    for (auto _ : state) {
        // Starting at 0 keeps the zero baseline inside the extent even if every bar lay on one
        // side.
        double lo = 0, hi = 0;
        for (std::size_t t = 0; t < p.traces.size(); ++t) {
            const auto& b = std::get<vexlor_core::Bar2d>(p.traces[t].kind);
            // The half width comes from each series' own positions and is shared by all its bars.
            const double w = vexlor_core::bar_halfwidth(b.xs);
            for (std::size_t k = 0; k < b.xs.size(); ++k) {
                const auto g = p.bar_geometry(t, b.xs[k], b.heights[k], w);
                lo = std::min(lo, g[2]);
                hi = std::max(hi, g[3]);
            }
        }
        benchmark::DoNotOptimize(lo + hi);
    }
    // 10 series of 1000 bars, written out as 10,000.
    state.SetItemsProcessed(state.iterations() * 10'000);
}
BENCHMARK(bars_stacked_rescan)->Name("core/extents/rescan_stacked_bars_1e4")->Unit(benchmark::kMillisecond);

void bars_stacked_small(benchmark::State& state) {
    // The same 1e4-bar chart through bounds_2d_in, the direct counterpart of the rescan above.
    const Plot p = bar_chart(BarMode::Stack, 10, 1'000);
    for (auto _ : state) benchmark::DoNotOptimize(p.bounds_2d_in({}));
    state.SetItemsProcessed(state.iterations() * 10'000);
}
BENCHMARK(bars_stacked_small)->Name("core/extents/computed_stacked_bars_1e4")->Unit(benchmark::kMillisecond);

}  // namespace
