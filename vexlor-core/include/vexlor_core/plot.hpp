// The chart model: an ordered list of traces, their cached metadata, and every
// setting and piece of view state that a render or an interaction reads or
// changes. A plot is a plain value with a single owner; it is moved, never
// copied implicitly. Its fields are read and written directly, except the
// palette, which is kept non-empty.
//
// Plot holds the data and the model's own operations: builders, extenders
// and setters, metadata, visibility and muting, the data extents, node
// counts and the palette. What is done with a plot lives in the stage that
// owns it, as free functions that take the plot and, for anything in
// pixels, the FrameGeometry of one frame:
//   layout2d.hpp   2D layout, frame geometry, legend boxes, 2D graph boxes
//   draw2d.hpp     the 2D pass, crosshair readout and legend drawing
//   scene3d.hpp    the 3D projection and the parts of the 3D scene pass
//   render.hpp     render_at: a plot drawn into a frame
//   interact.hpp   view operations (camera, x window) and hit tests
//
// "The host", here and in the stages, is the front end that embeds the
// engine and draws its frames: the interactive viewer or the Python module.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vexlor_core/color.hpp"
#include "vexlor_core/enums.hpp"
#include "vexlor_core/origin.hpp"
#include "vexlor_core/trace.hpp"

namespace vexlor_core {

// 3D orbit camera; in a plot without 3D traces zoom and pan act on the 2D view.
struct Camera {
    double yaw = 0.6;    // radians
    double pitch = 0.5;  // radians, kept within [-1.55, 1.55]
    double zoom = 1.0;   // kept within [0.05, 50]
    double pan_x = 0.0;  // pixels of the full-size frame
    double pan_y = 0.0;

    // ---- camera operations (view.cpp) ----
    // Raw deltas: adds d_yaw to yaw (never wrapped) and d_pitch to pitch,
    // keeping pitch within [-1.55, 1.55]. True when yaw or pitch changed.
    bool rotate(double d_yaw, double d_pitch);
    // Multiplies zoom by factor, keeping it within [0.05, 50]. True when the
    // zoom changed.
    bool zoom_by(double factor);
    // Stores a whole view (a captured camera restored), pitch and zoom kept
    // within the same limits as above; yaw and the pans are taken as given.
    void set_state(double yaw, double pitch, double zoom, double pan_x, double pan_y);

    friend bool operator==(const Camera&, const Camera&) = default;
};

// What each of the four drag gesture axes drives.
struct InputMap {
    ControlBinding drag_x{CameraControl::Yaw, false};
    ControlBinding drag_y{CameraControl::Pitch, false};
    ControlBinding shift_drag_x{CameraControl::PanX, false};
    ControlBinding shift_drag_y{CameraControl::PanY, false};
};

// A legend row declared by the host (shown instead of the per-trace rows).
struct LegendEntry {
    std::string label;
    Swatch swatch = Swatch::Square;
    Rgb color;
    std::optional<Rgb> border;  // ring drawn around a disc or star swatch
    bool visible = true;        // false draws the row dimmed
};

// A colour ramp drawn beside the 2D plot area.
struct Colorbar {
    std::optional<std::string> label;
    std::pair<double, double> range{0.0, 1.0};
    Colormap colormap = Colormap::Viridis;
};

// Data ranges of the four 2D axes, each a usable (lo, hi) pair in data units.
struct Bounds2d {
    std::pair<double, double> x, y, y2, y3;
};

using Window = std::pair<double, double>;  // (lo, hi) in data units
using KeepOut = std::array<float, 4>;      // (x0, y0, x1, y1) as fractions of the frame
using Bounds3d = std::pair<P3, P3>;        // (lo corner, hi corner)

class Plot;

// One of the plot's two parallel lists (series and their metadata). Entries
// are read and changed in place like a vector's, but only the plot adds
// them, so the two lists always have the same length.
template <class T>
class InStepList {
public:
    using value_type = T;
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    T& operator[](std::size_t i) { return items_[i]; }
    const T& operator[](std::size_t i) const { return items_[i]; }
    T& at(std::size_t i) { return items_.at(i); }
    const T& at(std::size_t i) const { return items_.at(i); }
    T& front() { return items_.front(); }
    const T& front() const { return items_.front(); }
    T& back() { return items_.back(); }
    const T& back() const { return items_.back(); }
    T* data() { return items_.data(); }
    const T* data() const { return items_.data(); }
    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    // Passes as a std::span<const T> through span's constructor from a
    // contiguous range (a conversion operator too would make that ambiguous).

private:
    friend class Plot;
    std::vector<T> items_;
};

class Plot {
public:
    // ---- series and their metadata ----
    // Entry i of `meta` describes trace i; traces are only appended, by
    // push_trace, which appends the metadata with them.
    InStepList<Trace> traces;
    InStepList<TraceMeta> meta;

    // ---- titles, units, categories ----
    std::optional<std::string> title;
    std::optional<std::string> x_title;
    std::optional<std::string> y_title;
    std::optional<std::string> readout_x_label;
    std::optional<std::string> x_unit, y_unit, y2_unit, y3_unit;
    std::optional<std::vector<std::string>> x_categories, y_categories;

    // ---- axes and the x window ----
    // The window and the ranges are values (seconds from the epoch on a
    // date axis), not the offsets the series store.
    std::optional<Window> x_window;
    std::optional<double> x_epoch;
    // Epoch seconds from which primary y values count: y is a time axis when
    // set (horizontal bars of dated positions).
    std::optional<double> y_epoch;
    std::optional<Window> x_range;
    std::optional<Window> y_range;
    bool x_log = false;
    bool y_log = false;
    // Whether the x and y axes are drawn logarithmic: x_log / y_log, except
    // that category axes and date axes (x_epoch, y_epoch) are always linear.
    bool x_axis_is_log() const { return x_log && !x_categories && !x_epoch; }
    bool y_axis_is_log() const { return y_log && !y_categories && !y_epoch; }

    // ---- 2D chrome and interaction state ----
    std::optional<float> hover2d;  // crosshair x in full-size frame pixels
    std::vector<KeepOut> keep_out;
    std::optional<Colorbar> colorbar;
    bool range_slider = false;
    std::optional<bool> show_axes;  // none: automatic
    BarMode barmode = BarMode::Overlay;
    ReadoutOrder readout_order = ReadoutOrder::Traces;
    bool readout_split_axes = false;
    bool legend_visible = true;
    LegendCorner legend_corner = LegendCorner::TopRight;
    std::vector<LegendEntry> legend_entries;
    std::optional<std::size_t> legend_hover;
    std::optional<Element> selected;
    std::optional<Element> hovered;
    InputMap input_map;
    Camera camera;
    // Pinned 3D data frame: its corners as offsets from bounds_origin (0
    // unless set by pin_bounds), none to fit the frame to the data.
    std::optional<Bounds3d> bounds;
    Origin3 bounds_origin{};
    bool show_box = true;

    // ---- colours ----
    std::optional<Rgb> canvas;
    Rgb bg{26, 30, 44};
    Rgb frame{70, 78, 96};
    Rgb grid{45, 50, 66};
    Rgb ink{150, 156, 170};
    Rgb ink_bright{205, 210, 220};

    Plot() = default;
    Plot(Plot&&) = default;
    Plot& operator=(Plot&&) = default;
    // Plots are moved, not copied; clone() makes an explicit copy where one is needed.
    Plot& operator=(const Plot&) = delete;
    Plot clone() const { return Plot(*this); }

    // ---- queries (plot.cpp) ----
    // True when any trace, shown or not, is of a 3D kind.
    bool is_3d() const;
    // True when frames of this plot take the 3D scene pass: it has a 3D
    // trace, or no trace at all. Only an empty plot differs from is_3d: it is
    // drawn by the 3D pass (an empty scene), while its layout, view
    // operations and hit tests stay those of a 2D plot.
    bool takes_3d_pass() const { return traces.empty() || is_3d(); }
    // The optional unit of a y axis: y_unit, y2_unit or y3_unit.
    const std::optional<std::string>& axis_unit(YAxis axis) const;
    // True when trace `h` is shown (visible and not muted); a handle past the
    // traces counts as shown.
    bool is_shown(std::size_t h) const;
    // Flat list of node positions in flat node order (Graph2d nodes with z = 0).
    std::vector<P3> node_points() const;
    // Sum of the drawn vertex counts.
    std::size_t vertex_count() const;

    // ---- value origins (origins.cpp) ----
    // Every series stores its coordinates as f32 offsets from its own f64
    // origins (Trace::origin, origin.hpp): the value an offset stands for is
    // origin + offset, computed in f64. The x window and the x and y ranges
    // are values, not offsets. Builders take the origins their lists count
    // from; the extenders below that take values choose and move them.
    //
    // Appends values to a Scatter2d or Line2d (xs and ys, each whole even
    // when their lengths differ) or a Bar2d (xs are positions, ys heights,
    // each on its own axis), as extend_xy does with offsets. Each coordinate
    // that keeps an origin (Trace::origin_axes) takes the origin the whole
    // list would, as far as that is cheap (OriginFollower, origin.hpp): the
    // new values are stored from it, and when it moves, everything stored
    // before moves with it (the newest values exactly, from the values
    // kept). The same errors as
    // extend_xy; on any error, and should storing the values throw, the
    // plot is as it was.
    std::expected<void, TraceError> extend_xy_f64(std::size_t handle, std::span<const double> xs,
                                                  std::span<const double> ys);
    // The same for a histogram's raw observations (extend_values).
    std::expected<void, TraceError> extend_values_f64(std::size_t handle, std::span<const double> values);
    // The same for the points (xs[i], ys[i], zs[i]) up to the shortest of the
    // three appended to a Scatter3d or Line3d (extend_pts).
    std::expected<void, TraceError> extend_pts_f64(std::size_t handle, std::span<const double> xs,
                                                   std::span<const double> ys, std::span<const double> zs);
    // Moves series `handle` to count from origins `to` on the axes where it
    // keeps origins (Trace::origin_axes; the others stay 0): each stored
    // offset becomes the correctly rounded f32 of (old origin + offset - new
    // origin) and the metadata is recomputed (O(values)). A bad handle is a
    // fatal internal error.
    void rebase_series(std::size_t handle, const Origin3& to);
    // The precision to which series `handle` holds the value stored as
    // `offset` at `index` of its coordinate on `axis` (0 x, 1 y, 2 z): the
    // f32 step of the offset (offset_step), or the coarser step it had from
    // an origin it was moved from, when an origin moved after it was stored
    // and before it was among the newest values kept exactly.
    double held_step(std::size_t handle, std::size_t axis, std::size_t index, float offset) const;

    // ---- pinned 3D frame (projection.cpp) ----
    // Pins the 3D data frame to the corners `lo` and `hi` (values, taken as
    // given: any order, any numbers). Each axis counts from the origin the
    // one rule (origin_of_bulk) gives the two corners, so that a frame pinned
    // far from zero draws as the same frame near zero does; a frame that
    // reaches zero within its size keeps origin 0 and its corners' f32 values.
    void pin_bounds(const std::array<double, 3>& lo, const std::array<double, 3>& hi);

    // ---- palette (plot.cpp) ----
    // The palette of traces added without a colour of their own; never empty.
    const std::vector<Rgb>& colorway() const { return colorway_; }
    // Replaces the palette of traces added from now on; an empty list is
    // ignored so the palette is never empty.
    void set_colorway(std::vector<Rgb> colors);
    // The given colour, or the palette slot of the trace about to be added.
    Rgb resolve_color(std::optional<Rgb> color) const;

    // ---- builders (plot.cpp): each appends one trace and returns its handle ----
    // The lists are offsets from `origin` (Trace::origin; the axes on which
    // the kind keeps no origin take 0 whatever it says).
    std::size_t add_scatter2d(std::vector<float> xs, std::vector<float> ys, Rgb color, float size,
                              std::optional<std::string> name, YAxis axis, const Origin3& origin = {});
    std::size_t add_line2d(std::vector<float> xs, std::vector<float> ys, Rgb color, float width,
                           std::optional<std::string> name, YAxis axis, const Origin3& origin = {});
    std::size_t add_step2d(std::vector<float> xs, std::vector<float> ys, Rgb color, float width, StepMode step,
                           std::optional<std::string> name, YAxis axis, const Origin3& origin = {});
    std::size_t add_bar2d_oriented(std::vector<float> xs, std::vector<float> heights, Rgb color,
                                   Orientation orientation, std::optional<std::string> name, YAxis axis,
                                   const Origin3& origin = {});
    std::size_t add_box2d(std::vector<float> samples, std::vector<std::uint32_t> group_starts, Rgb color,
                          Orientation orientation, std::optional<std::string> name, YAxis axis,
                          const Origin3& origin = {});
    std::size_t add_histogram2d(std::vector<float> values, Bins bins, Rgb color, std::optional<std::string> name,
                                YAxis axis, const Origin3& origin = {});
    // A Band2d (lists stored as given, lengths unchecked); cannot fail.
    std::size_t add_band2d(std::vector<float> xs, std::vector<float> lo, std::vector<float> hi, Rgb color,
                           std::optional<std::string> name, YAxis axis, const Origin3& origin = {});
    // A Heatmap2d (zs row-major, len(ys) rows of len(xs) expected; the caller
    // checks the grid): cell centres counting from origin[0] and origin[1],
    // cell values from origin[2].
    std::size_t add_heatmap2d(std::vector<float> xs, std::vector<float> ys, std::vector<float> zs, Colormap colormap,
                              std::optional<std::string> name, const Origin3& origin = {});
    // A Graph2d: node positions and route points counting from origin[0]
    // and origin[1].
    std::size_t add_graph2d(std::vector<P2> positions, std::vector<std::string> labels, std::vector<Rgb> node_colors,
                            std::vector<EdgeIdx> edges, bool directed,
                            std::optional<std::vector<NodeShape>> node_shapes,
                            std::optional<std::vector<Rgb>> edge_colors,
                            std::optional<std::pair<std::vector<P2>, std::vector<std::uint32_t>>> routes,
                            std::optional<std::string> name, const Origin3& origin = {});
    std::size_t add_scatter3d(std::vector<P3> points, Rgb color, float size, std::optional<std::string> name,
                              const Origin3& origin = {});
    std::size_t add_line3d(std::vector<P3> points, Rgb color, float width, std::optional<std::string> name,
                           const Origin3& origin = {});
    std::size_t add_mesh3d(std::vector<P3> vertices, std::vector<std::array<std::uint32_t, 3>> triangles, Rgb color,
                           std::optional<Colormap> colormap, std::optional<std::string> name,
                           const Origin3& origin = {});
    // A Surface3d built from its arguments unchanged (zs row-major, len(xs) *
    // len(ys) heights expected; the caller checks the grid).
    std::size_t add_surface3d(std::vector<float> xs, std::vector<float> ys, std::vector<float> zs, Rgb color,
                              std::optional<Colormap> colormap, bool wireframe, std::optional<std::string> name,
                              const Origin3& origin = {});
    std::size_t add_graph3d(std::vector<P3> positions, std::vector<Rgb> node_colors, std::vector<EdgeIdx> edges,
                            float size, std::optional<std::vector<float>> node_sizes,
                            std::optional<std::vector<Rgb>> edge_colors, std::optional<std::vector<Shape>> node_shapes,
                            std::optional<std::string> name, const Origin3& origin = {});

    // ---- metadata, visibility and muting (plot.cpp) ----
    // Computes the new trace's metadata, appends both and returns the new
    // handle. The only way a trace (and its metadata) joins the plot. The
    // trace's origins on axes where its kind keeps none are set to 0.
    std::size_t push_trace(Trace trace);
    // Recomputes one trace's metadata keeping its visible and muted flags; a
    // bad handle is a fatal internal error.
    void rebuild_meta(std::size_t handle);
    // Sets the visible flag; true when it changed.
    std::expected<bool, TraceError> set_visible(std::size_t handle, bool visible);
    // Flips the muted flag and returns its value before the flip.
    std::expected<bool, TraceError> toggle_muted(std::size_t handle);

    // ---- extenders and graph setters (plot.cpp) ----
    // UnknownTrace for a handle that names no trace; on any error the plot is
    // unchanged. Appends move a selected or hovered node/edge that lies past
    // the grown trace's block.
    //
    // Appends points to a Scatter3d or Line3d, widening the cached extent in
    // place (O(new)). Graph3d, Surface3d, Mesh3d: Structural; 2D: WrongKind.
    std::expected<void, TraceError> extend_pts(std::size_t handle, std::span<const P3> points);
    // The same with the new points written by `append` straight onto the end
    // of the series' list, with no copy in between. Should it throw, the
    // list is cut back to what it held and the exception passes on.
    std::expected<void, TraceError> extend_pts_by(std::size_t handle,
                                                  const std::function<void(std::vector<P3>& points)>& append);
    // Appends xs and ys (each whole, even when their lengths differ) to a
    // Scatter2d or Line2d (O(new), error bars of new pairs included) or a
    // Bar2d (ys are heights; its metadata is recomputed). Scatter3d, Line3d,
    // Band2d: WrongKind; every other kind: Structural.
    std::expected<void, TraceError> extend_xy(std::size_t handle, std::span<const float> xs, std::span<const float> ys);
    // The same with the new values written by `append` straight onto the
    // ends of the series' x and y (height) lists, with no copy in between;
    // called only when the trace is one that extend_xy grows. Should it
    // throw, the lists are cut back to what they held and the exception
    // passes on.
    std::expected<void, TraceError> extend_xy_by(
        std::size_t handle, const std::function<void(std::vector<float>& xs, std::vector<float>& ys)>& append);
    // Appends raw observations to a Histogram2d and re-bins; else WrongKind.
    std::expected<void, TraceError> extend_values(std::size_t handle, std::span<const float> values);
    // The same with the new observations written by `append` straight onto
    // the end of the histogram's list, with no copy in between; called only
    // for a Histogram2d. Should it throw, the list is cut back to what it
    // held and the exception passes on.
    std::expected<void, TraceError> extend_values_by(std::size_t handle,
                                                     const std::function<void(std::vector<float>& values)>& append);
    // Appends nodes, colours and edges to a Graph3d (O(new)) or Graph2d (z
    // dropped, one label per new node, metadata recomputed); else WrongKind.
    // Colour counts and edge ends are not checked.
    std::expected<void, TraceError> extend_graph(std::size_t handle, std::span<const P3> positions,
                                                 std::span<const Rgb> node_colors, std::span<const EdgeIdx> edges,
                                                 std::optional<std::span<const std::string>> labels);
    // Replaces a graph's node positions (a Graph2d keeps x and y); exactly one
    // per node or LengthMismatch; WrongKind for other kinds.
    std::expected<void, TraceError> set_graph_positions(std::size_t handle, std::span<const P3> positions);
    // Replaces a graph's node colours (one per node) and edge colours (one per
    // edge, or none for the default blend); LengthMismatch otherwise.
    std::expected<void, TraceError> set_graph_colors(std::size_t handle, std::vector<Rgb> node_colors,
                                                     std::optional<std::vector<Rgb>> edge_colors);

    // ---- graph labels, borders and routes, node count (graph_setters.cpp) ----
    // Each checks the handle (UnknownTrace), then the kind (WrongKind), then
    // the lengths (LengthMismatch); on error the plot is unchanged.
    //
    // Replaces a 3D graph's labels (one per node; none clears them) and the
    // ink shared by all labels (none: each label contrasts with its node).
    std::expected<void, TraceError> set_graph_labels(std::size_t handle, std::optional<std::vector<std::string>> labels,
                                                     std::optional<Rgb> label_color);
    // Replaces a 3D graph's node outline colours (one per node; none removes them).
    std::expected<void, TraceError> set_graph_borders(std::size_t handle, std::optional<std::vector<Rgb>> borders);
    // Replaces a 2D graph's edge routes: the waypoints of all edges and, per
    // edge, where its run begins (empty starts: every edge straight).
    std::expected<void, TraceError> set_graph_routes(std::size_t handle, std::vector<P2> route_points,
                                                     std::vector<std::uint32_t> route_starts);
    // Pickable nodes of the whole plot (3D scatter points and graph nodes,
    // hidden traces included).
    std::size_t node_count() const;

    // ---- heatmap range and line dashes (series_ops.cpp) ----
    // (smallest, largest) finite value of a Heatmap2d's zs, in f64; none for a
    // handle that names no heatmap or a heatmap without a finite value.
    std::optional<std::pair<double, double>> heatmap_range(std::size_t handle) const;
    // Stores (on, off) pixel lengths, or none for solid, on a Line2d (line or
    // step series); values are not checked and the metadata is not touched.
    // UnknownTrace for a bad handle, WrongKind for any other kind.
    std::expected<void, TraceError> set_line_dash(std::size_t handle, std::optional<std::pair<float, float>> dash);

    // ---- error bars and per-point styles (series_styles.cpp) ----
    // Replaces both axes' error bars of a Scatter2d or Line2d (none clears an
    // axis; lengths unchecked) and recomputes its metadata so the extent
    // covers the bars. UnknownTrace for a bad handle, WrongKind otherwise.
    std::expected<void, TraceError> set_error_bars(std::size_t handle, std::optional<ErrBars> x,
                                                   std::optional<ErrBars> y);
    // Replaces the three per-point channels of a Scatter2d (none: the
    // series' uniform style); extents are untouched. UnknownTrace for a bad
    // handle, WrongKind for any other kind.
    std::expected<void, TraceError> set_point_styles(std::size_t handle, std::optional<std::vector<Rgb>> colors,
                                                     std::optional<std::vector<float>> sizes,
                                                     std::optional<std::vector<Shape>> shapes);

    // ---- data extents and bar geometry (extents.cpp) ----
    // Data ranges of x, y, y2 and y3 of the shown 2D series, over everything
    // or (only the y axes) over an x window, each padded 5% per side (in
    // decades on a log axis) or replaced by a default when empty; a window,
    // x_range and y_range are used unchanged. Non-finite values and values
    // <= 0 on a log axis are skipped.
    Bounds2d bounds_2d_in(std::optional<Window> window) const;
    // (position lo, position hi, value lo, value hi) of one bar of trace
    // `handle` under the bar mode, `position` and `height` as the trace
    // stores them: grouped bars share 2w in slots, stacked bars start on the
    // earlier shown series' bars of the same sign at this exact position.
    // Positions come out as offsets from the trace's position origin, value
    // ends as values (the value origin added in f64). Rescans earlier
    // series (use for one bar).
    std::array<double, 4> bar_geometry(std::size_t handle, float position, double height, double half_width) const;

private:
    // Memberwise copy, reachable only through clone() so no plot is copied by accident.
    Plot(const Plot&) = default;

    // The follower of each coordinate (x, y, z) of each series that values
    // were appended to (extend_*_f64), made on the first such append.
    struct Followers {
        std::array<std::optional<OriginFollower>, 3> axis;
        // The moves of each coordinate's origin that left older values
        // rounded from another origin: the values below index `below` were
        // stored from origin `from` (among others), in the order made.
        struct Moved {
            std::size_t below = 0;
            double from = 0.0;
        };
        std::array<std::vector<Moved>, 3> moved;
    };
    // One coordinate's part in an append of values (origins.cpp).
    struct Growth;
    // The plan for appending `values` to the coordinate on `axis` of series
    // `handle`, stored as `offsets` (or the points' axis), from its follower.
    Growth plan_growth(std::size_t handle, std::size_t axis, std::span<float> offsets, std::span<P3> points,
                       std::span<const double> values);
    // After the append of `values` succeeded: moves what was stored before
    // (the first `had`) where the plan moved the origin, and commits the
    // plan. True on a move (the metadata must then be rebuilt).
    bool finish_growth(std::size_t handle, Growth& g, std::span<float> offsets, std::span<P3> points, std::size_t had,
                       std::span<const double> values);

    std::vector<Rgb> colorway_ = default_colorway();  // never empty: set_colorway ignores an empty list
    std::vector<Followers> followers_;                // by handle, made as needed
};

// A fresh metadata entry for a trace (visible, not muted).
TraceMeta compute_meta(const Trace& trace);

}  // namespace vexlor_core
