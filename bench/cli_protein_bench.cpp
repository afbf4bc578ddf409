// The protein scene: building the cartoon (reading the text, smoothing,
// meshing) and viewer frames with every part shown, spinning and at full
// scale.
#include <benchmark/benchmark.h>

#include "support/scene_viewer.hpp"
#include "vexlor/protein.hpp"

namespace {

using vexlor_bench::viewer_passes;
using vexlor_tui::state::PlotState;

void BM_Build(benchmark::State& bench) {
    for (auto _ : bench) {
        vexlor_core::Plot plot;
        benchmark::DoNotOptimize(vexlor::protein::Scene::build(plot));
    }
}
BENCHMARK(BM_Build)->Name("cli/protein/build")->Unit(benchmark::kMillisecond);

void BM_ViewerFrame(benchmark::State& bench) {
    vexlor_core::Plot plot;
    vexlor::protein::Scene scene = vexlor::protein::Scene::build(plot);
    scene.advance(plot, 1e9);  // every part shown
    viewer_passes(
        bench, std::move(plot), [&](PlotState& s, double dt) { scene.tick(s, dt); }, bench.range(0) != 0);
}
BENCHMARK(BM_ViewerFrame)
    ->Name("cli/protein/viewer_frame_200x50")
    ->ArgName("spin")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
