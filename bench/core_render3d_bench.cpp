// The 3D scene pass at the sizes the interactive viewer redraws on every drag
// step: a full frame and the half-resolution frame drawn while moving.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "vexlor_core/plot.hpp"
#include "vexlor_core/render.hpp"

namespace {

using vexlor_core::Colormap;
using vexlor_core::P3;
using vexlor_core::Plot;
using vexlor_core::Rgb;

// Shared canvas colour for every scene below, so the benchmarks differ only in what they draw.
constexpr Rgb BG{26, 30, 44};

// The fixed seed 7 gives the same cloud of 1e5 points, each coordinate standard normal, on every
// run.
Plot scatter_1e5() {
    Plot p;
    p.canvas = BG;
    std::mt19937 rng(7);
    std::normal_distribution<float> n(0.0f, 1.0f);
    std::vector<P3> pts(100'000);
    for (auto& q : pts) q = {n(rng), n(rng), n(rng)};
    p.add_scatter3d(std::move(pts), Rgb{230, 60, 120}, 2.0f, "cloud");
    return p;
}

Plot surface_200() {
    Plot p;
    p.canvas = BG;
    const std::size_t nx = 200, ny = 200;
    std::vector<float> xs(nx), ys(ny), zs;
    // Both axes span [-3, 3] inclusive: with 200 samples, i = 0 gives -3 and i = 199 gives -3 + 6
    // * 199 / 199 = 3.
    for (std::size_t i = 0; i < nx; ++i) xs[i] = -3.0f + 6.0f * static_cast<float>(i) / (nx - 1);
    for (std::size_t j = 0; j < ny; ++j) ys[j] = -3.0f + 6.0f * static_cast<float>(j) / (ny - 1);
    // zs is filled row by row with x varying fastest, so the height at (xs[i], ys[j]) sits at
    // index j * 200 + i, for 40,000 values in all.
    zs.reserve(nx * ny);
    for (std::size_t j = 0; j < ny; ++j)
        for (std::size_t i = 0; i < nx; ++i) zs.push_back(std::sin(xs[i]) * std::cos(ys[j]) * 1.5f);
    p.add_surface3d(std::move(xs), std::move(ys), std::move(zs), Rgb{200, 100, 0}, Colormap::Viridis, true, "hill");
    return p;
}

// 16,000 normally scattered points.
std::vector<P3> huge_mark_points() {
    std::mt19937 rng(11);
    std::normal_distribution<float> n(0.0f, 1.0f);
    // Seed 11 is fixed, so scatter_huge_marks and graph_huge_nodes place their marks at identical
    // positions.
    std::vector<P3> pts(16'000);
    for (auto& q : pts) q = {n(rng), n(rng), n(rng)};
    return pts;
}

// Those points with marks of size 1e4: every mark covers the whole frame.
Plot scatter_huge_marks() {
    Plot p;
    p.canvas = BG;
    p.add_scatter3d(huge_mark_points(), Rgb{230, 60, 120}, 1e4f, {});
    return p;
}

// The same points as the nodes of a graph without edges.
Plot graph_huge_nodes() {
    Plot p;
    p.canvas = BG;
    p.add_graph3d(huge_mark_points(), {}, {}, 1e4f, {}, {}, {}, {});
    return p;
}

// A torus of about 1e5 triangles (the size of a 64^3 marching-cubes surface).
Plot mesh_1e5() {
    Plot p;
    p.canvas = BG;
    // 250 x 200 gives 50,000 vertices, and two triangles per vertex give 100,000 triangles.
    const std::uint32_t U = 250, V = 200;
    std::vector<P3> v;
    std::vector<std::array<std::uint32_t, 3>> t;
    for (std::uint32_t i = 0; i < U; ++i) {
        for (std::uint32_t j = 0; j < V; ++j) {
            // u runs around the ring of radius 2 and w around the tube of radius 0.7; vertex (i,
            // j) is stored at index i * V + j.
            const float u = 6.2831853f * static_cast<float>(i) / U, w = 6.2831853f * static_cast<float>(j) / V;
            v.push_back(
                {(2 + 0.7f * std::cos(w)) * std::cos(u), (2 + 0.7f * std::cos(w)) * std::sin(u), 0.7f * std::sin(w)});
        }
    }
    for (std::uint32_t i = 0; i < U; ++i) {
        for (std::uint32_t j = 0; j < V; ++j) {
            // The modulo wraps the last row and column onto the first, so the surface closes
            // without a seam: for i = 249, (i + 1) % 250 = 0.
            const std::uint32_t a = i * V + j, b = ((i + 1) % U) * V + j, c = ((i + 1) % U) * V + (j + 1) % V,
                                d = i * V + (j + 1) % V;
            t.push_back({a, b, c});
            t.push_back({a, c, d});
        }
    }
    p.add_mesh3d(std::move(v), std::move(t), Rgb{144, 133, 233}, Colormap::Plasma, "torus");
    return p;
}

// A helix of 1000 points drawn with a width far past the frame: every
// segment covers all of it.
Plot line_wider_than_frame() {
    Plot p;
    p.canvas = BG;
    std::vector<P3> pts;
    for (int i = 0; i < 1000; ++i) {
        // t = i / 20 takes 1000 points through 50 radians, about eight turns, while z climbs from
        // 0 to 0.999.
        const float t = static_cast<float>(i) / 20.0f;
        pts.push_back({std::cos(t), std::sin(t), static_cast<float>(i) / 1000.0f});
    }
    p.add_line3d(std::move(pts), Rgb{240, 200, 10}, 1e10f, "wide");
    return p;
}

// Each scene is built once, outside the timed loop. range(2) is the render scale in percent, so 50
// becomes 0.5. The framebuffer is made anew on every iteration, so its allocation is part of the
// time.
template <Plot (*Make)()>
void render(benchmark::State& state) {
    const Plot p = Make();
    const auto w = static_cast<std::size_t>(state.range(0));
    const auto h = static_cast<std::size_t>(state.range(1));
    const double scale = static_cast<double>(state.range(2)) / 100.0;
    for (auto _ : state) {
        vexlor_core::Framebuffer fb(w, h);
        render_at(p, fb, w, h, scale);
        benchmark::DoNotOptimize(fb.color().data());
    }
}

// The 50 % entries size the half-resolution frame drawn while dragging; the 100 % entries size the
// full frame.
BENCHMARK(render<scatter_1e5>)
    ->Name("core/render3d/scatter_1e5")
    ->Args({960, 576, 50})
    ->Args({1920, 1152, 100})
    ->Args({1600, 1000, 100})
    ->Unit(benchmark::kMillisecond);
// The 300 x 1200 frame is tall and narrow, so every mark of size 1e4 overflows it on both axes.
BENCHMARK(render<scatter_huge_marks>)
    ->Name("core/render3d/scatter_16e3_size_1e4")
    ->Args({300, 1200, 100})
    ->Args({1600, 1000, 100})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(render<graph_huge_nodes>)
    ->Name("core/render3d/graph_16e3_nodes_size_1e4")
    ->Args({300, 1200, 100})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(render<surface_200>)
    ->Name("core/render3d/surface_200x200")
    ->Args({960, 576, 50})
    ->Args({1600, 1000, 100})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(render<line_wider_than_frame>)
    ->Name("core/render3d/line_width_1e10")
    ->Args({960, 576, 100})
    ->Args({1600, 1000, 100})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(render<mesh_1e5>)
    ->Name("core/render3d/mesh_1e5")
    ->Args({960, 576, 50})
    ->Args({1920, 1152, 100})
    ->Unit(benchmark::kMillisecond);

}  // namespace
