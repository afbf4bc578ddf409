// Geometry of 2D graph traces (Graph2d): the node-shape keywords, node boxes
// sized from their labels, where a ray leaves a box's outline, edge paths
// clipped at both boxes and rounded at their corners, node bodies, and the
// order and colours in which edges are drawn. Shared by the 2D graph drawing
// (the 2D pass), the hit tests (interact.hpp) and the layered layout.
//
// Node positions and route points are layout units (data coordinates of the
// plot's axes); boxes and paths are frame pixels. Boxes are sized in pixels
// from the label, so zooming spreads a graph apart while boxes keep their size.
// The boxes and edge paths of a laid-out frame, graph2d_boxes and
// graph2d_edge_path, are layout operations (layout2d.hpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "vexlor_core/color.hpp"
#include "vexlor_core/enums.hpp"
#include "vexlor_core/framebuffer.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/trace.hpp"

namespace vexlor_core {

// A point in frame pixels (x, y).
using PointPx = std::array<double, 2>;

// Outline colour of a 2D node without a colour of its own; also what such a
// node counts as when an edge's colour is blended from its ends.
inline constexpr Rgb GRAPH2D_DEFAULT_NODE_COLOR{120, 180, 230};

// The node shape named by a keyword, matched exactly and case-sensitively:
// "rounded"; "box", "rect", "rectangle", "square"; "ellipse", "oval",
// "circle"; "diamond". Any other text (also "" and "Box") gives none.
std::optional<NodeShape> parse_node_shape(std::string_view word);

// The shape of node i: its entry in node_shapes, Rounded when the trace has
// no list or the list is too short.
NodeShape node_shape_at(const Graph2d& graph, std::size_t i);

// A node's box in frame pixels: centre and half sizes.
struct NodeBox {
    double cx = 0.0, cy = 0.0;
    double hw = 0.0, hh = 0.0;

    // Where the ray from the centre in direction (dx, dy) leaves the outline of
    // the given shape (Rounded is clipped as a plain rectangle). A zero
    // direction (both components below 1e-9) gives the middle of the lower edge.
    PointPx boundary(NodeShape shape, double dx, double dy) const;
};

// Size (width, height) of a node box in layout units: the pixel box at text
// scale 1 in units of 6 pixels, max(8, 8 + 6n) / 6 by 13 / 6 for a label of
// n characters.
std::pair<float, float> node_size_units(std::string_view label);

// Rounds every interior corner of a polyline: radius 0.4 x the shorter
// adjacent segment (at most 14 px; corners below 1 px stay sharp), each
// rounded corner becoming 9 points (quadratic Bezier at t = 1/8 .. 7/8
// between its two tangent points). Fewer than three points are copied.
std::vector<PointPx> smooth_polyline(std::span<const PointPx> points);

// Draws a node body at depth 0: a rounded panel (Rounded, Box), two ellipses
// (Ellipse) or two diamonds (Diamond) filled with `fill` inside a 1.5 px
// border in `border`. Box corners are rounded to whole pixels (saturating,
// NaN as 0).
void draw_node_body(Framebuffer& fb, const NodeBox& box, NodeShape shape, Rgb fill, Rgb border);

// Colour of edge e of a 2D graph: its entry in edge_colors when there is one,
// else per channel ((a + b) >> 2) + 20 of its two end nodes' colours (a
// missing colour or end counting as GRAPH2D_DEFAULT_NODE_COLOR).
Rgb graph2d_edge_color(const Graph2d& graph, std::size_t e);

// The edge indices of a 2D graph in drawing order: ascending by (sum of the
// edge colour's channels, edge index), so the brightest edges lie on top.
std::vector<std::uint32_t> graph2d_edge_order(const Graph2d& graph);

// A pixel rectangle (x0, y0, x1, y1) holding every point of edge e's path
// (graph2d_edge_path with no pull-back): both end boxes and the edge's
// route points mapped through `map`; corner rounding stays inside their hull.
// None when an end is past the boxes or a bound is not finite. Lets callers
// skip edges far from a pixel or outside the frame without building paths.
std::optional<std::array<double, 4>> graph2d_edge_bounds(const Graph2d& graph, std::size_t e,
                                                         std::span<const NodeBox> boxes, const AxisMap& map);

// First flat node index of trace `handle`: the nodes of all earlier
// Scatter3d, Graph3d and Graph2d traces, hidden and muted ones included.
std::size_t flat_node_offset(std::span<const Trace> traces, std::size_t handle);
// First flat edge index of trace `handle`: the edges of all earlier Graph3d
// and Graph2d traces.
std::size_t flat_edge_offset(std::span<const Trace> traces, std::size_t handle);

}  // namespace vexlor_core
