// The 2D rendering pass: one fixed sequence, drawn painter-style at depth 0.
// Canvas, layout, grid, the shown traces in handle order inside the plot
// rectangle, then axis lines, tick labels, titles, secondary labels,
// colorbar, legend, range-slider strip and crosshair readout on top.
#include <variant>

#include "draw2d/render2d_detail.hpp"
#include "model/bar_series.hpp"
#include "vexlor_core/draw2d.hpp"
#include "vexlor_core/frame_geometry.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/numeric.hpp"
#include "vexlor_core/plot.hpp"

namespace vexlor_core {

namespace {

// Axis lines follow show_axes; unset, they are hidden exactly when every
// shown 2D trace is a graph (and there is at least one).
bool axes_shown(const Plot& plot) {
    if (plot.show_axes) return *plot.show_axes;
    bool any = false;
    for (std::size_t i = 0; i < plot.traces.size(); ++i) {
        const Trace& t = plot.traces[i];
        if (t.is_3d() || !plot.is_shown(i)) continue;
        if (!t.as<Graph2d>()) return true;
        any = true;
    }
    return !any;
}

}  // namespace

void detail::draw_series(const SeriesFrame& f) {
    std::visit(
        [&](const auto& k) {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, Scatter2d>)
                draw_scatter2d(k, f);
            else if constexpr (std::is_same_v<K, Line2d>)
                draw_line2d(k, f);
            else if constexpr (std::is_same_v<K, Bar2d>)
                draw_bar2d(k, f);
            else if constexpr (std::is_same_v<K, Box2d>)
                draw_box2d(k, f);
            else if constexpr (std::is_same_v<K, Histogram2d>)
                draw_histogram2d(k, f);
            else if constexpr (std::is_same_v<K, Band2d>)
                draw_band2d(k, f);
            else if constexpr (std::is_same_v<K, Heatmap2d>)
                draw_heatmap2d(k, f);
            else if constexpr (std::is_same_v<K, Graph2d>)
                draw_graph2d(f.plot, f.fb, f.handle, f.layout);
        },
        f.plot.traces[f.handle].kind);
}

void render_2d_into(const Plot& plot, Framebuffer& fb, const FrameGeometry& geom, bool crosshair) {
    const auto& traces = plot.traces;
    // Frame, canvas, layout.
    fb.reset(geom.width, geom.height);
    const auto fw = static_cast<std::int32_t>(std::min<std::size_t>(fb.width(), INT32_MAX));
    const auto fh = static_cast<std::int32_t>(std::min<std::size_t>(fb.height(), INT32_MAX));
    if (plot.canvas) fb.rect_fill(0, 0, fw - 1, fh - 1, *plot.canvas, 0.0f);
    const Layout2d& layout = geom.layout;
    const std::int32_t s = static_cast<std::int32_t>(layout.scale);

    // Grid rows at the primary y ticks, strictly inside the rectangle.
    for (double v : layout.y_ticks) {
        const std::int32_t py = round_i32(layout.map.y_px(v));
        if (layout.y0 < py && py < layout.y1) fb.rect_fill(layout.x0, py, layout.x1, py, plot.grid, 0.0f);
    }

    // Traces inside the plot rectangle, one pixel in from its edges.
    fb.clip = ClipRect{layout.x0 + 1, layout.y0 + 1, layout.x1 - 1, layout.y1 - 1};
    detail::BarPlanner bars(plot);
    for (std::size_t i = 0; i < traces.size(); ++i) {
        const Trace& t = traces[i];
        if (t.is_3d() || !plot.is_shown(i)) continue;
        detail::draw_series(detail::SeriesFrame{plot, i, fb, layout, detail::series_map(plot, i, layout), s,
                                                plot.x_window.has_value(), &plot.meta[i], &bars});
    }
    fb.clip.reset();

    // Axis lines: bottom, left, and right when a secondary axis is shown.
    if (axes_shown(plot)) {
        fb.rect_fill(layout.x0, layout.y1, layout.x1, layout.y1, plot.frame, 0.0f);
        fb.rect_fill(layout.x0, layout.y0, layout.x0, layout.y1, plot.frame, 0.0f);
        if (layout.has_y2 || layout.has_y3) fb.rect_fill(layout.x1, layout.y0, layout.x1, layout.y1, plot.frame, 0.0f);
    }

    // Chrome on top.
    detail::draw_axis_labels(plot, fb, layout);
    detail::draw_titles(plot, fb, layout);
    detail::draw_secondary_labels(plot, fb, layout);
    if (layout.colorbar && plot.colorbar) detail::draw_colorbar(plot, fb, layout);
    draw_legend(plot, fb, geom.legend, 0.0f);
    if (layout.slider) detail::draw_range_slider(plot, fb, layout);
    if (crosshair && plot.hover2d) draw_crosshair(plot, fb, geom);
}

}  // namespace vexlor_core
