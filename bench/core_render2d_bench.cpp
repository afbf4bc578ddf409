// The 2D frame: whole charts rendered by render_at, the layout alone, the
// graph scale floor that every gesture on a graph plot recomputes, and the
// legend and readout of long names fitted to a narrow window.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "vexlor_core/draw2d.hpp"
#include "vexlor_core/frame_geometry.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/render.hpp"

namespace {

using namespace vexlor_core;

// Series shapes for line charts of n samples.
enum class Shape2 { Walk, Sine, NoisySine };

// Walk: a Gaussian random walk (the classic large time series). Sine: three
// smooth periods. NoisySine: the same with 5 % noise, so that each sample
// jumps a good many pixels and the stroke fills a solid band.
Plot line_chart(std::size_t n, Shape2 shape = Shape2::Walk) {
    Plot p;
    p.canvas = p.bg;
    std::mt19937 rng(7);
    std::normal_distribution<float> g(0.0f, 1.0f);
    std::vector<float> xs(n), ys(n);
    float walk = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        xs[i] = static_cast<float>(i) * 1e-3f;
        const float wave = std::sin(static_cast<float>(i) / static_cast<float>(n) * 6.2831853f * 3.0f);
        switch (shape) {
            case Shape2::Walk:
                ys[i] = (walk += g(rng));
                break;
            case Shape2::Sine:
                ys[i] = wave;
                break;
            case Shape2::NoisySine:
                ys[i] = wave + 0.05f * g(rng);
                break;
        }
    }
    p.add_line2d(std::move(xs), std::move(ys), p.resolve_color(std::nullopt), 2.0f, std::string("signal"), YAxis::Y);
    p.title = "signal";
    p.x_title = "time (s)";
    p.y_title = "volts";
    return p;
}

void render_line(benchmark::State& state, std::size_t n, std::size_t w, std::size_t h, Shape2 shape) {
    const Plot p = line_chart(n, shape);
    for (auto _ : state) {
        Framebuffer fb(w, h);
        render_at(p, fb, w, h, 1.0);
        benchmark::DoNotOptimize(fb.color().data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK_CAPTURE(render_line, walk, 1'000'000, 1600, 1000, Shape2::Walk)
    ->Name("core/render2d/line_1e6_1600x1000")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render_line, sine, 1'000'000, 1600, 1000, Shape2::Sine)
    ->Name("core/render2d/line_1e6_sine_1600x1000")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render_line, noisy, 1'000'000, 1600, 1000, Shape2::NoisySine)
    ->Name("core/render2d/line_1e6_noisy_sine_1600x1000")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render_line, small, 10'000, 960, 576, Shape2::Walk)
    ->Name("core/render2d/line_1e4_960x576")
    ->Unit(benchmark::kMillisecond);

// The viewer's signal (a slow wave with a fast ripple, as the drag
// benchmark draws it) into one framebuffer kept by the caller: the drawing
// alone, without the page faults of a fresh frame.
Plot viewer_line(std::size_t n) {
    Plot p;
    std::vector<float> xs(n), ys(n);
    const float slow = n > 100'000 ? 0.0001f : 0.001f;
    for (std::size_t i = 0; i < n; ++i) {
        xs[i] = static_cast<float>(i);
        ys[i] = std::sin(static_cast<float>(i) * slow) + 0.1f * std::sin(static_cast<float>(i) * 0.37f);
    }
    p.add_line2d(std::move(xs), std::move(ys), Rgb{230, 80, 120}, 2.0f, std::string("signal"), YAxis::Y);
    return p;
}

void render_reused(benchmark::State& state, const Plot& p, std::size_t n, std::size_t w, std::size_t h) {
    Framebuffer fb(1, 1);
    for (auto _ : state) {
        render_at(p, fb, w, h, 1.0);
        benchmark::DoNotOptimize(fb.color().data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}

void render_viewer_line(benchmark::State& state, std::size_t n, std::size_t w, std::size_t h) {
    render_reused(state, viewer_line(n), n, w, h);
}
BENCHMARK_CAPTURE(render_viewer_line, v1e5, 100'000, 2400, 1200)
    ->Name("core/render2d/line_1e5_viewer_2400x1200_reused")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(render_viewer_line, v1e6, 1'000'000, 2400, 1200)
    ->Name("core/render2d/line_1e6_viewer_2400x1200_reused")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(render_viewer_line, v1e5s, 100'000, 1600, 1000)
    ->Name("core/render2d/line_1e5_viewer_1600x1000_reused")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void render_walk_reused(benchmark::State& state, std::size_t n, Shape2 shape) {
    render_reused(state, line_chart(n, shape), n, 1600, 1000);
}
BENCHMARK_CAPTURE(render_walk_reused, walk, 1'000'000, Shape2::Walk)
    ->Name("core/render2d/line_1e6_1600x1000_reused")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(render_walk_reused, noisy, 1'000'000, Shape2::NoisySine)
    ->Name("core/render2d/line_1e6_noisy_sine_1600x1000_reused")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(render_walk_reused, walk7, 10'000'000, Shape2::Walk)
    ->Name("core/render2d/line_1e7_1600x1000_reused")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void render_empty(benchmark::State& state) {
    // The fixed cost of a frame: allocation, canvas, layout, grid, texts, legend.
    const Plot p = line_chart(2);
    for (auto _ : state) {
        Framebuffer fb(1600, 1000);
        render_at(p, fb, 1600, 1000, 1.0);
        benchmark::DoNotOptimize(fb.color().data());
    }
}
BENCHMARK(render_empty)->Name("core/render2d/frame_only_1600x1000")->Unit(benchmark::kMillisecond);

void render_empty_reused(benchmark::State& state) {
    // The same frame drawn into one framebuffer kept by the caller, as the
    // viewer and the export do.
    const Plot p = line_chart(2);
    Framebuffer fb(1, 1);
    for (auto _ : state) {
        render_at(p, fb, 1600, 1000, 1.0);
        benchmark::DoNotOptimize(fb.color().data());
    }
}
BENCHMARK(render_empty_reused)->Name("core/render2d/frame_only_1600x1000_reused")->Unit(benchmark::kMillisecond);

void render_line_window(benchmark::State& state) {
    // Zoomed into 1 % of a 1e6-point line: the cost follows what is visible.
    Plot p = line_chart(1'000'000);
    p.x_window = Window{500.0, 510.0};
    p.range_slider = true;
    for (auto _ : state) {
        Framebuffer fb(1600, 1000);
        render_at(p, fb, 1600, 1000, 1.0);
        benchmark::DoNotOptimize(fb.color().data());
    }
}
BENCHMARK(render_line_window)->Name("core/render2d/line_1e6_window_slider_1600x1000")->Unit(benchmark::kMillisecond);

// A correlated cloud of n normal points.
Plot scatter_cloud(std::size_t n) {
    Plot p;
    p.canvas = p.bg;
    std::mt19937 rng(11);
    std::normal_distribution<float> g(0.0f, 1.0f);
    std::vector<float> xs(n), ys(n);
    for (std::size_t i = 0; i < n; ++i) {
        xs[i] = g(rng);
        ys[i] = 0.6f * xs[i] + g(rng);
    }
    p.add_scatter2d(std::move(xs), std::move(ys), p.resolve_color(std::nullopt), 1.8f, std::string("cloud"), YAxis::Y);
    p.title = "cloud";
    return p;
}

void render_scatter(benchmark::State& state) {
    const std::size_t n = 1'000'000;
    const Plot p = scatter_cloud(n);
    for (auto _ : state) {
        Framebuffer fb(1600, 1000);
        render_at(p, fb, 1600, 1000, 1.0);
        benchmark::DoNotOptimize(fb.color().data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(render_scatter)->Name("core/render2d/scatter_1e6_1600x1000")->Unit(benchmark::kMillisecond);

void render_scatter_reused(benchmark::State& state) {
    const std::size_t n = 1'000'000;
    const Plot p = scatter_cloud(n);
    render_reused(state, p, n, 1600, 1000);
}
BENCHMARK(render_scatter_reused)
    ->Name("core/render2d/scatter_1e6_1600x1000_reused")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void layout(benchmark::State& state) {
    const Plot p = line_chart(10'000);
    for (auto _ : state) {
        Layout2d l = layout_2d(p, 960, 576);
        benchmark::DoNotOptimize(l.x0);
    }
}
BENCHMARK(layout)->Name("core/render2d/layout_960x576")->Unit(benchmark::kMicrosecond);

// A layered-looking graph of n nodes: rows of nodes with labels of varying length.
Plot graph_plot(std::size_t n) {
    Plot p;
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> len(1, 12);
    std::vector<P2> pos(n);
    std::vector<std::string> labels(n);
    const std::size_t per_row = static_cast<std::size_t>(std::sqrt(static_cast<double>(n)));
    for (std::size_t i = 0; i < n; ++i) {
        pos[i] = {static_cast<float>(i % per_row) * 3.0f + static_cast<float>(i / per_row % 2),
                  static_cast<float>(i / per_row) * 2.0f};
        labels[i] = std::string(static_cast<std::size_t>(len(rng)), 'n');
    }
    p.add_graph2d(std::move(pos), std::move(labels), {}, {}, true, std::nullopt, std::nullopt, std::nullopt,
                  std::nullopt);
    return p;
}

void scale_floor(benchmark::State& state) {
    const Plot p = graph_plot(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(graph_scale_floor(p, 2));
}
BENCHMARK(scale_floor)->Name("core/render2d/graph_scale_floor_1e4")->Arg(10'000)->Unit(benchmark::kMillisecond);

void scale_floor_reference(benchmark::State& state) {
    const Plot p = graph_plot(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(detail::graph_scale_floor_reference(p, 2));
}
BENCHMARK(scale_floor_reference)
    ->Name("core/render2d/graph_scale_floor_reference_1e4")
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond);

void graph_layout(benchmark::State& state) {
    // The layout every pointer move over a 1e4-node graph recomputes.
    const Plot p = graph_plot(10'000);
    for (auto _ : state) {
        Layout2d l = layout_2d(p, 1600, 1000);
        benchmark::DoNotOptimize(l.x0);
    }
}
BENCHMARK(graph_layout)->Name("core/render2d/layout_graph_1e4_1600x1000")->Unit(benchmark::kMillisecond);

// Six series of 1e4 samples named as on a dashboard (four share their first
// 20 characters), in a window of 27 x 24 cells of 12 x 24 pixels: too narrow
// for the names, which are shortened apart.
Plot dashboard_1e4() {
    Plot p;
    const char* names[] = {"requests_per_second_eu_west",
                           "requests_per_second_eu_east",
                           "requests_per_second_us_west",
                           "requests_per_second_us_east",
                           "errors",
                           "p99_latency_ms"};
    for (int k = 0; k < 6; ++k) {
        std::vector<float> xs(10'000), ys(10'000);
        for (std::size_t i = 0; i < xs.size(); ++i) {
            xs[i] = static_cast<float>(i);
            ys[i] = 1000.0f - 150.0f * static_cast<float>(k) +
                    100.0f * std::sin(static_cast<float>(i) * 0.01f + static_cast<float>(k));
        }
        p.add_line2d(std::move(xs), std::move(ys), p.resolve_color(std::nullopt), 2.0f, std::string(names[k]),
                     YAxis::Y);
    }
    return p;
}

// The frame geometry (layout and legend) of the narrow window: what every
// change of the chart or the window's size recomputes.
void narrow_geometry(benchmark::State& state) {
    const Plot p = dashboard_1e4();
    for (auto _ : state) {
        FrameGeometry g = frame_geometry(p, 324, 576);
        benchmark::DoNotOptimize(g.legend);
    }
}
BENCHMARK(narrow_geometry)->Name("core/render2d/geometry_six_long_names_324x576")->Unit(benchmark::kMicrosecond);

// The crosshair readout over the finished chart in the narrow window: what
// a pointer move that snaps to another sample draws.
void narrow_readout(benchmark::State& state) {
    Plot p = dashboard_1e4();
    const FrameGeometry g = frame_geometry(p, 324, 576);
    Framebuffer base(1, 1), fb(1, 1);
    render_2d_into(p, base, g, false);
    p.hover2d = static_cast<float>(g.layout.map.x_px(5000.0));
    for (auto _ : state) {
        fb = base;
        draw_crosshair(p, fb, g);
        benchmark::DoNotOptimize(fb.color().data());
    }
}
BENCHMARK(narrow_readout)->Name("core/render2d/readout_six_long_names_324x576")->Unit(benchmark::kMicrosecond);

}  // namespace
