// Histogram binning and box statistics on 1e6 samples (run when a histogram
// is added or extended, and when a box trace is added), and whole charts of
// 1e7 histogram values and 5 x 1e6 box samples: the trace built from parsed
// values, then two 1600 x 1000 frames, the second of which must not compute
// any statistic again.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "vexlor_core/plot.hpp"
#include "vexlor_core/render.hpp"
#include "vexlor_core/stats.hpp"

namespace {

using namespace vexlor_core;

std::vector<float> normal(std::size_t n, unsigned seed = 7) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> d(10.0f, 3.0f);
    std::vector<float> v(n);
    for (auto& x : v) x = d(rng);
    return v;
}

std::vector<float> normal_1e6() { return normal(1'000'000); }

void bin_auto(benchmark::State& state) {
    const auto v = normal_1e6();
    for (auto _ : state) benchmark::DoNotOptimize(bin_values(v, Bins::automatic()));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(v.size()));
}
BENCHMARK(bin_auto)->Name("core/stats/bin_values_auto_1e6")->Unit(benchmark::kMillisecond);

// The histogram command's size: the rounded-rank quartiles of the automatic
// rule against a fixed count, which skips them.
void bin_1e7(benchmark::State& state, Bins rule) {
    static const std::vector<float> v = normal(10'000'000);
    for (auto _ : state) benchmark::DoNotOptimize(bin_values(v, rule));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(v.size()));
}
BENCHMARK_CAPTURE(bin_1e7, auto, Bins::automatic()) -> Name("core/stats/bin_values_auto_1e7")
    -> Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bin_1e7, count, Bins::with_count(50))
    ->Name("core/stats/bin_values_count50_1e7")
    ->Unit(benchmark::kMillisecond);

void box(benchmark::State& state) {
    const auto v = normal_1e6();
    for (auto _ : state) benchmark::DoNotOptimize(box_stats(v));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(v.size()));
}
BENCHMARK(box)->Name("core/stats/box_stats_1e6")->Unit(benchmark::kMillisecond);

void halfwidth(benchmark::State& state) {
    const auto v = normal_1e6();
    for (auto _ : state) benchmark::DoNotOptimize(bar_halfwidth(v));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(v.size()));
}
BENCHMARK(halfwidth)->Name("core/stats/bar_halfwidth_1e6")->Unit(benchmark::kMillisecond);

// ---- whole charts: build, first frame, second frame -------------------------------

double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Times each stage of every iteration: `build` makes the plot from a copy of
// the parsed values (the copy is not timed), then two frames are rendered
// into one framebuffer kept across iterations, as the viewer keeps its own
// (so that neither frame pays for fresh pages).
template <class Build>
void build_and_two_frames(benchmark::State& state, const std::vector<float>& parsed, Build build) {
    double build_ms = 0, frame1_ms = 0, frame2_ms = 0;
    Framebuffer fb(1600, 1000);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<float> values = parsed;
        state.ResumeTiming();
        auto t = std::chrono::steady_clock::now();
        const Plot p = build(std::move(values));
        build_ms += ms_since(t);
        t = std::chrono::steady_clock::now();
        render_at(p, fb, 1600, 1000, 1.0);
        frame1_ms += ms_since(t);
        benchmark::DoNotOptimize(fb.color().data());
        t = std::chrono::steady_clock::now();
        render_at(p, fb, 1600, 1000, 1.0);
        frame2_ms += ms_since(t);
        benchmark::DoNotOptimize(fb.color().data());
    }
    state.counters["build_ms"] = benchmark::Counter(build_ms, benchmark::Counter::kAvgIterations);
    state.counters["frame1_ms"] = benchmark::Counter(frame1_ms, benchmark::Counter::kAvgIterations);
    state.counters["frame2_ms"] = benchmark::Counter(frame2_ms, benchmark::Counter::kAvgIterations);
}

void hist_chart(benchmark::State& state) {
    static const std::vector<float> parsed = normal(10'000'000);
    build_and_two_frames(state, parsed, [](std::vector<float> values) {
        Plot p;
        p.add_histogram2d(std::move(values), Bins::automatic(), p.resolve_color(std::nullopt), std::nullopt, YAxis::Y);
        return p;
    });
}
BENCHMARK(hist_chart)->Name("core/stats/hist_1e7_build_two_frames_1600x1000")->Unit(benchmark::kMillisecond);

void box_chart(benchmark::State& state) {
    // Five columns of 1e6 samples one after the other, as the box command builds them.
    static const std::vector<float> parsed = [] {
        std::vector<float> all;
        for (unsigned k = 0; k < 5; ++k) {
            const auto col = normal(1'000'000, 11 + k);
            all.insert(all.end(), col.begin(), col.end());
        }
        return all;
    }();
    build_and_two_frames(state, parsed, [](std::vector<float> samples) {
        Plot p;
        std::vector<std::uint32_t> starts = {0, 1'000'000, 2'000'000, 3'000'000, 4'000'000};
        p.add_box2d(std::move(samples), std::move(starts), p.resolve_color(std::nullopt), Orientation::Vertical,
                    std::nullopt, YAxis::Y);
        p.x_categories = std::vector<std::string>{"a", "b", "c", "d", "e"};
        return p;
    });
}
BENCHMARK(box_chart)->Name("core/stats/box_5x1e6_build_two_frames_1600x1000")->Unit(benchmark::kMillisecond);

}  // namespace
