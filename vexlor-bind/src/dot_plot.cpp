// A DOT document as a ready chart: read, laid out in layers, one 2D graph trace.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vexlor_bind/dot.hpp"

namespace vexlor_bind::dot {

std::expected<DotPlot, BindError> plot_from_dot(std::string_view text,
                                                std::optional<vexlor_core::layout::RankDir> rankdir) {
    auto read = parse_dot(text);
    if (!read) return std::unexpected(read.error());
    DotGraph& graph = *read;

    std::vector<vexlor_core::EdgeIdx> edges;
    edges.reserve(graph.edges.size());
    for (const DotEdge& e : graph.edges) edges.emplace_back(e.from, e.to);

    std::vector<std::string> labels;
    std::vector<vexlor_core::Rgb> node_colors;
    std::vector<vexlor_core::NodeShape> shapes;
    labels.reserve(graph.nodes.size());
    node_colors.reserve(graph.nodes.size());
    shapes.reserve(graph.nodes.size());
    for (const DotNode& n : graph.nodes) {
        labels.push_back(n.label);
        node_colors.push_back(n.color.value_or(DOT_NODE_COLOR));
        shapes.push_back(n.shape);
    }

    auto layout = vexlor_core::layout::LayeredLayout::with_labels(
        graph.nodes.size(), edges, rankdir.value_or(graph.rankdir), std::span<const std::string>(labels), 2.0f, 3.0f);
    if (!layout) return std::unexpected(BindError::argument(vexlor_core::layout::message(layout.error())));

    std::optional<std::vector<vexlor_core::Rgb>> edge_colors;
    for (const DotEdge& e : graph.edges) {
        if (!e.color) continue;
        edge_colors.emplace();
        edge_colors->reserve(graph.edges.size());
        for (const DotEdge& f : graph.edges) edge_colors->push_back(f.color.value_or(DOT_EDGE_COLOR));
        break;
    }

    DotPlot out;
    out.handle = out.plot.add_graph2d(std::move(layout->positions), std::move(labels), std::move(node_colors),
                                      std::move(edges), graph.directed, std::move(shapes), std::move(edge_colors),
                                      std::make_pair(std::move(layout->route_points), std::move(layout->route_starts)),
                                      graph.name);
    out.graph = std::move(graph);
    return out;
}

}  // namespace vexlor_bind::dot
