// 2D graph drawing: edges in brightness order (dim first), arrowheads on
// directed graphs, then per node its highlight ring, body and label. The
// hovered or selected edge is a white stroke drawn far in front, so node
// bodies, labels and later chrome at depth 0 never cover it.
#include <algorithm>
#include <cmath>
#include <string>

#include "draw2d/render2d_detail.hpp"
#include "raster/discs2d.hpp"
#include "vexlor_core/fatal.hpp"
#include "vexlor_core/font.hpp"
#include "vexlor_core/graph2d.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/numeric.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/utf8.hpp"

namespace vexlor_core {

namespace {

constexpr Rgb WHITE{255, 255, 255};
// Highlighted edges lie in front of everything drawn at depth 0.
constexpr float HIGHLIGHT_Z = -1e9f;

std::uint8_t lift_channel(std::uint8_t v, unsigned d) { return static_cast<std::uint8_t>(std::min(255u, v + d)); }

// Range of k in [0, n] whose centre a + (b - a) k / n lies within [lo, hi]
// along one axis, widened by one step on each side; empty when lo > hi.
void cut_steps(double a, double b, double lo, double hi, double n, double& k0, double& k1) {
    const double d = b - a;
    if (d == 0.0) {
        if (a < lo || a > hi) k0 = 1.0, k1 = 0.0;
        return;
    }
    double t0 = (lo - a) / d * n, t1 = (hi - a) / d * n;
    if (t0 > t1) std::swap(t0, t1);
    k0 = std::max(k0, std::floor(t0) - 1.0);
    k1 = std::min(k1, std::ceil(t1) + 1.0);
}

// Up to 2^52 steps, every step index is exact in f64 and k += 1 moves on.
constexpr double MAX_COUNTED_STEPS = 4503599627370496.0;

// A round stroke: discs of radius r stamped at n + 1 evenly spaced centres
// of every segment (n = the segment's longer side in pixels), a pixel being
// covered when its centre lies within r. Written through the frame's write
// rule at depth z. Centres that cannot touch the frame are skipped, which
// leaves the pixel set unchanged but keeps absurdly long segments cheap; a
// segment of more steps than f64 can count is cut to the frame first.
void round_stroke(Framebuffer& fb, std::span<const PointPx> path, double r, float z, Rgb c) {
    const double w = static_cast<double>(fb.width()), h = static_cast<double>(fb.height());
    const double reach = r + 2.0;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        PointPx a = path[i];
        PointPx b = path[i + 1];
        if (!std::isfinite(a[0]) || !std::isfinite(a[1]) || !std::isfinite(b[0]) || !std::isfinite(b[1])) continue;
        double n = std::max(std::ceil(std::max(std::fabs(b[0] - a[0]), std::fabs(b[1] - a[1]))), 1.0);
        if (n > MAX_COUNTED_STEPS) {
            // Steps this far from the segment's start can no longer be told
            // apart in f64 (k += 1 would stall): the part that can reach the
            // frame is stepped as a segment of its own.
            if (!detail::cut_segment(a[0], a[1], b[0], b[1], -reach, w + reach, -reach, h + reach)) continue;
            n = std::max(std::ceil(std::max(std::fabs(b[0] - a[0]), std::fabs(b[1] - a[1]))), 1.0);
        }
        double k0 = 0.0, k1 = n;
        cut_steps(a[0], b[0], -reach, w + reach, n, k0, k1);
        cut_steps(a[1], b[1], -reach, h + reach, n, k0, k1);
        for (double k = k0; k <= k1; k += 1.0) {
            const double cx = a[0] + (b[0] - a[0]) * k / n;
            const double cy = a[1] + (b[1] - a[1]) * k / n;
            const std::int32_t x0 = floor_i32(cx - r), x1 = ceil_i32(cx + r);
            const std::int32_t y0 = floor_i32(cy - r), y1 = ceil_i32(cy + r);
            for (std::int32_t py = y0; py <= y1; ++py) {
                const double dy = py + 0.5 - cy;
                for (std::int32_t px = x0; px <= x1; ++px) {
                    const double dx = px + 0.5 - cx;
                    if (dx * dx + dy * dy <= r * r) fb.put(px, py, z, c);
                }
            }
        }
    }
}

}  // namespace

void detail::draw_graph2d(const Plot& plot, Framebuffer& fb, std::size_t handle, const Layout2d& layout) {
    const auto& traces = plot.traces;
    if (handle >= traces.size()) return;
    const Graph2d* g = traces[handle].as<Graph2d>();
    if (!g) return;
    const double s = static_cast<double>(layout.scale);
    const std::size_t node_base = flat_node_offset(traces, handle);
    const std::size_t edge_base = flat_edge_offset(traces, handle);
    const std::vector<NodeBox> boxes = graph2d_boxes(traces, handle, layout);
    const AxisMap map = graph2d_map(traces[handle], layout);
    const double arrow = g->directed ? 0.9 * 4.0 * s : 0.0;

    const auto is = [](const std::optional<Element>& el, Element::Kind kind, std::size_t index) {
        return el && el->kind == kind && el->index == index;
    };

    // What can be written: the frame cut by the clip rectangle, widened by
    // more than any stroke, ring, arrowhead or glyph reaches past a box or a
    // path. Geometry wholly outside it is skipped without changing a pixel.
    const double reach = 12.0 * s + 4.0;
    double vx0 = 0.0, vy0 = 0.0;
    double vx1 = static_cast<double>(fb.width()), vy1 = static_cast<double>(fb.height());
    if (fb.clip) {
        vx0 = std::max(vx0, static_cast<double>(fb.clip->x0)), vy0 = std::max(vy0, static_cast<double>(fb.clip->y0));
        vx1 = std::min(vx1, fb.clip->x1 + 1.0), vy1 = std::min(vy1, fb.clip->y1 + 1.0);
    }
    const auto off_frame = [&](double x0, double y0, double x1, double y1) {
        return x1 < vx0 - reach || x0 > vx1 + reach || y1 < vy0 - reach || y0 > vy1 + reach;
    };

    // Edges, dim ones first so the brightest lie on top.
    for (const std::uint32_t e : graph2d_edge_order(*g)) {
        if (const auto b = graph2d_edge_bounds(*g, e, boxes, map); b && off_frame((*b)[0], (*b)[1], (*b)[2], (*b)[3]))
            continue;
        const auto path = graph2d_edge_path(traces, handle, boxes, arrow, layout, e);
        if (!path) continue;
        if (path->size() < 2) fatal("2D edge path with fewer than two points");
        const std::size_t flat = edge_base + e;
        if (is(plot.selected, Element::Kind::Edge, flat)) {
            round_stroke(fb, *path, std::max(1.6 * s, 0.5), HIGHLIGHT_Z, WHITE);
            continue;
        }
        if (is(plot.hovered, Element::Kind::Edge, flat)) {
            round_stroke(fb, *path, std::max(s, 0.5), HIGHLIGHT_Z, WHITE);
            continue;
        }
        const Rgb c = graph2d_edge_color(*g, e);
        if (0.5 * s <= 0.75) {
            for (std::size_t i = 0; i + 1 < path->size(); ++i) {
                const PointPx& a = (*path)[i];
                const PointPx& b = (*path)[i + 1];
                fb.line({static_cast<float>(a[0]), static_cast<float>(a[1]), 0.0f},
                        {static_cast<float>(b[0]), static_cast<float>(b[1]), 0.0f}, c);
            }
        } else {
            round_stroke(fb, *path, std::max(0.5 * s, 0.5), 0.0f, c);
        }
        if (!g->directed) continue;
        // Arrowhead: its tip lands on the target's outline, which the path
        // stopped short of by the arrow length.
        const PointPx& p = (*path)[path->size() - 2];
        const PointPx& q = path->back();
        const double dx = q[0] - p[0], dy = q[1] - p[1];
        const double len = std::hypot(dx, dy);
        if (!(len > 1e-9)) continue;
        const double ux = dx / len, uy = dy / len;
        const double tx = q[0] + arrow * ux, ty = q[1] + arrow * uy;
        const double bx = tx - 4.0 * s * ux, by = ty - 4.0 * s * uy;
        const double half = 2.5 * s;
        const auto v = [&](double x, double y) {
            return ShadedVertex{static_cast<float>(x), static_cast<float>(y), 0.0f, c};
        };
        fb.tri_shaded(v(tx, ty), v(bx - half * uy, by + half * ux), v(bx + half * uy, by - half * ux));
    }

    // Nodes in index order: highlight ring, body, label.
    const Rgb fill{lift_channel(plot.bg.r, 8), lift_channel(plot.bg.g, 8), lift_channel(plot.bg.b, 8)};
    const std::int32_t si = static_cast<std::int32_t>(layout.scale);
    for (std::size_t i = 0; i < g->positions.size() && i < boxes.size(); ++i) {
        const P2& pos = g->positions[i];
        if (!std::isfinite(pos[0]) || !std::isfinite(pos[1])) continue;
        const NodeShape shape = node_shape_at(*g, i);
        const NodeBox& box = boxes[i];
        if (off_frame(box.cx - box.hw, box.cy - box.hh, box.cx + box.hw, box.cy + box.hh)) continue;
        const std::size_t flat = node_base + i;
        double grow = 0.0;
        if (is(plot.selected, Element::Kind::Node, flat))
            grow = 2.2 * s;
        else if (is(plot.hovered, Element::Kind::Node, flat))
            grow = 1.2 * s;
        if (grow > 0.0) draw_node_body(fb, NodeBox{box.cx, box.cy, box.hw + grow, box.hh + grow}, shape, WHITE, WHITE);
        const Rgb outline = i < g->node_colors.size() ? g->node_colors[i] : GRAPH2D_DEFAULT_NODE_COLOR;
        draw_node_body(fb, box, shape, fill, outline);
        if (i >= g->labels.size() || g->labels[i].empty()) continue;
        const std::string& label = g->labels[i];
        const double width = static_cast<double>(count_scalars(label)) * 6.0 * std::max(s, 1.0);
        font::draw_text(fb, round_i32(box.cx - width / 2.0), round_i32(box.cy - 3.5 * s), label, si, 0.0f,
                        plot.ink_bright);
    }
}

}  // namespace vexlor_core
