// Interaction: every pointer move runs a hit test and, in 2D, a fresh layout.
// Picking, element picking, edge picking, node drags and hover snapping on a
// 1e4-node layered graph and a 1e6-point line at 1600 x 1000, plus the whole
// crosshair readout and a graph frame with a highlighted element.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "vexlor_core/crosshair.hpp"
#include "vexlor_core/frame_geometry.hpp"
#include "vexlor_core/graph2d.hpp"
#include "vexlor_core/interact.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/render.hpp"

namespace {

using namespace vexlor_core;

constexpr std::size_t W = 1600, H = 1000;

// 100 ranks of 100 labelled nodes, each joined to two nodes of the next rank.
Plot graph_1e4() {
    Plot p;
    std::vector<P2> pos;
    std::vector<std::string> labels;
    std::vector<EdgeIdx> edges;
    constexpr std::uint32_t R = 100, N = 100;
    for (std::uint32_t r = 0; r < R; ++r)
        for (std::uint32_t i = 0; i < N; ++i) {
            pos.push_back({static_cast<float>(i) * 8.0f, -static_cast<float>(r) * 4.0f});
            labels.push_back("n" + std::to_string(r * N + i));
            if (r + 1 < R) {
                edges.push_back({r * N + i, (r + 1) * N + i});
                edges.push_back({r * N + i, (r + 1) * N + (i * 7 + 3) % N});
            }
        }
    p.add_graph2d(std::move(pos), std::move(labels), {}, std::move(edges), true, std::nullopt, std::nullopt,
                  std::nullopt, std::string("graph"));
    return p;
}

Plot line_1e6() {
    Plot p;
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    constexpr std::size_t n = 1000000;
    std::vector<float> xs(n), ys(n);
    for (std::size_t i = 0; i < n; ++i) {
        xs[i] = static_cast<float>(i) * 1e-3f;
        ys[i] = std::sin(xs[i] * 0.01f) + noise(rng);
    }
    p.add_line2d(std::move(xs), std::move(ys), p.resolve_color(std::nullopt), 2.0f, std::string("signal"), YAxis::Y);
    return p;
}

// A pointer position over the middle of the graph, on a node's box.
std::pair<float, float> node_pixel(const Plot& p, std::size_t i) {
    const auto boxes = graph2d_boxes(p.traces, 0, layout_2d(p, W, H));
    return {static_cast<float>(boxes[i].cx), static_cast<float>(boxes[i].cy)};
}

void BM_pick_graph(benchmark::State& state) {
    const Plot p = graph_1e4();
    const auto [x, y] = node_pixel(p, 5050);
    for (auto _ : state) benchmark::DoNotOptimize(pick(p, frame_geometry(p, W, H), x, y, 24.0f));
}
BENCHMARK(BM_pick_graph)->Name("core/interaction/pick_graph_1e4")->Unit(benchmark::kMillisecond);

// The same pick as the viewer makes it: from the frame geometry it keeps
// until the plot or the frame size changes.
void BM_pick_graph_geometry(benchmark::State& state) {
    const Plot p = graph_1e4();
    const auto [x, y] = node_pixel(p, 5050);
    const FrameGeometry g = frame_geometry(p, W, H);
    for (auto _ : state) benchmark::DoNotOptimize(pick(p, g, x, y, 24.0f));
}
BENCHMARK(BM_pick_graph_geometry)->Name("core/interaction/pick_graph_1e4_geometry")->Unit(benchmark::kMillisecond);

void BM_pick_element_graph_geometry(benchmark::State& state) {
    const Plot p = graph_1e4();
    const auto [x0, y0] = node_pixel(p, 5050);
    const auto [x1, y1] = node_pixel(p, 5150);
    const float x = (x0 + x1) / 2 + 3, y = (y0 + y1) / 2;
    const FrameGeometry g = frame_geometry(p, W, H);
    for (auto _ : state) benchmark::DoNotOptimize(pick_element(p, g, x, y, 2.0f, 18.0f));
}
BENCHMARK(BM_pick_element_graph_geometry)
    ->Name("core/interaction/pick_element_graph_1e4_geometry")
    ->Unit(benchmark::kMillisecond);

void BM_pick_element_graph_miss(benchmark::State& state) {
    // Between nodes: the node test misses and every edge is measured.
    const Plot p = graph_1e4();
    const auto [x0, y0] = node_pixel(p, 5050);
    const auto [x1, y1] = node_pixel(p, 5150);
    const float x = (x0 + x1) / 2 + 3, y = (y0 + y1) / 2;
    for (auto _ : state) benchmark::DoNotOptimize(pick_element(p, frame_geometry(p, W, H), x, y, 2.0f, 18.0f));
}
BENCHMARK(BM_pick_element_graph_miss)->Name("core/interaction/pick_element_graph_1e4")->Unit(benchmark::kMillisecond);

void BM_pick_edge_graph(benchmark::State& state) {
    const Plot p = graph_1e4();
    const auto [x0, y0] = node_pixel(p, 5050);
    for (auto _ : state) benchmark::DoNotOptimize(pick_edge(p, frame_geometry(p, W, H), x0, y0 + 20, 18.0f));
}
BENCHMARK(BM_pick_edge_graph)->Name("core/interaction/pick_edge_graph_1e4")->Unit(benchmark::kMillisecond);

void BM_drag_node_graph(benchmark::State& state) {
    Plot p = graph_1e4();
    float d = 1.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(drag_node(p, frame_geometry(p, W, H), 5050, d, 0.0f));
        d = -d;
    }
}
BENCHMARK(BM_drag_node_graph)->Name("core/interaction/drag_node_graph_1e4")->Unit(benchmark::kMillisecond);

// A drag step from the geometry of the frame before it: one layout (after the move).
void BM_drag_node_graph_geometry(benchmark::State& state) {
    Plot p = graph_1e4();
    float d = 1.0f;
    for (auto _ : state) {
        state.PauseTiming();
        const FrameGeometry g = frame_geometry(p, W, H);
        state.ResumeTiming();
        benchmark::DoNotOptimize(drag_node(p, g, 5050, d, 0.0f));
        d = -d;
    }
}
BENCHMARK(BM_drag_node_graph_geometry)
    ->Name("core/interaction/drag_node_graph_1e4_geometry")
    ->Unit(benchmark::kMillisecond);

void BM_layout_graph(benchmark::State& state) {
    const Plot p = graph_1e4();
    for (auto _ : state) benchmark::DoNotOptimize(layout_2d(p, W, H));
}
BENCHMARK(BM_layout_graph)->Name("core/interaction/layout_graph_1e4")->Unit(benchmark::kMillisecond);

void BM_hover_snap_line(benchmark::State& state) {
    const Plot p = line_1e6();
    for (auto _ : state) benchmark::DoNotOptimize(hover2d_snap(p, 512.3456));
}
BENCHMARK(BM_hover_snap_line)->Name("core/interaction/hover2d_snap_line_1e6")->Unit(benchmark::kMillisecond);

void BM_pick_line(benchmark::State& state) {
    // A line chart has no nodes: the cost is the layout.
    const Plot p = line_1e6();
    for (auto _ : state)
        benchmark::DoNotOptimize(pick_element(p, frame_geometry(p, W, H), 800.0f, 500.0f, 24.0f, 18.0f));
}
BENCHMARK(BM_pick_line)->Name("core/interaction/pick_element_line_1e6")->Unit(benchmark::kMillisecond);

void BM_readout_line(benchmark::State& state) {
    // What a hover costs before drawing: layout, snap and the readout rows.
    Plot p = line_1e6();
    p.hover2d = 800.0f;
    for (auto _ : state) {
        const Layout2d l = layout_2d(p, W, H);
        benchmark::DoNotOptimize(crosshair_readout(p, l));
    }
}
BENCHMARK(BM_readout_line)->Name("core/interaction/readout_line_1e6")->Unit(benchmark::kMillisecond);

void BM_render_graph_selected(benchmark::State& state) {
    Plot p = graph_1e4();
    p.selected = Element::edge(9000);
    p.hovered = Element::node(5050);
    for (auto _ : state) {
        Framebuffer fb(W, H);
        render_at(p, fb, W, H, 1.0);
        benchmark::DoNotOptimize(fb.color().data());
    }
}
BENCHMARK(BM_render_graph_selected)->Name("core/interaction/render_graph_1e4")->Unit(benchmark::kMillisecond);

}  // namespace
