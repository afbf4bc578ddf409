// The deps scene: a force layout stepped on the viewer's clock, packages
// joining on a timer, and a hover highlight along the dependency edges.
#include "vexlor/deps.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <variant>

#include "vexlor_core/fatal.hpp"

namespace vexlor::deps {

namespace {

// Energy is set to INF after a build or a spawn, which marks the layout as unsettled so that it is
// stepped until the energy falls below SETTLED.
constexpr float INF = std::numeric_limits<float>::infinity();
// Layout steps run before the first frame, so the starting nodes are drawn after some movement
// rather than at their first positions.
constexpr std::size_t WARM_UP_STEPS = 30;
constexpr float NODE_SIZE = 2.6f;

std::vector<vexlor_core::P3> positions_of(const vexlor_core::layout::ForceLayout& layout) {
    return {layout.positions().begin(), layout.positions().end()};
}

vexlor_tui::state::OverlaySpan caption(std::string text, vexlor_core::Rgb fg) {
    vexlor_tui::state::OverlaySpan span;
    span.text = std::move(text);
    span.style.fg = fg;
    span.row = 0;
    span.col = 2;
    return span;
}

void apply(vexlor_core::Plot& plot, std::size_t graph, std::vector<vexlor_core::Rgb> nodes,
           std::optional<std::vector<vexlor_core::Rgb>> edges) {
    // A graph handle that set_graph_colors rejects is fatal.
    if (!plot.set_graph_colors(graph, std::move(nodes), std::move(edges))) vexlor_core::fatal("graph handle");
}

}  // namespace

// Each channel is shifted right by two, which gives a quarter of it rounded down: (200,100,7)
// becomes (50,25,1).
vexlor_core::Rgb quartered(vexlor_core::Rgb c) {
    return {static_cast<std::uint8_t>(c.r >> 2), static_cast<std::uint8_t>(c.g >> 2),
            static_cast<std::uint8_t>(c.b >> 2)};
}

// Returns an origin-centred cube whose half side is the largest absolute coordinate, widened by
// the fraction CUBE_MARGIN. With no points, or with every point at the origin, the half side is 1.
vexlor_core::Bounds3d cube_around(std::span<const vexlor_core::P3> positions) {
    float reach = 0.0f;
    for (const vexlor_core::P3& p : positions)
        for (const float v : p) reach = std::max(reach, std::abs(v));
    const float half = reach > 0.0f ? reach * (1.0f + CUBE_MARGIN) : 1.0f;
    return {{-half, -half, -half}, {half, half, half}};
}

// Builds and settles a separate scene on its own plot, so the cube is known without changing the
// shown scene.
vexlor_core::Bounds3d settled_cube() {
    vexlor_core::Plot plot;
    Scene scene = Scene::build(plot);
    scene.settle(plot);
    return cube_around(scene.layout.positions());
}

Scene Scene::build(vexlor_core::Plot& plot) {
    Scene scene;
    // Only edges with both ends among the first START_NODES packages are kept here; the other
    // nodes join later through spawn_next.
    for (const vexlor_core::EdgeIdx& e : EDGES)
        if (e.first < START_NODES && e.second < START_NODES) scene.edges.push_back(e);
    scene.layout = vexlor_core::layout::ForceLayout(START_NODES, scene.edges, SEED);
    for (std::size_t i = 0; i < WARM_UP_STEPS; ++i) scene.layout.step();

    plot.show_box = false;

    std::vector<float> sizes;
    std::vector<vexlor_core::Shape> marks;
    for (std::size_t i = 0; i < START_NODES; ++i) {
        const TierStyle& style = TIERS[PACKAGES[i].tier];
        // colors holds the tier colours as the base that highlight and the hover reset go back to.
        scene.colors.push_back(style.color);
        sizes.push_back(style.size);
        marks.push_back(style.mark);
    }
    scene.graph = plot.add_graph3d(positions_of(scene.layout), scene.colors, scene.edges, NODE_SIZE, std::move(sizes),
                                   std::nullopt, std::move(marks), std::nullopt);
    scene.shown = START_NODES;
    scene.energy = INF;
    return scene;
}

// Adds the package at index shown, together with every EDGES entry that touches it, and returns
// its label; returns nullopt once every package is shown.
std::optional<std::string_view> Scene::spawn_next(vexlor_core::Plot& plot) {
    if (shown >= PACKAGES.size()) return std::nullopt;
    const auto k = static_cast<std::uint32_t>(shown);
    std::vector<vexlor_core::EdgeIdx> joined;
    std::vector<std::uint32_t> neighbours;
    for (const vexlor_core::EdgeIdx& e : EDGES) {
        if (e.first == k) {
            joined.push_back(e);
            neighbours.push_back(e.second);
        } else if (e.second == k) {
            joined.push_back(e);
            neighbours.push_back(e.first);
        }
    }
    layout.add_node(neighbours);
    const vexlor_core::Rgb color = TIERS[PACKAGES[k].tier].color;
    // add_node appends, so the new node's position is the last one.
    const vexlor_core::P3 position = layout.positions().back();
    if (!plot.extend_graph(graph, std::span(&position, 1), std::span(&color, 1), joined, std::nullopt))
        vexlor_core::fatal("graph handle");
    colors.push_back(color);
    edges.insert(edges.end(), joined.begin(), joined.end());
    shown = k + 1;
    // Resetting the energy makes the clock step the layout again after an arrival.
    energy = INF;
    return PACKAGES[k].label;
}

void Scene::step(vexlor_core::Plot& plot) {
    // The returned energy decides whether Clock::tick and settle keep stepping.
    energy = layout.step();
    if (!plot.set_graph_positions(graph, positions_of(layout))) vexlor_core::fatal("graph handle");
}

// Adds every remaining package, then steps at most STILL_STEPS times while the energy is at least
// SETTLED.
void Scene::settle(vexlor_core::Plot& plot) {
    while (spawn_next(plot)) {
    }
    for (std::size_t i = 0; i < STILL_STEPS && energy >= SETTLED; ++i) step(plot);
}

// A reached node keeps its colour and any other node is quartered; an edge is lit only when both
// ends are reached. Indices beyond reached count as not reached.
Highlight Scene::highlight(const std::vector<bool>& reached) const {
    const auto lit = [&](std::uint32_t i) { return i < reached.size() && reached[i]; };
    Highlight h;
    h.nodes.reserve(colors.size());
    for (std::size_t i = 0; i < colors.size(); ++i)
        h.nodes.push_back(lit(static_cast<std::uint32_t>(i)) ? colors[i] : quartered(colors[i]));
    h.edges.reserve(edges.size());
    for (const auto& [from, to] : edges) h.edges.push_back(lit(from) && lit(to) ? LIT_EDGE : DARK_EDGE);
    return h;
}

void Clock::tick(Scene& scene, vexlor_tui::state::PlotState& state, double dt_ms) {
    step_ms += dt_ms;
    arrival_ms += dt_ms;
    // Time is spent in STEP_MS slices, so a long frame runs several layout steps. Once the energy
    // is below SETTLED, the slices are still consumed but no step runs.
    while (step_ms >= STEP_MS) {
        step_ms -= STEP_MS;
        if (scene.energy >= SETTLED) scene.step(state.plot_mut());
    }
    if (arrival_ms >= ARRIVAL_MS) {
        // Resetting to zero, instead of subtracting ARRIVAL_MS, drops any extra time, so at most
        // one package joins per tick.
        arrival_ms = 0.0;
        std::optional<std::string_view> label;
        state.edit_plot([&](vexlor_core::Plot& plot) {
            label = scene.spawn_next(plot);
            // The result tells edit_plot whether the plot changed; no spawn means no change.
            return label.has_value();
        });
        if (label) state.set_overlay({caption(fmt::format(" + {} ", *label), ARRIVAL_FG)});
    }
}

void on_event(const Scene& scene, vexlor_tui::state::PlotState& state, const vexlor_tui::PlotEvent& event) {
    const auto* hover = std::get_if<vexlor_tui::PlotEvent::HoverChanged>(&event.kind);
    if (!hover) return;
    const std::optional<vexlor_core::Element>& e = hover->element;
    // Only nodes already shown count; an edge, nothing, or a later index resets the view.
    if (e && e->is_node() && e->index < scene.shown) {
        vexlor_core::Plot& plot = state.plot_mut();
        const std::vector<bool> reached = vexlor_core::layout::reachable(scene.shown, scene.edges, e->index, true);
        Highlight h = scene.highlight(reached);
        apply(plot, scene.graph, std::move(h.nodes), std::move(h.edges));
        // reached includes the hovered node itself, so one is subtracted from the count.
        const auto deps = static_cast<std::size_t>(std::count(reached.begin(), reached.end(), true)) - 1;
        state.set_overlay({caption(fmt::format(" {} \u00b7 {} deps ", PACKAGES[e->index].label, deps), HOVER_FG)});
        return;
    }
    // The reset restores the tier colours and passes nullopt for the edge colours.
    apply(state.plot_mut(), scene.graph, scene.colors, std::nullopt);
    state.set_overlay({});
}

interactive::Hooks hooks(std::shared_ptr<Scene> scene) {
    interactive::Hooks h;
    // The clock lives inside this mutable lambda, so its time carries over from tick to tick,
    // while the scene is shared with the event lambda.
    h.on_tick = [scene, clock = Clock{}](vexlor_tui::state::PlotState& state, double dt) mutable {
        clock.tick(*scene, state, dt);
    };
    h.on_event = [scene](vexlor_tui::state::PlotState& state, const vexlor_tui::PlotEvent& event) {
        on_event(*scene, state, event);
    };
    h.pick = true;
    h.spin = false;
    return h;
}

std::expected<void, IoError> run(const ExampleArgs& args, examples::Output output, const examples::Drivers& drivers) {
    vexlor_core::Plot plot;
    auto scene = std::make_shared<Scene>(Scene::build(plot));
    // The view is pinned to the cube of the settled layout, so that it does
    // not breathe while the layout moves and every node stays in the frame.
    // A still frame settles the layout anyway; an animation settles a
    // scene of its own for it once, before it starts.
    return examples::route_animated(
        std::move(plot), args, std::move(output),
        [&](vexlor_core::Plot& p) {
            scene->settle(p);
            p.bounds = cube_around(scene->layout.positions());
        },
        [&](vexlor_core::Plot& p) {
            p.bounds = settled_cube();
            return hooks(scene);
        },
        drivers);
}

}  // namespace vexlor::deps
