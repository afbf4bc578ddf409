// Interaction: what a front end does with a plot between frames. View
// operations change what the plot shows without touching its data (the
// orbit camera, drags routed through the input map, auto-spin, the x window
// and its range slider); hit tests tell what lies under a pixel (nodes,
// edges, the slider's parts, legend rows, the sample the crosshair snaps to).
//
// Pixel arguments are pixels of the full-resolution frame that `geom`
// describes (frame_geometry, layout2d.hpp): computed once per change of the
// plot or the frame size and shared with the drawing, so one pixel means the
// same data value in the picture and in every operation here. A geometry is
// stale once the plot has changed.
//
// The crosshair's snapping to data (hover2d_snap) belongs to the readout it
// places and is declared with it (crosshair.hpp).
//
// Hit-test results are flat indices: nodes and edges numbered across traces
// in trace order, hidden and muted traces keeping their numbers (on a 3D plot
// only Scatter3d and Graph3d nodes and Graph3d edges are numbered). Only
// shown traces are hit. Distances are compared squared and a candidate
// replaces the best when it is nearer or equally near, so the last of
// equally near candidates wins.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "vexlor_core/enums.hpp"
#include "vexlor_core/frame_geometry.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/trace.hpp"

namespace vexlor_core {

// ---- limits and drag calibration ----

// Pitch is kept within [-PITCH_LIMIT, PITCH_LIMIT] radians so the camera never flips.
inline constexpr double PITCH_LIMIT = 1.55;
// Camera zoom is kept within [ZOOM_MIN, ZOOM_MAX].
inline constexpr double ZOOM_MIN = 0.05;
inline constexpr double ZOOM_MAX = 50.0;

// Calibration of one drag: what one pointer unit (a cell, a pixel) is worth.
// Passed by reference, never stored.
struct DragScales {
    double rotate = 0.0;  // radians of yaw or pitch per pointer unit
    double pan_x = 0.0;   // camera pan (frame pixels) per pointer unit, horizontal
    double pan_y = 0.0;   // camera pan (frame pixels) per pointer unit, vertical
    double zoom = 0.0;    // natural-log zoom per pointer unit
};

// The calibration spin drives apply_drag with: rotation only.
inline constexpr DragScales SPIN_SCALES{1.0, 0.0, 0.0, 0.0};

// ---- camera and x window (view.cpp) ----
// Camera::rotate, Camera::zoom_by and Camera::set_state (plot.hpp) act on the
// camera alone.

// Routes a pointer drag (dx, dy pointer units) through the plot's input map:
// shift selects the shift bindings. On a 2D plot Yaw acts as PanX and Pitch
// as PanY; rotations and zoom subtract (a rightward drag lowers yaw). True
// when the camera changed.
bool apply_drag(Plot& plot, double dx, double dy, bool shift, const DragScales& scales);
// Auto-spin step: apply_drag(step, 0, no shift, SPIN_SCALES); true when the
// camera changed.
bool spin(Plot& plot, double step);

// The x-window operations return true exactly when the stored window
// changed. They refuse (false, plot unchanged) 3D plots, stored windows that
// are reversed or not finite, and deltas or anchors without a finite data
// value; on a log x axis shifts are taken in decades.
//
// Slides a set window with the data under the pointer by dx pixels
// (dragging right shows smaller x), kept inside the full x extent.
bool pan_x_window(Plot& plot, const FrameGeometry& geom, float dx);
// Zooms the window about the data under pixel x `px` (factor > 1 zooms in),
// no narrower than 2% of the full x extent; without a window the full
// extent is the starting range.
bool zoom_x_window(Plot& plot, const FrameGeometry& geom, float px, double factor);
// Centres the window on a click at pixel x `px` of the range-slider strip (a
// new window spans 10% of the strip's range); false without a strip.
bool jump_x_window(Plot& plot, const FrameGeometry& geom, float px);
// Keyboard step: moves a set window by frac of its span (positive: larger x).
bool shift_x_window(Plot& plot, double frac);
// Moves the slider part grabbed by range_slider_hit by dx strip pixels (not
// negated): the window as a whole, or one handle (kept 2% of the strip's
// range from the other). False without a strip.
bool drag_x_window(Plot& plot, const FrameGeometry& geom, SliderPart part, float dx);
// The range-slider part under (px, py) with tolerance `tol` pixels (negative
// or NaN as 0): a handle within tol (the nearer, Left on a tie), else Window
// strictly between the handles, else Track. None outside the grown strip, on
// a 3D plot, or without a strip.
std::optional<SliderPart> range_slider_hit(const Plot& plot, const FrameGeometry& geom, float px, float py, float tol);

// ---- picking and hover (pick.cpp) ----

// Squared distance from point (px, py) to the segment (ax, ay)-(bx, by), in
// f32: to the nearest point of the segment, or to A when A and B coincide.
float segment_dist2(float px, float py, float ax, float ay, float bx, float by);
// Flat index of the nearest shown node within `radius` pixels of (px, py):
// projected Scatter3d/Graph3d nodes on a 3D plot, 2D graph node boxes
// (distance 0 inside) otherwise. Ties: the last wins.
std::optional<std::size_t> pick(const Plot& plot, const FrameGeometry& geom, float px, float py, float radius);
// Flat index of the nearest shown graph edge within `radius` pixels
// (Graph3d segments on a 3D plot, 2D graph edge paths otherwise).
std::optional<std::size_t> pick_edge(const Plot& plot, const FrameGeometry& geom, float px, float py, float radius);
// A node within node_radius, else an edge within edge_radius, else none.
std::optional<Element> pick_element(const Plot& plot, const FrameGeometry& geom, float px, float py, float node_radius,
                                    float edge_radius);
// Moves 2D graph node `flat` by (dx, dy) pixels and returns its new position
// (layout units); the camera pan absorbs the re-centring of the frame so the
// rest of the graph stays still. `geom` is the frame before the move (the
// move lays the frame out once more; `geom` is stale afterwards). None (plot
// unchanged) on a 3D plot, for an index past the nodes or not of a 2D graph,
// or for a non-finite position or result.
std::optional<std::pair<float, float>> drag_node(Plot& plot, const FrameGeometry& geom, std::size_t flat, float dx,
                                                 float dy);

// ---- legend rows, crosshair snapping and node positions (host_ops.cpp) ----

// Trace handle of the legend row under (px, py); none with host-declared
// legend entries, without a legend, or outside it.
std::optional<std::size_t> legend_hit(const Plot& plot, const FrameGeometry& geom, float px, float py);
// Index of the legend row under (px, py): the legend entry's position, or
// the trace handle of a named trace's row. None outside the legend.
std::optional<std::size_t> legend_row_at(const Plot& plot, const FrameGeometry& geom, float px, float py);
// As legend_row_at, but only for host-declared legend entries (none otherwise).
std::optional<std::size_t> legend_entry_hit(const Plot& plot, const FrameGeometry& geom, float px, float py);
// Lights the legend row under (px, py) (none clears); true when the lit row
// changed.
bool set_legend_hover(Plot& plot, const FrameGeometry& geom, std::optional<float> px, std::optional<float> py);
// The x value of the sample the crosshair at pixel column px snaps to, when
// that sample's column lies inside the plot rectangle; none on a 3D plot or
// an empty frame.
std::optional<double> hover2d_snap_px(const Plot& plot, const FrameGeometry& geom, float px);
// (x, y, depth) in frame pixels of every node in flat node order: the 3D
// projection on a 3D plot, the 2D layout's mapping of 2D graph nodes (depth
// 0) otherwise.
std::vector<P3> project_nodes(const Plot& plot, const FrameGeometry& geom);

}  // namespace vexlor_core
