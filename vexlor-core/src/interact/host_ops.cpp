// Pointer tests and node positions for a host that draws its own frames:
// the legend row under the pointer (to toggle or light it), the sample the
// crosshair snaps to, and every node's pixel position for label overlays.
// Every pixel is one of the full-resolution frame the caller's geometry
// describes, so each answer matches what a render of that frame draws.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "vexlor_core/crosshair.hpp"
#include "vexlor_core/interact.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/legend.hpp"
#include "vexlor_core/numeric.hpp"
#include "vexlor_core/projection.hpp"
#include "vexlor_core/scene3d.hpp"

namespace vexlor_core {

namespace {

// The row of `box` under (px, py); none outside the panel. Within a column
// the top padding belongs to its first row and anything below its last row
// to the last; a cell without a row (after the last row, or "+N more")
// hits nothing.
std::optional<std::size_t> row_under(const std::optional<LegendBox>& box, float px, float py) {
    if (!box || box->rows.empty()) return std::nullopt;
    const std::int32_t x = round_i32(px), y = round_i32(py);
    if (x < box->x0 || x > box->x1 || y < box->y0 || y > box->y1) return std::nullopt;
    const std::int64_t top = box->row_top;
    const std::int64_t pitch = std::max(box->pitch, 1);
    const std::int64_t column_rows = std::max(box->column_rows, 1);
    const std::int64_t row = std::min<std::int64_t>(std::max<std::int64_t>(y - top, 0) / pitch, column_rows - 1);
    const std::int64_t column =
        std::min<std::int64_t>((std::int64_t{x} - box->x0) / std::max(box->column_pitch, 1), box->columns - 1);
    const std::int64_t i = column * column_rows + row;
    if (i >= static_cast<std::int64_t>(box->rows.size())) return std::nullopt;
    return box->rows[static_cast<std::size_t>(i)].index;
}

}  // namespace

std::optional<std::size_t> legend_hit(const Plot& plot, const FrameGeometry& geom, float px, float py) {
    if (!plot.legend_entries.empty()) return std::nullopt;
    return row_under(geom.legend, px, py);
}

std::optional<std::size_t> legend_row_at(const Plot& plot, const FrameGeometry& geom, float px, float py) {
    // A plot without traces is drawn by the 3D pass, but its legend entries
    // are looked up where the 2D layout of the frame puts the legend.
    if (geom.frame_3d && !plot.is_3d()) {
        const Layout2d& l = geom.layout;
        const LegendArea area{.x0 = l.x0,
                              .x1 = l.x1,
                              .y0 = l.y0,
                              .y1 = l.y1,
                              .scale = static_cast<std::int32_t>(l.scale),
                              .row_grid = geom.legend_grid};
        return row_under(legend_box(plot, area), px, py);
    }
    return row_under(geom.legend, px, py);
}

std::optional<std::size_t> legend_entry_hit(const Plot& plot, const FrameGeometry& geom, float px, float py) {
    if (plot.legend_entries.empty()) return std::nullopt;
    return legend_row_at(plot, geom, px, py);
}

bool set_legend_hover(Plot& plot, const FrameGeometry& geom, std::optional<float> px, std::optional<float> py) {
    const std::optional<std::size_t> lit = px && py ? legend_row_at(plot, geom, *px, *py) : std::nullopt;
    const bool changed = lit != plot.legend_hover;
    plot.legend_hover = lit;
    return changed;
}

std::optional<double> hover2d_snap_px(const Plot& plot, const FrameGeometry& geom, float px) {
    if (plot.is_3d() || geom.width == 0 || geom.height == 0) return std::nullopt;
    const Layout2d& layout = geom.layout;
    const AxisMap& map = layout.map;
    const auto snapped = hover2d_snap(plot, map.x_value(static_cast<double>(px)));
    if (!snapped) return std::nullopt;
    // The cursor itself may lie outside the plot area; the sample may not.
    const std::int32_t column = round_i32(map.x_px(*snapped));
    if (column < layout.x0 || column > layout.x1) return std::nullopt;
    return snapped;
}

std::vector<P3> project_nodes(const Plot& plot, const FrameGeometry& geom) {
    if (plot.is_3d()) {
        const Projector proj = projector(plot, geom.width, geom.height, 1.0);
        std::vector<P3> points;
        points.reserve(plot.node_count());
        // Flat node order: each trace's nodes through the projection of its own origins.
        for (const Trace& t : plot.traces) {
            const std::vector<P3>* nodes = nullptr;
            if (const auto* s = t.as<Scatter3d>()) nodes = &s->points;
            if (const auto* g = t.as<Graph3d>()) nodes = &g->positions;
            if (const auto* g2 = t.as<Graph2d>()) {
                const Projector own = proj.for_origin({t.origin[0], t.origin[1], 0.0});
                for (const P2& p : g2->positions) points.push_back(own.project({p[0], p[1], 0.0f}));
                continue;
            }
            if (!nodes) continue;
            const Projector own = proj.for_origin(t.origin);
            for (const P3& p : *nodes) points.push_back(own.project(p));
        }
        return points;
    }
    const Layout2d& layout = geom.layout;
    std::size_t n = 0;
    for (const Trace& t : plot.traces)
        if (const auto* g = t.as<Graph2d>()) n += g->positions.size();
    std::vector<P3> out;
    out.reserve(n);
    for (const Trace& t : plot.traces) {
        const auto* g = t.as<Graph2d>();
        if (g == nullptr) continue;
        const AxisMap map = graph2d_map(t, layout);
        for (const P2& p : g->positions)
            out.push_back({static_cast<float>(map.x_px(p[0])), static_cast<float>(map.y_px(p[1])), 0.0f});
    }
    return out;
}

}  // namespace vexlor_core
