// The deps scene: the built-in package graph's shape, the layout's clock
// and arrivals, and the hover highlight driven through the hooks.
#include "vexlor/deps.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "scene_state.hpp"
#include "vexlor_testing/render.hpp"

namespace vexlor::deps {
namespace {

using vexlor_core::Element;
using vexlor_core::Rgb;
using vexlor_tui::PlotEvent;
using vexlor_tui::state::PlotState;

using testing_support::state_of;

const vexlor_core::Graph3d& graph_of(const PlotState& state, std::size_t h) {
    // Throws on another trace kind, so a wrong handle fails the test with an exception instead of
    // a null dereference.
    const auto* g = state.plot().traces.at(h).as<vexlor_core::Graph3d>();
    if (!g) throw std::runtime_error("not a 3D graph");
    return *g;
}

// A scene and the viewer state that owns its plot, wired through the hooks.
struct Live {
    std::shared_ptr<Scene> scene;
    interactive::Hooks hooks;
    std::unique_ptr<PlotState> state;

    Live() {
        vexlor_core::Plot plot;
        // The scene is shared, so the hooks and the test see the same object. build fills the
        // plot, and the plot is moved into the state only after the hooks are made.
        scene = std::make_shared<Scene>(Scene::build(plot));
        hooks = deps::hooks(scene);
        state = std::make_unique<PlotState>(state_of(std::move(plot)));
    }
    void tick(double dt) { hooks.on_tick(*state, dt); }
    void hover(std::optional<Element> e) { hooks.on_event(*state, PlotEvent{PlotEvent::HoverChanged{e}}); }
    std::string caption() const { return state->overlay.empty() ? "" : state->overlay[0].text; }
    // scene->graph is the trace index build recorded. The graph is read from the state's plot,
    // where the hooks make their changes.
    const vexlor_core::Graph3d& graph() const { return graph_of(*state, scene->graph); }
};

TEST(DepsTables, HoldTheShapeTheSceneRelieson) {
    // The counts the rest of the tests rely on: 59 packages in all, and 77 edges, made up of 69
    // among the rows before START_NODES plus one for each late row.
    ASSERT_EQ(PACKAGES.size(), 59u);
    ASSERT_EQ(EDGES.size(), 77u);
    // Tiers: 9 of our own components, 9 direct uses, the rest pulled in;
    // alphabetical within a tier, labels unique.
    for (std::size_t i = 0; i < PACKAGES.size(); ++i) {
        SCOPED_TRACE(i);
        // Tier by index: 0..8 is tier 0, 9..17 tier 1, 18 on tier 2, so index 12 is tier 1. Only
        // tier-0 labels start with "vexlor".
        const std::uint8_t tier = i < 9 ? 0 : i < 18 ? 1 : 2;
        EXPECT_EQ(PACKAGES[i].tier, tier);
        EXPECT_EQ(PACKAGES[i].label.starts_with("vexlor"), tier == 0);
        // Strictly rising labels within a tier also rule out duplicates there; the set below
        // checks across tiers.
        if (i > 0 && PACKAGES[i - 1].tier == tier) {
            EXPECT_LT(PACKAGES[i - 1].label, PACKAGES[i].label);
        }
    }
    std::set<std::string_view> labels;
    for (const Package& p : PACKAGES) labels.insert(p.label);
    EXPECT_EQ(labels.size(), PACKAGES.size());

    std::size_t inner = 0;
    bool some_from_above_to = false;
    std::set<vexlor_core::EdgeIdx> distinct;
    for (const auto& [from, to] : EDGES) {
        ASSERT_LT(from, PACKAGES.size());
        ASSERT_LT(to, PACKAGES.size());
        EXPECT_NE(from, to);
        distinct.insert({from, to});
        if (from < START_NODES && to < START_NODES) ++inner;
        // At least one edge must run from a higher index to a lower one, so the edge list does not
        // simply follow row order.
        some_from_above_to = some_from_above_to || from > to;
    }
    EXPECT_EQ(inner, 69u);
    EXPECT_EQ(distinct.size(), EDGES.size());
    EXPECT_TRUE(some_from_above_to);
    // Each late row ends exactly one edge, from a row already present, and
    // starts none.
    for (std::uint32_t k = START_NODES; k < PACKAGES.size(); ++k) {
        SCOPED_TRACE(k);
        std::size_t as_to = 0, as_from = 0;
        for (const auto& [from, to] : EDGES) {
            if (to == k) {
                ++as_to;
                EXPECT_LT(from, START_NODES);
            }
            as_from += from == k;
        }
        EXPECT_EQ(as_to, 1u);
        EXPECT_EQ(as_from, 0u);
    }
    // Every package takes part in the graph.
    for (std::uint32_t i = 0; i < PACKAGES.size(); ++i)
        EXPECT_TRUE(std::ranges::any_of(EDGES, [&](const auto& e) { return e.first == i || e.second == i; })) << i;
}

TEST(DepsScene, BuildsTheFirstRowsWithoutABox) {
    vexlor_core::Plot plot;
    const Scene scene = Scene::build(plot);
    // The first 51 rows and the 69 edges between them. Energy starts infinite, so the layout
    // counts as unsettled.
    EXPECT_EQ(scene.shown, 51u);
    EXPECT_EQ(scene.edges.size(), 69u);
    EXPECT_TRUE(std::isinf(scene.energy));
    EXPECT_FALSE(plot.show_box);
    ASSERT_EQ(plot.traces.size(), 1u);
    const auto* g = plot.traces[scene.graph].as<vexlor_core::Graph3d>();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->positions.size(), 51u);
    ASSERT_TRUE(g->node_sizes && g->node_shapes);
    struct Case {
        std::size_t node;
        Rgb color;
        float size;
        vexlor_core::Shape mark;
    };
    // The first and last shown node of each tier: tier 0 discs of size 5, tier 1 rings of size 4,
    // tier 2 dots of size 2.6, one colour per tier.
    for (const Case& c : std::vector<Case>{{0, {230, 60, 120}, 5.0f, vexlor_core::Shape::Disc},
                                           {8, {230, 60, 120}, 5.0f, vexlor_core::Shape::Disc},
                                           {9, {69, 200, 209}, 4.0f, vexlor_core::Shape::Ring},
                                           {17, {69, 200, 209}, 4.0f, vexlor_core::Shape::Ring},
                                           {18, {240, 161, 60}, 2.6f, vexlor_core::Shape::Dot},
                                           {50, {240, 161, 60}, 2.6f, vexlor_core::Shape::Dot}}) {
        SCOPED_TRACE(c.node);
        EXPECT_EQ(g->node_colors[c.node], c.color);
        EXPECT_EQ((*g->node_sizes)[c.node], c.size);
        EXPECT_EQ((*g->node_shapes)[c.node], c.mark);
    }
    EXPECT_EQ(g->node_sizes->size(), 51u);
}

TEST(DepsScene, ArrivalsComeEveryTwoAndAHalfSecondsAndStop) {
    // Each row: the tick's length and, after it, the nodes present and the
    // caption.
    struct Case {
        std::string name;
        double dt;
        std::size_t shown;
        std::string caption;
    };
    Live live;
    // The first arrival lands once the ticks sum to 2500 ms (2499 + 1). The 2600 tick adds one
    // node only and restarts the timer, so 2499 more are not enough. The caption names the newest
    // row's label.
    const std::vector<Case> cases = {
        {"just before the first", 2499.0, 51, ""},
        {"the first names row 51", 1.0, 52, " + sed "},
        // The timer starts over at 0: the overshoot is not kept.
        {"an overshooting tick", 2600.0, 53, " + sqlite3 "},
        {"2499 ms later nothing", 2499.0, 53, " + sqlite3 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        live.tick(c.dt);
        EXPECT_EQ(live.scene->shown, c.shown);
        EXPECT_EQ(live.caption(), c.caption);
        EXPECT_EQ(live.graph().positions.size(), c.shown);
    }
    ASSERT_EQ(live.state->overlay.size(), 1u);
    // The arrival caption uses the colour tier-1 nodes get at build, at row 0, column 2.
    EXPECT_EQ(live.state->overlay[0].style.fg, (Rgb{69, 200, 209}));
    EXPECT_EQ(live.state->overlay[0].row, 0u);
    EXPECT_EQ(live.state->overlay[0].col, 2u);
    // Each 2500 ms tick adds one row until all 59 are shown. The new last node takes the tier-2
    // colour, and all 77 edges are present.
    for (int i = 0; i < 7; ++i) live.tick(2500.0);
    EXPECT_EQ(live.scene->shown, 59u);
    EXPECT_EQ(live.caption(), " + zstd ");
    EXPECT_EQ(live.graph().edges.size(), 77u);
    EXPECT_EQ(live.graph().node_colors.back(), (Rgb{240, 161, 60}));
    // A ninth expiry adds nothing and keeps the last caption.
    live.tick(2500.0);
    EXPECT_EQ(live.scene->shown, 59u);
    EXPECT_EQ(live.caption(), " + zstd ");
}

TEST(DepsScene, StepsEveryThirtyThreeMillisecondsUntilSettled) {
    struct Case {
        std::string name;
        std::vector<double> dts;
        std::size_t layout_steps;  // steps the ticks pay for
        std::uint64_t changes;     // generation moves
    };
    // One layout step per 33 ms, remainder kept. 20 + 20 = 40 pays for one step and keeps 7 ms;
    // 100 pays for three (99) and keeps 1. Each step bumps the generation once.
    const std::vector<Case> cases = {
        {"below one step", {32.0}, 0, 0},
        {"one step", {33.0}, 1, 1},
        {"the remainder carries", {20.0, 20.0}, 1, 1},
        {"a long pass catches up", {100.0}, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Live live;
        const auto before = live.graph().positions;
        const std::uint64_t gen = live.state->generation();
        // A copy of the layout, stepped by hand the same number of times, must give exactly the
        // same positions, so the ticks reproduce plain layout steps.
        vexlor_core::layout::ForceLayout reference = live.scene->layout;
        for (double dt : c.dts) live.tick(dt);
        for (std::size_t i = 0; i < c.layout_steps; ++i) reference.step();
        EXPECT_EQ(live.state->generation() - gen, c.changes);
        const auto& after = live.graph().positions;
        ASSERT_EQ(after.size(), reference.positions().size());
        EXPECT_TRUE(std::equal(after.begin(), after.end(), reference.positions().begin()));
        // With no step the positions are untouched; any step moves them.
        EXPECT_EQ(after == before, c.layout_steps == 0);
    }

    // Settled: time is consumed but nothing moves and nothing changes.
    Live live;
    // 0.0005 is below the 0.001 the still-frame test settles to, so the scene counts as at rest.
    live.scene->energy = 0.0005f;
    const auto before = live.graph().positions;
    const std::uint64_t gen = live.state->generation();
    live.tick(200.0);
    EXPECT_EQ(live.state->generation(), gen);
    EXPECT_EQ(live.graph().positions, before);
    // An arrival re-heats it.
    live.tick(2300.0);
    EXPECT_EQ(live.scene->shown, 52u);
    EXPECT_TRUE(std::isinf(live.scene->energy));
    live.tick(33.0);
    EXPECT_FALSE(std::isinf(live.scene->energy));
}

// The nodes reachable forward from `start` among the first `n` rows.
std::size_t dependencies(std::uint32_t start, std::size_t n) {
    // A depth-first walk along EDGES from start, keeping to rows below n and counting each node
    // the first time it is reached. start itself is not counted, so a node with no outgoing edges
    // gives 0.
    std::vector<bool> seen(n, false);
    std::vector<std::uint32_t> todo{start};
    seen[start] = true;
    std::size_t count = 0;
    while (!todo.empty()) {
        const std::uint32_t u = todo.back();
        todo.pop_back();
        for (const auto& [from, to] : EDGES)
            if (from == u && to < n && !seen[to]) {
                seen[to] = true;
                ++count;
                todo.push_back(to);
            }
    }
    return count;
}

TEST(DepsScene, HoverLightsUpWhatANodeDependsOn) {
    struct Case {
        std::string name;
        std::uint32_t node;
        std::string caption;
    };
    // The expected counts use the same 51 rows the hover sees. The caption counts nodes reachable
    // from the hovered one, not including itself.
    const std::vector<Case> cases = {
        {"a tier-0 component", 2, " vexlor-cli \u00b7 " + std::to_string(dependencies(2, 51)) + " deps "},
        {"a direct use", 16, " python3 \u00b7 " + std::to_string(dependencies(16, 51)) + " deps "},
        {"a leaf", 27, " glibc \u00b7 1 deps "},
        {"nothing below it", 36, " libpthread-stubs \u00b7 0 deps "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Live live;
        const std::vector<Rgb> base = live.scene->colors;
        const std::uint64_t gen = live.state->generation();
        live.hover(Element::node(c.node));
        EXPECT_GT(live.state->generation(), gen);
        EXPECT_EQ(live.caption(), c.caption);
        ASSERT_EQ(live.state->overlay.size(), 1u);
        EXPECT_EQ(live.state->overlay[0].style.fg, (Rgb{205, 210, 220}));
        EXPECT_EQ(live.state->overlay[0].col, 2u);

        const std::vector<bool> reached = vexlor_core::layout::reachable(51, live.scene->edges, c.node, true);
        const auto& g = live.graph();
        ASSERT_EQ(g.node_colors.size(), 51u);
        for (std::size_t i = 0; i < 51; ++i) {
            const Rgb b = base[i];
            // Unreached nodes are dimmed by an integer quarter per channel: {230, 60, 120} becomes
            // {57, 15, 30}.
            const Rgb want = reached[i] ? b
                                        : Rgb{static_cast<std::uint8_t>(b.r / 4), static_cast<std::uint8_t>(b.g / 4),
                                              static_cast<std::uint8_t>(b.b / 4)};
            EXPECT_EQ(g.node_colors[i], want) << "node " << i;
        }
        ASSERT_TRUE(g.edge_colors);
        ASSERT_EQ(g.edge_colors->size(), 69u);
        for (std::size_t j = 0; j < 69; ++j) {
            const auto [from, to] = live.scene->edges[j];
            // An edge is lit only when both its ends are reached; all others take the dark colour.
            EXPECT_EQ((*g.edge_colors)[j], reached[from] && reached[to] ? (Rgb{170, 175, 185}) : (Rgb{34, 38, 48}))
                << "edge " << j;
        }
    }
}

TEST(DepsScene, LeavingANodeRestoresTheBaseColours) {
    struct Case {
        std::string name;
        PlotEvent event;
        bool restores;
    };
    // Hovering an edge, nothing, or node 55, which has not arrived yet, clears the highlight. A
    // click or a legend toggle leaves it.
    const std::vector<Case> cases = {
        {"onto an edge", PlotEvent{PlotEvent::HoverChanged{Element::edge(3)}}, true},
        {"off the graph", PlotEvent{PlotEvent::HoverChanged{}}, true},
        {"a node not present yet", PlotEvent{PlotEvent::HoverChanged{Element::node(55)}}, true},
        {"a click", PlotEvent{PlotEvent::ElementClicked{Element::node(5)}}, false},
        {"a legend toggle", PlotEvent{PlotEvent::LegendToggled{0, false}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Live live;
        live.hover(Element::node(2));
        const std::string lit_caption = live.caption();
        live.hooks.on_event(*live.state, c.event);
        if (c.restores) {
            EXPECT_EQ(live.graph().node_colors, live.scene->colors);
            // Clearing drops the edge colour list altogether instead of refilling it.
            EXPECT_FALSE(live.graph().edge_colors);
            EXPECT_TRUE(live.state->overlay.empty());
        } else {
            EXPECT_NE(live.graph().node_colors, live.scene->colors);
            EXPECT_EQ(live.caption(), lit_caption);
        }
    }
    // A click alone never lights anything.
    Live live;
    const std::uint64_t gen = live.state->generation();
    live.hooks.on_event(*live.state, PlotEvent{PlotEvent::ElementClicked{Element::node(2)}});
    // A click with no hover before it leaves the state unchanged.
    EXPECT_EQ(live.state->generation(), gen);
    EXPECT_FALSE(live.graph().edge_colors);
}

TEST(DepsScene, AnArrivalDuringAHighlightDrawsItsEdgesInTheDefaultColour) {
    Live live;
    live.hover(Element::node(16));  // python3 waits for sqlite3, the second arrival
    live.tick(2500.0);
    live.tick(2500.0);
    const auto& g = live.graph();
    // Two arrivals add two edges, making 71, but the colour list made at hover time keeps its 69
    // entries, so the new edges have no entry.
    ASSERT_EQ(g.edges.size(), 71u);
    ASSERT_TRUE(g.edge_colors);
    EXPECT_EQ(g.edge_colors->size(), 69u);
    // The shorter list draws: the frame renders and a hover onto the new
    // node colours every present edge.
    const auto frame = vexlor_testing::render(live.state->plot(), 96, 64);
    EXPECT_EQ(frame.width(), 96u);
    // Hovering the new node 52 rebuilds the list for all 71 edges.
    live.hover(Element::node(52));
    EXPECT_EQ(live.graph().edge_colors->size(), 71u);
    EXPECT_EQ(live.caption(), " sqlite3 \u00b7 0 deps ");
}

// Two separate edges; only the first has a colour of its own.
vexlor_core::Plot two_edges(std::vector<vexlor_core::EdgeIdx> edges, std::optional<std::vector<Rgb>> edge_colors) {
    vexlor_core::Plot plot;
    plot.show_box = false;
    plot.bounds = vexlor_core::Bounds3d{{-1, -1, -1}, {1, 1, 1}};
    // Four nodes near the corners of the [-1, 1] cube. The caller's edges and optional edge
    // colours are passed through as given.
    plot.add_graph3d({{-0.9f, -0.8f, 0}, {-0.9f, 0.8f, 0}, {0.9f, -0.8f, 0}, {0.9f, 0.8f, 0}},
                     {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {200, 200, 40}}, std::move(edges), 1.0f,
                     std::nullopt, std::move(edge_colors), std::nullopt, std::nullopt);
    return plot;
}

std::vector<std::size_t> differing(const vexlor_core::Framebuffer& a, const vexlor_core::Framebuffer& b) {
    // Compares entry by entry, so both framebuffers must be the same size, as here, where every
    // render is 160x120.
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < a.color().size(); ++i)
        if (a.color()[i] != b.color()[i]) out.push_back(i);
    return out;
}

TEST(Graph3dEdgeColours, AShortListFallsBackToTheDefaultPastItsEnd) {
    const Rgb white{255, 255, 255};
    const auto short_list = vexlor_testing::render(two_edges({{0, 1}, {2, 3}}, std::vector<Rgb>{white}), 160, 120);
    const auto defaults = vexlor_testing::render(two_edges({{0, 1}, {2, 3}}, std::nullopt), 160, 120);
    const auto first_only = vexlor_testing::render(two_edges({{0, 1}}, std::vector<Rgb>{white}), 160, 120);
    const auto first_default = vexlor_testing::render(two_edges({{0, 1}}, std::nullopt), 160, 120);
    // Only the first edge's pixels tell the short list from no list: the
    // second is drawn exactly as by default.
    const auto diff = differing(short_list, defaults);
    EXPECT_FALSE(diff.empty());
    // The diff with both edges equals the diff with only the first, so the second edge, past the
    // list's end, is drawn in the default colour.
    EXPECT_EQ(diff, differing(first_only, first_default));
}

}  // namespace
}  // namespace vexlor::deps

namespace vexlor::deps {
namespace {

TEST(DepsScene, TheStillFrameHoldsEveryPackageSettled) {
    std::optional<vexlor_core::Graph3d> shown;
    std::size_t traces = 0;
    examples::Drivers drivers;
    // Keeps the graph trace the still output hands over and reports success, so nothing reaches a
    // terminal.
    drivers.render_static = [&](const vexlor_core::Plot& p, vexlor_term::RenderMode, auto, auto) {
        traces = p.traces.size();
        if (const auto* g = p.traces.at(0).as<vexlor_core::Graph3d>()) shown = *g;
        return std::expected<void, IoError>{};
    };
    // No hover has happened, so the still frame carries every package and edge and no edge colour
    // list.
    ASSERT_TRUE(deps::run(ExampleArgs{}, examples::Output{examples::Output::Still{}}, drivers));
    ASSERT_TRUE(shown);
    EXPECT_EQ(traces, 1u);
    const vexlor_core::Graph3d* g = &*shown;
    EXPECT_EQ(g->positions.size(), 59u);
    EXPECT_EQ(g->node_colors.size(), 59u);
    EXPECT_EQ(g->edges.size(), 77u);
    EXPECT_FALSE(g->edge_colors);
    for (const auto& p : g->positions)
        for (float v : p) EXPECT_TRUE(std::isfinite(v));

    // The same scene brought to rest by hand: the frame's positions are where
    // the settling stops (at rest, or after 1500 steps).
    vexlor_core::Plot plot;
    Scene scene = Scene::build(plot);
    // All arrivals first, then settling until the energy drops below 0.001 or 1500 steps pass. The
    // still frame must equal this exactly, so run takes the same steps in the same order.
    while (scene.spawn_next(plot)) {
    }
    std::size_t steps = 0;
    for (; steps < 1500 && scene.energy >= 0.001f; ++steps) scene.step(plot);
    EXPECT_EQ(g->positions, plot.traces[0].as<vexlor_core::Graph3d>()->positions);
    // The energy is only checked when the loop stopped early; after 1500 steps it may still be
    // above the threshold.
    EXPECT_TRUE(steps < 1500 ? scene.energy < 0.001f : true);
}

}  // namespace
}  // namespace vexlor::deps

namespace vexlor::deps {
namespace {

// Largest |coordinate| over the positions.
float reach_of(std::span<const vexlor_core::P3> positions) {
    // Starts at 0, so an empty list gives 0.
    float m = 0.0f;
    for (const auto& p : positions)
        for (float v : p) m = std::max(m, std::abs(v));
    return m;
}

bool inside(const vexlor_core::P3& p, const vexlor_core::Bounds3d& b) {
    // The negated form counts a NaN coordinate as outside, since NaN fails both comparisons.
    for (std::size_t c = 0; c < 3; ++c)
        if (!(p[c] >= b.first[c] && p[c] <= b.second[c])) return false;
    return true;
}

TEST(DepsCube, IsTheSmallestOriginCentredCubeWithAFivePercentMargin) {
    struct Case {
        std::string name;
        std::vector<vexlor_core::P3> positions;
        float half;
    };
    // Half the side is the largest absolute coordinate times 1.05, e.g. 2.0 * 1.05 = 2.1. When
    // that largest value is 0, an empty list included, the half side is 1.0.
    const std::vector<Case> cases = {
        {"one axis reaches furthest", {{1.0f, -2.0f, 0.5f}, {0.0f, 0.0f, 1.5f}}, 2.0f * 1.05f},
        {"a negative corner", {{-3.0f, -3.0f, -3.0f}, {1.0f, 1.0f, 1.0f}}, 3.0f * 1.05f},
        {"everything at the origin", {{0.0f, 0.0f, 0.0f}}, 1.0f},
        {"no positions", {}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const vexlor_core::Bounds3d b = cube_around(c.positions);
        EXPECT_EQ(b.first, (vexlor_core::P3{-c.half, -c.half, -c.half}));
        EXPECT_EQ(b.second, (vexlor_core::P3{c.half, c.half, c.half}));
    }
}

// Drivers that keep what the scene hands them: the still frame's plot, the
// viewer's plot, and for a recording every frame's positions and bounds over
// the target's frames, ticked as the export does.
struct CubeWatch {
    std::optional<vexlor_core::Plot> still, viewer;
    std::optional<vexlor_core::Bounds3d> recorded;
    std::size_t frames = 0, outside = 0, checked = 0;

    examples::Drivers drivers() {
        examples::Drivers d;
        d.render_static = [this](const vexlor_core::Plot& p, vexlor_term::RenderMode, auto, auto) {
            still = p.clone();
            return std::expected<void, IoError>{};
        };
        d.run_with = [this](vexlor_core::Plot p, vexlor_term::RenderMode, auto, auto, interactive::Hooks) {
            viewer = std::move(p);
            return std::expected<void, IoError>{};
        };
        // Ticks the hooks once per frame by 1000 / fps ms, 33.3 ms at 30 fps. It counts every node
        // position and how many fall outside the bounds. The bounds are taken once before the
        // first tick. It returns early if the trace stops being a 3D graph or the bounds vanish.
        d.record = [this](vexlor_core::Plot p, interactive::Hooks hooks, const record::RecordTarget& target) {
            PlotState state = state_of(std::move(p));
            recorded = state.plot().bounds;
            for (std::uint32_t i = 0; i < target.frames; ++i) {
                hooks.on_tick(state, 1000.0 / target.fps);
                ++frames;
                const auto* g = state.plot().traces.at(0).as<vexlor_core::Graph3d>();
                if (!g || !state.plot().bounds) return std::expected<void, IoError>{};
                for (const auto& pos : g->positions) {
                    ++checked;
                    outside += !inside(pos, *state.plot().bounds);
                }
            }
            return std::expected<void, IoError>{};
        };
        return d;
    }
};

TEST(DepsCube, HoldsTheStillFrameAndEveryFrameOfARecording) {
    CubeWatch watch;
    const examples::Drivers drivers = watch.drivers();
    ASSERT_TRUE(deps::run(ExampleArgs{}, examples::Output{examples::Output::Still{}}, drivers));
    ASSERT_TRUE(watch.still);
    const auto* g = watch.still->traces.at(0).as<vexlor_core::Graph3d>();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->positions.size(), 59u);
    ASSERT_TRUE(watch.still->bounds);
    const vexlor_core::Bounds3d cube = *watch.still->bounds;
    // The settled cloud reaches about 3 from the origin; the cube is just
    // large enough to hold it, with the margin.
    const float half = reach_of(g->positions) * 1.05f;
    EXPECT_GT(half, 2.5f);
    EXPECT_EQ(cube.first, (vexlor_core::P3{-half, -half, -half}));
    EXPECT_EQ(cube.second, (vexlor_core::P3{half, half, half}));
    for (const auto& p : g->positions) EXPECT_TRUE(inside(p, cube)) << p[0] << " " << p[1] << " " << p[2];

    // 30 s at 30 fps: the layout moves and all eight arrivals join, and every
    // node of every frame stays in the same cube.
    const record::RecordTarget target{"deps.mp4", 64, 48, 30, 900};
    ASSERT_TRUE(deps::run(ExampleArgs{}, examples::Output{examples::Output::File{target}}, drivers));
    ASSERT_TRUE(watch.recorded);
    // The recording starts with the still frame's cube, and every recorded node must stay inside
    // it.
    EXPECT_EQ(*watch.recorded, cube);
    EXPECT_EQ(watch.frames, 900u);
    EXPECT_GE(watch.checked, 900u * 51u);
    EXPECT_EQ(watch.outside, 0u);

    ASSERT_TRUE(deps::run(ExampleArgs{}, examples::Output{examples::Output::Interactive{}}, drivers));
    ASSERT_TRUE(watch.viewer && watch.viewer->bounds);
    // The interactive viewer gets the same cube as the still frame and the recording.
    EXPECT_EQ(*watch.viewer->bounds, cube);
}

}  // namespace
}  // namespace vexlor::deps
