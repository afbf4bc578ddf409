// Picking: nearest node, nearest edge, node-or-edge, and the 2D node drag
// with pan compensation. A 2D test maps pixels through the caller's frame
// geometry, a 3D test builds the frame's projector, so a pixel means what it
// means in the drawing.
#include <algorithm>
#include <cmath>

#include "vexlor_core/frame_geometry.hpp"
#include "vexlor_core/graph2d.hpp"
#include "vexlor_core/interact.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/projection.hpp"
#include "vexlor_core/scene3d.hpp"

namespace vexlor_core {

namespace {

bool finite2(const P2& p) { return std::isfinite(p[0]) && std::isfinite(p[1]); }

// The best candidate so far: a candidate within the radius replaces it when
// it is nearer or equally near, so the last of equally near ones wins.
template <class T>
struct Nearest {
    T best;
    std::optional<std::size_t> index;
    void offer(T d2, std::size_t i) {
        if (d2 <= best) {
            best = d2;
            index = i;
        }
    }
};

// Squared distance from (px, py) to the rectangle of a node box; 0 inside.
double box_dist2(const NodeBox& b, double px, double py) {
    const double ex = std::max(std::fabs(px - b.cx) - b.hw, 0.0);
    const double ey = std::max(std::fabs(py - b.cy) - b.hh, 0.0);
    return ex * ex + ey * ey;
}

// True when edge e of g certainly lies farther than `reach` pixels from
// (px, py), so computing its path cannot make it a candidate. Conservative:
// anything it cannot rule out (non-finite values included) is kept.
bool edge_out_of_reach(const Graph2d& g, std::size_t e, std::span<const NodeBox> boxes, const AxisMap& map, double px,
                       double py, double reach) {
    const auto b = graph2d_edge_bounds(g, e, boxes, map);
    if (!b) return false;
    const auto [x0, y0, x1, y1] = *b;
    const double d = std::hypot(std::max({x0 - px, px - x1, 0.0}), std::max({y0 - py, py - y1, 0.0}));
    if (!std::isfinite(d)) return false;
    // Slack for the f32 rounding of path points far from the origin.
    const double mag = std::max({std::fabs(x0), std::fabs(x1), std::fabs(y0), std::fabs(y1), 1.0});
    return d > reach + 1.0 + mag * 1e-6;
}

// The nearest shown 2D graph node box within `radius` of (px, py), in f64.
std::optional<std::size_t> pick_nodes_2d(const Plot& plot, const Layout2d& layout, float px, float py, float radius) {
    const double x = px, y = py;
    Nearest<double> near{static_cast<double>(radius) * static_cast<double>(radius), std::nullopt};
    std::size_t base = 0;
    for (std::size_t h = 0; h < plot.traces.size(); ++h) {
        const auto* g = plot.traces[h].as<Graph2d>();
        if (!g) continue;
        if (plot.is_shown(h)) {
            const std::vector<NodeBox> boxes = graph2d_boxes(plot.traces, h, layout);
            for (std::size_t i = 0; i < boxes.size(); ++i)
                if (finite2(g->positions[i])) near.offer(box_dist2(boxes[i], x, y), base + i);
        }
        base += g->positions.size();
    }
    return near.index;
}

// The nearest shown 2D graph edge path within `radius` of (px, py), in f32.
std::optional<std::size_t> pick_edges_2d(const Plot& plot, const Layout2d& layout, float px, float py, float radius) {
    Nearest<float> near{radius * radius, std::nullopt};
    std::size_t base = 0;
    const auto& traces = plot.traces;
    for (std::size_t h = 0; h < traces.size(); ++h) {
        const auto* g = traces[h].as<Graph2d>();
        if (!g) continue;
        if (plot.is_shown(h)) {
            const std::vector<NodeBox> boxes = graph2d_boxes(traces, h, layout);
            const AxisMap map = graph2d_map(traces[h], layout);
            for (std::size_t e = 0; e < g->edges.size(); ++e) {
                // Most edges are far away: rule them out before building paths.
                const double reach = std::sqrt(static_cast<double>(near.best));
                if (std::isfinite(reach) && edge_out_of_reach(*g, e, boxes, map, px, py, reach)) continue;
                const auto path = graph2d_edge_path(traces, h, boxes, 0.0, layout, e);
                if (!path) continue;
                for (std::size_t k = 0; k + 1 < path->size(); ++k) {
                    const PointPx& a = (*path)[k];
                    const PointPx& b = (*path)[k + 1];
                    near.offer(segment_dist2(px, py, static_cast<float>(a[0]), static_cast<float>(a[1]),
                                             static_cast<float>(b[0]), static_cast<float>(b[1])),
                               base + e);
                }
            }
        }
        base += g->edges.size();
    }
    return near.index;
}

}  // namespace

float segment_dist2(float px, float py, float ax, float ay, float bx, float by) {
    const float abx = bx - ax, aby = by - ay;
    const float len2 = abx * abx + aby * aby;
    float t = 0.0f;
    if (len2 != 0.0f) t = std::clamp(((px - ax) * abx + (py - ay) * aby) / len2, 0.0f, 1.0f);
    const float dx = px - (ax + t * abx), dy = py - (ay + t * aby);
    return dx * dx + dy * dy;
}

std::optional<std::size_t> pick(const Plot& plot, const FrameGeometry& geom, float px, float py, float radius) {
    const auto& traces = plot.traces;
    if (plot.is_3d()) {
        const Projector pr = projector(plot, geom.width, geom.height, 1.0);
        Nearest<float> near{radius * radius, std::nullopt};
        std::size_t base = 0;
        const auto scan = [&](std::span<const P3> pts, bool shown, const Origin3& origin) {
            if (shown) {
                const Projector own = pr.for_origin(origin);
                for (std::size_t i = 0; i < pts.size(); ++i) {
                    const P3 q = own.project(pts[i]);
                    const float dx = q[0] - px, dy = q[1] - py;
                    near.offer(dx * dx + dy * dy, base + i);
                }
            }
            base += pts.size();
        };
        for (std::size_t h = 0; h < traces.size(); ++h) {
            if (const auto* s = traces[h].as<Scatter3d>())
                scan(s->points, plot.is_shown(h), traces[h].origin);
            else if (const auto* g = traces[h].as<Graph3d>())
                scan(g->positions, plot.is_shown(h), traces[h].origin);
        }
        return near.index;
    }

    return pick_nodes_2d(plot, geom.layout, px, py, radius);
}

std::optional<std::size_t> pick_edge(const Plot& plot, const FrameGeometry& geom, float px, float py, float radius) {
    const auto& traces = plot.traces;
    Nearest<float> near{radius * radius, std::nullopt};
    std::size_t base = 0;
    if (plot.is_3d()) {
        const Projector pr = projector(plot, geom.width, geom.height, 1.0);
        for (std::size_t h = 0; h < traces.size(); ++h) {
            const auto* g = traces[h].as<Graph3d>();
            if (!g) continue;
            if (plot.is_shown(h)) {
                const Projector own = pr.for_origin(traces[h].origin);
                const std::size_t n = g->positions.size();
                for (std::size_t e = 0; e < g->edges.size(); ++e) {
                    const auto [a, b] = g->edges[e];
                    if (a >= n || b >= n) continue;
                    const P3 pa = own.project(g->positions[a]);
                    const P3 pb = own.project(g->positions[b]);
                    near.offer(segment_dist2(px, py, pa[0], pa[1], pb[0], pb[1]), base + e);
                }
            }
            base += g->edges.size();
        }
        return near.index;
    }

    return pick_edges_2d(plot, geom.layout, px, py, radius);
}

std::optional<Element> pick_element(const Plot& plot, const FrameGeometry& geom, float px, float py, float node_radius,
                                    float edge_radius) {
    if (const auto n = pick(plot, geom, px, py, node_radius)) return Element::node(*n);
    if (const auto e = pick_edge(plot, geom, px, py, edge_radius)) return Element::edge(*e);
    return std::nullopt;
}

std::optional<std::pair<float, float>> drag_node(Plot& plot, const FrameGeometry& geom, std::size_t flat, float dx,
                                                 float dy) {
    if (plot.is_3d()) return std::nullopt;
    auto& traces = plot.traces;

    // The node's trace in the numbering over Scatter3d, Graph3d and 2D graphs.
    std::size_t handle = traces.size(), local = 0, base = 0;
    for (std::size_t h = 0; h < traces.size(); ++h) {
        std::size_t n = 0;
        if (const auto* s = traces[h].as<Scatter3d>())
            n = s->points.size();
        else if (const auto* g = traces[h].as<Graph3d>())
            n = g->positions.size();
        else if (const auto* g2 = traces[h].as<Graph2d>())
            n = g2->positions.size();
        if (flat < base + n) {
            handle = h;
            local = flat - base;
            break;
        }
        base += n;
    }
    if (handle == traces.size()) return std::nullopt;
    auto* g = traces[handle].as<Graph2d>();
    if (!g) return std::nullopt;
    const P2 old = g->positions[local];
    if (!finite2(old)) return std::nullopt;

    // Positions are offsets from the graph's origins, through its own mapping.
    const AxisMap m1 = graph2d_map(traces[handle], geom.layout);
    const double p_x = m1.x_px(old[0]), p_y = m1.y_px(old[1]);
    const auto nx = static_cast<float>(m1.x_value(p_x + dx));
    const auto ny = static_cast<float>(m1.y_value(p_y + dy));
    if (!std::isfinite(nx) || !std::isfinite(ny)) return std::nullopt;

    g->positions[local] = {nx, ny};
    plot.rebuild_meta(handle);

    // The new extent may move and rescale the frame; the pan takes up the
    // shift it gives the old position so the rest of the graph stays put.
    const AxisMap m2 = graph2d_map(traces[handle], layout_2d(plot, geom.width, geom.height));
    const double sx = m2.x_px(old[0]) - p_x, sy = m2.y_px(old[1]) - p_y;
    if (std::isfinite(sx) && std::isfinite(sy)) {
        plot.camera.pan_x -= sx;
        plot.camera.pan_y -= sy;
    }
    // The value the node now stands at (its offset itself for a graph counting from 0).
    const Trace& t = traces[handle];
    return std::pair{static_cast<float>(with_origin(nx, t.x_origin())),
                     static_cast<float>(with_origin(ny, t.y_origin()))};
}

}  // namespace vexlor_core
