// Force layout steps (every tick of an animated graph scene) and marching
// cubes (an iso-surface scene builds its mesh once, at 64^3).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "vexlor_core/force.hpp"
#include "vexlor_core/marching.hpp"

namespace {

using vexlor_core::layout::ForceLayout;

void force_step(benchmark::State& state, std::size_t n) {
    std::mt19937 gen(3);
    // n * 3 / 2 edges, 1500 for n = 1000, with endpoints drawn by gen() % n, so self-loops and
    // repeated edges can occur.
    std::vector<ForceLayout::Edge> edges(n * 3 / 2);
    for (auto& [a, b] : edges) a = static_cast<std::uint32_t>(gen() % n), b = static_cast<std::uint32_t>(gen() % n);
    // The layout is built once and stepped repeatedly, so later iterations time later states of
    // the same evolving layout.
    ForceLayout layout(n, edges, 20260830);
    for (auto _ : state) benchmark::DoNotOptimize(layout.step());
    // One item per node pair, n(n - 1) / 2: 499,500 pairs for n = 1000.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n * (n - 1) / 2));
}
void force_step_1000(benchmark::State& state) { force_step(state, 1000); }
void force_step_10000(benchmark::State& state) { force_step(state, 10000); }
BENCHMARK(force_step_1000)->Name("core/geometry/force_step_1000")->Unit(benchmark::kMillisecond);
BENCHMARK(force_step_10000)->Name("core/geometry/force_step_10000")->Unit(benchmark::kMillisecond);

// A sphere of radius 0.8 in the cube [-1, 1]^3, or a gyroid with four periods
// across the cube (much more surface: about every other cube is crossed).
std::vector<float> field(std::size_t n, bool gyroid) {
    std::vector<float> v(n * n * n);
    // The spacing puts i = 0 at -1 and i = n - 1 at +1; for n = 64, h = 2/63, about 0.0317.
    const float h = 2.0f / static_cast<float>(n - 1);
    for (std::size_t k = 0; k < n; ++k) {
        for (std::size_t j = 0; j < n; ++j) {
            for (std::size_t i = 0; i < n; ++i) {
                const float x = -1 + h * static_cast<float>(i), y = -1 + h * static_cast<float>(j),
                            z = -1 + h * static_cast<float>(k);
                // Signed distance to the sphere: negative inside, zero at radius 0.8.
                float f = std::sqrt(x * x + y * y + z * z) - 0.8f;
                if (gyroid) {
                    // s is 4π, so sin(s x) has period 0.5 and repeats four times across the cube's
                    // width of 2.
                    const float s = 12.566371f;
                    f = std::sin(s * x) * std::cos(s * y) + std::sin(s * y) * std::cos(s * z) +
                        std::sin(s * z) * std::cos(s * x);
                }
                // x varies fastest: point (i, j, k) sits at i + n*(j + n*k).
                v[i + n * (j + n * k)] = f;
            }
        }
    }
    return v;
}

void marching(benchmark::State& state, std::size_t n, bool gyroid) {
    const std::vector<float> v = field(n, gyroid);
    const float h = 2.0f / static_cast<float>(n - 1);
    std::size_t triangles = 0;
    for (auto _ : state) {
        // Iso level 0 with origin (-1, -1, -1) and spacing h matches the grid that field samples.
        const auto mesh = vexlor_core::marching::marching_cubes(v, n, n, n, h, 0.0f, {-1, -1, -1});
        triangles = mesh.triangles.size();
        benchmark::DoNotOptimize(mesh.vertices.data());
    }
    // Reports the triangle count of the last iteration; every iteration meshes the same field.
    state.counters["triangles"] = static_cast<double>(triangles);
    // One item per cell, (n - 1)^3: 250,047 cells for n = 64.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>((n - 1) * (n - 1) * (n - 1)));
}
void sphere_64(benchmark::State& state) { marching(state, 64, false); }
void sphere_128(benchmark::State& state) { marching(state, 128, false); }
void gyroid_128(benchmark::State& state) { marching(state, 128, true); }
BENCHMARK(sphere_64)->Name("core/geometry/marching_cubes_sphere_64")->Unit(benchmark::kMillisecond);
BENCHMARK(sphere_128)->Name("core/geometry/marching_cubes_sphere_128")->Unit(benchmark::kMillisecond);
BENCHMARK(gyroid_128)->Name("core/geometry/marching_cubes_gyroid_128")->Unit(benchmark::kMillisecond);

}  // namespace
