// One data series of a plot: thirteen kinds, one struct per kind, held in a
// std::variant. Also the per-trace metadata cache, the flat element index and
// the error of operations on a trace handle.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vexlor_core/color.hpp"
#include "vexlor_core/enums.hpp"
#include "vexlor_core/origin.hpp"

namespace vexlor_core {

using P2 = std::array<float, 2>;                          // (x, y)
using P3 = std::array<float, 3>;                          // (x, y, z)
using EdgeIdx = std::pair<std::uint32_t, std::uint32_t>;  // (from, to) node indices

// Error bars of a 2D series: point i has a bar when i < len(plus) and, when
// `minus` is given, i < len(minus). Lengths are taken as absolute values;
// no `minus` means symmetric bars using `plus` on both sides.
struct ErrBars {
    std::vector<float> plus;
    std::optional<std::vector<float>> minus;
};

// Histogram binning rule: a bin count, a bin width, or the automatic rule.
struct Bins {
    enum class Kind : std::uint8_t { Count, Width, Auto };
    Kind kind = Kind::Auto;
    std::size_t count = 0;  // Count only
    double width = 0.0;     // Width only
    static Bins with_count(std::size_t n) { return {Kind::Count, n, 0.0}; }
    static Bins with_width(double w) { return {Kind::Width, 0, w}; }
    static Bins automatic() { return {}; }
};

// ---- the thirteen kinds -------------------------------------------------

struct Scatter3d {
    std::vector<P3> points;
    std::optional<std::string> name;
    float size = 1.0f;
    Rgb color;
};

struct Graph3d {
    std::vector<P3> positions;
    std::vector<Rgb> node_colors;
    std::vector<EdgeIdx> edges;
    std::optional<std::vector<float>> node_sizes;
    std::optional<std::vector<Rgb>> edge_colors;
    std::optional<std::vector<Shape>> node_shapes;
    std::optional<std::vector<std::string>> labels{};
    std::optional<std::vector<Rgb>> borders{};
    std::optional<std::string> name;
    std::optional<Rgb> label_color{};
    float size = 1.0f;
};

struct Line3d {
    std::vector<P3> points;  // a vertex with a non-finite coordinate breaks the polyline
    std::optional<std::string> name;
    float width = 1.0f;
    Rgb color;
};

struct Surface3d {
    std::vector<float> xs;  // grid columns
    std::vector<float> ys;  // grid rows
    std::vector<float> zs;  // row-major: height at (xs[i], ys[j]) is zs[j * len(xs) + i]
    std::optional<std::string> name;
    bool wireframe = false;
    std::optional<Colormap> colormap;  // none: solid `color`
    Rgb color;
};

struct Scatter2d {
    std::vector<float> xs;
    std::vector<float> ys;
    std::optional<std::vector<Rgb>> point_colors{};
    std::optional<std::vector<float>> point_sizes{};
    std::optional<std::vector<Shape>> point_shapes{};
    std::optional<ErrBars> x_err{};
    std::optional<ErrBars> y_err{};
    std::optional<std::string> name;
    float size = 1.0f;
    YAxis axis = YAxis::Y;
    Rgb color;
};

struct Line2d {
    std::vector<float> xs;
    std::vector<float> ys;
    std::optional<ErrBars> x_err{};
    std::optional<ErrBars> y_err{};
    std::optional<std::string> name;
    std::optional<std::pair<float, float>> dash{};  // (on, off) pixels; none draws solid
    float width = 1.0f;
    YAxis axis = YAxis::Y;
    StepMode step = StepMode::Linear;
    Rgb color;
};

struct Box2d {
    std::vector<float> samples;               // all groups' samples one after the other
    std::vector<std::uint32_t> group_starts;  // index in `samples` where each group begins
    std::optional<std::string> name;
    Orientation orientation = Orientation::Vertical;
    YAxis axis = YAxis::Y;
    Rgb color;
};

struct Band2d {
    std::vector<float> xs;
    std::vector<float> lo;
    std::vector<float> hi;
    std::optional<std::string> name;
    YAxis axis = YAxis::Y;
    Rgb color;
};

struct Heatmap2d {
    std::vector<float> xs;  // cell centres
    std::vector<float> ys;
    std::vector<float> zs;  // row-major as in Surface3d
    std::optional<std::string> name;
    Colormap colormap = Colormap::Viridis;
};

struct Histogram2d {
    Bins bins;
    std::vector<float> values;  // raw observations
    std::optional<std::string> name;
    YAxis axis = YAxis::Y;
    Rgb color;
};

struct Bar2d {
    std::vector<float> xs;       // bar positions
    std::vector<float> heights;  // bars run from 0 to the height (origin + offset on the value axis)
    std::optional<std::string> name;
    Orientation orientation = Orientation::Vertical;
    YAxis axis = YAxis::Y;
    Rgb color;
};

struct Graph2d {
    std::vector<P2> positions;  // node centres in layout units
    std::vector<std::string> labels;
    std::vector<Rgb> node_colors;
    std::vector<EdgeIdx> edges;
    std::vector<P2> route_points;             // waypoints of all edges one after the other
    std::vector<std::uint32_t> route_starts;  // per edge, where its waypoints begin
    std::optional<std::vector<NodeShape>> node_shapes;
    std::optional<std::vector<Rgb>> edge_colors;
    std::optional<std::string> name;
    bool directed = false;
};

struct Mesh3d {
    std::vector<P3> vertices;
    std::vector<std::array<std::uint32_t, 3>> triangles;
    std::optional<std::string> name;
    std::optional<Colormap> colormap;  // none: solid `color`
    Rgb color;
};

// One data series. The variant's alternatives are the thirteen kinds.
struct Trace {
    using Kind = std::variant<Scatter3d, Graph3d, Line3d, Surface3d, Scatter2d, Line2d, Box2d, Band2d, Heatmap2d,
                              Histogram2d, Bar2d, Graph2d, Mesh3d>;
    Kind kind;
    // The values the series' stored coordinates count from, by the axis they
    // lie on: a coordinate on x stands for origin[0] + its stored offset
    // (with_origin, origin.hpp), on y for origin[1] + offset, on z for
    // origin[2] + offset. Coordinates that count from zero whatever their
    // axis keep origin 0 there: histogram counts and box positions
    // (origin_axes). A bar's height is a value on its value axis (y for
    // upright bars, x for horizontal ones) like any other: the bar runs from
    // 0 to origin + offset. A heatmap's cell values count from origin[2].
    Origin3 origin{};

    Trace() = default;
    template <class K>
    requires std::is_constructible_v<Kind, K&&> Trace(K&& k) : kind(std::forward<K>(k)) {}

    template <class K>
    K* as() {
        return std::get_if<K>(&kind);
    }
    template <class K>
    const K* as() const {
        return std::get_if<K>(&kind);
    }

    // True for Scatter3d, Graph3d, Line3d, Surface3d and Mesh3d.
    bool is_3d() const;
    // The axes on which the series may keep a non-zero origin, as a bit
    // mask (bit 0 x, bit 1 y, bit 2 z): both 2D axes of a scatter, line,
    // band, bar series (positions and heights) and 2D graph; the value axis
    // of boxes, x of a histogram; x, y and the cell values (z) of a heatmap;
    // every axis of a 3D kind.
    unsigned origin_axes() const;
    // The origin of the series' x (y) coordinates in 2D: origin[0] (origin[1]).
    double x_origin() const { return origin[0]; }
    double y_origin() const { return origin[1]; }
    // The y axis of a Scatter2d, Line2d, Box2d, Band2d, Histogram2d or Bar2d;
    // Y for every other kind.
    YAxis axis() const;
    // The optional name (the legend label).
    const std::optional<std::string>& name() const;
    // The representative colour used for legend swatches and readout rows.
    Rgb color() const;
    // Number of edges of a Graph3d or Graph2d, 0 otherwise.
    std::size_t edge_count() const;
};

// ---- metadata -----------------------------------------------------------

// A data range; empty is (+inf, -inf).
struct Range {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    void take(double v) {
        if (v < lo) lo = v;
        if (v > hi) hi = v;
    }
    void take(const Range& o) { take_lo_hi(o.lo, o.hi); }
    void take_lo_hi(double l, double h) {
        if (l < lo) lo = l;
        if (h > hi) hi = h;
    }
    bool empty() const { return !(lo <= hi); }
    friend bool operator==(const Range&, const Range&) = default;
};

struct ExtentXy {
    Range x, y;
};
// Ranges that already include the half-size each sample occupies around its
// coordinate (box/bar half width, half a heatmap cell); pad_x/pad_y say how much.
struct ExtentXyPadded {
    Range x, y;
    double pad_x = 0.0, pad_y = 0.0;
};
struct ExtentXyz {
    P3 min{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
           std::numeric_limits<float>::infinity()};
    P3 max{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
           -std::numeric_limits<float>::infinity()};
};
using Extent = std::variant<ExtentXy, ExtentXyPadded, ExtentXyz>;

// Histogram bins: bin k covers [lo + k*width, lo + (k+1)*width).
struct HistBins {
    std::vector<std::uint32_t> counts;
    double lo = 0.0;
    double width = 1.0;
};

// Five-number summary and outliers of one box-plot group, in data units.
struct BoxStats {
    double q1 = 0.0;
    double median = 0.0;
    double q3 = 0.0;
    double lower = 0.0;            // smallest sample >= q1 - 1.5 IQR (the whisker ends on data)
    double upper = 0.0;            // largest sample <= q3 + 1.5 IQR
    std::vector<double> outliers;  // samples beyond the fences, ascending
};

// Centre of bin k, lo + (k + 0.5) x width taken as f32: the x a histogram
// sample snaps to and the value its readout row is matched by.
inline float hist_bin_centre(const HistBins& bins, std::size_t k) {
    return static_cast<float>(bins.lo + (static_cast<double>(k) + 0.5) * bins.width);
}

// The order of a series' x values (Scatter2d and Line2d xs, Bar2d
// positions), kept up to date on append in O(new values): when no x is
// smaller than a non-NaN x before it, drawing finds the samples over a range
// of x by bisection instead of walking them all. NaN x values are passed
// over: they neither break nor keep the order.
struct XOrder {
    std::size_t count = 0;                                 // x values taken, from the first
    bool rising = true;                                    // no x value below an earlier non-NaN one
    float last = std::numeric_limits<float>::quiet_NaN();  // the last non-NaN x value taken

    // Takes the next x values in order.
    void take(std::span<const float> xs) {
        for (const float x : xs) {
            if (std::isnan(x)) continue;
            if (x < last) rising = false;
            last = x;
        }
        count += xs.size();
    }
    // True when the first n values are known never to decrease (NaNs aside)
    // and the facts cover exactly `total` values (the series' x list now).
    bool rises_over(std::size_t total) const { return rising && count == total; }
};

struct Overview;       // a long 2D series summed up for the range slider's strip
struct ColumnSummary;  // a long line summed up for drawing many samples to a pixel column

// The summaries kept with a 2D series so that a frame of a long one costs
// its pixel columns rather than its samples. They are the model's own
// (model/overview.hpp, model/column_summary.hpp), held out of line and made
// on first change: a series without them costs one pointer.
class SeriesSummaries {
public:
    SeriesSummaries() noexcept;
    SeriesSummaries(const SeriesSummaries& other);
    SeriesSummaries& operator=(const SeriesSummaries& other);
    SeriesSummaries(SeriesSummaries&& other) noexcept;
    SeriesSummaries& operator=(SeriesSummaries&& other) noexcept;
    ~SeriesSummaries();

    // The range-slider overview (Scatter2d, Line2d and Bar2d).
    Overview& overview();
    const Overview& overview() const;
    // The column summary (Line2d only).
    ColumnSummary& columns();
    const ColumnSummary& columns() const;
    // Bytes the summaries hold.
    std::size_t bytes() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// Cached per-trace metadata, kept in step with the trace list.
struct TraceMeta {
    Extent extent;
    std::optional<HistBins> bins;  // Histogram2d only
    // Box2d only: the statistics of each group, one entry per group start
    // (none for a group without finite samples).
    std::vector<std::optional<BoxStats>> boxes;
    // Scatter2d, Line2d and Bar2d: the order of the x values (positions)
    // and the summaries, all covering the whole series.
    XOrder x_order;
    SeriesSummaries summaries;
    // Bar2d only: the finite positions and heights that the extent and the
    // bar width come from, so that an append widens them without a rescan.
    struct BarScan {
        Range pos;  // finite positions of bars with a finite height
        Range val;  // 0 and those bars' heights
        float gap =
            std::numeric_limits<float>::infinity();  // smallest positive step between finite positions in list order
        bool found = false;                          // a positive step was seen
        float last = std::numeric_limits<float>::quiet_NaN();  // the last finite position
    };
    std::optional<BarScan> bar_scan;
    // Histogram2d only: the smallest and largest finite value binned, so
    // that values appended inside them under a count or width rule (which
    // then keeps its bins) are counted without binning everything again.
    Range hist_values;
    std::size_t node_count = 0;    // pickable nodes
    std::size_t vertex_count = 0;  // drawn vertices
    bool visible = true;
    bool muted = false;
    bool shown() const { return visible && !muted; }
};

// ---- derived geometry shared by metadata, extents and drawing ------------

// Half the width of a box along its position axis, in data units (group i
// spans i - 0.3 .. i + 0.3).
inline constexpr double BOX_HALF_WIDTH = 0.3;

// The samples of box group i: samples[group_starts[i] .. group_starts[i+1]]
// (the last group runs to the end). Empty when i has no start, or when the
// group's end lies before its start or past the end of `samples`.
std::span<const float> box_group(const Box2d& box, std::size_t i);

// Half the smallest non-zero finite absolute difference between consecutive
// entries, in list order (not sorted); 0.5 when there is none. The half size
// of a heatmap cell along one axis, in data units.
double heatmap_half_step(std::span<const float> centres);

// The data box (x range, y range) of a 2D graph over every node position and
// route point whose two coordinates are finite; an axis whose extent is a
// single value is widened by 0.5 on each side. Both empty without such a point.
std::pair<Range, Range> graph_box(const Graph2d& graph);

// The bins of a Histogram2d: the ones cached in its metadata `meta` when
// given and set, else the values binned afresh into `scratch`. The result
// stays valid while `meta` and `scratch` do.
const HistBins& histogram_bins(const Histogram2d& hist, const TraceMeta* meta, HistBins& scratch);

// The statistics of box group i (see box_group): the ones cached in the
// box's metadata `meta` when given and holding one entry per group, else
// computed afresh into `scratch`. The result stays valid while `meta` and
// `scratch` do.
const std::optional<BoxStats>& box_group_stats(const Box2d& box, std::size_t i, const TraceMeta* meta,
                                               std::optional<BoxStats>& scratch);

// The half width of a Bar2d's bars in data units: the padding cached in its
// metadata `meta` along the position axis when given, else bar_halfwidth of
// its positions.
double bar_half_width(const Bar2d& bar, const TraceMeta* meta);

// ---- elements and errors --------------------------------------------------

// A node or an edge of the plot's graphs, by flat index.
struct Element {
    enum class Kind : std::uint8_t { Node, Edge };
    Kind kind = Kind::Node;
    std::size_t index = 0;
    static Element node(std::size_t i) { return {Kind::Node, i}; }
    static Element edge(std::size_t i) { return {Kind::Edge, i}; }
    bool is_node() const { return kind == Kind::Node; }
    bool is_edge() const { return kind == Kind::Edge; }
    friend bool operator==(const Element&, const Element&) = default;
};

// The error of every operation on a trace handle.
enum class TraceError : std::uint8_t { UnknownTrace, WrongKind, Structural, LengthMismatch };

// Display text, e.g. "unknown trace handle".
std::string_view message(TraceError e);
// Debug form: the variant name alone, e.g. "Structural".
std::string_view debug_name(TraceError e);

}  // namespace vexlor_core
