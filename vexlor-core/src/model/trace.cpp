/*
 * Answers questions about a Trace by visiting its kind variant: whether it is 3D, which axes it
 * reaches, its y axis, its name and a representative colour, and edge counts for graphs. Free
 * helpers slice a box plot's sample groups, find a heatmap's half cell step, bound a 2D graph's
 * points, and name TraceError values.
 */
#include "vexlor_core/trace.hpp"

#include <cmath>
#include <type_traits>

namespace vexlor_core {

namespace {
// Merges several lambdas into one visitor; an exact-type lambda is preferred over the generic auto
// one, which catches every remaining kind.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

// Colour of a graph without nodes.
constexpr Rgb EMPTY_GRAPH{120, 180, 230};
}  // namespace

bool Trace::is_3d() const {
    return std::holds_alternative<Scatter3d>(kind) || std::holds_alternative<Graph3d>(kind) ||
           std::holds_alternative<Line3d>(kind) || std::holds_alternative<Surface3d>(kind) ||
           std::holds_alternative<Mesh3d>(kind);
}

// Bit mask with X = 1 and Y = 2: box plots take only the axis along their orientation (Vertical
// gives Y), histograms only X, and every kind not listed gets X | Y plus the 4 bit.
unsigned Trace::origin_axes() const {
    return std::visit(
        [](const auto& t) -> unsigned {
            using T = std::decay_t<decltype(t)>;
            constexpr unsigned X = 1u, Y = 2u;
            if constexpr (std::is_same_v<T, Scatter2d> || std::is_same_v<T, Line2d> || std::is_same_v<T, Band2d> ||
                          std::is_same_v<T, Bar2d> || std::is_same_v<T, Graph2d>)
                return X | Y;
            if constexpr (std::is_same_v<T, Box2d>) return t.orientation == Orientation::Vertical ? Y : X;
            if constexpr (std::is_same_v<T, Histogram2d>) return X;
            return X | Y | 4u;
        },
        kind);
}

YAxis Trace::axis() const {
    return std::visit(
        [](const auto& t) -> YAxis {
            // Chosen at compile time: kinds with an axis member report it, and every other kind
            // reads as YAxis::Y.
            if constexpr (requires { t.axis; })
                return t.axis;
            else
                return YAxis::Y;
        },
        kind);
}

// The reference points into the active alternative, so it stays valid only while the trace and its
// kind are unchanged.
const std::optional<std::string>& Trace::name() const {
    return std::visit([](const auto& t) -> const std::optional<std::string>& { return t.name; }, kind);
}

// Graphs show their first node's colour, or EMPTY_GRAPH with no nodes; surfaces and meshes use the
// ramp only when a colormap is set.
Rgb Trace::color() const {
    // Ramp-coloured kinds show the ramp's fourth stop.
    return std::visit(Overloaded{
                          [](const Graph3d& g) { return g.node_colors.empty() ? EMPTY_GRAPH : g.node_colors.front(); },
                          [](const Graph2d& g) { return g.node_colors.empty() ? EMPTY_GRAPH : g.node_colors.front(); },
                          [](const Surface3d& s) { return s.colormap ? colormap_stops(*s.colormap)[3] : s.color; },
                          [](const Mesh3d& m) { return m.colormap ? colormap_stops(*m.colormap)[3] : m.color; },
                          [](const Heatmap2d& h) { return colormap_stops(h.colormap)[3]; },
                          [](const auto& t) { return t.color; },
                      },
                      kind);
}

std::size_t Trace::edge_count() const {
    if (const auto* g = as<Graph3d>()) return g->edges.size();
    if (const auto* g = as<Graph2d>()) return g->edges.size();
    return 0;
}

// Group i runs from group_starts[i] up to the next start, or to the end of samples for the last
// group. With starts {0, 3} and 5 samples, group 1 is samples[3, 5). An index past the starts, a
// start past its end, or an end past the samples gives an empty span.
std::span<const float> box_group(const Box2d& box, std::size_t i) {
    if (i >= box.group_starts.size()) return {};
    const std::size_t s = box.group_starts[i];
    const std::size_t e = i + 1 < box.group_starts.size() ? box.group_starts[i + 1] : box.samples.size();
    if (e < s || e > box.samples.size()) return {};
    return std::span<const float>(box.samples).subspan(s, e - s);
}

// Takes neighbours in the given order, not sorted, and ignores zero and non-finite gaps. For {0,
// 2, 3} the gaps are 2 and 1, giving 0.5. Fewer than two centres, or all gaps skipped, also gives
// 0.5.
double heatmap_half_step(std::span<const float> centres) {
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i < centres.size(); ++i) {
        const double d = std::fabs(static_cast<double>(centres[i]) - static_cast<double>(centres[i - 1]));
        if (std::isfinite(d) && d != 0.0 && d < best) best = d;
    }
    return std::isfinite(best) ? best / 2.0 : 0.5;
}

// A point is skipped whole when either coordinate is not finite, so x and y stay empty together. A
// zero span is widened by 0.5 on each side, giving a box one unit wide.
std::pair<Range, Range> graph_box(const Graph2d& graph) {
    Range x, y;
    auto take = [&](const P2& p) {
        if (std::isfinite(p[0]) && std::isfinite(p[1])) {
            x.take(p[0]);
            y.take(p[1]);
        }
    };
    for (const P2& p : graph.positions) take(p);
    for (const P2& p : graph.route_points) take(p);
    if (x.empty()) return {x, y};
    if (x.lo == x.hi) x = {x.lo - 0.5, x.hi + 0.5};
    if (y.lo == y.hi) y = {y.lo - 0.5, y.hi + 0.5};
    return {x, y};
}

std::string_view message(TraceError e) {
    switch (e) {
        case TraceError::UnknownTrace:
            return "unknown trace handle";
        case TraceError::WrongKind:
            return "wrong trace kind for this operation";
        case TraceError::Structural:
            return "structural trace (graph/surface) cannot be extended";
        case TraceError::LengthMismatch:
            return "per-node/per-edge array length must match the trace's node/edge count";
    }
    // Reached only for a value outside the listed enumerators.
    return "unknown trace error";
}

std::string_view debug_name(TraceError e) {
    switch (e) {
        case TraceError::UnknownTrace:
            return "UnknownTrace";
        case TraceError::WrongKind:
            return "WrongKind";
        case TraceError::Structural:
            return "Structural";
        case TraceError::LengthMismatch:
            return "LengthMismatch";
    }
    return "TraceError";
}

}  // namespace vexlor_core
