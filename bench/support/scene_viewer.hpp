// Viewer passes of an example scene at 200 x 50 cells, shared by the scene
// benchmarks: a terminal that swallows what it is sent, and the loop that
// ticks the scene and composes a frame each pass.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <expected>
#include <optional>

#include "vexlor_tui/state.hpp"
#include "vexlor_tui/terminal.hpp"
#include "vexlor_tui/widget.hpp"

namespace vexlor_bench {

using vexlor_tui::state::PlotState;

inline constexpr std::uint16_t COLS = 200;
inline constexpr std::uint16_t ROWS = 50;

// A terminal that swallows what it is sent.
class NullBackend final : public vexlor_tui::Backend {
public:
    std::error_code write(std::string_view) override { return {}; }
    std::error_code flush() override { return {}; }
    std::expected<vexlor_tui::TermSize, std::error_code> size() override { return vexlor_tui::TermSize{COLS, ROWS}; }
    std::expected<std::optional<vexlor_tui::Event>, std::error_code> poll_event(std::chrono::milliseconds) override {
        return std::nullopt;
    }
    void restore() override {}
};

// Viewer passes at 200 x 50 cells of 12 x 24 pixels (a 2400 x 1200 frame):
// the scene's tick (33 ms), the auto-spin step when `spin` (which draws at
// the interaction scale 0.5), else one change at full scale, then the draw,
// which composes the frame (render, compress, encode). `tick` is the scene's
// tick hook.
template <class Tick>
inline void viewer_passes(benchmark::State& bench, vexlor_core::Plot plot, Tick tick, bool spin) {
    vexlor_tui::state::PlotStateOptions o;
    o.mode = vexlor_term::RenderMode::Placeholder;
    o.cell_px = std::pair<std::uint16_t, std::uint16_t>{12, 24};
    o.image_id = 4242;
    o.auto_spin = spin;
    PlotState state(std::move(plot), o);
    state.in_tmux = false;
    NullBackend backend;
    vexlor_tui::Terminal terminal(backend);
    const vexlor_tui::widget::PlotWidget widget;
    const auto draw = [&](vexlor_tui::Rect area, vexlor_tui::Buffer& buffer) { widget.render(area, buffer, state); };
    (void)terminal.draw(draw);
    for (auto _ : bench) {
        tick(state, 1000.0 / 30.0);
        if (spin)
            state.tick();
        else
            state.mark_changed();
        if (terminal.draw(draw)) bench.SkipWithError("draw failed");
    }
    bench.SetItemsProcessed(bench.iterations());
    bench.counters["frame_scale"] = state.frame_key ? state.frame_key->scale : 0.0;
}

}  // namespace vexlor_bench
