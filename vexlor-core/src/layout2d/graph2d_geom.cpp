// Geometry of 2D graph traces: node boxes, outline clipping, edge paths with
// rounded corners, node bodies, edge colours and their drawing order.
#include <algorithm>
#include <cmath>
#include <limits>

#include "vexlor_core/graph2d.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/numeric.hpp"
#include "vexlor_core/panel.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/utf8.hpp"

namespace vexlor_core {

namespace {

// Components below this count as no direction at all.
constexpr double DIR_EPS = 1e-9;
// Half sizes are raised to this so a degenerate box still has an outline.
constexpr double MIN_HALF = 1e-6;
// Corner rounding of edge paths: 0.4 x the shorter adjacent segment, at most
// 14 px; corners whose radius would be below 1 px stay sharp.
constexpr double CORNER_SHARE = 0.4;
constexpr double CORNER_MAX = 14.0;
constexpr double CORNER_MIN = 1.0;
// Interior samples per rounded corner at t = k/8. With the two tangent points, each corner becomes
// 9 points.
constexpr int CORNER_SAMPLES = 7;
// Border width used for ellipses and box panels. Diamonds use DIAMOND_INSET instead.
constexpr double BORDER_PX = 1.5;
// 1.5 x sqrt(2): a 1.5 px border measured across a diamond's slanted edge.
constexpr double DIAMOND_INSET = 2.121320343559643;

// Clamps a 64-bit result into int32 range, so subtracting 1 from the smallest int32 does not wrap.
std::int32_t sat_i32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

bool finite2(const P2& p) { return std::isfinite(p[0]) && std::isfinite(p[1]); }

PointPx centre(const NodeBox& b) { return {b.cx, b.cy}; }

// Two flat triangles share the left-right diagonal. Every vertex has the same colour and depth 0,
// so the fill is uniform.
void fill_diamond(Framebuffer& fb, double cx, double cy, double hw, double hh, Rgb c) {
    const auto v = [&](double x, double y) {
        return ShadedVertex{static_cast<float>(x), static_cast<float>(y), 0.0f, c};
    };
    const ShadedVertex left = v(cx - hw, cy), right = v(cx + hw, cy);
    fb.tri_shaded(left, v(cx, cy - hh), right);
    fb.tri_shaded(left, v(cx, cy + hh), right);
}

// The sum of the three channels, in the range 0 to 765.
std::uint32_t brightness(Rgb c) { return std::uint32_t{c.r} + c.g + c.b; }

}  // namespace

std::optional<NodeShape> parse_node_shape(std::string_view word) { return parse_keyword<NodeShape>(word); }

// A missing shape list or an index past its end gives Rounded.
NodeShape node_shape_at(const Graph2d& graph, std::size_t i) {
    if (graph.node_shapes && i < graph.node_shapes->size()) return (*graph.node_shapes)[i];
    return NodeShape::Rounded;
}

// Returns centre + t·(dx, dy), with t chosen so that the point lies on the outline. For an ellipse
// that means (t·dx/w)² + (t·dy/h)² = 1; for a diamond, |t·dx|/w + |t·dy|/h = 1; for a rectangle,
// the nearer of the two side hits. For example, w = 10, h = 5 and direction (4, 4) give t =
// min(2.5, 1.25) = 1.25, which lands on the bottom edge. A zero direction gives the bottom centre.
PointPx NodeBox::boundary(NodeShape shape, double dx, double dy) const {
    // The floor keeps the divisions finite for zero-size boxes.
    const double w = std::max(hw, MIN_HALF);
    const double h = std::max(hh, MIN_HALF);
    const PointPx below{cx, cy + h};
    if (std::fabs(dx) < DIR_EPS && std::fabs(dy) < DIR_EPS) return below;
    double t;
    switch (shape) {
        case NodeShape::Ellipse:
            t = 1.0 / std::sqrt((dx / w) * (dx / w) + (dy / h) * (dy / h));
            break;
        case NodeShape::Diamond:
            t = 1.0 / (std::fabs(dx) / w + std::fabs(dy) / h);
            break;
        case NodeShape::Rounded:
        case NodeShape::Box:
        default: {
            const double inf = std::numeric_limits<double>::infinity();
            const double tx = std::fabs(dx) > DIR_EPS ? w / std::fabs(dx) : inf;
            const double ty = std::fabs(dy) > DIR_EPS ? h / std::fabs(dy) : inf;
            t = std::min(tx, ty);
            break;
        }
    }
    // A direction exactly at the threshold leaves both rectangle terms
    // infinite; treat it as no direction rather than a point at infinity.
    if (!std::isfinite(t)) return below;
    return {cx + t * dx, cy + t * dy};
}

// Width in 6-pixel units is 8 plus 6 per scalar of the label, divided by 6. For example, "ab"
// gives 20/6 by 13/6, which matches graph2d_boxes at scale 1.
std::pair<float, float> node_size_units(std::string_view label) {
    const auto n = static_cast<float>(count_scalars(label));
    const float w = std::max(8.0f, 8.0f + 6.0f * n) / 6.0f;
    return {w, 13.0f / 6.0f};
}

AxisMap graph2d_map(const Trace& trace, const Layout2d& layout) {
    return layout.map.for_origins(trace.x_origin(), trace.y_origin());
}

// Returns one pixel box per position. The width is 8·s plus 6·max(s, 1) per label scalar, and
// nodes without a label count 0 scalars; the half-height is 13·s/2. For example, s = 2 and "abc"
// give hw = 26 and hh = 13. A bad handle or a non-graph trace gives an empty list.
std::vector<NodeBox> graph2d_boxes(std::span<const Trace> traces, std::size_t handle, const Layout2d& layout) {
    if (handle >= traces.size()) return {};
    const Graph2d* g = traces[handle].as<Graph2d>();
    if (!g) return {};
    const Graph2d& graph = *g;
    const AxisMap map = graph2d_map(traces[handle], layout);
    const double s = static_cast<double>(layout.scale);
    const double s6 = 6.0 * std::max(s, 1.0);
    const double hh = 13.0 * s / 2.0;
    std::vector<NodeBox> out;
    out.reserve(graph.positions.size());
    for (std::size_t i = 0; i < graph.positions.size(); ++i) {
        const P2& p = graph.positions[i];
        const double n = i < graph.labels.size() ? static_cast<double>(count_scalars(graph.labels[i])) : 0.0;
        const double bw = std::max(8.0 * s, 8.0 * s + n * s6);
        out.push_back(NodeBox{map.x_px(p[0]), map.y_px(p[1]), bw / 2.0, hh});
    }
    return out;
}

// The path runs source centre, the edge's waypoints, then target centre. Both ends are clipped at
// the outlines, the end is pulled back, and the corners are rounded. There is no path for a bad
// handle or edge, a self-loop, nodes past the boxes or positions, or non-finite node positions.
std::optional<std::vector<PointPx>> graph2d_edge_path(std::span<const Trace> traces, std::size_t handle,
                                                      std::span<const NodeBox> boxes, double pull_back,
                                                      const Layout2d& layout, std::size_t edge) {
    if (handle >= traces.size()) return std::nullopt;
    const Graph2d* g = traces[handle].as<Graph2d>();
    if (!g || edge >= g->edges.size()) return std::nullopt;
    const auto [from, to] = g->edges[edge];
    const std::size_t n = std::min(boxes.size(), g->positions.size());
    if (from == to || from >= n || to >= n) return std::nullopt;
    if (!finite2(g->positions[from]) || !finite2(g->positions[to])) return std::nullopt;

    std::vector<PointPx> path;
    path.push_back(centre(boxes[from]));
    const AxisMap map = graph2d_map(traces[handle], layout);
    // The edge's waypoints run from its start to the next edge's start, or to the end of
    // route_points for the last edge. An inconsistent range leaves the edge straight, and
    // non-finite waypoints are dropped one by one.
    if (edge < g->route_starts.size()) {
        const std::size_t start = g->route_starts[edge];
        const std::size_t end = edge + 1 < g->route_starts.size() ? g->route_starts[edge + 1] : g->route_points.size();
        if (start < end && end <= g->route_points.size()) {
            path.reserve(end - start + 2);
            for (std::size_t k = start; k < end; ++k) {
                const P2& r = g->route_points[k];
                const double x = map.x_px(r[0]);
                const double y = map.y_px(r[1]);
                if (std::isfinite(x) && std::isfinite(y)) path.push_back({x, y});
            }
        }
    }
    path.push_back(centre(boxes[to]));

    // Clip both ends at the outlines, each aimed at its neighbour on the path.
    const std::size_t last = path.size() - 1;
    const PointPx second = path[1];
    const PointPx before_last = path[last - 1];
    const NodeBox& bf = boxes[from];
    const NodeBox& bt = boxes[to];
    path[0] = bf.boundary(node_shape_at(*g, from), second[0] - bf.cx, second[1] - bf.cy);
    path[last] = bt.boundary(node_shape_at(*g, to), before_last[0] - bt.cx, before_last[1] - bt.cy);

    // Leave room for an arrowhead: the end moves back along the last segment.
    if (pull_back > 0.0) {
        const PointPx& a = path[last - 1];
        PointPx& b = path[last];
        const double dx = b[0] - a[0], dy = b[1] - a[1];
        const double len = std::hypot(dx, dy);
        // Only a last segment longer than pull_back is shortened. For example, length 10 with
        // pull_back 4 moves the end 4 px towards the previous point.
        if (len > pull_back) {
            b[0] -= dx / len * pull_back;
            b[1] -= dy / len * pull_back;
        }
    }
    return smooth_polyline(path);
}

// Both ends stay as they are. Each interior corner becomes a quadratic arc from l to h, with the
// corner e as control point. For example, a = (0, 0), e = (10, 0) and c = (10, 30) give r = 4, l =
// (6, 0) and h = (10, 4). Corners are left sharp when the shorter segment is under 2.5 px.
std::vector<PointPx> smooth_polyline(std::span<const PointPx> points) {
    if (points.size() <= 2) return {points.begin(), points.end()};
    std::vector<PointPx> out;
    out.reserve(points.size() * (CORNER_SAMPLES + 2));
    out.push_back(points.front());
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        const PointPx& a = points[i - 1];
        const PointPx& e = points[i];
        const PointPx& c = points[i + 1];
        const double f = std::hypot(e[0] - a[0], e[1] - a[1]);
        const double g = std::hypot(c[0] - e[0], c[1] - e[1]);
        const double r = std::min(CORNER_SHARE * std::min(f, g), CORNER_MAX);
        // Written as !(r >= CORNER_MIN) so that a NaN radius also keeps the corner sharp.
        if (f == 0.0 || g == 0.0 || !(r >= CORNER_MIN)) {
            out.push_back(e);
            continue;
        }
        // Tangent points at distance r from the corner on either side; the
        // corner itself is the control point of the quadratic arc between them.
        const PointPx l{e[0] + (a[0] - e[0]) * r / f, e[1] + (a[1] - e[1]) * r / f};
        const PointPx h{e[0] + (c[0] - e[0]) * r / g, e[1] + (c[1] - e[1]) * r / g};
        out.push_back(l);
        for (int k = 1; k <= CORNER_SAMPLES; ++k) {
            const double t = k / 8.0;
            const double u = 1.0 - t;
            out.push_back(
                {u * u * l[0] + 2.0 * t * u * e[0] + t * t * h[0], u * u * l[1] + 2.0 * t * u * e[1] + t * t * h[1]});
        }
        out.push_back(h);
    }
    out.push_back(points.back());
    return out;
}

// The full shape is drawn in the border colour, then a smaller one in the fill colour on top.
// Inner radii never drop below 0.5 for ellipses or 1 for diamonds.
void draw_node_body(Framebuffer& fb, const NodeBox& box, NodeShape shape, Rgb fill, Rgb border) {
    const double cx = box.cx, cy = box.cy, hw = box.hw, hh = box.hh;
    switch (shape) {
        case NodeShape::Ellipse:
            fb.ellipse(static_cast<float>(cx), static_cast<float>(cy), 0.0f, static_cast<float>(hw),
                       static_cast<float>(hh), border);
            fb.ellipse(static_cast<float>(cx), static_cast<float>(cy), 0.0f,
                       static_cast<float>(std::max(hw - BORDER_PX, 0.5)),
                       static_cast<float>(std::max(hh - BORDER_PX, 0.5)), fill);
            return;
        case NodeShape::Diamond:
            fill_diamond(fb, cx, cy, hw, hh, border);
            fill_diamond(fb, cx, cy, std::max(hw - DIAMOND_INSET, 1.0), std::max(hh - DIAMOND_INSET, 1.0), fill);
            return;
        case NodeShape::Rounded:
        case NodeShape::Box:
        default: {
            const std::int32_t x0 = round_i32(cx - hw);
            const std::int32_t y0 = round_i32(cy - hh);
            // x1 and y1 are the last pixels covered. For example, cx = 10 and hw = 5 give x0 = 5
            // and x1 = 14, which is 10 columns.
            const std::int32_t x1 = sat_i32(std::int64_t{round_i32(cx + hw)} - 1);
            const std::int32_t y1 = sat_i32(std::int64_t{round_i32(cy + hh)} - 1);
            // Rounded nodes with hh = 6.5 get radius 2.925; larger nodes cap at 6.
            const float radius = shape == NodeShape::Box ? 0.0f : std::min(0.45f * static_cast<float>(hh), 6.0f);
            rounded_panel(fb, x0, y0, x1, y1, fill, radius, static_cast<float>(BORDER_PX), 0.0f, border);
            return;
        }
    }
}

// An explicit edge colour wins. Otherwise each channel is (a + b)/4 + 20 over the two endpoint
// colours, for example 200 and 100 give 95; the largest result is 147, so it always fits a byte.
Rgb graph2d_edge_color(const Graph2d& graph, std::size_t e) {
    if (graph.edge_colors && e < graph.edge_colors->size()) return (*graph.edge_colors)[e];
    const auto node_color = [&](std::size_t i) {
        return i < graph.node_colors.size() ? graph.node_colors[i] : GRAPH2D_DEFAULT_NODE_COLOR;
    };
    Rgb a = GRAPH2D_DEFAULT_NODE_COLOR, b = GRAPH2D_DEFAULT_NODE_COLOR;
    if (e < graph.edges.size()) {
        a = node_color(graph.edges[e].first);
        b = node_color(graph.edges[e].second);
    }
    const auto ch = [](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(((static_cast<unsigned>(x) + y) >> 2) + 20);
    };
    return Rgb{ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b)};
}

// Edge indices ordered by brightness ascending, with ties by index. Edges past the uint32 range
// are left out.
std::vector<std::uint32_t> graph2d_edge_order(const Graph2d& graph) {
    const std::size_t n = std::min<std::size_t>(graph.edges.size(), std::numeric_limits<std::uint32_t>::max());
    // (brightness, index) packed into one key: brightness <= 765 fits in the
    // top bits, the index in the low 32, so one integer sort gives the order.
    std::vector<std::uint64_t> keys(n);
    for (std::size_t e = 0; e < n; ++e) keys[e] = (std::uint64_t{brightness(graph2d_edge_color(graph, e))} << 32) | e;
    std::sort(keys.begin(), keys.end());
    std::vector<std::uint32_t> out(n);
    for (std::size_t e = 0; e < n; ++e) out[e] = static_cast<std::uint32_t>(keys[e] & 0xFFFFFFFFu);
    return out;
}

// Returns [min x, min y, max x, max y] over both endpoint boxes and the finite route points. Every
// point of the smoothed path stays within it, because each arc lies inside the triangle of its
// tangent points and corner. There are no bounds if any value is not finite.
std::optional<std::array<double, 4>> graph2d_edge_bounds(const Graph2d& graph, std::size_t e,
                                                         std::span<const NodeBox> boxes, const AxisMap& map) {
    if (e >= graph.edges.size()) return std::nullopt;
    const auto [from, to] = graph.edges[e];
    if (from >= boxes.size() || to >= boxes.size()) return std::nullopt;
    const NodeBox& a = boxes[from];
    const NodeBox& b = boxes[to];
    std::array<double, 4> r{std::min(a.cx - a.hw, b.cx - b.hw), std::min(a.cy - a.hh, b.cy - b.hh),
                            std::max(a.cx + a.hw, b.cx + b.hw), std::max(a.cy + a.hh, b.cy + b.hh)};
    if (e < graph.route_starts.size()) {
        const std::size_t start = graph.route_starts[e];
        const std::size_t end =
            e + 1 < graph.route_starts.size() ? graph.route_starts[e + 1] : graph.route_points.size();
        // The size check keeps an inconsistent route range inside route_points.
        for (std::size_t k = start; k < end && k < graph.route_points.size(); ++k) {
            const double x = map.x_px(graph.route_points[k][0]);
            const double y = map.y_px(graph.route_points[k][1]);
            if (!std::isfinite(x) || !std::isfinite(y)) continue;
            r[0] = std::min(r[0], x), r[1] = std::min(r[1], y);
            r[2] = std::max(r[2], x), r[3] = std::max(r[3], y);
        }
    }
    for (const double v : r)
        if (!std::isfinite(v)) return std::nullopt;
    return r;
}

// Counts the nodes of all traces before handle, giving each trace's nodes a starting index in one
// flat numbering. Other trace kinds count 0.
std::size_t flat_node_offset(std::span<const Trace> traces, std::size_t handle) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < handle && i < traces.size(); ++i) {
        const Trace& t = traces[i];
        if (const auto* s = t.as<Scatter3d>())
            n += s->points.size();
        else if (const auto* g = t.as<Graph3d>())
            n += g->positions.size();
        else if (const auto* g2 = t.as<Graph2d>())
            n += g2->positions.size();
    }
    return n;
}

std::size_t flat_edge_offset(std::span<const Trace> traces, std::size_t handle) {
    std::size_t n = 0;
    // A handle past the end sums every trace.
    for (std::size_t i = 0; i < handle && i < traces.size(); ++i) n += traces[i].edge_count();
    return n;
}

}  // namespace vexlor_core
