// Internal steps of the 2D pass (render_2d_into). Each series step draws one
// shown trace into the frame with the clip rectangle already set to the
// inside of the plot rectangle; every pixel is written at depth 0, so the
// drawing order is the stacking order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "raster/discs2d.hpp"
#include "vexlor_core/framebuffer.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/trace.hpp"

namespace vexlor_core::detail {

class BarPlanner;

// What a series step is handed for one trace.
struct SeriesFrame {
    const Plot& plot;
    std::size_t handle;  // the trace's index in plot.traces
    Framebuffer& fb;     // clip set to the inside of the plot rectangle
    const Layout2d& layout;
    AxisMap map;            // the trace's own mapping: its y axis, taking the offsets it stores (series_map)
    std::int32_t s;         // text scale
    bool windowed;          // the plot has an x window: cull geometry outside the rectangle first
    const TraceMeta* meta;  // the trace's cached metadata, or null to work without the cache
    // The pass's bar planner, fed every shown bar series drawn so far; null
    // when one series is drawn on its own.
    BarPlanner* bars = nullptr;
};

// The mapping trace `handle` is drawn with: that of its y axis in `layout`,
// taking the offsets from the trace's own origins.
inline AxisMap series_map(const Plot& plot, std::size_t handle, const Layout2d& layout) {
    const Trace& t = plot.traces[handle];
    return layout.map_for(t.axis()).for_origins(t.x_origin(), t.y_origin());
}

// Draws the trace f.handle with the series step of its kind; 3D kinds draw
// nothing. The 2D pass calls it for every shown trace in handle order.
void draw_series(const SeriesFrame& f);

// a + d saturated to the i32 range: offsets from pixel coordinates that
// may themselves have saturated (data far off the frame).
inline std::int32_t add_sat(std::int32_t a, std::int64_t d) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{a} + d, INT32_MIN, INT32_MAX));
}

// ---- points, lines and error bars (lines2d.cpp) ----
// A big series is drawn in horizontal bands of rows on the worker threads
// (raster/row_bands.hpp), the same frame whatever their number: `bands` of
// them, or with AUTO_BANDS as many as its work and the pool call for.
void draw_scatter2d(const Scatter2d& t, const SeriesFrame& f, unsigned bands = AUTO_BANDS);
void draw_line2d(const Line2d& t, const SeriesFrame& f, unsigned bands = AUTO_BANDS);

// ---- bars, boxes, histograms and bands (render2d_fill.cpp) ----
void draw_bar2d(const Bar2d& t, const SeriesFrame& f);
void draw_box2d(const Box2d& t, const SeriesFrame& f);
void draw_histogram2d(const Histogram2d& t, const SeriesFrame& f);
void draw_band2d(const Band2d& t, const SeriesFrame& f);

// ---- heatmaps and the colorbar (heatmap2d.cpp) ----
void draw_heatmap2d(const Heatmap2d& t, const SeriesFrame& f);
// The colorbar beside the plot (drawn without a clip rectangle).
void draw_colorbar(const Plot& plot, Framebuffer& fb, const Layout2d& layout);

// ---- texts (labels2d.cpp) ----
// Tick labels of the x axis and of the primary y axis.
void draw_axis_labels(const Plot& plot, Framebuffer& fb, const Layout2d& layout);
// Chart title, x title and the rotated y title, each when the layout kept it.
void draw_titles(const Plot& plot, Framebuffer& fb, const Layout2d& layout);
// Tick labels of the y2 and then the y3 axis, when shown.
void draw_secondary_labels(const Plot& plot, Framebuffer& fb, const Layout2d& layout);

// ---- graphs and the range slider (graph2d_draw.cpp, range_slider.cpp) ----
// One Graph2d trace: edges, arrowheads, node bodies and labels, highlights.
// Nothing for a handle that names no 2D graph.
void draw_graph2d(const Plot& plot, Framebuffer& fb, std::size_t handle, const Layout2d& layout);
// The range-slider strip of a 2D frame: outline, dimmed overview with the x
// window in full colour, window handles. Nothing without a strip.
void draw_range_slider(const Plot& plot, Framebuffer& fb, const Layout2d& layout);

// ---- disc and thin-line stamping (discs2d.cpp) ----

}  // namespace vexlor_core::detail
