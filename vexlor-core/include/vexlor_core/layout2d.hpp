// The laid-out 2D frame: text scale, plot rectangle, the data-to-pixel
// mappings of the x axis and of the y, y2 and y3 axes, ticks and tick labels,
// kept titles, the colorbar and the range-slider strip; and the stage's
// operations, which lay a plot out for one frame size: layout_2d, the frame
// geometry, legend boxes and 2D graph boxes. Drawing, view gestures and hit
// tests all use the layout of the full-resolution frame (computed once per
// change of the plot and size and shared through a FrameGeometry,
// frame_geometry.hpp), so one pixel always means the same data value.
//
// Pixel coordinates are frame pixels, x to the right, y downwards; integer
// rectangles are inclusive.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexlor_core/enums.hpp"
#include "vexlor_core/font.hpp"
#include "vexlor_core/origin.hpp"
#include "vexlor_core/trace.hpp"

namespace vexlor_core {

// One pair of axis mappings: the x half and a y half. Pixel = unit x scale +
// pixel of unit 0, where the unit of a value is the value itself on a linear
// axis and log10 of it on a log axis. Data in and out are offsets from the
// map's value origins: the layout's maps take values (origins 0), and
// for_origins gives the map of a series, which takes the offsets it stores;
// a linear unit is then the offset itself, and a log axis takes the
// logarithm of the value the offset stands for.
struct AxisMap {
    double sx = 0.0;        // pixels per x axis unit
    double ox = 0.0;        // pixel x of x axis unit 0
    double sy = 0.0;        // pixels per y axis unit (negative: larger values lie higher)
    double oy = 0.0;        // pixel y of y axis unit 0
    double x_floor = 0.0;   // x unit of values without a logarithm (-inf on a linear axis)
    double y_floor = 0.0;   // the same for y
    double x_origin = 0.0;  // the value x offsets count from (folded into ox on a linear axis)
    double y_origin = 0.0;  // the same for y
    bool x_log = false;
    bool y_log = false;

    // Axis unit of an offset v: v on a linear axis; on a log axis, for the
    // value w = origin + v, max(log10 w, floor) for w > 0 and the floor for
    // other numbers. NaN stays NaN on either kind of axis, so a missing
    // sample is never drawn at the floor.
    double x_unit(double v) const { return x_log ? log_unit(with_origin(v, x_origin), x_floor) : v; }
    double y_unit(double v) const { return y_log ? log_unit(with_origin(v, y_origin), y_floor) : v; }
    // Unrounded pixel coordinates of a data value.
    double x_px(double v) const { return x_unit(v) * sx + ox; }
    double y_px(double v) const { return y_unit(v) * sy + oy; }
    // Data value (offset) at a pixel coordinate, the inverse of x_px / y_px:
    // the axis unit (px - origin) / scale, or 10^unit less the value origin on
    // a log axis. Every value at or below 10^floor maps to the floor's pixel,
    // so on a log axis the round trip holds only for values above it.
    double x_value(double px) const { return offset_of_unit((px - ox) / sx, x_log, x_origin); }
    double y_value(double py) const { return offset_of_unit((py - oy) / sy, y_log, y_origin); }

    // The map of offsets from (xo, yo) on the same axes: the series'
    // origins folded into the pixel of unit 0 on a linear axis, taken before
    // the logarithm on a log axis.
    AxisMap for_origins(double xo, double yo) const {
        AxisMap m = *this;
        if (xo != x_origin) {
            if (!x_log) m.ox = ox + (xo - x_origin) * sx;
            m.x_origin = xo;
        }
        if (yo != y_origin) {
            if (!y_log) m.oy = oy + (yo - y_origin) * sy;
            m.y_origin = yo;
        }
        return m;
    }

    static double log_unit(double v, double floor);
    // Data value of an axis unit: u, or 10^u on a log axis.
    static double unit_value(double u, bool log);
    // The offset from `origin` of an axis unit's value: u on a linear axis,
    // 10^u - origin on a log one.
    static double offset_of_unit(double u, bool log, double origin) { return log ? unit_value(u, true) - origin : u; }
};

// The colorbar beside the plot: its ticks (colour values) with labels and the
// bar's rectangle.
struct ColorbarLayout {
    std::vector<double> ticks;
    std::vector<std::string> labels;
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The range-slider strip below the plot: an overview of the full x range.
struct SliderLayout {
    double lo = 0.0, hi = 0.0;                // the full x data range shown
    double handle_x0 = 0.0, handle_x1 = 0.0;  // pixel x of the window's ends (the strip's ends without a window)
    AxisMap map, map_y2, map_y3;              // x over the full range, each y over the strip's height
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    // The strip's mapping for a series on the given y axis.
    const AxisMap& map_for(YAxis axis) const { return axis == YAxis::Y2 ? map_y2 : axis == YAxis::Y3 ? map_y3 : map; }
};

struct Layout2d {
    std::uint32_t scale = 1;                      // text scale s, 1 to 4
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // plot rectangle
    AxisMap map;                                  // x and the primary y axis
    AxisMap map_y2, map_y3;                       // all zero when that axis is not shown
    bool has_y2 = false, has_y3 = false;
    std::vector<double> x_ticks;  // x data values
    std::vector<std::string> x_labels;
    std::vector<double> y_ticks;
    std::vector<std::string> y_labels;
    std::vector<double> y2_ticks;
    std::vector<std::string> y2_labels;
    std::vector<double> y3_ticks;
    std::vector<std::string> y3_labels;
    std::int32_t y2_label_dx = 0;  // left edge of each secondary label column, relative to x1
    std::int32_t y3_label_dx = 0;
    std::optional<ColorbarLayout> colorbar;
    std::optional<std::string> title, x_title, y_title;  // the plot's titles that fit the frame
    std::optional<SliderLayout> slider;

    // The mapping a series on the given y axis is drawn with.
    const AxisMap& map_for(YAxis axis) const { return axis == YAxis::Y2 ? map_y2 : axis == YAxis::Y3 ? map_y3 : map; }
};

// Width in pixels of a text drawn with font::draw_text at scale s:
// characters (Unicode scalar values) x 6 x max(s, 1).
std::int64_t text_width(std::string_view text, std::int32_t s);
// `text` shortened to at most `chars` characters (Unicode scalar values):
// unchanged when it has no more, else its first chars - 3 characters and
// "..." (the font has no ellipsis glyph); none when not even one character
// and the dots fit. A malformed sequence counts as one character and is kept
// or cut whole.
std::optional<std::string> fit_chars(std::string_view text, std::int64_t chars);
// Left x of a text `w` pixels wide centred on column `mid` and kept inside a
// frame `frame_w` wide (an x tick label, the chart and x titles); a text
// wider than the frame starts at 0.
std::int64_t centred_text_left(std::int64_t mid, std::int64_t w, std::int64_t frame_w);

class Plot;
struct FrameGeometry;  // frame_geometry.hpp
struct LegendBox;      // legend.hpp
struct NodeBox;        // graph2d.hpp

// ---- the 2D layout (layout2d.cpp) ----

// The laid-out 2D frame for a w x h frame (0 taken as 1); a pure function of
// the plot and the size, so it can be kept until either changes.
Layout2d layout_2d(const Plot& plot, std::size_t w, std::size_t h);
// Half size (ix, iy) in pixels of the largest node box of the shown 2D graphs
// at text scale s, plus a margin of 3s; (0, 0) without nodes.
std::pair<std::int32_t, std::int32_t> graph_box_inset(const Plot& plot, std::int32_t s);
// Smallest pixels-per-unit scale at which no two node boxes of the shown 2D
// graphs overlap (apart in at least one direction); 0 when no pair of
// distinct finite centres constrains it.
double graph_scale_floor(const Plot& plot, std::int32_t s);

// ---- the frame geometry (frame_geometry.cpp) ----

// The geometry of a full-resolution w x h frame: the 2D layout (for a plot
// without 3D traces) and the legend the frame draws. What layout_2d and
// legend_box give for that frame; computed once, it serves drawing, picking
// and the view operations until the plot or the size changes. A
// `legend_grid` above 0 lays the legend's rows on that grid of pixel rows
// (LegendArea::row_grid): the viewer passes its cell height so that every
// row can be clicked.
FrameGeometry frame_geometry(const Plot& plot, std::size_t w, std::size_t h, std::int32_t legend_grid = 0);

// ---- legend boxes (legend_box.cpp) ----

// Where a legend is laid out (frame pixels, bounds inclusive): the plot
// area whose top corner holds the panel, the text scale s and which traces
// may have rows.
struct LegendArea {
    std::int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // the plot area's left, right, top and bottom edges
    std::int32_t scale = 1;                       // text scale s
    bool frame_3d = false;                        // 3D traces have rows (2D traces when false)
    // Above 0: each row takes a whole number of bands this many pixels high,
    // counted from the frame's top, with its text centred in them, so that
    // the row is all of the terminal cells it covers (a click on any of them
    // reports the cell's centre, which then lies on the row). 0: rows are
    // pitched as the sizes say.
    std::int32_t row_grid = 0;
};

// The legend of `area`: the host's legend entries, else the named visible
// traces of the frame's kind, each name made readable (text_fit.hpp). Rows
// that do not fit above y1 take more columns, and where x0..x1 cannot hold
// those, end in a "+N more" cell. The panel stays inside the plot area: a
// legend too wide for it takes a smaller text scale (down to
// smallest_name_scale) where its names then show whole, and else has its
// names shortened apart to the room (legend.hpp). None when the legend is
// hidden or has no rows.
std::optional<LegendBox> legend_box(const Plot& plot, const LegendArea& area);
// The legend of a 3D frame w x h: the whole frame (at least one pixel wide
// and high) is its plot area and its text scale follows the frame's own
// height; rows on a grid of `row_grid` pixels as in LegendArea.
std::optional<LegendBox> legend_box_3d(const Plot& plot, std::size_t w, std::size_t h, std::int32_t row_grid = 0);

// ---- 2D graph boxes and edge paths (graph2d_geom.cpp) ----

// The mapping of a 2D graph trace's node positions and route points: the
// layout's primary mapping, taking the offsets they store from the trace's
// origins.
AxisMap graph2d_map(const Trace& trace, const Layout2d& layout);
// The box of every node of 2D graph trace `handle` in frame pixels, in node
// order: centre through graph2d_map, half sizes from the label length at
// the layout's text scale. Empty for a handle that names no 2D graph.
std::vector<NodeBox> graph2d_boxes(std::span<const Trace> traces, std::size_t handle, const Layout2d& layout);
// The pixel path of edge `edge` of 2D graph trace `handle`: from the outline
// of its from-box through its route points (mapped by graph2d_map) to the outline of its
// to-box, the end pulled back by `pull_back` pixels when the last segment is
// longer, corners rounded. None for a trace that is no 2D graph, a bad edge
// index, a self edge, an end past the nodes or boxes, or an end with a
// non-finite position.
std::optional<std::vector<std::array<double, 2>>> graph2d_edge_path(std::span<const Trace> traces, std::size_t handle,
                                                                    std::span<const NodeBox> boxes, double pull_back,
                                                                    const Layout2d& layout, std::size_t edge);

namespace detail {
// The plain pairwise form of graph_scale_floor (every pair of nodes
// compared) that the fast sweep must match exactly.
double graph_scale_floor_reference(const Plot& plot, std::int32_t s);
// A log axis's range made positive: hi' = hi when hi > 0, else 10;
// lo' = lo when 0 < lo < hi', else hi' / 10. Shared by the layout and the
// x-window operations so both map pixels the same way.
std::pair<double, double> repair_log(std::pair<double, double> r);
}  // namespace detail

}  // namespace vexlor_core
