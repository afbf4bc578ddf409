// The full-screen interactive viewer: takes the terminal over, switches mouse
// reporting on and runs the viewer loop (tick, draw, wait up to 33 ms for
// input, route it) until q, Esc or Control-C; the terminal is given back on
// every way out, signals and fatal errors included.
//
// Consumed by: the entry (chart subcommands), follow mode, dag, the example
// scenes (through Hooks).
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string_view>

#include "vexlor/io_error.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_term/detect.hpp"
#include "vexlor_tui/backend.hpp"
#include "vexlor_tui/input.hpp"
#include "vexlor_tui/plot_event.hpp"
#include "vexlor_tui/state.hpp"

namespace vexlor::interactive {

// How a caller customises the viewer. Every callback gets the viewer state;
// to change the chart it goes through PlotState::plot_mut (or edit_plot when
// it may find nothing to change). Callbacks that share data hold one
// std::shared_ptr to it.
struct Hooks {
    // Once per pass, before the auto-spin and the draw; milliseconds since
    // the previous pass, at most 250.
    std::function<void(vexlor_tui::state::PlotState&, double elapsed_ms)> on_tick;
    // Key presses the loop does not handle itself; true consumes the key.
    std::function<bool(vexlor_tui::state::PlotState&, const vexlor_tui::KeyCode&)> on_key;
    // Every event the viewer state reports.
    std::function<void(vexlor_tui::state::PlotState&, const vexlor_tui::PlotEvent&)> on_event;
    // After the draw: true when the tick left work waiting (rows of a
    // stream), so the pass waits for input only for what is left of
    // PASS_WAIT_MS since it began, and a slow frame does not slow the stream.
    std::function<bool()> behind;
    bool pick = false;  // element picking: clicks and hovers report nodes and edges
    bool spin = false;  // auto-spin, paused and resumed with Space
};

// Mouse reporting on (presses, drags, all motion, urxvt and SGR coordinates)
// and off again, in reverse order.
inline constexpr std::string_view MOUSE_ON = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1015h\x1b[?1006h";
inline constexpr std::string_view MOUSE_OFF = "\x1b[?1006l\x1b[?1015l\x1b[?1003l\x1b[?1002l\x1b[?1000l";

// The longest elapsed time handed to on_tick, in milliseconds: an animation
// does not jump after a stall.
inline constexpr double MAX_ELAPSED_MS = 250.0;
// How long one pass waits for input (a pass with work waiting: until this
// long after it began).
inline constexpr int PASS_WAIT_MS = 33;
// Events already waiting are routed together before the next draw, at most
// this many, so a slow frame never leaves a backlog of pointer reports.
inline constexpr int MAX_EVENTS_PER_PASS = 256;

// The viewer state options of the viewer: next image id, interaction scale
// 0.5, cell size from the terminal, auto-spin and picking from the hooks,
// hover readout and node dragging on, the given render path.
vexlor_tui::state::PlotStateOptions viewer_options(vexlor_term::RenderMode mode, const Hooks& hooks);

// Runs the viewer on the controlling terminal until a quit key: the chart
// goes into a viewer state, the widget is confined to at most `width`
// columns and `height` rows at the top left when given. Mouse set-up, draw,
// wait and read errors end it and are returned after the terminal is
// restored. A terminal that cannot be taken over is a fatal internal error.
std::expected<void, IoError> run_with(vexlor_core::Plot plot, vexlor_term::RenderMode mode,
                                      std::optional<std::uint16_t> width, std::optional<std::uint16_t> height,
                                      Hooks hooks);

// The loop of run_with on a terminal already taken over: mouse on, passes
// until a quit key or an error, then mouse off, image deleted, terminal
// restored (backend.restore()), cursor shown; also when an exception leaves.
std::expected<void, IoError> run_on(vexlor_tui::Backend& backend, vexlor_tui::state::PlotState state,
                                    std::optional<std::uint16_t> width, std::optional<std::uint16_t> height,
                                    Hooks hooks);

}  // namespace vexlor::interactive
