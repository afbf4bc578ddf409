// The mandelbulb scene: sampling the field, marching cubes, banding, and
// viewer frames with every band shown, spinning and at full scale. The
// tick itself only flips visibility; the meshing happens before the first
// frame.
#include <benchmark/benchmark.h>

#include "support/scene_viewer.hpp"
#include "vexlor/mandelbulb.hpp"

namespace {

using vexlor_bench::viewer_passes;
using vexlor_tui::state::PlotState;

void BM_SampleField(benchmark::State& bench) {
    for (auto _ : bench) benchmark::DoNotOptimize(vexlor::mandelbulb::sample_field());
}
BENCHMARK(BM_SampleField)->Name("cli/mandelbulb/sample_field")->Unit(benchmark::kMillisecond);

void BM_Surface(benchmark::State& bench) {
    const std::vector<float> field = vexlor::mandelbulb::sample_field();
    for (auto _ : bench) benchmark::DoNotOptimize(vexlor::mandelbulb::surface(field));
}
BENCHMARK(BM_Surface)->Name("cli/mandelbulb/marching_cubes")->Unit(benchmark::kMillisecond);

void BM_Banding(benchmark::State& bench) {
    const vexlor_core::Mesh s = vexlor::mandelbulb::surface(vexlor::mandelbulb::sample_field());
    for (auto _ : bench) benchmark::DoNotOptimize(vexlor::mandelbulb::banded_mesh(s));
}
BENCHMARK(BM_Banding)->Name("cli/mandelbulb/banded_mesh")->Unit(benchmark::kMillisecond);

void BM_ViewerFrame(benchmark::State& bench) {
    vexlor_core::Plot plot;
    vexlor::mandelbulb::Scene scene = vexlor::mandelbulb::Scene::build(
        plot, vexlor::mandelbulb::banded_mesh(vexlor::mandelbulb::surface(vexlor::mandelbulb::sample_field())));
    if (bench.range(1) != 0) scene.advance(plot, 1e9);  // every band shown
    viewer_passes(
        bench, std::move(plot), [&](PlotState& s, double dt) { scene.tick(s, dt); }, bench.range(0) != 0);
}
BENCHMARK(BM_ViewerFrame)
    ->Name("cli/mandelbulb/viewer_frame_200x50")
    ->ArgNames({"spin", "all"})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
