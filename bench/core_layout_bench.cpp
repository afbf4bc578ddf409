// Layered layout of random DAGs of 100, 1,000 and 5,000 nodes: sparse graphs
// (m = 1.5 n, edges between nearby levels) and graphs with long edges
// (m = 3 n, two thirds of them spanning many levels), laid out from labels as
// the DOT reader does (node separation 2, rank separation 3). Then graphs at
// the layout's limits: random graphs with cycles, whose reversed edges make
// ranks deep and long edges many, just under the waypoint-node limit and
// past it (refused once ranked); a trunk of long edges just under the
// route-point limit; and a -> {b...} -> {c...} just under the edge limit.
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
        if (!l) {
            state.SkipWithError(message(l.error()).c_str());
            break;
        }
        waypoints = l->route_points.size();
        benchmark::DoNotOptimize(l);
    }
    state.counters["edges"] = static_cast<double>(g.edges.size());
    state.counters["waypoints"] = static_cast<double>(waypoints);
}

void sparse(benchmark::State& state) { layout(state, false); }
void long_edges(benchmark::State& state) { layout(state, true); }

BENCHMARK(sparse)->Name("core/layout/sparse")->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(long_edges)->Name("core/layout/long_edges")->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// n nodes and 2n edges between random nodes: cycles everywhere, so that the
// ranking makes about n / 3 ranks and most edges span hundreds of them.
Graph random_cyclic(std::size_t n) {
    std::mt19937 rng(static_cast<std::uint32_t>(n));
    Graph g;
    g.n = n;
    for (std::size_t i = 0; i < 2 * n; ++i) {
        const auto from = static_cast<std::uint32_t>(rng() % n);
        const auto to = static_cast<std::uint32_t>(rng() % n);
        g.edges.emplace_back(from, to);
    }
    for (std::size_t i = 0; i < n; ++i) g.labels.push_back("n" + std::to_string(i));
    return g;
}

// A chain of `depth` nodes, then `fan` edges from the chain's head to `fan`
// leaves hung under its tail: one trunk of depth waypoint nodes that every
// edge routes through, fan x depth route points in all.
Graph trunk(std::size_t fan, std::size_t depth) {
    Graph g;
    g.n = depth + 1 + fan;
    for (std::size_t i = 0; i + 1 < depth; ++i)
        g.edges.emplace_back(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + 1));
    for (std::size_t j = 0; j < fan; ++j) {
        g.edges.emplace_back(static_cast<std::uint32_t>(depth - 1), static_cast<std::uint32_t>(depth + 1 + j));
        g.edges.emplace_back(static_cast<std::uint32_t>(depth), static_cast<std::uint32_t>(depth + 1 + j));
    }
    g.edges.emplace_back(static_cast<std::uint32_t>(depth), 0u);
    for (std::size_t i = 0; i < g.n; ++i) g.labels.push_back("n" + std::to_string(i));
    return g;
}

// a -> {b0 .. bk-1} -> {c0 .. ck-1}: k + k^2 edges.
Graph two_fans(std::size_t k) {
    Graph g;
    g.n = 1 + 2 * k;
    for (std::size_t i = 0; i < k; ++i) g.edges.emplace_back(0u, static_cast<std::uint32_t>(1 + i));
    for (std::size_t i = 0; i < k; ++i)
        for (std::size_t j = 0; j < k; ++j)
            g.edges.emplace_back(static_cast<std::uint32_t>(1 + i), static_cast<std::uint32_t>(1 + k + j));
    for (std::size_t i = 0; i < g.n; ++i) g.labels.push_back("n" + std::to_string(i));
    return g;
}

void at_limit(benchmark::State& state, const Graph& g, bool refused) {
    std::size_t waypoints = 0;
    for (auto _ : state) {
        auto l = LayeredLayout::with_labels(g.n, g.edges, RankDir::TB, g.labels, 2.0f, 3.0f);
        if (l.has_value() == refused) {
            state.SkipWithError(l ? "laid out a graph past the limits" : message(l.error()).c_str());
            break;
        }
        if (l) waypoints = l->route_points.size();
        benchmark::DoNotOptimize(l);
    }
    state.counters["nodes"] = static_cast<double>(g.n);
    state.counters["edges"] = static_cast<double>(g.edges.size());
    state.counters["waypoints"] = static_cast<double>(waypoints);
}

void cyclic(benchmark::State& state) {
    at_limit(state, random_cyclic(static_cast<std::size_t>(state.range(0))), state.range(1) != 0);
}
void trunk_routes(benchmark::State& state) { at_limit(state, trunk(19'900, 1'000), false); }
void fans(benchmark::State& state) { at_limit(state, two_fans(706), false); }

// Under the limit: 1.96 million waypoint nodes; past it: 2.31 million.
constexpr std::int64_t CYCLIC_UNDER = 5'600, CYCLIC_OVER = 6'000;
BENCHMARK(cyclic)
    ->Name("core/layout/cyclic")
    ->Args({CYCLIC_UNDER, 0})
    ->Args({CYCLIC_OVER, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(trunk_routes)->Name("core/layout/trunk_routes")->Unit(benchmark::kMillisecond);
BENCHMARK(fans)->Name("core/layout/two_fans")->Unit(benchmark::kMillisecond);

}  // namespace
