// The value origins of the series: moving a series to new origins, and
// appending values whose origins follow the series' recent values.
#include <fmt/format.h>

#include <algorithm>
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

// Values moved per piece of work on the worker pool.
constexpr std::size_t MOVE_PIECE = std::size_t{1} << 16;

// Moves the offsets [0, n) of a list from counting from `from` to counting from `to`.
void move_list(std::span<float> v, double from, double to) {
    parallel_ranges(v.size(), MOVE_PIECE, [&](std::size_t a, std::size_t b) {
        for (std::size_t i = a; i < b; ++i) v[i] = moved_offset(v[i], from, to);
    });
}
template <class P>
void move_points(std::span<P> v, std::size_t axis, double from, double to) {
    parallel_ranges(v.size(), MOVE_PIECE, [&](std::size_t a, std::size_t b) {
        for (std::size_t i = a; i < b; ++i) v[i][axis] = moved_offset(v[i][axis], from, to);
    });
}

// The values the newest (at most OriginFollower::RECENT) offsets of a list stand for.
std::vector<double> newest_values(std::span<const float> v, double origin) {
    const std::size_t k = std::min(v.size(), OriginFollower::RECENT);
    std::vector<double> out(k);
    for (std::size_t i = 0; i < k; ++i) out[i] = with_origin(v[v.size() - k + i], origin);
    return out;
}
std::vector<double> newest_values(std::span<const P3> v, std::size_t axis, double origin) {
    const std::size_t k = std::min(v.size(), OriginFollower::RECENT);
    std::vector<double> out(k);
    for (std::size_t i = 0; i < k; ++i) out[i] = with_origin(v[v.size() - k + i][axis], origin);
    return out;
}

// The follower in `slot` for a list of `stored` values counting from
// `origin`, made afresh (from the list's newest values) when there is none
// yet or the list has changed since it last looked (appended to as offsets,
// or moved).
template <class Newest>
OriginFollower& follower_for(std::optional<OriginFollower>& slot, double origin, std::size_t stored, Newest newest) {
    if (!slot || slot->stored() != stored || slot->origin() != origin) slot.emplace(origin, stored, newest());
    return *slot;
}

// After a move: the offsets just before `end` of a list whose follower kept
// their values exactly, stored again from those values.
void restore_newest(std::span<float> v, std::size_t end, const OriginFollower& f, double origin) {
    std::vector<double> kept(f.recent_count());
    f.recent(kept);
    const std::size_t k = std::min(kept.size(), end);
    for (std::size_t i = 0; i < k; ++i) v[end - k + i] = offset_f32(kept[kept.size() - k + i], origin);
}
void restore_newest(std::span<P3> v, std::size_t axis, std::size_t end, const OriginFollower& f, double origin) {
    std::vector<double> kept(f.recent_count());
    f.recent(kept);
    const std::size_t k = std::min(kept.size(), end);
    for (std::size_t i = 0; i < k; ++i) v[end - k + i][axis] = offset_f32(kept[kept.size() - k + i], origin);
}

TraceError extend_error(const Trace& t) {
    return t.as<Scatter3d>() || t.as<Line3d>() || t.as<Band2d>() ? TraceError::WrongKind : TraceError::Structural;
}

}  // namespace

std::optional<OriginFollower>& Plot::follower_slot(std::size_t handle, std::size_t axis) {
    if (followers_.size() < traces.size()) followers_.resize(traces.size());
    return followers_[handle].axis[axis];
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
            if (from[a] != target[a]) move_list(v, from[a], target[a]);
        },
        [&](auto& v) {
            using P = typename std::decay_t<decltype(v)>::value_type;
            for (std::size_t a = 0; a < std::tuple_size_v<P>; ++a)
                if (from[a] != target[a]) move_points(std::span<P>(v), a, from[a], target[a]);
        });
    t.origin = target;
    rebuild_meta(handle);
}

std::expected<void, TraceError> Plot::extend_xy_f64(std::size_t handle, std::span<const double> xs,
                                                    std::span<const double> ys, bool as_group) {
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
    OriginFollower& fx = follower_for(follower_slot(handle, ax), t.origin[ax], lx->size(),
                                      [&] { return newest_values(*lx, t.origin[ax]); });
    const OriginFollower::Plan px = fx.plan(xs, as_group);
    OriginFollower* fy = &follower_for(follower_slot(handle, ay), t.origin[ay], ly->size(),
                                       [&] { return newest_values(*ly, t.origin[ay]); });
    const OriginFollower::Plan py = fy->plan(ys, as_group);
    const auto append = [&](std::vector<float>& to_x, std::vector<float>& to_y) {
        append_offsets(to_x, xs, px.origin);
        append_offsets(to_y, ys, py.origin);
    };
    // The new values go in from the planned origins; on a move, what was
    // stored before then moves to them (its newest values exactly).
    const std::size_t had_x = lx->size(), had_y = ly->size();
    auto done = extend_xy_by(handle, append);
    if (!done) return done;
    if (px.moved) {
        move_list(std::span<float>(*lx).first(had_x), t.origin[ax], px.origin);
        restore_newest(*lx, had_x, fx, px.origin);
        t.origin[ax] = px.origin;
    }
    if (py.moved) {
        move_list(std::span<float>(*ly).first(had_y), t.origin[ay], py.origin);
        restore_newest(*ly, had_y, *fy, py.origin);
        t.origin[ay] = py.origin;
    }
    if (px.moved || py.moved) rebuild_meta(handle);
    fx.commit(px, xs);
    fy->commit(py, ys);
    return {};
}

std::expected<void, TraceError> Plot::extend_values_f64(std::size_t handle, std::span<const double> values,
                                                        bool as_group) {
    if (handle >= traces.size()) return std::unexpected(TraceError::UnknownTrace);
    Trace& t = traces[handle];
    auto* h = t.as<Histogram2d>();
    if (!h) return std::unexpected(TraceError::WrongKind);
    OriginFollower& f = follower_for(follower_slot(handle, 0), t.origin[0], h->values.size(),
                                     [&] { return newest_values(h->values, t.origin[0]); });
    const OriginFollower::Plan p = f.plan(values, as_group);
    const std::size_t had = h->values.size();
    auto done = extend_values_by(handle, [&](std::vector<float>& to) { append_offsets(to, values, p.origin); });
    if (!done) return done;
    if (p.moved) {
        move_list(std::span<float>(h->values).first(had), t.origin[0], p.origin);
        restore_newest(h->values, had, f, p.origin);
        t.origin[0] = p.origin;
        rebuild_meta(handle);
    }
    f.commit(p, values);
    return {};
}

std::expected<void, TraceError> Plot::extend_pts_f64(std::size_t handle, std::span<const double> xs,
                                                     std::span<const double> ys, std::span<const double> zs,
                                                     bool as_group) {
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
    std::array<OriginFollower*, 3> f{};
    std::array<OriginFollower::Plan, 3> p{};
    bool moved = false;
    for (std::size_t a = 0; a < 3; ++a) {
        f[a] = &follower_for(follower_slot(handle, a), t.origin[a], points->size(),
                             [&] { return newest_values(*points, a, t.origin[a]); });
        p[a] = f[a]->plan(coords[a], as_group);
        moved = moved || p[a].moved;
    }
    const auto append = [&](std::vector<P3>& to) {
        const std::size_t had = to.size();
        resize_big(to, had + n);
        parallel_ranges(n, MOVE_PIECE, [&](std::size_t from, std::size_t end) {
            constexpr std::size_t STEP = 1024;
            float c[3][STEP];
            for (std::size_t i = from; i < end; i += STEP) {
                const std::size_t k = std::min(STEP, end - i);
                for (std::size_t a = 0; a < 3; ++a)
                    offsets_f32(coords[a].subspan(i, k), p[a].origin, std::span<float>(c[a], k));
                for (std::size_t j = 0; j < k; ++j) to[had + i + j] = {c[0][j], c[1][j], c[2][j]};
            }
        });
    };
    const std::size_t had = points->size();
    auto done = extend_pts_by(handle, append);
    if (!done) return done;
    for (std::size_t a = 0; a < 3; ++a) {
        if (!p[a].moved) continue;
        move_points(std::span<P3>(*points).first(had), a, t.origin[a], p[a].origin);
        restore_newest(*points, a, had, *f[a], p[a].origin);
        t.origin[a] = p[a].origin;
    }
    if (moved) rebuild_meta(handle);
    for (std::size_t a = 0; a < 3; ++a) f[a]->commit(p[a], coords[a]);
    return {};
}

}  // namespace vexlor_core
