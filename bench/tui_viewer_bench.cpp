// The interactive viewer's pass while the user drags, at 200 x 50 cells of
// 12 x 24 pixels (a 2400 x 1200 frame): the drag event, the widget drawing
// the state (which composes the new frame: render, compress, encode) and
// the redraw diff written to a terminal. items_per_second is frames per
// second. The idle pass draws an unchanged state and must write nothing.
// draw_only times the drawing of such a frame alone, for the share of a
// pass spent outside drawing.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "vexlor_core/draw2d.hpp"
#include "vexlor_core/frame_geometry.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_tui/state.hpp"
#include "vexlor_tui/terminal.hpp"
#include "vexlor_tui/widget.hpp"

namespace {

using vexlor_tui::state::PlotState;

constexpr std::uint16_t COLS = 200;
constexpr std::uint16_t ROWS = 50;

// CPU time of the whole process (every pool thread), milliseconds.
double process_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Reports the process's CPU time per iteration (all threads together): the
// cost of a frame on a machine shared with others, where the wall time only
// shows how much of it ran at once.
class CpuPerFrame {
public:
    explicit CpuPerFrame(benchmark::State& bench) : bench_(bench), start_(process_cpu_ms()) {}
    ~CpuPerFrame() {
        const auto n = static_cast<double>(std::max<benchmark::IterationCount>(bench_.iterations(), 1));
        bench_.counters["cpu_ms_per_frame"] = (process_cpu_ms() - start_) / n;
    }
    CpuPerFrame(const CpuPerFrame&) = delete;
    CpuPerFrame& operator=(const CpuPerFrame&) = delete;

private:
    benchmark::State& bench_;
    double start_;
};

// A terminal that counts what it is sent.
class CountingBackend final : public vexlor_tui::Backend {
public:
    std::size_t bytes = 0;
    std::error_code write(std::string_view b) override {
        bytes += b.size();
        return {};
    }
    std::error_code flush() override { return {}; }
    std::expected<vexlor_tui::TermSize, std::error_code> size() override { return vexlor_tui::TermSize{COLS, ROWS}; }
    std::expected<std::optional<vexlor_tui::Event>, std::error_code> poll_event(std::chrono::milliseconds) override {
        return std::nullopt;
    }
    void restore() override {}
};

vexlor_core::Plot line_1e5() {
    vexlor_core::Plot p;
    std::vector<float> xs(100000), ys(100000);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        xs[i] = static_cast<float>(i);
        ys[i] = std::sin(static_cast<float>(i) * 0.001f) + 0.1f * std::sin(static_cast<float>(i) * 0.37f);
    }
    p.add_line2d(std::move(xs), std::move(ys), vexlor_core::Rgb{230, 80, 120}, 2.0f, std::string("signal"),
                 vexlor_core::YAxis::Y);
    return p;
}

vexlor_core::Plot scatter3d_1e5() {
    vexlor_core::Plot p;
    std::vector<vexlor_core::P3> pts(100000);
    std::uint32_t s = 12345;
    const auto next = [&] {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / 16777216.0f - 0.5f;
    };
    for (auto& q : pts) q = {next(), next(), next()};
    p.add_scatter3d(std::move(pts), vexlor_core::Rgb{90, 200, 230}, 2.0f, std::string("cloud"));
    return p;
}

PlotState viewer_state(vexlor_core::Plot plot) {
    vexlor_tui::state::PlotStateOptions o;
    o.mode = vexlor_term::RenderMode::Placeholder;
    o.cell_px = std::pair<std::uint16_t, std::uint16_t>{12, 24};
    o.image_id = 4242;
    PlotState s(std::move(plot), o);
    s.in_tmux = false;
    return s;
}

vexlor_tui::MouseEvent mouse(vexlor_tui::MouseKind kind, std::uint16_t col, std::uint16_t row) {
    return vexlor_tui::MouseEvent{kind, vexlor_tui::MouseButton::Left, col, row, vexlor_tui::KeyModifiers::None};
}

// One pass per iteration: a drag of one cell (back and forth), then the draw.
void drag_passes(benchmark::State& bench, vexlor_core::Plot plot) {
    PlotState state = viewer_state(std::move(plot));
    CountingBackend backend;
    vexlor_tui::Terminal terminal(backend);
    const vexlor_tui::widget::PlotWidget widget;
    const auto draw = [&](vexlor_tui::Rect area, vexlor_tui::Buffer& buffer) { widget.render(area, buffer, state); };
    (void)terminal.draw(draw);
    state.handle_event(mouse(vexlor_tui::MouseKind::Down, 100, 25));
    std::uint16_t col = 100;
    std::int64_t frames = 0;
    const CpuPerFrame cpu(bench);
    for (auto _ : bench) {
        col = col == 100 ? 101 : 100;
        state.handle_event(mouse(vexlor_tui::MouseKind::Drag, col, 25));
        const std::uint64_t before = state.frame_key ? state.frame_key->generation : 0;
        if (terminal.draw(draw)) bench.SkipWithError("draw failed");
        frames += state.frame_key && state.frame_key->generation != before ? 1 : 0;
    }
    bench.SetItemsProcessed(frames);
    bench.counters["frame_scale"] = state.frame_key ? state.frame_key->scale : 0.0;
    bench.counters["bytes_per_frame"] =
        benchmark::Counter(static_cast<double>(backend.bytes), benchmark::Counter::kAvgIterations);
}

void BM_drag_line_1e5(benchmark::State& bench) { drag_passes(bench, line_1e5()); }

// The drawing alone of a drag pass (geometry and the 2400 x 1200 chart, into
// a kept framebuffer): a drag pass minus this is what the viewer spends
// outside drawing, on compressing, encoding and the terminal.
void drawing_only(benchmark::State& bench, const vexlor_core::Plot& plot) {
    vexlor_core::Framebuffer fb(1, 1);
    const std::size_t w = std::size_t{COLS} * 12, h = std::size_t{ROWS} * 24;
    const CpuPerFrame cpu(bench);
    for (auto _ : bench) vexlor_core::render_2d_into(plot, fb, vexlor_core::frame_geometry(plot, w, h), false);
}

// A line of n samples at x = 0, 1, ...: a slow wave with a fast ripple.
vexlor_core::Plot wave_line(std::size_t n) {
    vexlor_core::Plot p;
    std::vector<float> xs(n), ys(n);
    for (std::size_t i = 0; i < n; ++i) {
        xs[i] = static_cast<float>(i);
        ys[i] = std::sin(static_cast<float>(i) * 0.0001f) + 0.1f * std::sin(static_cast<float>(i) * 0.37f);
    }
    p.add_line2d(std::move(xs), std::move(ys), vexlor_core::Rgb{230, 80, 120}, 2.0f, std::string("signal"),
                 vexlor_core::YAxis::Y);
    return p;
}

vexlor_core::Plot line_1e6() { return wave_line(1000000); }

// One pass per iteration after one input event, then the draw; frames counts
// the passes that composed a new image.
template <typename Step>
void event_passes(benchmark::State& bench, vexlor_core::Plot plot, Step step) {
    PlotState state = viewer_state(std::move(plot));
    CountingBackend backend;
    vexlor_tui::Terminal terminal(backend);
    const vexlor_tui::widget::PlotWidget widget;
    const auto draw = [&](vexlor_tui::Rect area, vexlor_tui::Buffer& buffer) { widget.render(area, buffer, state); };
    (void)terminal.draw(draw);
    std::int64_t i = 0, frames = 0;
    const CpuPerFrame cpu(bench);
    for (auto _ : bench) {
        step(state, i++);
        const auto before = state.frame_key;
        if (terminal.draw(draw)) bench.SkipWithError("draw failed");
        frames += state.frame_key != before ? 1 : 0;
    }
    bench.SetItemsProcessed(frames);
    bench.counters["frames"] = static_cast<double>(frames);
}

// The pointer moves one cell over a 1e6-point line: the crosshair readout follows it.
void BM_hover_line_1e6(benchmark::State& bench) {
    event_passes(bench, line_1e6(), [](PlotState& s, std::int64_t i) {
        const auto col = static_cast<std::uint16_t>(100 + (i & 1));
        s.handle_event(vexlor_tui::MouseEvent{vexlor_tui::MouseKind::Moved, vexlor_tui::MouseButton::Left, col, 25,
                                              vexlor_tui::KeyModifiers::None});
    });
}

// A Left arrow on a 2D line: it turns a 3D camera, which a 2D chart does not show.
void BM_left_arrow_line_1e6(benchmark::State& bench) {
    event_passes(bench, line_1e6(), [](PlotState& s, std::int64_t) {
        s.handle_event(vexlor_tui::KeyEvent{vexlor_tui::KeyCode::named(vexlor_tui::KeyCode::Kind::Left),
                                            vexlor_tui::KeyModifiers::None, vexlor_tui::KeyKind::Press});
    });
}
void BM_drag_scatter3d_1e5(benchmark::State& bench) { drag_passes(bench, scatter3d_1e5()); }
void BM_drag_line_1e6(benchmark::State& bench) { drag_passes(bench, line_1e6()); }
// The whole of a 1e7-point line in view while it is dragged: some 4,000
// samples to a pixel column, stroked along the line's column path.
void BM_drag_line_1e7(benchmark::State& bench) { drag_passes(bench, wave_line(10000000)); }
void BM_draw_line_1e5(benchmark::State& bench) { drawing_only(bench, line_1e5()); }
void BM_draw_line_1e6(benchmark::State& bench) { drawing_only(bench, line_1e6()); }

// The wheel over the right end of a 1e7-point line (the 1e6 line's wave,
// ten times as long) zoomed into its last 1%: each pass zooms in or out one
// step there (so every pass composes a new frame) and draws; frames per
// second is items_per_second. The pass costs what the visible samples cost
// (draw_only_line_1e5 draws as many), not the series' length.
void BM_wheel_zoom_line_1e7(benchmark::State& bench) {
    constexpr std::size_t N = 10000000;
    vexlor_core::Plot p = wave_line(N);
    p.x_window = vexlor_core::Window{0.99 * N, static_cast<double>(N - 1)};
    event_passes(bench, std::move(p), [](PlotState& s, std::int64_t i) {
        const auto kind = (i & 1) ? vexlor_tui::MouseKind::ScrollDown : vexlor_tui::MouseKind::ScrollUp;
        s.handle_event(
            vexlor_tui::MouseEvent{kind, vexlor_tui::MouseButton::Left, 180, 20, vexlor_tui::KeyModifiers::None});
    });
}

// A pass with nothing changed: the widget redraws the same cells, the diff
// finds none, and not a byte reaches the terminal.
void BM_idle_pass(benchmark::State& bench) {
    PlotState state = viewer_state(line_1e5());
    CountingBackend backend;
    vexlor_tui::Terminal terminal(backend);
    const vexlor_tui::widget::PlotWidget widget;
    const auto draw = [&](vexlor_tui::Rect area, vexlor_tui::Buffer& buffer) { widget.render(area, buffer, state); };
    (void)terminal.draw(draw);
    const std::size_t after_first = backend.bytes;
    for (auto _ : bench) {
        if (terminal.draw(draw)) bench.SkipWithError("draw failed");
    }
    if (backend.bytes != after_first) bench.SkipWithError("an idle pass wrote to the terminal");
    bench.counters["idle_bytes"] = static_cast<double>(backend.bytes - after_first);
}

}  // namespace

BENCHMARK(BM_drag_line_1e5)->Name("tui/viewer/drag_line_1e5_200x50")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_drag_line_1e6)->Name("tui/viewer/drag_line_1e6_200x50")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_drag_line_1e7)->Name("tui/viewer/drag_line_1e7_200x50")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_draw_line_1e5)->Name("tui/viewer/draw_only_line_1e5_200x50")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_draw_line_1e6)->Name("tui/viewer/draw_only_line_1e6_200x50")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_drag_scatter3d_1e5)
    ->Name("tui/viewer/drag_scatter3d_1e5_200x50")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_hover_line_1e6)->Name("tui/viewer/hover_line_1e6_200x50")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_left_arrow_line_1e6)
    ->Name("tui/viewer/left_arrow_line_1e6_200x50")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_wheel_zoom_line_1e7)
    ->Name("tui/viewer/wheel_zoom_line_1e7_200x50")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_idle_pass)->Name("tui/viewer/idle_pass_200x50")->Unit(benchmark::kMicrosecond);
