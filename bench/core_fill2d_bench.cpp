// Filled 2D kinds through the whole 2D pass: a dense heatmap with its
// colorbar, histograms of many values, and long bar series under stacking.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "vexlor_core/plot.hpp"
#include "vexlor_core/render.hpp"

namespace {

using namespace vexlor_core;

// An n x n heatmap of a smooth field with its colour bar.
Plot heatmap_chart(std::size_t n) {
    Plot p;
    p.canvas = p.bg;
    std::vector<float> xs(n), ys(n), zs(n * n);
    for (std::size_t i = 0; i < n; ++i) {
        xs[i] = static_cast<float>(i) * 0.01f;
        ys[i] = static_cast<float>(i) * 0.01f;
    }
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t i = 0; i < n; ++i)
            zs[j * n + i] = std::sin(xs[i] * 3.0f) * std::cos(ys[j] * 2.0f) + 0.1f * static_cast<float>(i % 7);
    const std::size_t h = p.add_heatmap2d(std::move(xs), std::move(ys), std::move(zs), Colormap::Viridis, std::nullopt);
    p.colorbar = Colorbar{std::string("level"), *p.heatmap_range(h), Colormap::Viridis};
    p.title = "field";
    return p;
}

void render(benchmark::State& state, const Plot& p, std::size_t w, std::size_t h, std::int64_t items) {
    for (auto _ : state) {
        Framebuffer fb(w, h);
        render_at(p, fb, w, h, 1.0);
        benchmark::DoNotOptimize(fb.color().data());
    }
    state.SetItemsProcessed(state.iterations() * items);
}

void heatmap_1000(benchmark::State& state) {
    const Plot p = heatmap_chart(1000);
    render(state, p, 1600, 1000, 1'000'000);
}
BENCHMARK(heatmap_1000)->Name("core/fill2d/heatmap_1000x1000_1600x1000")->Unit(benchmark::kMillisecond);

void heatmap_1000_window(benchmark::State& state) {
    // Zoomed into a tenth of the columns: culled columns cost nothing.
    Plot p = heatmap_chart(1000);
    p.x_window = Window{4.0, 5.0};
    render(state, p, 1600, 1000, 1'000'000);
}
BENCHMARK(heatmap_1000_window)->Name("core/fill2d/heatmap_1000x1000_window_1600x1000")->Unit(benchmark::kMillisecond);

// 1e5 observations asking for 1e5 bins: the count is capped at the most
// bins a histogram has, and a frame draws the bins cached at build time.
void hist_1e5(benchmark::State& state) {
    Plot p;
    p.canvas = p.bg;
    std::mt19937 rng(9);
    std::normal_distribution<float> d(0.0f, 1.0f);
    std::vector<float> values(100'000);
    for (float& v : values) v = d(rng);
    p.add_histogram2d(std::move(values), Bins::with_count(100'000), p.resolve_color(std::nullopt),
                      std::string("samples"), YAxis::Y);
    render(state, p, 1600, 1000, 100'000);
}
BENCHMARK(hist_1e5)->Name("core/fill2d/hist_1e5_values_1e5_bins_1600x1000")->Unit(benchmark::kMillisecond);

// Two stacked series of 1e5 bars each: the second stacks on the first at
// every position.
void bars_1e5_stack(benchmark::State& state) {
    Plot p;
    p.canvas = p.bg;
    p.barmode = BarMode::Stack;
    std::mt19937 rng(13);
    std::uniform_real_distribution<float> u(-1.0f, 4.0f);
    for (int s = 0; s < 2; ++s) {
        std::vector<float> xs(100'000), hs(100'000);
        for (std::size_t i = 0; i < xs.size(); ++i) {
            xs[i] = static_cast<float>(i);
            hs[i] = u(rng);
        }
        p.add_bar2d_oriented(std::move(xs), std::move(hs), p.resolve_color(std::nullopt), Orientation::Vertical,
                             std::nullopt, YAxis::Y);
    }
    render(state, p, 1600, 1000, 200'000);
}
BENCHMARK(bars_1e5_stack)->Name("core/fill2d/bars_2x1e5_stack_1600x1000")->Unit(benchmark::kMillisecond);

}  // namespace
