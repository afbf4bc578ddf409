/*
 * Builds an interactive view of a DOT graph in which hovering a node highlights that node and
 * everything it waits on. run checks the output request and the rankdir, reads the text, turns it
 * into a plot and routes it with the hooks that viewer_hooks makes. viewer_hooks copies the node
 * labels, the edges and the trace's base colours into a HoverState owned by the event lambda. On
 * each hover change, on_event recolours the graph trace through highlight and sets or clears a
 * one-line overlay. highlight always starts again from the base colours, so each hover replaces
 * the previous look instead of stacking on it.
 */
#include "vexlor/dag.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "vexlor/app.hpp"
#include "vexlor/input.hpp"
#include "vexlor_bind/helpers.hpp"
#include "vexlor_core/fatal.hpp"
#include "vexlor_core/force.hpp"
#include "vexlor_core/utf8.hpp"
#include "vexlor_tui/buffer.hpp"

namespace vexlor::dag {

namespace {

using vexlor_core::EdgeIdx;
using vexlor_core::Rgb;

// Edge colours used only while a node is focused: lit edges join two upstream nodes, dark edges
// are all the rest.
constexpr Rgb LIT_EDGE{170, 175, 185};
constexpr Rgb DARK_EDGE{40, 45, 60};
// Foreground of the hover caption drawn at row 0, column 2.
constexpr Rgb OVERLAY_FG{205, 210, 220};

// What the event hook keeps between events.
struct HoverState {
    // Node labels in graph order; its size is the bound that a hovered node index must stay below.
    std::vector<std::string> labels;
    std::vector<Rgb> base_colors;
    // The trace's edge colours as built, or nullopt if it had none; they are restored unchanged
    // when the hover ends.
    std::optional<std::vector<Rgb>> base_edge_colors;
    std::vector<EdgeIdx> edges;
    // Handle of the graph trace inside the plot, passed to set_graph_colors.
    std::size_t graph = 0;
};

// A label as the overlay line shows it: the invisible characters that could
// reorder, hide or break the line become replacement characters, as the
// cell buffer does with the C0 and C1 controls.
std::string overlay_label(std::string_view label) {
    std::string out;
    out.reserve(label.size());
    for (std::size_t pos = 0; pos < label.size();) {
        const std::size_t start = pos;
        // next_scalar moves pos past one scalar, and the bytes from start to pos are copied as
        // they are, so a kept character keeps its exact encoding.
        const char32_t c = vexlor_core::next_scalar(label, pos);
        if (vexlor_core::is_hidden_format(c))
            vexlor_core::append_utf8(out, vexlor_tui::CONTROL_REPLACEMENT);
        else
            out.append(label.substr(start, pos - start));
    }
    return out;
}

void on_event(HoverState& h, vexlor_tui::state::PlotState& state, const vexlor_tui::PlotEvent& event) {
    const auto* hover = std::get_if<vexlor_tui::PlotEvent::HoverChanged>(&event.kind);
    // Any event other than a hover change leaves the plot and the overlay untouched.
    if (!hover) return;
    const std::optional<vexlor_core::Element>& e = hover->element;
    // A hover on an edge, on nothing, or on an index without a label falls through to the reset
    // below.
    if (e && e->is_node() && e->index < h.labels.size()) {
        const std::size_t focus = e->index;
        highlight(state.plot_mut(), h.graph, h.base_colors, h.base_edge_colors, h.edges, focus);
        const std::vector<bool> up = upstream_of(h.labels.size(), h.edges, focus);
        // up includes the focus itself, so one is subtracted: a node with two upstream nodes has
        // three true entries and shows "waits on 2".
        const auto waits_on = static_cast<std::size_t>(std::count(up.begin(), up.end(), true)) - 1;
        vexlor_tui::state::OverlaySpan span;
        span.text = fmt::format(" {} \u00b7 waits on {} ", overlay_label(h.labels[focus]), waits_on);
        span.style.fg = OVERLAY_FG;
        span.row = 0;
        span.col = 2;
        state.set_overlay({std::move(span)});
        return;
    }
    // Reset: the base colours return and the overlay is cleared.
    highlight(state.plot_mut(), h.graph, h.base_colors, h.base_edge_colors, h.edges, std::nullopt);
    state.set_overlay({});
}

}  // namespace

// Each channel is scaled to 32% and lifted by a small per-channel amount, then clamped and
// truncated; for example white (255,255,255) becomes (93,95,101).
Rgb dim(Rgb c) {
    const auto channel = [](std::uint8_t v, float add) {
        return static_cast<std::uint8_t>(std::clamp(static_cast<float>(v) * 0.32f + add, 0.0f, 255.0f));
    };
    return Rgb{channel(c.r, 12.0f), channel(c.g, 14.0f), channel(c.b, 20.0f)};
}

std::vector<bool> upstream_of(std::size_t n, std::span<const EdgeIdx> edges, std::size_t start) {
    // Backwards along the edges: the node and everything it waits on.
    return vexlor_core::layout::reachable(n, edges, start, false);
}

// With no focus, the base node and edge colours go back unchanged. With a focus, nodes outside its
// upstream set are dimmed, and every edge is given a lit or dark colour that replaces any base
// edge colours. A rejected colour set is fatal.
void highlight(vexlor_core::Plot& plot, std::size_t graph, std::span<const Rgb> base_colors,
               const std::optional<std::vector<Rgb>>& base_edge_colors, std::span<const EdgeIdx> edges,
               std::optional<std::size_t> focus) {
    std::vector<Rgb> nodes(base_colors.begin(), base_colors.end());
    std::optional<std::vector<Rgb>> edge_colors = base_edge_colors;
    if (focus) {
        const std::vector<bool> up = upstream_of(base_colors.size(), edges, *focus);
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (!up[i]) nodes[i] = dim(nodes[i]);
        edge_colors.emplace();
        edge_colors->reserve(edges.size());
        for (const auto& [from, to] : edges) {
            // An edge is lit only when both ends are upstream; the size checks leave out-of-range
            // endpoints dark instead of indexing past up.
            const bool lit = from < up.size() && to < up.size() && up[from] && up[to];
            edge_colors->push_back(lit ? LIT_EDGE : DARK_EDGE);
        }
    }
    if (!plot.set_graph_colors(graph, std::move(nodes), std::move(edge_colors)))
        vexlor_core::fatal("dag highlight: the graph trace does not match its DOT graph");
}

interactive::Hooks viewer_hooks(const vexlor_bind::dot::DotPlot& built) {
    // The state sits behind a shared_ptr captured by the lambda, so it outlives this call and is
    // shared by every copy of the hook.
    auto h = std::make_shared<HoverState>();
    h->graph = built.handle;
    for (const auto& n : built.graph.nodes) h->labels.push_back(n.label);
    for (const auto& e : built.graph.edges) h->edges.emplace_back(e.from, e.to);
    // If the handle does not name a Graph2d trace, the base colours stay empty and the base edge
    // colours stay nullopt.
    if (built.handle < built.plot.traces.size())
        if (const auto* g = built.plot.traces[built.handle].as<vexlor_core::Graph2d>()) {
            h->base_colors = g->node_colors;
            h->base_edge_colors = g->edge_colors;
        }
    interactive::Hooks hooks;
    hooks.pick = true;
    hooks.spin = false;
    hooks.on_event = [h](vexlor_tui::state::PlotState& state, const vexlor_tui::PlotEvent& event) {
        on_event(*h, state, event);
    };
    return hooks;
}

// Each refusal prints one error line and returns EXIT_USAGE. The rankdir is checked before the
// file is read, so a bad rankdir is reported even when the input is unreadable.
int run(const DagArgs& args, const output::Drivers& drivers) {
    const output::Request request = output::request(args);
    if (auto refusal = output::frame_refusal(std::nullopt, std::nullopt, request.out, request.size)) {
        print_error(*refusal);
        return EXIT_USAGE;
    }
    std::optional<vexlor_core::layout::RankDir> rankdir;
    if (args.rankdir) {
        rankdir = vexlor_core::layout::parse_rank_dir(*args.rankdir);
        if (!rankdir) {
            print_error(
                fmt::format("unknown rankdir {}; expected one of {}", vexlor_bind::quote(*args.rankdir), "TB, LR"));
            return EXIT_USAGE;
        }
    }
    auto text = input::read_text(args.file, MAX_DOT_BYTES);
    if (!text) {
        print_error(text.error());
        return EXIT_USAGE;
    }
    auto built = vexlor_bind::dot::plot_from_dot(*text, rankdir);
    if (!built) {
        print_error(built.error().message);
        return EXIT_USAGE;
    }
    // The hooks are made before the plot is moved out of built, because viewer_hooks reads
    // built.plot.traces.
    interactive::Hooks hooks = viewer_hooks(*built);
    return output::route(std::move(built->plot), request, std::move(hooks), drivers);
}

}  // namespace vexlor::dag
