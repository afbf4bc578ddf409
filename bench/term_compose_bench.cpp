// One frame end to end: render the plot, compress, encode and chunk. The
// render_* benchmarks time the rasteriser alone, so compose minus render is
// the encoding share. Sizes: 80x24 cells of 12x24 px (960x576) and 80x50
// cells of 20x20 px (1600x1000).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "vexlor_core/plot.hpp"
#include "vexlor_term/compose.hpp"

namespace {

using vexlor_core::Plot;
using vexlor_term::RenderMode;
using vexlor_term::compose::FrameRequest;

// Three noisy line series of 2000 points each.
Plot line_chart() {
    Plot plot;
    std::mt19937 rng(1);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    for (int k = 0; k < 3; ++k) {
        std::vector<float> xs, ys;
        for (int i = 0; i < 2000; ++i) {
            xs.push_back(static_cast<float>(i));
            ys.push_back(std::sin(static_cast<float>(i) * 0.01f * static_cast<float>(k + 1)) + noise(rng));
        }
        plot.add_line2d(std::move(xs), std::move(ys), plot.resolve_color(std::nullopt), 2.0f,
                        "series " + std::to_string(k), vexlor_core::YAxis::Y);
    }
    return plot;
}

// A 20000-point 3D point cloud.
Plot point_cloud() {
    Plot plot;
    std::mt19937 rng(2);
    std::normal_distribution<float> n(0.0f, 1.0f);
    std::vector<vexlor_core::P3> pts;
    for (int i = 0; i < 20000; ++i) pts.push_back({n(rng), n(rng), n(rng) * 0.5f});
    plot.add_scatter3d(std::move(pts), vexlor_core::Rgb{69, 200, 209}, 2.0f, "cloud");
    return plot;
}

struct Region {
    const char* name;
    std::uint16_t cols, rows, cell_w, cell_h;
};
const Region REGIONS[] = {{"960x576", 80, 24, 12, 24}, {"1600x1000", 80, 50, 20, 20}};

struct Scene {
    const char* name;
    Plot (*make)();
};
const Scene SCENES[] = {{"lines2d", line_chart}, {"cloud3d", point_cloud}};

void register_all() {
    for (const Scene& scene : SCENES) {
        const auto plot = std::make_shared<const Plot>(scene.make());
        for (const Region& r : REGIONS) {
            const std::string tag = std::string(scene.name) + "_" + r.name;
            const std::size_t w = std::size_t{r.cols} * r.cell_w, h = std::size_t{r.rows} * r.cell_h;
            benchmark::RegisterBenchmark(("term/compose/render/" + tag).c_str(), [plot, w, h](benchmark::State& st) {
                for (auto _ : st) benchmark::DoNotOptimize(plot->render_at(w, h, 1.0));
            })->Unit(benchmark::kMillisecond);
            for (const RenderMode mode : {RenderMode::Direct, RenderMode::Placeholder}) {
                const std::string path = mode == RenderMode::Direct ? "direct/" : "placeholder/";
                FrameRequest req;
                req.mode = mode;
                req.cols = r.cols;
                req.rows = r.rows;
                req.cell_w = r.cell_w;
                req.cell_h = r.cell_h;
                benchmark::RegisterBenchmark(("term/compose/" + path + tag).c_str(), [plot, req](benchmark::State& st) {
                    for (auto _ : st) benchmark::DoNotOptimize(vexlor_term::compose::compose_frame(*plot, req));
                })->Unit(benchmark::kMillisecond);
            }
        }
    }
}

const int REGISTERED = (register_all(), 0);

}  // namespace
