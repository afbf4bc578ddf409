// The value origins of the series: moving a series to new origins, and
// appending values whose origins follow the whole list, as a whole list of
// the same values would choose them (OriginFollower).
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <type_traits>
#include <variant>

#include "vexlor_core/big_buffer.hpp"
#include "vexlor_core/fatal.hpp"
#include "vexlor_core/parallel.hpp"
#include "vexlor_core/plot.hpp"

namespace vexlor_core {

namespace {

// Calls lists(list, axis) for each list of offsets the trace (Trace or const
// Trace) stores, with the axis its values lie on (0 x, 1 y, 2 z), and
// points(list) for a list of 2D or 3D points. Lists that count from zero
// (histogram counts, box positions) and error bars (lengths) are not
// offsets.
template <class T, class Lists, class Points>
void for_each_list(T& trace, Lists&& lists, Points&& points) {
    std::visit(
        [&](auto& s) {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, Scatter2d> || std::is_same_v<S, Line2d>) {
                lists(s.xs, 0), lists(s.ys, 1);
            } else if constexpr (std::is_same_v<S, Band2d>) {
                lists(s.xs, 0), lists(s.lo, 1), lists(s.hi, 1);
            } else if constexpr (std::is_same_v<S, Bar2d>) {
                const bool vertical = s.orientation == Orientation::Vertical;
                lists(s.xs, vertical ? 0 : 1), lists(s.heights, vertical ? 1 : 0);
            } else if constexpr (std::is_same_v<S, Heatmap2d>) {
                lists(s.xs, 0), lists(s.ys, 1), lists(s.zs, 2);
            } else if constexpr (std::is_same_v<S, Graph2d>) {
                points(s.positions), points(s.route_points);
            } else if constexpr (std::is_same_v<S, Box2d>) {
                lists(s.samples, s.orientation == Orientation::Vertical ? 1 : 0);
            } else if constexpr (std::is_same_v<S, Histogram2d>) {
                lists(s.values, 0);
            } else if constexpr (std::is_same_v<S, Surface3d>) {
                lists(s.xs, 0), lists(s.ys, 1), lists(s.zs, 2);
            } else if constexpr (std::is_same_v<S, Scatter3d> || std::is_same_v<S, Line3d>) {
                points(s.points);
            } else if constexpr (std::is_same_v<S, Graph3d>) {
                points(s.positions);
            } else if constexpr (std::is_same_v<S, Mesh3d>) {
                points(s.vertices);
            }
        },
        trace.kind);
}

// One coordinate of a stored list: offsets[i] of a list of f32 offsets, or
// points[i][axis] of a list of 3D points.
struct Coords {
    std::span<float> offsets;
    std::span<P3> points;
    std::size_t axis = 0;

    std::size_t size() const { return points.empty() ? offsets.size() : points.size(); }
    float& operator[](std::size_t i) const { return points.empty() ? offsets[i] : points[i][axis]; }
    float& operator()(std::size_t i) const { return (*this)[i]; }
};

// Moves the offsets at(0) .. at(n - 1) (float references) from counting
// from `from` to counting from `to`.
template <class At>
void move_offsets(std::size_t n, const At& at, double from, double to) {
    parallel_ranges(n, POOL_PIECE, [&](std::size_t a, std::size_t b) {
        for (std::size_t i = a; i < b; ++i) {
            float& o = at(i);
            o = moved_offset(o, from, to);
        }
    });
}

// After a move: the offsets just before `end`, whose values the follower
// kept exactly, stored again from those values.
void restore_newest(const Coords& c, std::size_t end, const OriginFollower& f, double origin) {
    const std::size_t kept = f.recent_count();
    const std::size_t k = std::min(kept, end);
    for (std::size_t i = 0; i < k; ++i) c[end - k + i] = offset_f32(f.recent(kept - k + i), origin);
}

TraceError extend_error(const Trace& t) {
    return t.as<Scatter3d>() || t.as<Line3d>() || t.as<Band2d>() ? TraceError::WrongKind : TraceError::Structural;
}

}  // namespace

// One coordinate's part in an append: the follower of its origin and its
// plan, or none where the kind counts that coordinate from zero.
struct Plot::Growth {
    OriginFollower* follower = nullptr;
    OriginFollower::Plan plan;
    std::size_t axis = 0;

    double origin() const { return follower ? plan.origin : 0.0; }
};

Plot::Growth Plot::plan_growth(std::size_t handle, std::size_t axis, std::span<float> offsets, std::span<P3> points,
                               std::span<const double> values) {
    Growth g;
    g.axis = axis;
    const Trace& t = traces[handle];
    if ((t.origin_axes() >> axis & 1u) == 0) return g;
    if (followers_.size() < traces.size()) followers_.resize(traces.size());
    std::optional<OriginFollower>& slot = followers_[handle].axis[axis];
    const Coords c{offsets, points, axis};
    const double origin = t.origin[axis];
    // Made afresh from what the list stores when there is no follower yet
    // or the list changed since it last looked (appended to as offsets).
    if (!slot || slot->stored() != c.size() || slot->origin() != origin)
        slot.emplace(origin, c.size(), [&](std::size_t i) { return with_origin(c[i], origin); });
    g.follower = &*slot;
    g.plan = slot->plan(values);
    return g;
}

bool Plot::finish_growth(std::size_t handle, Growth& g, std::span<float> offsets, std::span<P3> points, std::size_t had,
                         std::span<const double> values) {
    if (!g.follower) return false;
    Trace& t = traces[handle];
    const bool moved = g.plan.moved;
    if (moved) {
        // What was stored before the batch moves to the new origin, its
        // newest values exactly; the older ones keep the step they had.
        const Coords c{offsets, points, g.axis};
        move_offsets(had, c, t.origin[g.axis], g.plan.origin);
        restore_newest(c, had, *g.follower, g.plan.origin);
        const std::size_t kept = std::min(had, g.follower->recent_count());
        if (had > kept) followers_[handle].moved[g.axis].push_back({had - kept, t.origin[g.axis]});
        t.origin[g.axis] = g.plan.origin;
    }
    g.follower->commit(std::move(g.plan), values);
    return moved;
}

double Plot::held_step(std::size_t handle, std::size_t axis, std::size_t index, float offset) const {
    double step = offset_step(offset);
    if (handle >= followers_.size() || axis >= 3 || handle >= traces.size()) return step;
    const double value = with_origin(offset, traces[handle].origin[axis]);
    for (const Followers::Moved& m : followers_[handle].moved[axis])
        if (index < m.below) step = std::max(step, offset_step(offset_f32(value, m.from)));
    return step;
}

void Plot::rebase_series(std::size_t handle, const Origin3& to) {
    if (handle >= traces.size())
        fatal(fmt::format("rebase_series: trace handle {} out of range ({} traces)", handle, traces.size()));
    Trace& t = traces[handle];
    const unsigned keeps = t.origin_axes();
    Origin3 target{};
    for (std::size_t a = 0; a < 3; ++a)
        if ((keeps >> a & 1u) != 0) target[a] = to[a];
    if (target == t.origin) return;
    const Origin3 from = t.origin;
    for_each_list(
        t,
        [&](std::vector<float>& v, std::size_t a) {
            if (from[a] != target[a])
                move_offsets(
                    v.size(), [&](std::size_t i) -> float& { return v[i]; }, from[a], target[a]);
        },
        [&](auto& v) {
            using P = typename std::decay_t<decltype(v)>::value_type;
            for (std::size_t a = 0; a < std::tuple_size_v<P>; ++a)
                if (from[a] != target[a])
                    move_offsets(
                        v.size(), [&](std::size_t i) -> float& { return v[i][a]; }, from[a], target[a]);
        });
    t.origin = target;
    rebuild_meta(handle);
}

std::expected<void, TraceError> Plot::extend_xy_f64(std::size_t handle, std::span<const double> xs,
                                                    std::span<const double> ys) {
    if (handle >= traces.size()) return std::unexpected(TraceError::UnknownTrace);
    Trace& t = traces[handle];
    std::vector<float>* lx = nullptr;
    std::vector<float>* ly = nullptr;
    // The axes the xs and the ys lie on: a horizontal bar's positions lie
    // on y and its heights (values like any other) on x.
    std::size_t ax = 0, ay = 1;
    if (auto* s = t.as<Scatter2d>()) {
        lx = &s->xs, ly = &s->ys;
    } else if (auto* l = t.as<Line2d>()) {
        lx = &l->xs, ly = &l->ys;
    } else if (auto* b = t.as<Bar2d>()) {
        lx = &b->xs, ly = &b->heights;
        if (b->orientation != Orientation::Vertical) ax = 1, ay = 0;
    } else {
        return std::unexpected(extend_error(t));
    }
    Growth gx = plan_growth(handle, ax, *lx, {}, xs);
    Growth gy = plan_growth(handle, ay, *ly, {}, ys);
    const std::size_t had_x = lx->size(), had_y = ly->size();
    auto done = extend_xy_by(handle, [&](std::vector<float>& to_x, std::vector<float>& to_y) {
        append_offsets(to_x, xs, gx.origin());
        append_offsets(to_y, ys, gy.origin());
    });
    if (!done) return done;
    const bool moved_x = finish_growth(handle, gx, *lx, {}, had_x, xs);
    const bool moved_y = finish_growth(handle, gy, *ly, {}, had_y, ys);
    if (moved_x || moved_y) rebuild_meta(handle);
    return {};
}

std::expected<void, TraceError> Plot::extend_values_f64(std::size_t handle, std::span<const double> values) {
    if (handle >= traces.size()) return std::unexpected(TraceError::UnknownTrace);
    auto* h = traces[handle].as<Histogram2d>();
    if (!h) return std::unexpected(TraceError::WrongKind);
    Growth g = plan_growth(handle, 0, h->values, {}, values);
    const std::size_t had = h->values.size();
    auto done = extend_values_by(handle, [&](std::vector<float>& to) { append_offsets(to, values, g.origin()); });
    if (!done) return done;
    if (finish_growth(handle, g, h->values, {}, had, values)) rebuild_meta(handle);
    return {};
}

std::expected<void, TraceError> Plot::extend_pts_f64(std::size_t handle, std::span<const double> xs,
                                                     std::span<const double> ys, std::span<const double> zs) {
    if (handle >= traces.size()) return std::unexpected(TraceError::UnknownTrace);
    Trace& t = traces[handle];
    std::vector<P3>* points = nullptr;
    if (auto* s = t.as<Scatter3d>())
        points = &s->points;
    else if (auto* l = t.as<Line3d>())
        points = &l->points;
    else
        return std::unexpected(t.is_3d() ? TraceError::Structural : TraceError::WrongKind);
    const std::size_t n = std::min({xs.size(), ys.size(), zs.size()});
    const std::array<std::span<const double>, 3> coords{xs.first(n), ys.first(n), zs.first(n)};
    std::array<Growth, 3> g;
    for (std::size_t a = 0; a < 3; ++a) g[a] = plan_growth(handle, a, {}, *points, coords[a]);
    const auto append = [&](std::vector<P3>& to) {
        const std::size_t had = to.size();
        resize_big(to, had + n);
        parallel_ranges(n, POOL_PIECE, [&](std::size_t from, std::size_t end) {
            constexpr std::size_t STEP = 1024;
            float c[3][STEP];
            for (std::size_t i = from; i < end; i += STEP) {
                const std::size_t k = std::min(STEP, end - i);
                for (std::size_t a = 0; a < 3; ++a)
                    offsets_f32(coords[a].subspan(i, k), g[a].origin(), std::span<float>(c[a], k));
                for (std::size_t j = 0; j < k; ++j) to[had + i + j] = {c[0][j], c[1][j], c[2][j]};
            }
        });
    };
    const std::size_t had = points->size();
    auto done = extend_pts_by(handle, append);
    if (!done) return done;
    bool moved = false;
    for (std::size_t a = 0; a < 3; ++a) moved = finish_growth(handle, g[a], {}, *points, had, coords[a]) || moved;
    if (moved) rebuild_meta(handle);
    return {};
}

}  // namespace vexlor_core
