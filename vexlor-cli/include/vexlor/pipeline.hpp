// The pipeline scene: a nightly forecasting workflow of nine tasks drawn as
// a layered graph of boxes, with a simulated run playing on it: one task
// step every 1.2 s, train_model always failing, and a fresh run after a
// 2.6 s rest. Hovering a task lights up everything it waits on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "vexlor/cli.hpp"
#include "vexlor/examples.hpp"
#include "vexlor/interactive.hpp"
#include "vexlor/io_error.hpp"
#include "vexlor_core/color.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_tui/state.hpp"

namespace vexlor::pipeline {

inline constexpr std::array<std::string_view, 9> TASKS = {
    "fetch_prices",   "fetch_weather", "clean_prices", "clean_weather", "join_frames",
    "build_features", "train_model",   "backtest",     "publish",
};

// (upstream, downstream): the downstream task waits on the upstream one.
inline constexpr std::array<vexlor_core::EdgeIdx, 10> EDGES = {{
    {0, 2},
    {1, 3},
    {2, 4},
    {3, 4},
    {4, 5},
    {5, 6},
    {5, 7},
    {6, 8},
    {7, 8},
    {2, 7},
}};

enum class State : std::uint8_t { Pending = 0, Running = 1, Done = 2, Failed = 3 };

inline constexpr std::array<vexlor_core::Rgb, 4> STATE_COLORS = {{
    {58, 64, 84},     // pending
    {69, 200, 209},   // running
    {25, 158, 112},   // done
    {230, 103, 103},  // failed
}};

inline constexpr vexlor_core::Rgb color_of(State s) { return STATE_COLORS[static_cast<std::size_t>(s)]; }

struct LegendRow {
    std::string_view label;
    State state;
};
inline constexpr std::array<LegendRow, 4> LEGEND = {{
    {"done", State::Done},
    {"running", State::Running},
    {"failed", State::Failed},
    {"pending", State::Pending},
}};

inline constexpr std::size_t FAILING_TASK = 6;  // train_model
inline constexpr double STEP_MS = 1200.0;       // one task step
inline constexpr double REST_MS = 2600.0;       // pause before a fresh run
inline constexpr std::size_t STILL_STEPS = 8;

inline constexpr vexlor_core::Rgb LIT_EDGE{170, 175, 185};
inline constexpr vexlor_core::Rgb DARK_EDGE{40, 45, 60};
inline constexpr vexlor_core::Rgb CAPTION_FG{205, 210, 220};

// One simulated run.
class Run {
public:
    // All pending, the start order computed, the clock at 0.
    Run();

    // Advances the clock by `dt_ms`; true when the states changed (a step,
    // or a fresh run after the rest).
    bool tick(double dt_ms);
    // The state colour of each task, in task order.
    std::array<vexlor_core::Rgb, TASKS.size()> colors() const;

    std::array<std::size_t, TASKS.size()> order{};  // start order: lowest ready task first
    std::size_t next = 0;                           // position in `order` to look from
    double clock = 0.0;                             // ms since the last step
    std::array<State, TASKS.size()> states{};

private:
    bool active() const;
};

// The tasks `task` waits on, directly or not, with the task itself.
std::vector<bool> waits_on(std::size_t task);

// Recolours the task graph: with a task, it and what it waits on keep their
// state colours, the rest are dimmed, edges between two of them are lit and
// every other edge is dark; without, the plain state colours and default
// edges.
void highlight(vexlor_core::Plot& plot, std::size_t graph, const Run& run, std::optional<std::size_t> task);

// Lays the tasks out top to bottom and adds the task graph (trace 0, all
// pending) and one empty named trace per legend row; the graph's handle.
std::size_t build(vexlor_core::Plot& plot);

// The tick hook's body: a state change shows the plain state colours.
void tick(Run& run, std::size_t graph, vexlor_tui::state::PlotState& state, double dt_ms);
// The event hook's body: a hovered task shows what it waits on and the
// caption " {task} · waits on {n} "; anything else clears both. Other events
// are ignored.
void on_event(const Run& run, std::size_t graph, vexlor_tui::state::PlotState& state,
              const vexlor_tui::PlotEvent& event);

// The scene's hooks sharing `run`: picking on, no spin.
interactive::Hooks hooks(std::shared_ptr<Run> run, std::size_t graph);

// The scene: eight steps of the run for a still output, else the run
// looping in the viewer or the recording.
std::expected<void, IoError> run(const ExampleArgs& args, examples::Output output,
                                 const examples::Drivers& drivers = examples::Drivers::system());

}  // namespace vexlor::pipeline
