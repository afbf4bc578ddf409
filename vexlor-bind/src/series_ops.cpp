/*
 * Appends data to existing traces of a Plot and restyles them, turning the core's TraceError into
 * a BindError with a message suited to each call. extend inspects the trace's kind and takes one
 * of three paths: the 3D path, a refusal for structural kinds, or the 2D path. The other calls
 * hand off to Plot and replace WrongKind with a hint at the right call. Empty vectors from the
 * front end mean "not given" and become empty optionals before they reach the core.
 */
#include "vexlor_bind/series_ops.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "vexlor_core/enums.hpp"

namespace vexlor_bind {

namespace {

// UnknownTrace keeps its own kind so front ends can tell a bad handle apart from other trace
// failures; every other error maps to Trace.
BindError trace_error(vexlor_core::TraceError e) {
    return {std::string(vexlor_core::message(e)),
            e == vexlor_core::TraceError::UnknownTrace ? BindErrorKind::UnknownTrace : BindErrorKind::Trace};
}

// Why a kind of trace cannot grow point by point: its kind word and reason.
struct Structural {
    std::string_view kind;
    std::string_view reason;
};
// Kinds are tested in order and the first match wins. Any kind not listed returns none and may be
// extended.
std::optional<Structural> structural(const vexlor_core::Trace& t) {
    using namespace vexlor_core;
    if (t.as<Graph3d>()) return Structural{"graph3d", "edges reference node indices"};
    if (t.as<Surface3d>()) return Structural{"surface3d", "a fixed grid"};
    if (t.as<Box2d>()) {
        return Structural{"box", "its boxes are derived from grouped samples; rebuild the plot to change them"};
    }
    if (t.as<Heatmap2d>()) return Structural{"heatmap", "a fixed grid"};
    if (t.as<Histogram2d>())
        return Structural{"histogram", "its bars are derived from a sample; append with extend_values"};
    if (t.as<Graph2d>()) return Structural{"graph2d", "edges reference node indices"};
    if (t.as<Mesh3d>()) return Structural{"mesh3d", "triangles reference vertex indices"};
    return std::nullopt;
}

// A template so one body serves both string and string_view word lists.
template <class S>
std::expected<std::vector<vexlor_core::Shape>, BindError> parse_shape_words(std::span<const S> words) {
    std::vector<vexlor_core::Shape> shapes;
    shapes.reserve(words.size());
    for (const auto& w : words) {
        const auto shape = vexlor_core::parse_keyword<vexlor_core::Shape>(w);
        if (!shape) {
            return std::unexpected(
                BindError::argument(fmt::format("unknown node shape {}; expected one of {}", quote(w),
                                                "disc, ring, square, triangle, diamond, diamond-open, dot, star")));
        }
        shapes.push_back(*shape);
    }
    return shapes;
}

}  // namespace

std::expected<void, BindError> extend(vexlor_core::Plot& plot, std::size_t handle, std::span<const double> xs,
                                      std::span<const double> ys, std::optional<std::span<const double>> zs) {
    using namespace vexlor_core;
    // The handle is checked here because indexing traces needs a valid one; the other calls leave
    // this check to Plot.
    if (handle >= plot.traces.size()) {
        return std::unexpected(BindError{fmt::format("unknown trace handle {}", handle), BindErrorKind::UnknownTrace});
    }
    const Trace& t = plot.traces[handle];
    // 3D scatter and line traces are handled before the structural test and must have zs.
    if (t.as<Scatter3d>() || t.as<Line3d>()) {
        if (!zs) return std::unexpected(BindError{"3D trace: extend needs xs, ys and zs", BindErrorKind::Trace});
        if (auto r = plot.extend_pts_f64(handle, xs, ys, *zs); !r) return std::unexpected(trace_error(r.error()));
        return {};
    }
    // The structural refusal comes before the zs test, so passing zs to a graph2d gets the
    // structural message.
    if (const auto s = structural(t)) {
        return std::unexpected(
            BindError{fmt::format("{} traces are structural ({}); rebuild the plot to change them", s->kind, s->reason),
                      BindErrorKind::Trace});
    }
    // An empty zs span still counts as given and is refused for 2D traces.
    if (zs) {
        return std::unexpected(
            BindError{"2D trace: extend takes (xs, ys) \u2014 zs is for 3D traces", BindErrorKind::Trace});
    }
    // Length agreement between xs and ys is left to the core.
    if (auto r = plot.extend_xy_f64(handle, xs, ys); !r) return std::unexpected(trace_error(r.error()));
    return {};
}

std::expected<void, BindError> extend_values(vexlor_core::Plot& plot, std::size_t handle,
                                             std::span<const double> values) {
    if (auto r = plot.extend_values_f64(handle, values); !r) {
        // WrongKind here means the trace is not a histogram, so the message points to extend.
        if (r.error() == vexlor_core::TraceError::WrongKind) {
            return std::unexpected(BindError{
                "extend_values appends to histogram traces; use extend for coordinate series", BindErrorKind::Trace});
        }
        return std::unexpected(trace_error(r.error()));
    }
    return {};
}

std::optional<vexlor_core::ErrBars> error_bars(std::vector<float> plus, std::vector<float> minus) {
    // Without plus there are no error bars at all, and any minus is dropped. An empty minus leaves
    // minus at its ErrBars default.
    if (plus.empty()) return std::nullopt;
    vexlor_core::ErrBars bars;
    bars.plus = std::move(plus);
    if (!minus.empty()) bars.minus = std::move(minus);
    return bars;
}

std::expected<void, BindError> set_error_bars(vexlor_core::Plot& plot, std::size_t handle,
                                              std::optional<vexlor_core::ErrBars> x,
                                              std::optional<vexlor_core::ErrBars> y) {
    if (auto r = plot.set_error_bars(handle, std::move(x), std::move(y)); !r) {
        if (r.error() == vexlor_core::TraceError::WrongKind) {
            return std::unexpected(BindError{"error bars attach to 2D scatter and line traces", BindErrorKind::Trace});
        }
        return std::unexpected(trace_error(r.error()));
    }
    return {};
}

std::expected<std::vector<vexlor_core::Shape>, BindError> parse_shapes(std::span<const std::string> words) {
    return parse_shape_words(words);
}
std::expected<std::vector<vexlor_core::Shape>, BindError> parse_shapes(std::span<const std::string_view> words) {
    return parse_shape_words(words);
}

std::expected<void, BindError> set_point_styles(vexlor_core::Plot& plot, std::size_t handle,
                                                std::vector<vexlor_core::Rgb> colors, std::vector<float> sizes,
                                                std::span<const std::string> shape_words) {
    std::optional<std::vector<vexlor_core::Shape>> shapes;
    // Shapes are parsed before the plot is touched, so a bad word leaves the trace unchanged.
    if (!shape_words.empty()) {
        auto parsed = parse_shapes(shape_words);
        if (!parsed) return std::unexpected(parsed.error());
        shapes = std::move(*parsed);
    }
    // An empty list is passed to the core as an absent channel.
    auto as_channel = [](auto v) { return v.empty() ? std::nullopt : std::optional(std::move(v)); };
    if (auto r = plot.set_point_styles(handle, as_channel(std::move(colors)), as_channel(std::move(sizes)),
                                       std::move(shapes));
        !r) {
        if (r.error() == vexlor_core::TraceError::WrongKind) {
            return std::unexpected(BindError{"per-point styling applies to 2D scatter traces", BindErrorKind::Trace});
        }
        return std::unexpected(trace_error(r.error()));
    }
    return {};
}

}  // namespace vexlor_bind
