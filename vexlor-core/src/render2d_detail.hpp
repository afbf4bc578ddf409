// Internal steps of the 2D pass (Plot::render_2d). Each series step draws one
// shown trace into the frame with the clip rectangle already set to the
// inside of the plot rectangle; every pixel is written at depth 0, so the
// drawing order is the stacking order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "vexlor_core/framebuffer.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/trace.hpp"

namespace vexlor_core::detail {

// What a series step is handed for one trace.
struct SeriesFrame {
    const Plot& plot;
    std::size_t handle;     // the trace's index in plot.traces
    Framebuffer& fb;        // clip set to the inside of the plot rectangle
    const Layout2d& layout;
    const AxisMap& map;     // the mapping of the trace's y axis
    std::int32_t s;         // text scale
    bool windowed;          // the plot has an x window: cull geometry outside the rectangle first
    const TraceMeta* meta;  // the trace's cached metadata when the list is in step, else null
};

// ---- points, lines and error bars (lines2d.cpp) ----
void draw_scatter2d(const Scatter2d& t, const SeriesFrame& f);
void draw_line2d(const Line2d& t, const SeriesFrame& f);

// ---- bars, boxes, histograms and bands (render2d_fill.cpp) ----
// Owned by the filled-kinds module; until it lands these draw nothing.
void draw_bar2d(const Bar2d& t, const SeriesFrame& f);
void draw_box2d(const Box2d& t, const SeriesFrame& f);
void draw_histogram2d(const Histogram2d& t, const SeriesFrame& f);
void draw_band2d(const Band2d& t, const SeriesFrame& f);

// ---- heatmaps and the colorbar (heatmap2d.cpp) ----
// Owned by the heatmap module; until it lands these draw nothing.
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

// ---- disc stamping (lines2d.cpp) ----
// Draws discs with exactly the pixel set of Framebuffer::disc, one row span
// at a time, and skips a disc whose pixel set provably equals the one drawn
// just before it in the same colour and radius (dense polylines and repeated
// points stamp the same pixels many times over).
class DiscStamper {
public:
    explicit DiscStamper(Framebuffer& fb);
    void stamp(float cx, float cy, float r, Rgb c);
    // Forget the last disc (something else was drawn in between).
    void reset() { have_ref_ = false; }

private:
    Framebuffer& fb_;
    std::int32_t bx0_, by0_, bx1_, by1_;  // writable box: frame cut by the clip
    bool have_ref_ = false;
    float ref_x_ = 0.0f, ref_y_ = 0.0f, ref_r_ = 0.0f;
    Rgb ref_c_;
    double ref_margin_ = 0.0;  // smallest |d^2 - r^2| of any candidate pixel of the last disc
};

// One-pixel lines with exactly the pixels of Framebuffer::line at depth 0:
// short segments are walked here, and a pixel that repeats the previous
// write of this line is not written again.
class ThinLine {
public:
    ThinLine(Framebuffer& fb, Rgb c) : fb_(fb), c_(c) {}
    void segment(float x0, float y0, float x1, float y1);

private:
    Framebuffer& fb_;
    Rgb c_;
    bool have_last_ = false;
    std::int32_t lx_ = 0, ly_ = 0;
};

}  // namespace vexlor_core::detail
