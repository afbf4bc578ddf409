// The example scenes' own work, without rendering: building the small scenes
// and scanning the lidar room (one viewer pass, and the whole scan).
#include <benchmark/benchmark.h>

#include "vexlor/examples.hpp"
#include "vexlor/lidar.hpp"

namespace {

void BM_BuildScatter(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(vexlor::examples::build_scatter());
}
BENCHMARK(BM_BuildScatter)->Name("cli/examples/build_scatter");

void BM_BuildGraph(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(vexlor::examples::build_graph());
}
BENCHMARK(BM_BuildGraph)->Name("cli/examples/build_graph");

void BM_BuildTimeseries(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(vexlor::examples::build_timeseries());
}
BENCHMARK(BM_BuildTimeseries)->Name("cli/examples/build_timeseries");

// The longest viewer pass: 250 ms pays for 16 or 17 columns, here the
// columns from 100 on (walls and furniture in view).
void BM_LidarFeedPass(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        vexlor_core::Plot plot;
        vexlor::lidar::Scene scene = vexlor::lidar::Scene::build(plot);
        scene.step = 100;
        state.ResumeTiming();
        benchmark::DoNotOptimize(scene.feed(plot, 250.0));
    }
}
BENCHMARK(BM_LidarFeedPass)->Name("cli/examples/lidar_feed_250ms");

// The whole scan of a still frame: 800 columns, up to 12,800 points.
void BM_LidarFullScan(benchmark::State& state) {
    for (auto _ : state) {
        vexlor_core::Plot plot;
        vexlor::lidar::Scene scene = vexlor::lidar::Scene::build(plot);
        while (scene.step < vexlor::lidar::COLUMNS) scene.feed(plot, 50.0);
        benchmark::DoNotOptimize(plot);
    }
}
BENCHMARK(BM_LidarFullScan)->Name("cli/examples/lidar_full_scan");

}  // namespace
