// Raster primitives at a realistic frame size (1600 x 1000).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "vexlor_core/framebuffer.hpp"

namespace {

using vexlor_core::Framebuffer;
using vexlor_core::Rgb;
using vexlor_core::Shape;

void lines_1px(benchmark::State& state) {
    // 1e6 short one-pixel lines (a dense line chart's segments).
    std::mt19937 rng(1);
    // Each end point lies within 1.5 px of its start on each axis, so a start at (800, 500) ends
    // at most at (801.5, 501.5); starts near an edge can leave the frame by that much.
    std::uniform_real_distribution<float> x(0.0f, 1600.0f), y(0.0f, 1000.0f), d(-1.5f, 1.5f);
    // The segments are generated before the timed loop, so only fb.line is measured.
    std::vector<std::array<float, 4>> segs(1'000'000);
    for (auto& s : segs) {
        s[0] = x(rng), s[1] = y(rng);
        s[2] = s[0] + d(rng), s[3] = s[1] + d(rng);
    }
    Framebuffer fb(1600, 1000);
    for (auto _ : state) {
        for (const auto& s : segs) fb.line({s[0], s[1], 0.0f}, {s[2], s[3], 0.0f}, Rgb{230, 60, 120});
        benchmark::DoNotOptimize(fb.color().data());
    }
    // One item per segment: 1e6 per iteration.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(segs.size()));
}
BENCHMARK(lines_1px)->Name("core/framebuffer/lines_1e6")->Unit(benchmark::kMillisecond);

void far_lines(benchmark::State& state) {
    // Lines running far outside the frame cost only their visible part.
    Framebuffer fb(1600, 1000);
    for (auto _ : state) {
        // Each line is horizontal at y = i and runs from x = -1e9 to 1e9; rows 0 to 999 cover each
        // row of the 1000 px frame once.
        for (int i = 0; i < 1000; ++i)
            fb.line({-1e9f, static_cast<float>(i), 0.0f}, {1e9f, static_cast<float>(i), 0.0f}, Rgb{1, 2, 3});
        benchmark::DoNotOptimize(fb.color().data());
    }
}
BENCHMARK(far_lines)->Name("core/framebuffer/far_lines_1e3")->Unit(benchmark::kMillisecond);

void marks(benchmark::State& state) {
    // The registered argument is cast straight to Shape, so the runs use enumerator values 0 and
    // 7.
    const auto shape = static_cast<Shape>(state.range(0));
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> x(0.0f, 1600.0f), y(0.0f, 1000.0f);
    std::vector<std::pair<float, float>> pts(100'000);
    for (auto& p : pts) p = {x(rng), y(rng)};
    Framebuffer fb(1600, 1000);
    for (auto _ : state) {
        for (const auto& [px, py] : pts) fb.mark(px, py, 0.0f, 3.0f, shape, Rgb{69, 200, 209});
        benchmark::DoNotOptimize(fb.color().data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pts.size()));
}
BENCHMARK(marks)->Name("core/framebuffer/marks_1e5")->Arg(0)->Arg(7)->Unit(benchmark::kMillisecond);

void rgba_export(benchmark::State& state) {
    Framebuffer fb(1600, 1000);
    // Drawn once before timing; the loop measures only the export.
    fb.rect_fill(100, 100, 1500, 900, Rgb{26, 30, 44}, 0.0f);
    // Four bytes per pixel, 6,400,000 bytes, allocated once outside the loop so no allocation is
    // timed.
    std::vector<std::uint8_t> out(1600 * 1000 * 4);
    for (auto _ : state) {
        fb.rgba_into(out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(rgba_export)->Name("core/framebuffer/rgba_1600x1000")->Unit(benchmark::kMillisecond);

void triangles(benchmark::State& state) {
    Framebuffer fb(1600, 1000);
    std::mt19937 rng(3);
    // Each vertex lies within 8 px of its triangle's random centre on each axis, so a triangle
    // spans at most 16 px.
    std::uniform_real_distribution<float> x(0.0f, 1600.0f), y(0.0f, 1000.0f), d(-8.0f, 8.0f);
    std::vector<std::array<vexlor_core::ShadedVertex, 3>> tris(100'000);
    for (auto& t : tris) {
        float cx = x(rng), cy = y(rng);
        for (auto& v : t) v = {cx + d(rng), cy + d(rng), 0.0f, Rgb{100, 150, 200}};
    }
    for (auto _ : state) {
        for (const auto& t : tris) fb.tri_shaded(t[0], t[1], t[2]);
        benchmark::DoNotOptimize(fb.color().data());
    }
}
BENCHMARK(triangles)->Name("core/framebuffer/triangles_1e5")->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
void construct(benchmark::State& state) {
    for (auto _ : state) {
        // Built inside the loop, so each iteration pays allocation and initialisation of a 1920 x
        // 1152 frame.
        vexlor_core::Framebuffer fb(1920, 1152);
        benchmark::DoNotOptimize(fb.color().data());
    }
}
BENCHMARK(construct)->Name("core/framebuffer/new_1920x1152")->Unit(benchmark::kMillisecond);

void reset(benchmark::State& state) {
    // Clearing a kept frame for the next one, as the viewer does every frame
    // (split over the worker threads when there are several).
    const auto w = static_cast<std::size_t>(state.range(0)), h = static_cast<std::size_t>(state.range(1));
    vexlor_core::Framebuffer fb(w, h);
    for (auto _ : state) {
        // Reset to the frame's own size, so each iteration clears the kept buffers without
        // resizing them.
        fb.reset(w, h);
        benchmark::DoNotOptimize(fb.color().data());
    }
}
// UseRealTime reports wall-clock time, because the benchmark thread's CPU time would leave out
// work done on other threads.
BENCHMARK(reset)
    ->Name("core/framebuffer/reset")
    ->Args({1600, 1000})
    ->Args({2400, 1200})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
}  // namespace
