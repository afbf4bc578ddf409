// The deps and pipeline scenes: one layout step of all 59 packages with its
// positions copied into the trace, bringing the deps still frame to rest,
// the cube an animated deps run settles a scene for, and the pipeline's
// hover highlight.
#include <benchmark/benchmark.h>

#include "vexlor/deps.hpp"
#include "vexlor/pipeline.hpp"

namespace {

void BM_DepsStep(benchmark::State& bench) {
    vexlor_core::Plot plot;
    vexlor::deps::Scene scene = vexlor::deps::Scene::build(plot);
    while (scene.spawn_next(plot)) {
    }
    for (auto _ : bench) {
        scene.step(plot);
        benchmark::DoNotOptimize(scene.energy);
    }
}
BENCHMARK(BM_DepsStep)->Name("cli/graph_scenes/deps_step_59_nodes");

void BM_DepsStill(benchmark::State& bench) {
    for (auto _ : bench) {
        vexlor_core::Plot plot;
        vexlor::deps::Scene scene = vexlor::deps::Scene::build(plot);
        scene.settle(plot);
        benchmark::DoNotOptimize(scene.energy);
    }
}
BENCHMARK(BM_DepsStill)->Name("cli/graph_scenes/deps_settle_still")->Unit(benchmark::kMillisecond);

// What an animated run pays once before it starts for its pinned cube.
void BM_DepsSettledCube(benchmark::State& bench) {
    for (auto _ : bench) benchmark::DoNotOptimize(vexlor::deps::settled_cube());
}
BENCHMARK(BM_DepsSettledCube)->Name("cli/graph_scenes/deps_settled_cube")->Unit(benchmark::kMillisecond);

void BM_PipelineHighlight(benchmark::State& bench) {
    vexlor_core::Plot plot;
    const std::size_t graph = vexlor::pipeline::build(plot);
    const vexlor::pipeline::Run run;
    std::size_t task = 0;
    for (auto _ : bench) {
        vexlor::pipeline::highlight(plot, graph, run, task);
        task = (task + 1) % vexlor::pipeline::TASKS.size();
    }
}
BENCHMARK(BM_PipelineHighlight)->Name("cli/graph_scenes/pipeline_highlight");

}  // namespace
