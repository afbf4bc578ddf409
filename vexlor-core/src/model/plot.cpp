// The write side of the plot model: accessors, builders, extenders, graph
// setters and the bookkeeping that keeps `meta` in step with `traces`.
#include "vexlor_core/plot.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "model/column_summary.hpp"
#include "model/meta_detail.hpp"
#include "model/overview.hpp"
#include "model/pair_scan.hpp"
#include "model/point_scan.hpp"
#include "vexlor_core/big_buffer.hpp"
#include "vexlor_core/fatal.hpp"

namespace vexlor_core {

// ---- model accessors -------------------------------------------------------

bool Plot::is_3d() const {
    // True as soon as any trace reports itself 3D, so one 3D trace among many 2D ones makes the
    // whole plot 3D; a plot with no traces gives false.
    return std::any_of(traces.begin(), traces.end(), [](const Trace& t) { return t.is_3d(); });
}

// Y2 and Y3 have their own units; Y breaks out of the switch, so it and any value outside the
// listed cases get y_unit. The reference returned points into this Plot and lives only as long as
// it does.
const std::optional<std::string>& Plot::axis_unit(YAxis axis) const {
    switch (axis) {
        case YAxis::Y2:
            return y2_unit;
        case YAxis::Y3:
            return y3_unit;
        case YAxis::Y:
            break;
    }
    return y_unit;
}

// A handle at or past the end of meta counts as shown rather than hidden, so asking about an
// unknown trace never hides anything; otherwise the trace's metadata decides.
bool Plot::is_shown(std::size_t h) const { return h >= meta.size() || meta[h].shown(); }

// ---- builders --------------------------------------------------------------

// Each builder fills its kind's struct in one designated initializer (the
// fields it does not name keep their defaults) and pushes it with its origins.

namespace {
// Takes the kind struct, already converted to a Trace, by value, stamps the origin on it and hands
// it back for push_trace, which may still zero some of the origin's axes.
Trace with_origin3(Trace t, const Origin3& origin) {
    t.origin = origin;
    return t;
}
}  // namespace

std::size_t Plot::add_scatter2d(std::vector<float> xs, std::vector<float> ys, Rgb color, float size,
                                std::optional<std::string> name, YAxis axis, const Origin3& origin) {
    return push_trace(with_origin3(Scatter2d{.xs = std::move(xs),
                                             .ys = std::move(ys),
                                             .name = std::move(name),
                                             .size = size,
                                             .axis = axis,
                                             .color = color},
                                   origin));
}

// A plain line is a step series with StepMode::Linear, so lines and steps share one builder and
// one Line2d kind.
std::size_t Plot::add_line2d(std::vector<float> xs, std::vector<float> ys, Rgb color, float width,
                             std::optional<std::string> name, YAxis axis, const Origin3& origin) {
    return add_step2d(std::move(xs), std::move(ys), color, width, StepMode::Linear, std::move(name), axis, origin);
}

std::size_t Plot::add_step2d(std::vector<float> xs, std::vector<float> ys, Rgb color, float width, StepMode step,
                             std::optional<std::string> name, YAxis axis, const Origin3& origin) {
    return push_trace(with_origin3(Line2d{.xs = std::move(xs),
                                          .ys = std::move(ys),
                                          .name = std::move(name),
                                          .width = width,
                                          .axis = axis,
                                          .step = step,
                                          .color = color},
                                   origin));
}

std::size_t Plot::add_bar2d_oriented(std::vector<float> xs, std::vector<float> heights, Rgb color,
                                     Orientation orientation, std::optional<std::string> name, YAxis axis,
                                     const Origin3& origin) {
    return push_trace(with_origin3(Bar2d{.xs = std::move(xs),
                                         .heights = std::move(heights),
                                         .name = std::move(name),
                                         .orientation = orientation,
                                         .axis = axis,
                                         .color = color},
                                   origin));
}

std::size_t Plot::add_box2d(std::vector<float> samples, std::vector<std::uint32_t> group_starts, Rgb color,
                            Orientation orientation, std::optional<std::string> name, YAxis axis,
                            const Origin3& origin) {
    return push_trace(with_origin3(Box2d{.samples = std::move(samples),
                                         .group_starts = std::move(group_starts),
                                         .name = std::move(name),
                                         .orientation = orientation,
                                         .axis = axis,
                                         .color = color},
                                   origin));
}

std::size_t Plot::add_histogram2d(std::vector<float> values, Bins bins, Rgb color, std::optional<std::string> name,
                                  YAxis axis, const Origin3& origin) {
    return push_trace(with_origin3(
        Histogram2d{.bins = bins, .values = std::move(values), .name = std::move(name), .axis = axis, .color = color},
        origin));
}

std::size_t Plot::add_scatter3d(std::vector<P3> points, Rgb color, float size, std::optional<std::string> name,
                                const Origin3& origin) {
    return push_trace(with_origin3(
        Scatter3d{.points = std::move(points), .name = std::move(name), .size = size, .color = color}, origin));
}

std::size_t Plot::add_line3d(std::vector<P3> points, Rgb color, float width, std::optional<std::string> name,
                             const Origin3& origin) {
    return push_trace(with_origin3(
        Line3d{.points = std::move(points), .name = std::move(name), .width = width, .color = color}, origin));
}

std::size_t Plot::add_mesh3d(std::vector<P3> vertices, std::vector<std::array<std::uint32_t, 3>> triangles, Rgb color,
                             std::optional<Colormap> colormap, std::optional<std::string> name, const Origin3& origin) {
    return push_trace(with_origin3(Mesh3d{.vertices = std::move(vertices),
                                          .triangles = std::move(triangles),
                                          .name = std::move(name),
                                          .colormap = colormap,
                                          .color = color},
                                   origin));
}

std::size_t Plot::add_graph3d(std::vector<P3> positions, std::vector<Rgb> node_colors, std::vector<EdgeIdx> edges,
                              float size, std::optional<std::vector<float>> node_sizes,
                              std::optional<std::vector<Rgb>> edge_colors,
                              std::optional<std::vector<Shape>> node_shapes, std::optional<std::string> name,
                              const Origin3& origin) {
    return push_trace(with_origin3(Graph3d{.positions = std::move(positions),
                                           .node_colors = std::move(node_colors),
                                           .edges = std::move(edges),
                                           .node_sizes = std::move(node_sizes),
                                           .edge_colors = std::move(edge_colors),
                                           .node_shapes = std::move(node_shapes),
                                           .name = std::move(name),
                                           .size = size},
                                   origin));
}

std::size_t Plot::add_graph2d(std::vector<P2> positions, std::vector<std::string> labels, std::vector<Rgb> node_colors,
                              std::vector<EdgeIdx> edges, bool directed,
                              std::optional<std::vector<NodeShape>> node_shapes,
                              std::optional<std::vector<Rgb>> edge_colors,
                              std::optional<std::pair<std::vector<P2>, std::vector<std::uint32_t>>> routes,
                              std::optional<std::string> name, const Origin3& origin) {
    // Without routes, both route lists start empty; with them, the points and start indices are
    // moved out of the pair's two halves.
    return push_trace(
        with_origin3(Graph2d{.positions = std::move(positions),
                             .labels = std::move(labels),
                             .node_colors = std::move(node_colors),
                             .edges = std::move(edges),
                             .route_points = routes ? std::move(routes->first) : std::vector<P2>{},
                             .route_starts = routes ? std::move(routes->second) : std::vector<std::uint32_t>{},
                             .node_shapes = std::move(node_shapes),
                             .edge_colors = std::move(edge_colors),
                             .name = std::move(name),
                             .directed = directed},
                     origin));
}

std::size_t Plot::add_band2d(std::vector<float> xs, std::vector<float> lo, std::vector<float> hi, Rgb color,
                             std::optional<std::string> name, YAxis axis, const Origin3& origin) {
    return push_trace(with_origin3(Band2d{.xs = std::move(xs),
                                          .lo = std::move(lo),
                                          .hi = std::move(hi),
                                          .name = std::move(name),
                                          .axis = axis,
                                          .color = color},
                                   origin));
}

std::size_t Plot::add_heatmap2d(std::vector<float> xs, std::vector<float> ys, std::vector<float> zs, Colormap colormap,
                                std::optional<std::string> name, const Origin3& origin) {
    return push_trace(with_origin3(Heatmap2d{.xs = std::move(xs),
                                             .ys = std::move(ys),
                                             .zs = std::move(zs),
                                             .name = std::move(name),
                                             .colormap = colormap},
                                   origin));
}

std::size_t Plot::add_surface3d(std::vector<float> xs, std::vector<float> ys, std::vector<float> zs, Rgb color,
                                std::optional<Colormap> colormap, bool wireframe, std::optional<std::string> name,
                                const Origin3& origin) {
    return push_trace(with_origin3(Surface3d{.xs = std::move(xs),
                                             .ys = std::move(ys),
                                             .zs = std::move(zs),
                                             .name = std::move(name),
                                             .wireframe = wireframe,
                                             .colormap = colormap,
                                             .color = color},
                                   origin));
}

// ---- core trace operations -------------------------------------------------

std::size_t Plot::push_trace(Trace trace) {
    // Bit a of origin_axes says whether the kind keeps an origin on axis a; every cleared bit
    // zeroes that axis. For example, keeps = 0b011 keeps the x and y origins and sets origin[2] to
    // 0.
    const unsigned keeps = trace.origin_axes();
    for (std::size_t a = 0; a < 3; ++a)
        if ((keeps >> a & 1u) == 0) trace.origin[a] = 0.0;
    // The metadata is computed from the trace after its origin is cleaned and before the trace is
    // moved away, so the extent reflects the kept origins.
    meta.items_.push_back(compute_meta(trace));
    traces.items_.push_back(std::move(trace));
    // Both lists grew by one, so the new trace's index is also its metadata index and serves as
    // its handle.
    return traces.size() - 1;
}

// Without an explicit colour, the colorway is cycled by how many traces exist. With 5 colours and
// 7 traces, the next trace gets colour 7 % 5 = 2.
Rgb Plot::resolve_color(std::optional<Rgb> color) const {
    if (color) return *color;
    return colorway_[traces.size() % colorway_.size()];
}

void Plot::set_colorway(std::vector<Rgb> colors) {
    // An empty list is ignored, so set_colorway never leaves the colorway empty for
    // resolve_color's modulo.
    if (!colors.empty()) colorway_ = std::move(colors);
}

// An out-of-range handle is fatal here rather than an error value, so callers check the handle
// first.
void Plot::rebuild_meta(std::size_t handle) {
    if (handle >= traces.size())
        fatal(fmt::format("rebuild_meta: trace handle {} out of range ({} traces)", handle, traces.size()));
    // Everything derived is recomputed from the trace. Only the user's visible and muted flags
    // carry over; the rest of the old metadata, x order included, is replaced.
    TraceMeta fresh = compute_meta(traces[handle]);
    fresh.visible = meta[handle].visible;
    fresh.muted = meta[handle].muted;
    meta[handle] = std::move(fresh);
}

std::expected<bool, TraceError> Plot::set_visible(std::size_t handle, bool visible) {
    if (handle >= traces.size()) return std::unexpected(TraceError::UnknownTrace);
    // The result says whether the flag actually changed, so setting the same value twice reports
    // false the second time.
    const bool changed = meta[handle].visible != visible;
    meta[handle].visible = visible;
    return changed;
}

std::expected<bool, TraceError> Plot::toggle_muted(std::size_t handle) {
    if (handle >= traces.size()) return std::unexpected(TraceError::UnknownTrace);
    const bool before = meta[handle].muted;
    meta[handle].muted = !before;
    // Returns the muted state from before the toggle, not the new one.
    return before;
}

// Gathers node positions in trace order: Scatter3d points, Graph3d positions, and Graph2d
// positions lifted to z = 0. Every other kind adds nothing.
std::vector<P3> Plot::node_points() const {
    std::vector<P3> out;
    for (const Trace& t : traces) {
        if (const auto* s = t.as<Scatter3d>()) {
            out.insert(out.end(), s->points.begin(), s->points.end());
        } else if (const auto* g = t.as<Graph3d>()) {
            out.insert(out.end(), g->positions.begin(), g->positions.end());
        } else if (const auto* g2 = t.as<Graph2d>()) {
            out.reserve(out.size() + g2->positions.size());
            for (const P2& p : g2->positions) out.push_back({p[0], p[1], 0.0f});
        }
    }
    return out;
}

std::size_t Plot::vertex_count() const {
    std::size_t n = 0;
    // Sums the per-trace counts kept in meta instead of walking the trace data.
    for (const TraceMeta& m : meta) n += m.vertex_count;
    return n;
}

// ---- extenders and graph setters -------------------------------------------

namespace {

// Moves a node or edge index that lies at or past the end of the grown
// trace's block by the number of nodes or edges appended to it.
void shift_element(std::optional<Element>& e, std::size_t node_end, std::size_t added_nodes, std::size_t edge_end,
                   std::size_t added_edges) {
    // A missing selection is left alone. Indices before the block end stay put, while those at or
    // past it move. For example, with node_end = 10 and 4 nodes added, node 12 becomes 16 and node
    // 7 stays 7. A node index equal to node_end, the first node of a later trace, moves too.
    if (!e) return;
    if (e->is_node() && e->index >= node_end)
        e->index += added_nodes;
    else if (e->is_edge() && e->index >= edge_end)
        e->index += added_edges;
}

// End of trace h's flat node block: nodes of traces 0..h (metadata in step).
std::size_t node_block_end(std::span<const TraceMeta> meta, std::size_t h) {
    // Reads node_count from meta for traces 0..h inclusive, so h must be a valid index, and meta
    // must still hold the counts from before the append. With counts 3, 0, 5 and h = 1, the end is
    // 3.
    std::size_t end = 0;
    for (std::size_t i = 0; i <= h; ++i) end += meta[i].node_count;
    return end;
}

// End of trace h's flat edge block: edges of the graphs among traces 0..h.
std::size_t edge_block_end(std::span<const Trace> traces, std::size_t h) {
    std::size_t end = 0;
    // Edge counts come from the traces themselves rather than from meta, so this gives the current
    // sizes.
    for (std::size_t i = 0; i <= h; ++i) end += traces[i].edge_count();
    return end;
}

// Widens a 3D extent by appended points as taking them one after another
// would (the extent's ends come first, so they keep equal values), and
// counts those that are drawn.
void widen_by_points(ExtentXyz& e, TraceMeta& m, std::span<const P3> points, bool per_axis) {
    // With per_axis, every point is counted and each finite coordinate widens its axis on its own.
    // Without it, only points whose three coordinates are all finite widen the extent and add to
    // vertex_count.
    const detail::PointScan s = detail::scan_points(points, per_axis);
    detail::widen_xyz_per_axis(e, s.extent.min);
    detail::widen_xyz_per_axis(e, s.extent.max);
    m.vertex_count += s.counted;
}

// Runs `append` on a list; should it throw, cuts the list back to its
// length before and passes the exception on, so that the list stays in step
// with the metadata.
template <class T>
void append_list(std::vector<T>& list, const std::function<void(std::vector<T>&)>& append) {
    const std::size_t had = list.size();
    try {
        append(list);
    } catch (...) {
        // Only cuts back what the failed append added. If the append had already shrunk the list
        // below its old length, taking the minimum keeps resize from padding it with default
        // elements.
        list.resize(std::min(had, list.size()));
        throw;
    }
}

// Runs `append` on a series' two lists; should it throw, cuts them back to
// their lengths before and passes the exception on, so that the lists stay
// in step with the metadata.
void append_pair_lists(std::vector<float>& xs, std::vector<float>& ys,
                       const std::function<void(std::vector<float>&, std::vector<float>&)>& append) {
    const std::size_t nx = xs.size(), ny = ys.size();
    try {
        append(xs, ys);
    } catch (...) {
        // Each list is cut back on its own, since the failed append may have grown one list and
        // not the other.
        xs.resize(std::min(nx, xs.size()));
        ys.resize(std::min(ny, ys.size()));
        throw;
    }
}

}  // namespace

std::expected<void, TraceError> Plot::extend_pts(std::size_t handle, std::span<const P3> points) {
    // The given points are copied onto the end of the trace's list; extend_pts_by does all the
    // bookkeeping.
    return extend_pts_by(handle, [&](std::vector<P3>& to) { append_big(to, points); });
}

std::expected<void, TraceError> Plot::extend_pts_by(std::size_t handle,
                                                    const std::function<void(std::vector<P3>&)>& append) {
    if (handle >= traces.size()) return std::unexpected(TraceError::UnknownTrace);
    Trace& t = traces[handle];
    TraceMeta& m = meta[handle];
    // Null when the trace's extent is not a 3D one; that case falls back to a full rebuild below.
    auto* e = std::get_if<ExtentXyz>(&m.extent);
    if (auto* s = t.as<Scatter3d>()) {
        // Computed before appending, while meta still holds this trace's old node_count, so the
        // end marks where the new points go.
        const std::size_t end = node_block_end(meta, handle);
        const std::size_t had = s->points.size();
        append_list(s->points, append);
        const std::span<const P3> points = std::span<const P3>(s->points).subspan(had);
        // A scatter adds nodes but no edges, so edge indices are never shifted here.
        shift_element(selected, end, points.size(), 0, 0);
        shift_element(hovered, end, points.size(), 0, 0);
        // A full rebuild resets node_count and vertex_count from the trace. The selection shift
        // above has already been done and is not repeated.
        if (!e) {
            rebuild_meta(handle);
            return {};
        }
        widen_by_points(*e, m, points, true);
        // node_count grows after the selection shift, so later calls to node_block_end see the
        // longer block.
        m.node_count += points.size();
        return {};
    }
    // For a line, no selection or hover indices are shifted here, and node_count is left alone.
    if (auto* l = t.as<Line3d>()) {
        const std::size_t had = l->points.size();
        append_list(l->points, append);
        if (!e) {
            rebuild_meta(handle);
            return {};
        }
        // per_axis is false, so a point with any non-finite coordinate, as at a line's breaks,
        // neither widens the extent nor counts as a vertex.
        widen_by_points(*e, m, std::span<const P3>(l->points).subspan(had), false);
        return {};
    }
    // Any other 3D kind is Structural; a 2D kind is WrongKind.
    return std::unexpected(t.is_3d() ? TraceError::Structural : TraceError::WrongKind);
}

std::expected<void, TraceError> Plot::extend_xy(std::size_t handle, std::span<const float> xs,
                                                std::span<const float> ys) {
    // Both spans are appended as given. Lengths are not matched here; only the pairs that exist in
    // both lists take part in the extent.
    return extend_xy_by(handle, [&](std::vector<float>& to_x, std::vector<float>& to_y) {
        append_big(to_x, xs);
        append_big(to_y, ys);
    });
}

std::expected<void, TraceError> Plot::extend_xy_by(
    std::size_t handle, const std::function<void(std::vector<float>& xs, std::vector<float>& ys)>& append) {
    if (handle >= traces.size()) return std::unexpected(TraceError::UnknownTrace);
    Trace& t = traces[handle];
    TraceMeta& m = meta[handle];
    auto append_series = [&](auto& s, detail::OverviewKind kind) {
        // from is the number of complete (x, y) pairs before the append, while x_from is the old x
        // length, which can be larger. For example, with 10 xs and 8 ys, from = 8 and x_from = 10.
        const std::size_t from = std::min(s.xs.size(), s.ys.size());
        const std::size_t x_from = s.xs.size();
        append_pair_lists(s.xs, s.ys, append);
        auto* e = std::get_if<ExtentXy>(&m.extent);
        // The incremental path requires a 2D extent and an x order that has taken exactly the
        // existing xs. Anything else falls back to a full rebuild.
        if (!e || m.x_order.count != x_from) {
            rebuild_meta(handle);
            return;
        }
        // Only pairs that exist for the first time; their error bars too.
        const std::span<const float> new_xs = std::span<const float>(s.xs).subspan(x_from);
        // The one-pass scan of pairs and order applies only when the two lists were and remain of
        // equal length and there are no error bars. Otherwise the new pairs are widened separately
        // and the order takes the new xs. Continuing the example, appending 2 xs and 4 ys widens
        // pairs 8..12, and the order takes xs 10..12.
        if (from == x_from && s.xs.size() == s.ys.size() && !s.x_err && !s.y_err) {
            detail::scan_pairs_and_order(new_xs, std::span<const float>(s.ys).subspan(from), *e, m.x_order);
        } else {
            detail::widen_xy_pairs(s, from, std::min(s.xs.size(), s.ys.size()), *e);
            m.x_order.take(new_xs);
        }
        // The overview is given the whole series, not just the appended part.
        detail::extend_overview(m.summaries.overview(), s.xs, s.ys, kind);
    };
    if (auto* s = t.as<Scatter2d>()) {
        append_series(*s, detail::OverviewKind::Scatter);
        return {};
    }
    if (auto* l = t.as<Line2d>()) {
        append_series(*l, detail::OverviewKind::Line);
        // Only lines also keep a column summary, and it is extended after the shared series step.
        detail::extend_column_summary(m.summaries.columns(), l->xs, l->ys);
        return {};
    }
    if (auto* b = t.as<Bar2d>()) {
        const std::size_t from = std::min(b->xs.size(), b->heights.size());
        const std::size_t x_from = b->xs.size();
        append_pair_lists(b->xs, b->heights, append);
        // Positions that keep rising extend the scan; any other new position
        // can change the bar width and so every bar's extent: start again.
        m.x_order.take(std::span<const float>(b->xs).subspan(x_from));
        if (!m.bar_scan || !m.x_order.rises_over(b->xs.size())) {
            rebuild_meta(handle);
            return {};
        }
        // A vertical bar's value axis is y (origin index 1); a horizontal bar's is x (index 0).
        const double value_origin = t.origin[b->orientation == Orientation::Vertical ? 1 : 0];
        detail::scan_bars(*m.bar_scan, *b, x_from, from, std::min(b->xs.size(), b->heights.size()), value_origin);
        // The extent is rebuilt from the scan as a whole rather than widened, because the half
        // width derived from the scan sets every bar's reach.
        m.extent = detail::bar_extent(*m.bar_scan, detail::scanned_half_width(*m.bar_scan),
                                      b->orientation == Orientation::Vertical);
        detail::extend_overview(m.summaries.overview(), b->xs, b->heights, detail::bar_overview_kind(value_origin));
        return {};
    }
    // Kinds that carry xs but cannot be extended this way get WrongKind; every other kind gets
    // Structural.
    if (t.as<Scatter3d>() || t.as<Line3d>() || t.as<Band2d>()) return std::unexpected(TraceError::WrongKind);
    return std::unexpected(TraceError::Structural);
}

std::expected<void, TraceError> Plot::extend_values(std::size_t handle, std::span<const float> values) {
    return extend_values_by(handle, [&](std::vector<float>& to) { append_big(to, values); });
}

std::expected<void, TraceError> Plot::extend_values_by(std::size_t handle,
                                                       const std::function<void(std::vector<float>&)>& append) {
    if (handle >= traces.size()) return std::unexpected(TraceError::UnknownTrace);
    // Only histograms take raw values; every other kind is WrongKind.
    auto* h = traces[handle].as<Histogram2d>();
    if (!h) return std::unexpected(TraceError::WrongKind);
    const std::size_t had = h->values.size();
    append_list(h->values, append);
    // Values inside the binned range under a count or width rule keep the
    // bins; anything else may move every bin edge.
    if (!detail::count_into_bins(meta[handle], h->bins, std::span<const float>(h->values).subspan(had)))
        rebuild_meta(handle);
    return {};
}

std::expected<void, TraceError> Plot::extend_graph(std::size_t handle, std::span<const P3> positions,
                                                   std::span<const Rgb> node_colors, std::span<const EdgeIdx> edges,
                                                   std::optional<std::span<const std::string>> labels) {
    if (handle >= traces.size()) return std::unexpected(TraceError::UnknownTrace);
    Trace& t = traces[handle];
    auto* g3 = t.as<Graph3d>();
    auto* g2 = t.as<Graph2d>();
    if (!g3 && !g2) return std::unexpected(TraceError::WrongKind);

    // Both block ends are taken before anything is appended, so they mark this trace's old
    // boundaries for shifting the selection.
    const std::size_t node_end = node_block_end(meta, handle);
    const std::size_t edge_end = edge_block_end(traces, handle);
    if (g3) {
        append_big(g3->positions, positions);
        append_big(g3->node_colors, node_colors);
        append_big(g3->edges, edges);
    } else {
        const std::size_t old_nodes = g2->positions.size();
        g2->positions.reserve(old_nodes + positions.size());
        // Positions arrive as 3D points; a 2D graph keeps only x and y and drops z.
        for (const P3& p : positions) g2->positions.push_back({p[0], p[1]});
        // Label i belongs to node i: keep the list aligned with the nodes
        // before appending, so new labels land on the new nodes.
        g2->labels.resize(old_nodes);
        g2->labels.reserve(old_nodes + positions.size());
        // Nodes without a supplied label get an empty string, and labels beyond the number of new
        // positions are ignored.
        for (std::size_t i = 0; i < positions.size(); ++i)
            g2->labels.push_back(labels && i < labels->size() ? (*labels)[i] : std::string());
        g2->node_colors.insert(g2->node_colors.end(), node_colors.begin(), node_colors.end());
        g2->edges.insert(g2->edges.end(), edges.begin(), edges.end());
    }
    // New nodes and new edges move the indices of the traces after this one by their own counts.
    shift_element(selected, node_end, positions.size(), edge_end, edges.size());
    shift_element(hovered, node_end, positions.size(), edge_end, edges.size());

    auto* e = std::get_if<ExtentXyz>(&meta[handle].extent);
    // A 2D graph always gets a full rebuild, and a 3D graph does too when its extent is not 3D.
    // Otherwise the 3D extent widens per axis and node_count grows. Edge blocks need no metadata
    // update, since edge_block_end reads the traces.
    if (g2 || !e) {
        rebuild_meta(handle);
        return {};
    }
    widen_by_points(*e, meta[handle], positions, true);
    meta[handle].node_count += positions.size();
    return {};
}

std::expected<void, TraceError> Plot::set_graph_positions(std::size_t handle, std::span<const P3> positions) {
    if (handle >= traces.size()) return std::unexpected(TraceError::UnknownTrace);
    Trace& t = traces[handle];
    if (auto* g = t.as<Graph3d>()) {
        // The node count must stay the same; only the places change.
        if (positions.size() != g->positions.size()) return std::unexpected(TraceError::LengthMismatch);
        g->positions.assign(positions.begin(), positions.end());
    } else if (auto* g2 = t.as<Graph2d>()) {
        if (positions.size() != g2->positions.size()) return std::unexpected(TraceError::LengthMismatch);
        // z is dropped for a 2D graph.
        for (std::size_t i = 0; i < positions.size(); ++i) g2->positions[i] = {positions[i][0], positions[i][1]};
    } else {
        return std::unexpected(TraceError::WrongKind);
    }
    // Moved nodes can shrink the extent as well as grow it, so it is recomputed rather than
    // widened.
    rebuild_meta(handle);
    return {};
}

std::expected<void, TraceError> Plot::set_graph_colors(std::size_t handle, std::vector<Rgb> node_colors,
                                                       std::optional<std::vector<Rgb>> edge_colors) {
    if (handle >= traces.size()) return std::unexpected(TraceError::UnknownTrace);
    // Both lengths are checked before anything is moved, so a mismatch leaves both colour lists as
    // they were. The node colours must match the positions, and the edge colours, when given, must
    // match the edges.
    auto apply = [&](auto& g) -> std::expected<void, TraceError> {
        if (node_colors.size() != g.positions.size()) return std::unexpected(TraceError::LengthMismatch);
        if (edge_colors && edge_colors->size() != g.edges.size()) return std::unexpected(TraceError::LengthMismatch);
        g.node_colors = std::move(node_colors);
        g.edge_colors = std::move(edge_colors);  // none: the default blend of the end colours
        return {};
    };
    // Only Graph3d and Graph2d take colours; any other kind gets WrongKind and its colours are
    // untouched.
    if (auto* g = traces[handle].as<Graph3d>()) return apply(*g);
    if (auto* g2 = traces[handle].as<Graph2d>()) return apply(*g2);
    return std::unexpected(TraceError::WrongKind);
}

}  // namespace vexlor_core
