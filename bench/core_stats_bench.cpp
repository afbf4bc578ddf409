// Histogram binning and box statistics on 1e6 samples (run when a histogram
// is added or extended, and for box plots on every uncached extent).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "vexlor_core/stats.hpp"

namespace {

std::vector<float> normal_1e6() {
    std::mt19937 rng(7);
    std::normal_distribution<float> d(10.0f, 3.0f);
    std::vector<float> v(1'000'000);
    for (auto& x : v) x = d(rng);
    return v;
}

void bin_auto(benchmark::State& state) {
    const auto v = normal_1e6();
    for (auto _ : state) benchmark::DoNotOptimize(vexlor_core::bin_values(v, vexlor_core::Bins::automatic()));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(v.size()));
}
BENCHMARK(bin_auto)->Name("core/stats/bin_values_auto_1e6")->Unit(benchmark::kMillisecond);

void box(benchmark::State& state) {
    const auto v = normal_1e6();
    for (auto _ : state) benchmark::DoNotOptimize(vexlor_core::box_stats(v));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(v.size()));
}
BENCHMARK(box)->Name("core/stats/box_stats_1e6")->Unit(benchmark::kMillisecond);

void halfwidth(benchmark::State& state) {
    const auto v = normal_1e6();
    for (auto _ : state) benchmark::DoNotOptimize(vexlor_core::bar_halfwidth(v));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(v.size()));
}
BENCHMARK(halfwidth)->Name("core/stats/bar_halfwidth_1e6")->Unit(benchmark::kMillisecond);

}  // namespace
