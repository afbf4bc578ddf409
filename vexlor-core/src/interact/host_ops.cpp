// Operations a host that draws its own frames calls between renders: the
// palette for new traces, restoring a captured camera, node positions for
// label overlays, and the pointer hit tests of the crosshair and the legend.
// Every pixel is one of the full-resolution px_w x px_h frame, and every test
// lays the frame out afresh so its answer matches what a render would draw.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/legend.hpp"
#include "vexlor_core/numeric.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/projection.hpp"
#include "vexlor_core/view.hpp"

namespace vexlor_core {

namespace {

// The same clamp the incremental camera operations use (NaN passes through).
double clamp_to(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

void Camera::set_state(double new_yaw, double new_pitch, double new_zoom, double new_pan_x, double new_pan_y) {
    yaw = new_yaw;
    pitch = clamp_to(new_pitch, -PITCH_LIMIT, PITCH_LIMIT);
    zoom = clamp_to(new_zoom, ZOOM_MIN, ZOOM_MAX);
    pan_x = new_pan_x;
    pan_y = new_pan_y;
}

void Plot::set_colorway(std::vector<Rgb> colors) {
    if (!colors.empty()) colorway = std::move(colors);
}

std::vector<P3> Plot::project_nodes(std::size_t px_w, std::size_t px_h) const {
    if (is_3d()) {
        const Projector proj = projector(px_w, px_h, 1.0);
        std::vector<P3> points = node_points();
        for (P3& p : points) p = proj.project(p);
        return points;
    }
    const Layout2d layout = layout_2d(px_w, px_h);
    std::size_t n = 0;
    for (const Trace& t : traces)
        if (const auto* g = t.as<Graph2d>()) n += g->positions.size();
    std::vector<P3> out;
    out.reserve(n);
    for (const Trace& t : traces) {
        const auto* g = t.as<Graph2d>();
        if (g == nullptr) continue;
        for (const P2& p : g->positions)
            out.push_back({static_cast<float>(layout.map.x_px(p[0])), static_cast<float>(layout.map.y_px(p[1])), 0.0f});
    }
    return out;
}

std::optional<float> Plot::hover2d_snap_px(std::size_t px_w, std::size_t px_h, float px) const {
    if (is_3d() || px_w == 0 || px_h == 0) return std::nullopt;
    const Layout2d layout = layout_2d(px_w, px_h);
    const AxisMap& map = layout.map;
    const auto snapped = hover2d_snap(map.x_value(static_cast<double>(px)));
    if (!snapped) return std::nullopt;
    // The cursor itself may lie outside the plot area; the sample may not.
    const std::int32_t column = round_i32(map.x_px(*snapped));
    if (column < layout.x0 || column > layout.x1) return std::nullopt;
    return snapped;
}

std::optional<std::size_t> Plot::legend_row_at(std::size_t px_w, std::size_t px_h, float px, float py) const {
    std::optional<LegendBox> box;
    if (is_3d()) {
        // A 3D legend sits in a corner of the whole frame.
        const auto s = static_cast<std::int32_t>(text_scale_2d(px_h));
        const auto right = static_cast<std::int32_t>(std::clamp<std::size_t>(px_w, 1, INT32_MAX)) - 1;
        box = legend_box(0, right, 0, s, true);
    } else {
        const Layout2d l = layout_2d(px_w, px_h);
        box = legend_box(l.x0, l.x1, l.y0, static_cast<std::int32_t>(l.scale), false);
    }
    if (!box || box->rows.empty()) return std::nullopt;
    const std::int32_t x = round_i32(px), y = round_i32(py);
    if (x < box->x0 || x > box->x1 || y < box->y0 || y > box->y1) return std::nullopt;
    // The top padding belongs to the first row, anything below the last row to the last.
    const std::int64_t top = static_cast<std::int64_t>(box->y0) + box->pad_y;
    const std::int64_t pitch = std::max(box->pitch, 1);
    const std::int64_t row = std::min<std::int64_t>(std::max<std::int64_t>(y - top, 0) / pitch,
                                                    static_cast<std::int64_t>(box->rows.size()) - 1);
    return box->rows[static_cast<std::size_t>(row)].index;
}

std::optional<std::size_t> Plot::legend_entry_hit(std::size_t px_w, std::size_t px_h, float px, float py) const {
    if (legend_entries.empty()) return std::nullopt;
    return legend_row_at(px_w, px_h, px, py);
}

bool Plot::set_legend_hover(std::size_t px_w, std::size_t px_h, std::optional<float> px, std::optional<float> py) {
    const std::optional<std::size_t> lit = px && py ? legend_row_at(px_w, px_h, *px, *py) : std::nullopt;
    const bool changed = lit != legend_hover;
    legend_hover = lit;
    return changed;
}

}  // namespace vexlor_core
