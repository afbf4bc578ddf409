// Bar charts with many series under the group and stack modes: every series
// takes its slot and its stack base from the series before it, so the time
// of a frame must grow with the number of series, not with its square.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "vexlor_core/plot.hpp"
#include "vexlor_core/render.hpp"

namespace {

using namespace vexlor_core;

constexpr std::size_t BARS_PER_SERIES = 10;

// n bar series over the positions 0..9 (a table of ten rows and n value
// columns), heights of both signs, with a range slider.
Plot bar_chart(std::size_t n, BarMode mode) {
    Plot p;
    p.barmode = mode;
    p.range_slider = true;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> height(-2.0f, 5.0f);
    std::vector<float> xs(BARS_PER_SERIES);
    for (std::size_t k = 0; k < xs.size(); ++k) xs[k] = static_cast<float>(k);
    for (std::size_t s = 0; s < n; ++s) {
        std::vector<float> hs(BARS_PER_SERIES);
        for (float& h : hs) h = height(rng);
        p.add_bar2d_oriented(xs, std::move(hs), p.resolve_color(std::nullopt), Orientation::Vertical, std::nullopt,
                             YAxis::Y);
    }
    return p;
}

void render_bars(benchmark::State& state, BarMode mode) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const Plot p = bar_chart(n, mode);
    for (auto _ : state) {
        Framebuffer fb(1600, 1000);
        render_at(p, fb, 1600, 1000, 1.0);
        benchmark::DoNotOptimize(fb.color().data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK_CAPTURE(render_bars, group, BarMode::Group)
    ->Name("core/bars/render_group_1600x1000")
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(30'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render_bars, stack, BarMode::Stack)
    ->Name("core/bars/render_stack_1600x1000")
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(30'000)
    ->Unit(benchmark::kMillisecond);

// The data extents alone (the layout's first step).
void bounds_bars(benchmark::State& state, BarMode mode) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const Plot p = bar_chart(n, mode);
    for (auto _ : state) benchmark::DoNotOptimize(p.bounds_2d_in(std::nullopt));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK_CAPTURE(bounds_bars, stack, BarMode::Stack)
    ->Name("core/bars/bounds_stack")
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(30'000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
