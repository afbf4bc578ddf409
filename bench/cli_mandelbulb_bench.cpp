// The mandelbulb scene: sampling the field, marching cubes, banding, and
// viewer frames with every band shown, spinning and at full scale. The
// tick itself only flips visibility; the meshing happens before the first
// frame. The 3D pass of the full-scale frame is also timed on its own, and
// its traces in one band of rows against as many as the pool calls for.
#include <benchmark/benchmark.h>

#include "support/scene_viewer.hpp"
#include "vexlor/mandelbulb.hpp"
#include "vexlor_core/render.hpp"
#include "vexlor_core/scene3d.hpp"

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

// The scene with every band shown.
vexlor_core::Plot whole_scene() {
    vexlor_core::Plot plot;
    vexlor::mandelbulb::Scene scene = vexlor::mandelbulb::Scene::build(
        plot, vexlor::mandelbulb::banded_mesh(vexlor::mandelbulb::surface(vexlor::mandelbulb::sample_field())));
    scene.advance(plot, 1e9);
    return plot;
}

// The 3D pass of the paused viewer's frame (200 x 50 cells of 12 x 24
// pixels) into a kept framebuffer, without compressing or encoding it.
void BM_Render(benchmark::State& bench) {
    const vexlor_core::Plot plot = whole_scene();
    vexlor_core::Framebuffer fb(1, 1);
    for (auto _ : bench) vexlor_core::render_at(plot, fb, 2400, 1200, 1.0);
}
BENCHMARK(BM_Render)->Name("cli/mandelbulb/render_2400x1200")->Unit(benchmark::kMillisecond)->UseRealTime();

// The traces of that frame alone, in `bands` bands (0: as many as the work
// and the pool call for).
void BM_Traces(benchmark::State& bench) {
    const vexlor_core::Plot plot = whole_scene();
    vexlor_core::Framebuffer fb(2400, 1200);
    const auto bands = static_cast<unsigned>(bench.range(0));
    for (auto _ : bench) {
        fb.reset(2400, 1200);
        vexlor_core::Scene3d sc = vexlor_core::make_scene3d(plot, 2400, 1200, 1.0);
        vexlor_core::draw_traces3d(fb, sc, plot, bands);
    }
}
BENCHMARK(BM_Traces)
    ->Name("cli/mandelbulb/traces_2400x1200")
    ->ArgNames({"bands"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
