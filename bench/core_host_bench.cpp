// Per pointer move a host calls the crosshair and legend hit tests and, for
// label overlays, projects every node: each lays the frame out once and
// renders nothing, so all of them must stay far below a frame's budget.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "vexlor_core/interact.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/plot.hpp"

namespace {

using vexlor_core::P2;
using vexlor_core::P3;
using vexlor_core::Plot;

constexpr std::size_t W = 1600, H = 1000;

// Four series of n points each, with x the index and y a sine shifted by the series number;
// 250,000 points per series gives the 1e6 points in the benchmark names.
Plot lines(std::size_t n) {
    Plot p;
    for (int s = 0; s < 4; ++s) {
        std::vector<float> xs(n), ys(n);
        for (std::size_t i = 0; i < n; ++i) {
            xs[i] = static_cast<float>(i);
            ys[i] = std::sin(static_cast<float>(i) * 0.001f + static_cast<float>(s));
        }
        p.add_line2d(std::move(xs), std::move(ys), {200, 80, 80}, 2.0f, "series " + std::to_string(s),
                     vexlor_core::YAxis::Y);
    }
    return p;
}

void BM_snap_px(benchmark::State& state) {
    const Plot p = lines(250'000);
    float px = 0.0f;
    for (auto _ : state) {
        // frame_geometry is built inside the loop, so each iteration pays a layout as well as the
        // snap.
        benchmark::DoNotOptimize(vexlor_core::hover2d_snap_px(p, vexlor_core::frame_geometry(p, W, H), px));
        // px advances 7 px per call and wraps after passing W: 0, 7, ..., 1603, then back to 0.
        px = px > static_cast<float>(W) ? 0.0f : px + 7.0f;
    }
}
BENCHMARK(BM_snap_px)->Name("core/host/hover2d_snap_px_lines_1e6")->Unit(benchmark::kMicrosecond);

void BM_legend_hover(benchmark::State& state) {
    // Not const, unlike in BM_snap_px, because set_legend_hover is called on the plot itself.
    Plot p = lines(250'000);
    float py = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            vexlor_core::set_legend_hover(p, vexlor_core::frame_geometry(p, W, H), static_cast<float>(W) - 60.0f, py));
        py = py > 200.0f ? 0.0f : py + 3.0f;
    }
}
BENCHMARK(BM_legend_hover)->Name("core/host/set_legend_hover_lines_1e6")->Unit(benchmark::kMicrosecond);

void BM_project_graph(benchmark::State& state) {
    Plot p;
    const std::size_t n = 10'000;
    std::vector<P2> pos(n);
    std::vector<std::string> labels(n);
    for (std::size_t i = 0; i < n; ++i) {
        // A 100 x 100 grid with spacing 10: node 257 sits at column 57, row 2, position (570, 20).
        pos[i] = {static_cast<float>(i % 100) * 10.0f, static_cast<float>(i / 100) * 10.0f};
        labels[i] = std::to_string(i);
    }
    p.add_graph2d(std::move(pos), std::move(labels), {}, {}, false, std::nullopt, std::nullopt, std::nullopt,
                  std::nullopt);
    for (auto _ : state) benchmark::DoNotOptimize(vexlor_core::project_nodes(p, vexlor_core::frame_geometry(p, W, H)));
}
BENCHMARK(BM_project_graph)->Name("core/host/project_nodes_graph2d_1e4")->Unit(benchmark::kMicrosecond);

void BM_project_scatter3d(benchmark::State& state) {
    Plot p;
    std::vector<P3> pts(100'000);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const float t = static_cast<float>(i) * 0.01f;
        // The points wind around the unit circle in x and y, one turn per about 628 points, while
        // z climbs from 0 to just under 1.
        pts[i] = {std::cos(t), std::sin(t), t * 0.001f};
    }
    p.add_scatter3d(std::move(pts), {80, 200, 80}, 2.0f, std::nullopt);
    for (auto _ : state) benchmark::DoNotOptimize(vexlor_core::project_nodes(p, vexlor_core::frame_geometry(p, W, H)));
}
BENCHMARK(BM_project_scatter3d)->Name("core/host/project_nodes_scatter3d_1e5")->Unit(benchmark::kMicrosecond);

}  // namespace
