// The DOT reader: a subset of the DOT graph language read into nodes (label,
// colour, box shape), edges (colour), the graph's name, kind and direction,
// and that graph laid out in layers as a ready 2D graph chart.
//
// Reading stops at the first problem; its message starts with the 1-based
// line and column where reading failed ("3:7: expected a name"). Columns
// count Unicode scalar values, a tab as one.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "vexlor_bind/helpers.hpp"
#include "vexlor_core/color.hpp"
#include "vexlor_core/enums.hpp"
#include "vexlor_core/layout.hpp"
#include "vexlor_core/plot.hpp"

namespace vexlor_bind::dot {

// One node: the id as written, its final label (the label attribute, else
// the id), its colour if any and its box shape.
struct DotNode {
    std::string id;
    std::string label;
    std::optional<vexlor_core::Rgb> color;
    vexlor_core::NodeShape shape = vexlor_core::NodeShape::Rounded;
    friend bool operator==(const DotNode&, const DotNode&) = default;
};

// One edge between two indices into DotGraph::nodes.
struct DotEdge {
    std::optional<vexlor_core::Rgb> color;
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    friend bool operator==(const DotEdge&, const DotEdge&) = default;
};

// A read document. Nodes in order of first mention; edges in statement
// order, duplicates and self-loops kept.
struct DotGraph {
    std::vector<DotNode> nodes;
    std::vector<DotEdge> edges;
    std::optional<std::string> name;  // from the header
    bool directed = false;            // digraph
    vexlor_core::layout::RankDir rankdir = vexlor_core::layout::RankDir::TB;
};

// Reads a DOT document. Errors are BindError (kind Argument) with the message
// "{line}:{col}: {text}"; no partial graph is returned. Never throws on bad
// input; nesting depth is bounded only by memory (no recursion). A document
// that reads without error but writes more edges than the layered layout
// takes (vexlor_core::layout::MAX_LAYOUT_EDGES, counted as its edge
// statements expand) is refused with the layout's message, which has no
// position; those edges are never held.
std::expected<DotGraph, BindError> parse_dot(std::string_view text);

// What plot_from_dot builds: a new plot with one 2D graph trace, that
// trace's handle (0) and the document as read.
struct DotPlot {
    vexlor_core::Plot plot;
    std::size_t handle = 0;
    DotGraph graph;
};

// Reads `text`, lays the graph out in layers (node boxes sized from the
// labels, node_sep 2, rank_sep 3; `rankdir` when given overrides the
// document's) and builds the chart: node colours from the document, unset
// ones (230, 60, 120); an edge colour list only when some edge has a colour
// (unset ones (90, 96, 112)); the graph name as the trace name. The reading
// error is returned unchanged; a graph past a limit of the layered layout
// gives the layout's message (vexlor_core::layout::message), unprefixed.
std::expected<DotPlot, BindError> plot_from_dot(std::string_view text,
                                                std::optional<vexlor_core::layout::RankDir> rankdir);

// Default node colour of plot_from_dot, and the edge colour it gives edges
// without one when some other edge has a colour.
inline constexpr vexlor_core::Rgb DOT_NODE_COLOR{230, 60, 120};
inline constexpr vexlor_core::Rgb DOT_EDGE_COLOR{90, 96, 112};

}  // namespace vexlor_bind::dot
