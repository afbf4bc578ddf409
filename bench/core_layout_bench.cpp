// Layered layout of random DAGs of 100, 1,000 and 5,000 nodes: sparse graphs
// (m = 1.5 n, edges between nearby levels) and graphs with long edges
// (m = 3 n, two thirds of them spanning many levels), laid out from labels as
// the DOT reader does (node separation 2, rank separation 3).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "vexlor_core/layout.hpp"

namespace {

using vexlor_core::EdgeIdx;
using vexlor_core::layout::LayeredLayout;
using vexlor_core::layout::RankDir;

struct Graph {
    std::size_t n = 0;
    std::vector<EdgeIdx> edges;
    std::vector<std::string> labels;
};

// Nodes fall into about sqrt(n) levels. Every node past the first level gets
// one parent on the level above, so the levels become ranks; the other edges
// join a node to one 1..3 levels further down (sparse) or to one any number
// of levels further down (long).
Graph random_dag(std::size_t n, bool long_edges) {
    std::mt19937 rng(static_cast<std::uint32_t>(n * 2 + (long_edges ? 1 : 0)));
    const std::size_t levels = std::max<std::size_t>(3, static_cast<std::size_t>(std::sqrt(double(n))));
    const std::size_t width = (n + levels - 1) / levels;
    auto pick = [&](std::size_t level) {
        const std::size_t lo = std::min(level * width, n - 1), hi = std::min(lo + width, n);
        return static_cast<std::uint32_t>(lo + rng() % (hi - lo));
    };
    Graph g;
    g.n = n;
    for (std::size_t i = width; i < n; ++i) g.edges.emplace_back(pick(i / width - 1), static_cast<std::uint32_t>(i));
    const std::size_t m = long_edges ? 3 * n : n + n / 2;
    const std::size_t last = (n - 1) / width;
    while (g.edges.size() < m) {
        const std::size_t from = rng() % last;
        const std::size_t reach = long_edges ? last - from : std::min<std::size_t>(3, last - from);
        const std::size_t to = from + 1 + rng() % reach;
        g.edges.emplace_back(pick(from), pick(to));
    }
    for (std::size_t i = 0; i < n; ++i) g.labels.push_back("node " + std::to_string(i));
    return g;
}

void layout(benchmark::State& state, bool long_edges) {
    const Graph g = random_dag(static_cast<std::size_t>(state.range(0)), long_edges);
    std::size_t waypoints = 0;
    for (auto _ : state) {
        auto l = LayeredLayout::with_labels(g.n, g.edges, RankDir::TB, g.labels, 2.0f, 3.0f);
        waypoints = l.route_points.size();
        benchmark::DoNotOptimize(l);
    }
    state.counters["edges"] = static_cast<double>(g.edges.size());
    state.counters["waypoints"] = static_cast<double>(waypoints);
}

void sparse(benchmark::State& state) { layout(state, false); }
void long_edges(benchmark::State& state) { layout(state, true); }

BENCHMARK(sparse)->Name("core/layout/sparse")->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(long_edges)->Name("core/layout/long_edges")->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
