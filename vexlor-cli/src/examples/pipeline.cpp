// The pipeline scene: a layered task graph and a simulated run with one
// step per 1.2 s.
#include "vexlor/pipeline.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "vexlor/dag.hpp"
#include "vexlor_core/fatal.hpp"
#include "vexlor_core/force.hpp"
#include "vexlor_core/layout.hpp"

namespace vexlor::pipeline {

namespace {

// The graph's task count. Every per-task array in this file, and each node list sent to the plot,
// uses this length.
constexpr std::size_t N = TASKS.size();
constexpr float NODE_SEP = 2.0f;
constexpr float RANK_SEP = 3.0f;

// Sends only node colors; edge colors are passed as nullopt.
void apply_state_colors(vexlor_core::Plot& plot, std::size_t graph, const Run& run) {
    const auto colors = run.colors();
    if (!plot.set_graph_colors(graph, {colors.begin(), colors.end()}, std::nullopt)) vexlor_core::fatal("graph handle");
}

}  // namespace

// Each pass over pos rescans every task and checks every edge, so the scan costs about N * N *
// |EDGES|. The resulting order places every task after all its upstream tasks, and tick depends on
// that.
Run::Run() {
    // Kahn's order, always taking the lowest-numbered task whose upstream
    // tasks are all taken.
    std::array<bool, N> taken{};
    for (std::size_t pos = 0; pos < N; ++pos) {
        for (std::size_t t = 0; t < N; ++t) {
            if (taken[t]) continue;
            const bool ready = std::ranges::all_of(
                EDGES, [&](const vexlor_core::EdgeIdx& e) { return e.second != t || taken[e.first]; });
            if (ready) {
                order[pos] = t;
                taken[t] = true;
                break;
            }
        }
    }
    // Every task starts Pending; a run only moves tasks through Running into Done or Failed.
    states.fill(State::Pending);
}

// A run stays active while some position in order is still unscanned or any task is Running.
bool Run::active() const { return next < N || std::ranges::find(states, State::Running) != states.end(); }

// At most one step happens per call, however large dt_ms is. The call returns true only when task
// states changed or the run was reset, which tells callers to recolor.
bool Run::tick(double dt_ms) {
    clock += dt_ms;
    if (active()) {
        if (clock < STEP_MS) return false;
        clock -= STEP_MS;
        // All running tasks finish together at the step. FAILING_TASK becomes Failed and every
        // other task becomes Done.
        for (std::size_t t = 0; t < N; ++t)
            if (states[t] == State::Running) states[t] = t == FAILING_TASK ? State::Failed : State::Done;
        if (next >= N) return true;
        // Only one task starts per step. A task is ready only when every upstream task is Done, so
        // a Failed or never-started upstream task blocks it.
        for (std::size_t pos = next; pos < N; ++pos) {
            const std::size_t t = order[pos];
            const bool ready = std::ranges::all_of(
                EDGES, [&](const vexlor_core::EdgeIdx& e) { return e.second != t || states[e.first] == State::Done; });
            if (ready) {
                states[t] = State::Running;
                // Positions between the old next and pos are skipped for good. Because order is
                // topological and nothing else is running, a task that isn't ready at this point
                // can only be blocked by a Failed or skipped upstream task, so it could never
                // start anyway.
                next = pos + 1;
                return true;
            }
        }
        // No task further along order can start, so the run winds down once the tasks now running
        // finish.
        next = N;
        return true;
    }
    // Once the run is inactive, clock counts the rest, which includes any remainder left by the
    // last step.
    if (clock < REST_MS) return false;
    // The time past the rest is dropped: the fresh run starts at 0.
    *this = Run();
    return true;
}

std::array<vexlor_core::Rgb, N> Run::colors() const {
    std::array<vexlor_core::Rgb, N> out{};
    for (std::size_t t = 0; t < N; ++t) out[t] = color_of(states[t]);
    return out;
}

// The count in on_event subtracts one from this result's true entries, treating the hovered task
// itself as one of them.
std::vector<bool> waits_on(std::size_t task) { return dag::upstream_of(N, EDGES, task); }

void highlight(vexlor_core::Plot& plot, std::size_t graph, const Run& run, std::optional<std::size_t> task) {
    const auto base = run.colors();
    std::vector<vexlor_core::Rgb> nodes(base.begin(), base.end());
    std::optional<std::vector<vexlor_core::Rgb>> edges;
    if (task) {
        const std::vector<bool> up = waits_on(*task);
        for (std::size_t t = 0; t < N; ++t)
            if (!up[t]) nodes[t] = dag::dim(nodes[t]);
        edges.emplace();
        // An edge is lit only when both of its endpoints are in the hovered task's upstream set;
        // every other edge is dark.
        for (const auto& [from, to] : EDGES) edges->push_back(up[from] && up[to] ? LIT_EDGE : DARK_EDGE);
    }
    if (!plot.set_graph_colors(graph, std::move(nodes), std::move(edges))) vexlor_core::fatal("graph handle");
}

std::size_t build(vexlor_core::Plot& plot) {
    const auto layout = vexlor_core::layout::LayeredLayout::with_labels(N, EDGES, vexlor_core::layout::RankDir::TB,
                                                                        TASKS, NODE_SEP, RANK_SEP);
    // The scene's own small graph is far below every layout limit.
    if (!layout) vexlor_core::fatal(vexlor_core::layout::message(layout.error()));
    const Run fresh;
    const auto colors = fresh.colors();
    std::vector<std::string> labels(TASKS.begin(), TASKS.end());
    std::vector<vexlor_core::NodeShape> shapes(N, vexlor_core::NodeShape::Rounded);
    // The last task in TASKS is drawn as an ellipse and all others as rounded boxes.
    shapes[N - 1] = vexlor_core::NodeShape::Ellipse;
    const std::size_t graph = plot.add_graph2d(layout->positions, std::move(labels), {colors.begin(), colors.end()},
                                               {EDGES.begin(), EDGES.end()}, true, std::move(shapes), std::nullopt,
                                               std::pair{layout->route_points, layout->route_starts}, std::nullopt);
    // Empty graphs that only give the legend its named swatches.
    for (const LegendRow& row : LEGEND)
        plot.add_graph2d({}, {}, {color_of(row.state)}, {}, true, std::nullopt, std::nullopt, std::nullopt,
                         std::string(row.label));
    // The task graph is added before the legend graphs, and its handle is the one returned.
    return graph;
}

void tick(Run& run, std::size_t graph, vexlor_tui::state::PlotState& state, double dt_ms) {
    // Recolors only after a step or a reset, leaving the plot untouched on calls that just
    // accumulate time.
    if (!run.tick(dt_ms)) return;
    apply_state_colors(state.plot_mut(), graph, run);
}

void on_event(const Run& run, std::size_t graph, vexlor_tui::state::PlotState& state,
              const vexlor_tui::PlotEvent& event) {
    const auto* hover = std::get_if<vexlor_tui::PlotEvent::HoverChanged>(&event.kind);
    if (!hover) return;
    const std::optional<vexlor_core::Element>& e = hover->element;
    // Only nodes with an index below N are treated as tasks. Any other hover, including leaving
    // all elements, restores the plain colors and clears the overlay.
    if (e && e->is_node() && e->index < N) {
        highlight(state.plot_mut(), graph, run, e->index);
        const std::vector<bool> up = waits_on(e->index);
        // With two upstream tasks marked besides the hovered one, count is 3 - 1 = 2.
        const auto count = static_cast<std::size_t>(std::count(up.begin(), up.end(), true)) - 1;
        vexlor_tui::state::OverlaySpan span;
        span.text = fmt::format(" {} \u00b7 waits on {} ", TASKS[e->index], count);
        span.style.fg = CAPTION_FG;
        span.row = 0;
        span.col = 2;
        state.set_overlay({std::move(span)});
        return;
    }
    highlight(state.plot_mut(), graph, run, std::nullopt);
    state.set_overlay({});
}

interactive::Hooks hooks(std::shared_ptr<Run> run, std::size_t graph) {
    interactive::Hooks h;
    // Both hooks capture the shared_ptr by value, so the Run stays alive for as long as either
    // hook does.
    h.on_tick = [run, graph](vexlor_tui::state::PlotState& state, double dt) { tick(*run, graph, state, dt); };
    h.on_event = [run, graph](vexlor_tui::state::PlotState& state, const vexlor_tui::PlotEvent& event) {
        on_event(*run, graph, state, event);
    };
    h.pick = true;
    h.spin = false;
    return h;
}

std::expected<void, IoError> run(const ExampleArgs& args, examples::Output output, const examples::Drivers& drivers) {
    vexlor_core::Plot plot;
    const std::size_t graph = build(plot);
    auto shared = std::make_shared<Run>();
    return examples::route_animated(
        std::move(plot), args, std::move(output),
        [&](vexlor_core::Plot& p) {
            // Each call passes exactly STEP_MS, so every tick performs one step. The colors are
            // then applied once, from the state after STILL_STEPS steps.
            for (std::size_t i = 0; i < STILL_STEPS; ++i) shared->tick(STEP_MS);
            apply_state_colors(p, graph, *shared);
        },
        [&](vexlor_core::Plot&) { return hooks(shared, graph); }, drivers);
}

}  // namespace vexlor::pipeline
