// Per-frame graph updates and one-pass argument checks: a force layout tick
// replaces every position and colour of a graph, a relayout replaces every
// route, and a large mesh is checked in one pass over its indices.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "vexlor_bind/graph_args.hpp"
#include "vexlor_core/plot.hpp"

namespace {

using vexlor_core::P2;
using vexlor_core::P3;
using vexlor_core::Plot;
using vexlor_core::Rgb;

// The colour every node of the benchmark graphs is drawn in.
constexpr Rgb INK{230, 60, 120};
// 10,000 nodes, placed on a grid 100 wide by 100 high.
constexpr std::size_t NODES = 10'000;

// Places node i at (i % 100, i / 100, 0), so node 250 sits at (50, 2, 0), and chains each node to
// the one before it (9,999 edges). The result is one graph3d trace at index 0, which later
// set_graph_* calls address. The caller keeps `positions` so it can change and resend them every
// frame.
Plot graph3d(std::vector<P3>& positions) {
    positions.resize(NODES);
    std::vector<vexlor_core::EdgeIdx> edges;
    for (std::uint32_t i = 0; i < NODES; ++i) {
        positions[i] = {static_cast<float>(i % 100), static_cast<float>(i / 100), 0.0f};
        if (i > 0) edges.emplace_back(i - 1, i);
    }
    Plot p;
    p.add_graph3d(positions, std::vector<Rgb>(NODES, INK), std::move(edges), 3.5f, {}, {}, {}, {});
    return p;
}

void graph_frame_update(benchmark::State& state) {
    std::vector<P3> positions;
    Plot p = graph3d(positions);
    const std::vector<Rgb> colours(NODES, Rgb{1, 2, 3});
    for (auto _ : state) {
        // Nudging every z by 0.001 gives each pass new positions, as a force layout tick would.
        for (P3& q : positions) q[2] += 0.001f;
        benchmark::DoNotOptimize(p.set_graph_positions(0, positions));
        benchmark::DoNotOptimize(p.set_graph_colors(0, colours, std::nullopt));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(NODES));
}
BENCHMARK(graph_frame_update)->Name("bind/graph_args/frame_update_1e4_nodes")->Unit(benchmark::kMicrosecond);

// A chain of 10,000 edges over 10,001 nodes; each edge's route has the same three points.
void routes_relayout(benchmark::State& state) {
    constexpr std::size_t EDGES = 10'000;
    std::vector<P2> nodes(EDGES + 1);
    std::vector<vexlor_core::EdgeIdx> edges;
    for (std::uint32_t i = 0; i < EDGES; ++i) edges.emplace_back(i, i + 1);
    Plot p;
    p.add_graph2d(nodes, std::vector<std::string>(EDGES + 1), std::vector<Rgb>(EDGES + 1, INK), std::move(edges), true,
                  {}, {}, {}, {});
    std::vector<std::vector<P2>> routes(EDGES, std::vector<P2>{{1, 2}, {3, 4}, {5, 6}});
    for (auto _ : state) {
        // The routes are flattened again on every pass because set_graph_routes takes the flat
        // vectors by move. value() assumes the flattening succeeds.
        auto flat = vexlor_bind::flatten_routes(routes).value();
        benchmark::DoNotOptimize(vexlor_bind::check_routes(EDGES, flat.starts));
        benchmark::DoNotOptimize(p.set_graph_routes(0, std::move(flat.points), std::move(flat.starts)));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(EDGES));
}
BENCHMARK(routes_relayout)->Name("bind/graph_args/routes_1e4_edges")->Unit(benchmark::kMicrosecond);

void mesh_index_check(benchmark::State& state) {
    constexpr std::size_t INDICES = 3'000'000;
    std::vector<std::uint32_t> indices(INDICES);
    // Indices run 0..999,999 three times over, so each one is below the vertex count of 1,000,000
    // given to the check.
    for (std::size_t i = 0; i < INDICES; ++i) indices[i] = static_cast<std::uint32_t>(i % 1'000'000);
    for (auto _ : state) benchmark::DoNotOptimize(vexlor_bind::check_mesh_indices(1'000'000, indices));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(INDICES));
}
BENCHMARK(mesh_index_check)->Name("bind/graph_args/mesh_check_3e6_indices")->Unit(benchmark::kMicrosecond);

}  // namespace
