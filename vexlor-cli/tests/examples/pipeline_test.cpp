// The pipeline scene: the run's step table, the built graph and legend, and
// the "waits on" highlight driven through the hooks.
#include "vexlor/pipeline.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene_state.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/legend.hpp"

namespace vexlor::pipeline {
namespace {

using vexlor_core::Element;
using vexlor_core::Rgb;
using vexlor_tui::PlotEvent;
using vexlor_tui::state::PlotState;

using testing_support::state_of;

// States as letters: p pending, r running, d done, f failed.
std::string letters(const pipeline::Run& run) {
    // Each State is used as an index into "prdf", so State's values must be 0 to 3 in the order
    // pending, running, done, failed.
    std::string s;
    for (State st : run.states) s += "prdf"[static_cast<std::size_t>(st)];
    return s;
}

// Live sets up what the viewer would hold: a built plot inside a PlotState, a shared Run and the
// hooks made for both, so a test can send ticks and hover events and read the result.
struct Live {
    // The Run is shared with the hooks, so a test that ticks live.run directly changes what the
    // hooks later draw.
    std::shared_ptr<Run> run = std::make_shared<Run>();
    std::size_t graph = 0;
    interactive::Hooks hooks;
    std::unique_ptr<PlotState> state;

    Live() {
        vexlor_core::Plot plot;
        // build has to come first: hooks needs the trace index of the task graph that build
        // returns.
        graph = build(plot);
        hooks = pipeline::hooks(run, graph);
        // The plot is moved into the state only after build has returned the index; from here on,
        // the plot is read through state->plot().
        state = std::make_unique<PlotState>(state_of(std::move(plot)));
    }
    // The trace is looked up afresh on each call, so it shows whatever the hooks last wrote.
    const vexlor_core::Graph2d& g() const { return *state->plot().traces.at(graph).as<vexlor_core::Graph2d>(); }
    // A hover is sent as a HoverChanged event through on_event; std::nullopt means the pointer
    // left every element.
    void hover(std::optional<Element> e) { hooks.on_event(*state, PlotEvent{PlotEvent::HoverChanged{e}}); }
    // Gives "" when the hooks have shown no caption.
    std::string caption() const { return state->overlay.empty() ? "" : state->overlay[0].text; }
};

// A fresh Run: order is the plain index order, no step taken, clock at zero.
TEST(PipelineRun, StartsInIndexOrderAllPending) {
    const pipeline::Run r;
    EXPECT_EQ(r.order, (std::array<std::size_t, 9>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(r.next, 0u);
    EXPECT_EQ(r.clock, 0.0);
    EXPECT_EQ(letters(r), "ppppppppp");
}

// One Run goes through every row, so each row's dt adds to the clock left by the row before; tick
// answers whether any state changed.
TEST(PipelineRun, StepTable) {
    // One tick per row on one run; what it answers and leaves behind.
    struct Case {
        std::string name;
        double dt;
        bool changed;
        std::string states;
        double clock;
    };
    // Worked: 1199 ms changes nothing; +1 reaches 1200, one step, clock 0; 1300 ms takes one step
    // only and keeps 100; +1100 makes 1200 again. After the last step the run rests: 2599 ms
    // changes nothing, and +500 (3099 ≥ 2600) starts a fresh run with clock 0.
    const std::vector<Case> cases = {
        {"1199 ms: nothing yet", 1199.0, false, "ppppppppp", 1199.0},
        {"crossing 1200 ms starts fetch_prices", 1.0, true, "rpppppppp", 0.0},
        {"1300 ms at once: one step, 100 ms kept", 1300.0, true, "drppppppp", 100.0},
        {"one ready task at a time", 1100.0, true, "ddrpppppp", 0.0},
        {"step 4", 1200.0, true, "dddrppppp", 0.0},
        {"step 5", 1200.0, true, "ddddrpppp", 0.0},
        {"step 6", 1200.0, true, "dddddrppp", 0.0},
        {"train_model starts", 1200.0, true, "ddddddrpp", 0.0},
        {"train_model fails, backtest starts", 1200.0, true, "ddddddfrp", 0.0},
        {"backtest done, publish passed over", 1200.0, true, "ddddddfdp", 0.0},
        {"resting: 2599 ms", 2599.0, false, "ddddddfdp", 2599.0},
        // The time past the rest is dropped: the fresh run starts at 0.
        {"a fresh run after 2600 ms", 500.0, true, "ppppppppp", 0.0},
        {"and it runs again", 1200.0, true, "rpppppppp", 0.0},
    };
    // Default-constructed, so it starts like the run in the test above.
    pipeline::Run r;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r.tick(c.dt), c.changed);
        EXPECT_EQ(letters(r), c.states);
        EXPECT_DOUBLE_EQ(r.clock, c.clock);
    }
}

// Eight steps of 1200 ms each reach the frame the still output shows: six tasks done, train_model
// failed, backtest running, publish pending.
TEST(PipelineRun, EightStepsAreTheStillFrame) {
    pipeline::Run r;
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(r.tick(1200.0));
    EXPECT_EQ(letters(r), "ddddddfrp");
    // colors gives one colour per task from its state: done, failed, running and pending each have
    // their own colour.
    const auto colors = r.colors();
    for (std::size_t t = 0; t < 6; ++t) EXPECT_EQ(colors[t], (Rgb{25, 158, 112})) << t;
    EXPECT_EQ(colors[6], (Rgb{230, 103, 103}));
    EXPECT_EQ(colors[7], (Rgb{69, 200, 209}));
    EXPECT_EQ(colors[8], (Rgb{58, 64, 84}));
    // A ninth step finishes backtest; publish stays pending, and a 2600 ms rest then starts a
    // fresh all-pending run.
    ASSERT_TRUE(r.tick(1200.0));
    EXPECT_EQ(letters(r), "ddddddfdp");
    ASSERT_TRUE(r.tick(2600.0));
    EXPECT_EQ(letters(r), "ppppppppp");
}

// build adds the task graph as trace 0 and then four legend rows, five traces in all, and returns
// the graph's index.
TEST(PipelineScene, BuildsTheTaskGraphAndTheLegend) {
    vexlor_core::Plot plot;
    const std::size_t graph = build(plot);
    EXPECT_EQ(graph, 0u);
    ASSERT_EQ(plot.traces.size(), 5u);
    const auto* g = plot.traces[0].as<vexlor_core::Graph2d>();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->labels, (std::vector<std::string>(TASKS.begin(), TASKS.end())));
    // A freshly built graph shows all nine tasks in the pending colour.
    EXPECT_EQ(g->node_colors, std::vector<Rgb>(9, Rgb{58, 64, 84}));
    EXPECT_EQ(g->edges, (std::vector<vexlor_core::EdgeIdx>(EDGES.begin(), EDGES.end())));
    EXPECT_TRUE(g->directed);
    EXPECT_FALSE(g->name);
    EXPECT_FALSE(g->edge_colors);
    // Node shapes are set per task: the last task is an ellipse, the other eight are rounded.
    ASSERT_TRUE(g->node_shapes);
    for (std::size_t t = 0; t < 9; ++t)
        EXPECT_EQ((*g->node_shapes)[t], t == 8 ? vexlor_core::NodeShape::Ellipse : vexlor_core::NodeShape::Rounded);
    EXPECT_EQ(g->route_starts.size(), 10u);
    // Top to bottom: every task lies below the tasks it waits on.
    for (const auto& [up, down] : EDGES) EXPECT_NE(g->positions[up][1], g->positions[down][1]) << up << "->" << down;

    struct Case {
        std::string label;
        Rgb swatch;
    };
    // Legend rows in trace order: done, running, failed, pending; each is a named Graph2d with no
    // positions and one node colour, its swatch.
    const std::vector<Case> legend = {
        {"done", {25, 158, 112}}, {"running", {69, 200, 209}}, {"failed", {230, 103, 103}}, {"pending", {58, 64, 84}}};
    for (std::size_t i = 0; i < legend.size(); ++i) {
        SCOPED_TRACE(legend[i].label);
        const auto* row = plot.traces[1 + i].as<vexlor_core::Graph2d>();
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->name, legend[i].label);
        EXPECT_TRUE(row->positions.empty());
        EXPECT_TRUE(row->edges.empty());
        EXPECT_EQ(row->node_colors, std::vector<Rgb>{legend[i].swatch});
    }
    // What the frame's legend shows: the four rows in order, and no row for
    // the unnamed task graph.
    const auto box = vexlor_core::legend_box(plot, {.x0 = 0, .x1 = 800, .y0 = 0, .y1 = 600, .scale = 1});
    ASSERT_TRUE(box);
    ASSERT_EQ(box->rows.size(), legend.size());
    for (std::size_t i = 0; i < legend.size(); ++i) {
        EXPECT_EQ(box->rows[i].label, legend[i].label);
        EXPECT_EQ(box->rows[i].color, legend[i].swatch);
    }
}

// A hover first puts the highlight on. A tick that changes no state must leave the generation
// alone; a tick that takes a step raises it by exactly one and redraws with the plain state
// colours, so the edge colours of the highlight are gone.
TEST(PipelineScene, TheTickHookShowsEachStateChange) {
    Live live;
    live.hover(Element::node(8));
    ASSERT_TRUE(live.g().edge_colors);
    const std::uint64_t gen = live.state->generation();
    // 1000 ms stays below the 1200 ms step.
    live.hooks.on_tick(*live.state, 1000.0);
    EXPECT_EQ(live.state->generation(), gen);  // nothing changed, nothing shown
    // 1000 + 200 reaches 1200: fetch_prices starts.
    live.hooks.on_tick(*live.state, 200.0);
    EXPECT_EQ(live.state->generation() - gen, 1u);
    // The step shows the plain state colours: the highlight is gone.
    EXPECT_FALSE(live.g().edge_colors);
    // After one step task 0 is running and task 1 still pending.
    EXPECT_EQ(live.g().node_colors[0], (Rgb{69, 200, 209}));
    EXPECT_EQ(live.g().node_colors[1], (Rgb{58, 64, 84}));
}

// Hovering a task shows a caption at row 0, column 2 with its name and the number of tasks it
// waits on. In a fresh all-pending run, the hovered task and the tasks it waits on keep the
// pending colour and every other node is dimmed, so waits_on + 1 nodes keep it.
TEST(PipelineScene, HoverCountsWhatATaskWaitsOn) {
    struct Case {
        std::size_t task;
        std::size_t waits_on;
    };
    // Task 0 and task 1 wait on nothing, and task 8 waits on all eight others.
    const std::vector<Case> cases = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 4}, {5, 5}, {6, 6}, {7, 6}, {8, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(TASKS[c.task]);
        // A fresh Live per case, so no earlier hover or highlight carries over.
        Live live;
        live.hover(Element::node(c.task));
        // The caption is padded with one space at each end, and a middle dot separates the name
        // from the count.
        EXPECT_EQ(live.caption(), fmt::format(" {} \u00b7 waits on {} ", TASKS[c.task], c.waits_on));
        ASSERT_EQ(live.state->overlay.size(), 1u);
        EXPECT_EQ(live.state->overlay[0].style.fg, (Rgb{205, 210, 220}));
        // The caption sets a foreground colour and no background.
        EXPECT_FALSE(live.state->overlay[0].style.bg);
        EXPECT_EQ(live.state->overlay[0].row, 0u);
        EXPECT_EQ(live.state->overlay[0].col, 2u);
        std::size_t kept = 0;
        for (const Rgb& color : live.g().node_colors) kept += color == Rgb{58, 64, 84};
        EXPECT_EQ(kept, c.waits_on + 1);
    }
}

// At the still frame, hovering clean_prices keeps tasks 0 and 2 in their state colours and gives
// every other task a dimmed form of its own state colour; the one lit edge gets a light colour and
// the other nine a dark one.
TEST(PipelineScene, HighlightDimsStateColoursAndDarkensOtherEdges) {
    // clean_prices waits on fetch_prices only; the run is at the still frame.
    Live live;
    for (int i = 0; i < 8; ++i) live.run->tick(1200.0);
    live.hover(Element::node(2));
    const auto& g = live.g();
    const std::vector<Rgb> want = {
        {25, 158, 112}, {20, 64, 55}, {25, 158, 112}, {20, 64, 55}, {20, 64, 55},
        {20, 64, 55},   {85, 46, 52}, {34, 78, 86},   {30, 34, 46},
    };
    EXPECT_EQ(g.node_colors, want);
    ASSERT_TRUE(g.edge_colors);
    ASSERT_EQ(g.edge_colors->size(), 10u);
    for (std::size_t j = 0; j < 10; ++j)
        EXPECT_EQ((*g.edge_colors)[j], j == 0 ? (Rgb{170, 175, 185}) : (Rgb{40, 45, 60})) << "edge " << j;

    struct Case {
        std::string name;
        PlotEvent event;
        bool clears;
    };
    // The events run in order on the same Live: a click, a legend toggle and a node move leave
    // both the highlight and the caption in place, and hovering onto an edge clears both.
    const std::vector<Case> cases = {
        {"a click", PlotEvent{PlotEvent::ElementClicked{Element::node(4)}}, false},
        {"a legend toggle", PlotEvent{PlotEvent::LegendToggled{1, false}}, false},
        {"a node move", PlotEvent{PlotEvent::NodeMoved{0, 1.0f, 2.0f}}, false},
        {"onto an edge", PlotEvent{PlotEvent::HoverChanged{Element::edge(0)}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        live.hooks.on_event(*live.state, c.event);
        EXPECT_EQ(live.g().edge_colors.has_value(), !c.clears);
        EXPECT_EQ(live.state->overlay.empty(), c.clears);
    }
    // Once cleared, the node colours are again exactly the run's plain colours.
    const auto plain = live.run->colors();
    EXPECT_EQ(live.g().node_colors, std::vector<Rgb>(plain.begin(), plain.end()));
}

}  // namespace
}  // namespace vexlor::pipeline

namespace vexlor::pipeline {
namespace {

// The drivers of a run that only captures the plot handed to the output.
struct Captured {
    // Captured replaces two drivers with ones that keep what they are given, the Graph2d of trace
    // 0 for a still frame and the hooks for a recording, and report success without drawing or
    // writing.
    std::optional<vexlor_core::Graph2d> graph;
    std::optional<interactive::Hooks> hooks;
    examples::Drivers drivers;

    Captured() {
        drivers.render_static = [this](const vexlor_core::Plot& p, vexlor_term::RenderMode, auto, auto) {
            // A trace 0 that is not a Graph2d leaves graph empty, and the test then fails on it.
            if (const auto* g = p.traces.at(0).as<vexlor_core::Graph2d>()) graph = *g;
            return std::expected<void, IoError>{};
        };
        drivers.record = [this](vexlor_core::Plot, interactive::Hooks h, const record::RecordTarget&) {
            hooks = std::move(h);
            return std::expected<void, IoError>{};
        };
    }
};

// The still output shows the run eight steps in, the same frame as EightStepsAreTheStillFrame, and
// carries no highlight.
TEST(PipelineScene, TheStillFrameShowsTheRunEightStepsIn) {
    Captured c;
    ASSERT_TRUE(pipeline::run(ExampleArgs{}, examples::Output{examples::Output::Still{}}, c.drivers));
    ASSERT_TRUE(c.graph);
    const vexlor_core::Graph2d* g = &*c.graph;
    const Rgb done{25, 158, 112}, failed{230, 103, 103}, running{69, 200, 209}, pending{58, 64, 84};
    EXPECT_EQ(g->node_colors, (std::vector<Rgb>{done, done, done, done, done, done, failed, running, pending}));
    EXPECT_FALSE(g->edge_colors);
}

// A recording hands over only on_tick; event, key and spin hooks stay empty.
TEST(PipelineScene, ARecordingGetsOnlyTheClock) {
    Captured c;
    examples::Output out{examples::Output::File{record::RecordTarget{"p.mp4", 64, 48, 30, 10}}};
    ASSERT_TRUE(pipeline::run(ExampleArgs{}, std::move(out), c.drivers));
    ASSERT_TRUE(c.hooks);
    EXPECT_TRUE(c.hooks->on_tick);
    EXPECT_FALSE(c.hooks->on_event);
    EXPECT_FALSE(c.hooks->on_key);
    EXPECT_FALSE(c.hooks->spin);
}

}  // namespace
}  // namespace vexlor::pipeline
