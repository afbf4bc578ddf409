// Reading DOT files and laying them out: a dependency-like DAG of 1,000 and
// 10,000 nodes (each node hangs under one of the 50 before it, plus one extra
// edge for every other node), with attributes, comments and quoted labels as
// tools write them; and a 1 MB file of the same kind for the read alone.
// Then a -> {b...} -> {c...}, a few kilobytes that make k^2 edges: read,
// laid out and drawn just under the layout's edge limit, and refused past it.
// Last, documents nested a million blocks deep.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sys/resource.h>

#include <cstdint>
#include <string>

#include "vexlor_bind/dot.hpp"
#include "vexlor_core/render.hpp"

namespace {

// A deterministic DOT text with `n` nodes (Mulberry32 draws).
std::string dag_text(std::size_t n) {
    std::uint32_t seed = 0x5eed;
    const auto next = [&seed](std::uint32_t bound) {
        std::uint32_t t = seed += 0x6D2B79F5u;
        t = (t ^ (t >> 15)) * (t | 1u);
        t ^= t + (t ^ (t >> 7)) * (t | 61u);
        return ((t ^ (t >> 14)) % bound);
    };
    std::string s = "digraph \"deps\" {\n  // written by a build tool\n  node [shape=box, style=\"rounded,filled\"];\n";
    for (std::size_t i = 0; i < n; ++i)
        s += fmt::format("  \"n{}\" [label=\"pkg-{}\", fontsize=12{}];\n", i, i,
                         i % 7 == 0 ? ", color=\"#4080c0\"" : "");
    for (std::size_t i = 1; i < n; ++i) {
        const std::size_t lo = i > 50 ? i - 50 : 0;
        s += fmt::format("  \"n{}\" -> \"n{}\";\n", lo + next(static_cast<std::uint32_t>(i - lo)), i);
        if (i % 2 == 0 && i + 2 < n)
            s += fmt::format("  \"n{}\" -> \"n{}\" [style=dashed];\n", i,
                             i + 1 + next(static_cast<std::uint32_t>(std::min<std::size_t>(40, n - i - 1))));
    }
    s += "}\n";
    return s;
}

void read(benchmark::State& state) {
    const std::string text = dag_text(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto g = vexlor_bind::dot::parse_dot(text);
        if (!g) state.SkipWithError(g.error().message.c_str());
        benchmark::DoNotOptimize(g);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(static_cast<std::size_t>(state.iterations()) * text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(read)->Name("bind/dot/read")->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Reading, laying out and building the chart, as `vexlor dag` does before drawing.
void plot(benchmark::State& state) {
    const std::string text = dag_text(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto p = vexlor_bind::dot::plot_from_dot(text, std::nullopt);
        if (!p) state.SkipWithError(p.error().message.c_str());
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(plot)->Name("bind/dot/read_and_layout")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// "digraph { a -> {b0 .. bk-1} -> {c0 .. ck-1} }": k + k^2 edges.
std::string two_fans_text(std::size_t k) {
    std::string s = "digraph { a -> {";
    for (std::size_t i = 0; i < k; ++i) s += fmt::format(" b{}", i);
    s += " } -> {";
    for (std::size_t i = 0; i < k; ++i) s += fmt::format(" c{}", i);
    s += " } }\n";
    return s;
}

// 706 per fan: 499,142 edges, just under the limit; drawn at 1600x1000 px.
void fans_drawn(benchmark::State& state) {
    const std::string text = two_fans_text(706);
    for (auto _ : state) {
        auto p = vexlor_bind::dot::plot_from_dot(text, std::nullopt);
        if (!p) {
            state.SkipWithError(p.error().message.c_str());
            break;
        }
        vexlor_core::Framebuffer frame(1600, 1000);
        vexlor_core::render_at(p->plot, frame, 1600, 1000, 1.0);
        benchmark::DoNotOptimize(frame);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(fans_drawn)->Name("bind/dot/two_fans_drawn")->Unit(benchmark::kMillisecond);

// A crafted document a million blocks deep: braces left open, braces
// closed again, and nested subgraphs. Reading it keeps a token per brace and
// a level per open block; the minor page faults of the read are counted too.
std::string deep_text(std::int64_t kind) {
    constexpr std::size_t N = 1'000'000;
    std::string s = "digraph {";
    if (kind == 0) s.append(N, '{');
    if (kind == 1) s.append(N, '{').append(N, '}').append("}");
    if (kind == 2)
        for (std::size_t i = 0; i < N; ++i) s += "subgraph {";
    return s;
}

void deep(benchmark::State& state) {
    const std::string text = deep_text(state.range(0));
    long faults = 0;
    for (auto _ : state) {
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        auto g = vexlor_bind::dot::parse_dot(text);
        getrusage(RUSAGE_SELF, &after);
        faults += after.ru_minflt - before.ru_minflt;
        if (!g) state.SkipWithError(g.error().message.c_str());
        benchmark::DoNotOptimize(g);
    }
    state.counters["faults"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
}
BENCHMARK(deep)
    ->Name("bind/dot/deep_nesting")
    ->ArgName("braces_closed_subgraphs")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

// 1,000 per fan: a million edges, refused once the text is read.
void fans_refused(benchmark::State& state) {
    const std::string text = two_fans_text(1000);
    for (auto _ : state) {
        auto p = vexlor_bind::dot::plot_from_dot(text, std::nullopt);
        if (p) {
            state.SkipWithError("read a graph past the edge limit");
            break;
        }
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(fans_refused)->Name("bind/dot/two_fans_refused")->Unit(benchmark::kMillisecond);

}  // namespace
