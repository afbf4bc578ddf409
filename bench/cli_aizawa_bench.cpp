// The aizawa scene: one viewer pass of integration (250 ms, 250 points),
// the whole trajectory of a still frame, and viewer frames of the finished
// curve while it spins and at full scale.
#include <benchmark/benchmark.h>

#include "support/scene_viewer.hpp"
#include "vexlor/aizawa.hpp"

namespace {

using vexlor_bench::viewer_passes;
using vexlor_tui::state::PlotState;

void BM_FeedPass(benchmark::State& bench) {
    for (auto _ : bench) {
        bench.PauseTiming();
        vexlor_core::Plot plot;
        vexlor::aizawa::Scene scene = vexlor::aizawa::Scene::build(plot);
        bench.ResumeTiming();
        benchmark::DoNotOptimize(scene.feed(plot, 250.0));
    }
}
BENCHMARK(BM_FeedPass)->Name("cli/aizawa/feed_250ms");

vexlor_core::Plot finished(vexlor::aizawa::Scene& scene) {
    vexlor_core::Plot plot;
    scene = vexlor::aizawa::Scene::build(plot);
    while (scene.count < vexlor::aizawa::POINTS) scene.feed(plot, 50.0);
    return plot;
}

void BM_WholeTrajectory(benchmark::State& bench) {
    for (auto _ : bench) {
        vexlor::aizawa::Scene scene;
        benchmark::DoNotOptimize(finished(scene));
    }
}
BENCHMARK(BM_WholeTrajectory)->Name("cli/aizawa/whole_trajectory")->Unit(benchmark::kMillisecond);

void BM_ViewerFrame(benchmark::State& bench) {
    vexlor::aizawa::Scene scene;
    vexlor_core::Plot plot = finished(scene);
    viewer_passes(
        bench, std::move(plot), [&](PlotState& s, double dt) { scene.tick(s, dt); }, bench.range(0) != 0);
}
BENCHMARK(BM_ViewerFrame)
    ->Name("cli/aizawa/viewer_frame_200x50")
    ->ArgName("spin")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
