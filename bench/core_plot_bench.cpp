// Growing series the way follow mode and the animated scenes do: appends must
// cost time proportional to the new data, never rescan the history.
#include <benchmark/benchmark.h>

#include <cmath>
#include <span>
#include <vector>

#include "vexlor_core/plot.hpp"

namespace {

using vexlor_core::P3;
using vexlor_core::Plot;
using vexlor_core::Rgb;
using vexlor_core::YAxis;

constexpr Rgb INK{230, 60, 120};

void line_append_batches(benchmark::State& state) {
    // 1e6 points appended to one line trace in batches of 1e3.
    constexpr std::size_t TOTAL = 1'000'000, BATCH = 1'000;
    std::vector<float> xs(TOTAL), ys(TOTAL);
    for (std::size_t i = 0; i < TOTAL; ++i) {
        xs[i] = static_cast<float>(i);
        ys[i] = std::sin(xs[i] * 1e-3f);
    }
    const std::span<const float> all_x(xs), all_y(ys);
    for (auto _ : state) {
        Plot p;
        const auto h = p.add_line2d({}, {}, INK, 2.0f, {}, YAxis::Y);
        for (std::size_t done = 0; done < TOTAL; done += BATCH)
            benchmark::DoNotOptimize(p.extend_xy(h, all_x.subspan(done, BATCH), all_y.subspan(done, BATCH)));
        benchmark::DoNotOptimize(p.meta.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(TOTAL));
}
BENCHMARK(line_append_batches)->Name("core/plot/line_append_1e6_batch_1e3")->Unit(benchmark::kMillisecond);

// One 1e7-point series added at once, as the Python adders hand over a
// converted array: what the plot itself spends on a new series (its
// extents, x order, overview and, for a line, column summary), apart from
// conversion. `add` is Plot::add_line2d or Plot::add_scatter2d.
template <class Add>
void series_add_whole(benchmark::State& state, Add add) {
    constexpr std::size_t TOTAL = 10'000'000;
    std::vector<float> xs(TOTAL), ys(TOTAL);
    for (std::size_t i = 0; i < TOTAL; ++i) {
        xs[i] = static_cast<float>(i);
        ys[i] = std::sin(xs[i] * 1e-3f) + 0.1f * std::sin(xs[i] * 0.37f);
    }
    for (auto _ : state) {
        state.PauseTiming();
        Plot p;
        std::vector<float> x = xs, y = ys;
        state.ResumeTiming();
        benchmark::DoNotOptimize((p.*add)(std::move(x), std::move(y), INK, 2.0f, {}, YAxis::Y, {}));
        state.PauseTiming();
        p = Plot{};
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(TOTAL));
}

void line_add_whole(benchmark::State& state) { series_add_whole(state, &Plot::add_line2d); }
void scatter_add_whole(benchmark::State& state) { series_add_whole(state, &Plot::add_scatter2d); }
BENCHMARK(line_add_whole)->Name("core/plot/line_add_1e7")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(scatter_add_whole)->Name("core/plot/scatter_add_1e7")->Unit(benchmark::kMillisecond)->UseRealTime();

void line_append_onto_large(benchmark::State& state) {
    // One batch of 1e3 onto a line that already holds 1e6 points: the same
    // cost as onto an empty one when appends are O(new).
    const auto base = static_cast<std::size_t>(state.range(0));
    constexpr std::size_t BATCH = 1'000;
    std::vector<float> xs(BATCH, 1.0f), ys(BATCH, 2.0f);
    Plot p;
    const auto h =
        p.add_line2d(std::vector<float>(base, 0.5f), std::vector<float>(base, 0.5f), INK, 2.0f, {}, YAxis::Y);
    auto& line = std::get<vexlor_core::Line2d>(p.traces[h].kind);
    line.xs.reserve(base + 64 * BATCH);
    line.ys.reserve(base + 64 * BATCH);
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.extend_xy(h, xs, ys));
        if (line.xs.size() >= base + 63 * BATCH) {
            state.PauseTiming();
            line.xs.resize(base);
            line.ys.resize(base);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(BATCH));
}
BENCHMARK(line_append_onto_large)->Name("core/plot/line_append_1e3_onto")->Arg(0)->Arg(1'000'000);

void graph3d_append_nodes(benchmark::State& state) {
    // 1e5 nodes appended one at a time to a 3D graph behind a scatter, with a
    // selection past it that shifts on every append.
    constexpr std::size_t TOTAL = 100'000;
    for (auto _ : state) {
        Plot p;
        const auto g = p.add_graph3d({}, {}, {}, 1.0f, {}, {}, {}, {});
        p.add_scatter3d({{0, 0, 0}}, INK, 1.0f, {});
        p.selected = vexlor_core::Element::node(0);
        for (std::size_t i = 0; i < TOTAL; ++i) {
            const P3 pos{static_cast<float>(i), 0.0f, 1.0f};
            const vexlor_core::EdgeIdx e{static_cast<std::uint32_t>(i), 0u};
            benchmark::DoNotOptimize(p.extend_graph(g, {&pos, 1}, {&INK, 1}, {&e, 1}, {}));
        }
        benchmark::DoNotOptimize(p.meta.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(TOTAL));
}
BENCHMARK(graph3d_append_nodes)->Name("core/plot/graph3d_append_1e5_single")->Unit(benchmark::kMillisecond);

}  // namespace
