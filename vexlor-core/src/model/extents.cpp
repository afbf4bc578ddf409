// Data extents of the 2D axes (bounds_2d_in) and the rectangle of one bar
// under the bar mode (bar_geometry).
#include <algorithm>
#include <bit>
#include <cmath>
#include <span>

#include "base/lanes.hpp"
#include "model/bar_series.hpp"
#include "model/rising_search.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/stats.hpp"

namespace vexlor_core {

namespace {

bool same_family(const Bar2d& a, const Bar2d& b) { return a.orientation == b.orientation && a.axis == b.axis; }

// Position span of bar slot n of k sharing the full width 2w around p.
std::pair<double, double> group_span(double p, double w, std::size_t n, std::size_t k) {
    const double slot = 2.0 * w / static_cast<double>(k);
    return {p - w + static_cast<double>(n) * slot, p - w + static_cast<double>(n + 1) * slot};
}

// A height stacks on earlier heights of its own sign class (>= 0 or < 0).
enum class SignClass { Positive, Negative, None };
SignClass sign_class(double h) {
    if (h >= 0.0) return SignClass::Positive;
    if (h < 0.0) return SignClass::Negative;
    return SignClass::None;
}

// A log filter: whether an axis is logarithmic, and the origin a series'
// offsets on it count from (an offset v stands for origin + v, and only a
// positive value has a logarithm).
struct LogFilter {
    bool log = false;
    double origin = 0.0;
};

// The four ranges being accumulated (values, not offsets) and whether the
// axes are logarithmic.
struct Accumulator {
    Range x;
    std::array<Range, 3> y;
    bool x_log = false;
    bool y_log = false;  // applies to the primary y axis only

    Range& axis(YAxis a) { return y[static_cast<std::size_t>(a)]; }
    bool log_of(YAxis a) const { return a == YAxis::Y && y_log; }
};

// A range of offsets as the values they stand for.
Range shifted(const Range& r, double origin) {
    if (r.empty() || origin == 0.0) return r;
    return Range{r.lo + origin, r.hi + origin};
}

// A value counts when it is finite and, on a log axis, stands for a positive
// value: origin + v > 0, that is v > -origin (exact, no rounding).
bool counts(double v, LogFilter f) { return std::isfinite(v) && (!f.log || v > -f.origin); }

// Takes the value that offset v stands for when v counts.
void take_if(Range& r, double v, LogFilter f) {
    if (counts(v, f)) r.take(with_origin(v, f.origin));
}

// ---- computed path: per-kind contributions ----------------------------------

// Lowest value that still counts, exclusive: a value v counts on an axis
// when lower < v <= FLT_MAX (NaN fails both tests). On a log axis that is the
// largest f32 at or below -origin, so that an f32 v passes exactly when
// v > -origin.
float lower_bound_of(LogFilter f) {
    if (!f.log) return -std::numeric_limits<float>::infinity();
    float t = static_cast<float>(-f.origin);
    if (static_cast<double>(t) > -f.origin) t = std::nextafter(t, -std::numeric_limits<float>::infinity());
    return t;
}
constexpr float FMAX = std::numeric_limits<float>::max();

// Min and max of f32 values, widened exactly to f64 once at the end.
struct MinMax {
    float lo = std::numeric_limits<float>::infinity();
    float hi = -std::numeric_limits<float>::infinity();
    void take(float v) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // Branch-free: a value that does not count is replaced by one that
    // cannot win.
    void take_if(bool ok, float v) {
        lo = std::min(lo, pick(ok, v, std::numeric_limits<float>::infinity()));
        hi = std::max(hi, pick(ok, v, -std::numeric_limits<float>::infinity()));
    }
    // ok ? v : other, as bit operations so that the compiler emits no branch
    // (a data-dependent branch mispredicts on every other sample).
    static float pick(bool ok, float v, float other) {
        const std::uint32_t m = 0u - static_cast<std::uint32_t>(ok);
        return std::bit_cast<float>((std::bit_cast<std::uint32_t>(v) & m) | (std::bit_cast<std::uint32_t>(other) & ~m));
    }
    void take(const MinMax& o) {
        lo = std::min(lo, o.lo);
        hi = std::max(hi, o.hi);
    }
    // Takes the values that the offsets lo and hi stand for.
    void into(Range& r, double origin) const {
        if (lo <= hi) r.take_lo_hi(with_origin(lo, origin), with_origin(hi, origin));
    }
};

// Min and max of x and of y over the pairs k < min(len) that pass
// keep(x, y). `keep` is generic: it is called with four-lane vectors (GCC
// vector extensions, where available) and with scalars for the tail, and
// must give the same answer for a sample either way. Min and max are exact,
// so the lanes give the same ranges as a scalar pass.
template <class Keep>
std::pair<MinMax, MinMax> scan_pairs(std::span<const float> xv, std::span<const float> yv, Keep keep) {
    const std::size_t n = std::min(xv.size(), yv.size());
    const float* xs = xv.data();
    const float* ys = yv.data();
    MinMax mx, my;
    std::size_t k = 0;
#ifdef VEXLOR_LANES
    lanes::MinMax4 lx, ly;
    for (; k + 4 <= n; k += 4) {
        const lanes::F4 x = lanes::load4(xs + k), y = lanes::load4(ys + k);
        const lanes::I4 ok = keep(x, y);
        lx.take(x, ok);
        ly.take(y, ok);
    }
    for (int l = 0; l < 4; ++l) {
        mx.take(MinMax{lx.lo[l], lx.hi[l]});
        my.take(MinMax{ly.lo[l], ly.hi[l]});
    }
#endif
    for (; k < n; ++k) {
        const bool ok = keep(xs[k], ys[k]);
        mx.take_if(ok, xs[k]);
        my.take_if(ok, ys[k]);
    }
    return {mx, my};
}

struct Computed {
    Accumulator& acc;
    detail::BarPlanner& bars;
    std::size_t handle;
    const TraceMeta& meta;
    Range& yr;
    LogFilter xlog;
    LogFilter ylog;

    const ExtentXyPadded* padded() const { return std::get_if<ExtentXyPadded>(&meta.extent); }

    // A sample point: counts only when both coordinates count.
    void pair(double x, double y) {
        if (counts(x, xlog) && counts(y, ylog)) {
            acc.x.take(with_origin(x, xlog.origin));
            yr.take(with_origin(y, ylog.origin));
        }
    }
    // A corner of an area (bar, bin, box, cell, graph box): each coordinate
    // passes its own axis's filter, so a log y axis cannot drop the area's
    // left edge out of x.
    void corner(double x, double y) {
        take_if(acc.x, x, xlog);
        take_if(yr, y, ylog);
    }
    // A corner given as (position, value) of an oriented series.
    void oriented_corner(bool vertical, double pos, double val) {
        if (vertical)
            corner(pos, val);
        else
            corner(val, pos);
    }

    // The hot loop of large series: pairs as above, without branches.
    template <class Series>
    void xy_series(const Series& s) {
        const float xl = lower_bound_of(xlog), yl = lower_bound_of(ylog);
        const auto [mx, my] =
            scan_pairs(s.xs, s.ys, [=](auto x, auto y) { return (x > xl) & (x <= FMAX) & (y > yl) & (y <= FMAX); });
        mx.into(acc.x, xlog.origin);
        my.into(yr, ylog.origin);
    }
    void operator()(const Scatter2d& s) { xy_series(s); }
    void operator()(const Line2d& s) { xy_series(s); }

    void operator()(const Band2d& b) {
        const std::size_t n = std::min({b.xs.size(), b.lo.size(), b.hi.size()});
        for (std::size_t k = 0; k < n; ++k) {
            if (!counts(b.xs[k], xlog)) continue;
            pair(b.xs[k], b.lo[k]);
            pair(b.xs[k], b.hi[k]);
        }
    }

    void operator()(const Bar2d& b) {
        const bool vertical = b.orientation == Orientation::Vertical;
        const detail::BarOrigins origin = detail::bar_origins_of(b, {xlog.origin, ylog.origin, 0.0});
        const detail::SeriesBars plan = bars.series(handle, b, bar_half_width(b, &meta), origin);
        // Positions are offsets; value ends are values (origin 0 on their axis).
        const LogFilter pos_filter = vertical ? xlog : ylog;
        const LogFilter val_filter{vertical ? ylog.log : xlog.log, 0.0};
        Range& pos_range = vertical ? acc.x : yr;
        Range& val_range = vertical ? yr : acc.x;
        const std::size_t n = std::min(b.xs.size(), b.heights.size());
        for (std::size_t k = 0; k < n; ++k) {
            if (!std::isfinite(b.xs[k]) || !std::isfinite(b.heights[k])) continue;
            const auto g = plan(b.xs[k], b.heights[k]);
            for (const std::size_t e : {std::size_t{0}, std::size_t{1}}) {
                take_if(pos_range, g[e], pos_filter);
                take_if(val_range, g[2 + e], val_filter);
            }
        }
        bars.commit(b, origin);
    }

    void operator()(const Box2d& b) {
        const bool vertical = b.orientation == Orientation::Vertical;
        std::optional<BoxStats> scratch;
        for (std::size_t i = 0; i < b.group_starts.size(); ++i) {
            const auto& st = box_group_stats(b, i, &meta, scratch);
            if (!st) continue;
            const double lo = static_cast<double>(i) - BOX_HALF_WIDTH;
            const double hi = static_cast<double>(i) + BOX_HALF_WIDTH;
            auto take = [&](double v) {
                oriented_corner(vertical, lo, v);
                oriented_corner(vertical, hi, v);
            };
            for (double v : {st->q1, st->median, st->q3, st->lower, st->upper}) take(v);
            for (double v : st->outliers) take(v);
        }
    }

    void operator()(const Histogram2d& h) {
        HistBins scratch;
        const HistBins& bins = histogram_bins(h, &meta, scratch);
        for (std::size_t k = 0; k < bins.counts.size(); ++k) {
            const double a = bins.lo + static_cast<double>(k) * bins.width;
            const double b = bins.lo + static_cast<double>(k + 1) * bins.width;
            // A bin ending at or left of 0 cannot show on a log x axis, so its
            // count must not size y.
            if (xlog.log && !counts(b, xlog)) continue;
            corner(a, 0.0);  // the base 0 never counts on a log axis
            corner(b, static_cast<double>(bins.counts[k]));
        }
    }

    void operator()(const Heatmap2d& h) {
        const ExtentXyPadded* e = padded();
        const double hx = e ? e->pad_x : heatmap_half_step(h.xs);
        const double hy = e ? e->pad_y : heatmap_half_step(h.ys);
        const std::size_t nx = h.xs.size();
        if (nx == 0) return;
        for (std::size_t j = 0; j < h.ys.size() && j * nx < h.zs.size(); ++j) {
            const double y = h.ys[j];
            if (!std::isfinite(y)) continue;
            const std::size_t row = j * nx;
            const std::size_t cols = std::min(nx, h.zs.size() - row);
            for (std::size_t i = 0; i < cols; ++i) {
                const double x = h.xs[i];
                if (!std::isfinite(x) || !std::isfinite(h.zs[row + i])) continue;
                corner(x - hx, y - hy);
                corner(x + hx, y + hy);
            }
        }
    }

    void operator()(const Graph2d& g) {
        const auto [gx, gy] = graph_box(g);
        if (gx.empty()) return;
        corner(gx.lo, gy.lo);
        corner(gx.hi, gy.hi);
    }

    template <class ThreeD>
    void operator()(const ThreeD&) {}
};

// ---- window path: what lies over the window (a, b) --------------------------

// The window (a, b) holds values; `xo` is the x origin of the series at
// hand, whose offsets lie over the window when they stand for values in it.
struct Windowed {
    detail::BarPlanner& bars;
    std::size_t handle;
    const TraceMeta& meta;
    Range& yr;
    LogFilter ylog;
    double xo;
    double a, b;

    // Whether the offsets [lo, hi] on x stand for values that meet the window.
    bool over(double lo, double hi) const { return with_origin(lo, xo) <= b && with_origin(hi, xo) >= a; }
    void take(double v) { take_if(yr, v, ylog); }

    const ExtentXyPadded* padded() const { return std::get_if<ExtentXyPadded>(&meta.extent); }

    template <class Series>
    void xy_series(const Series& s) {
        const float yl = lower_bound_of(ylog);
        // f32 bounds that select exactly the finite offsets whose values lie
        // inside [a, b] (the window as offsets, rounded inwards).
        const double oa = a - xo, ob = b - xo;
        float fa = static_cast<float>(oa);
        if (static_cast<double>(fa) < oa) fa = std::nextafter(fa, std::numeric_limits<float>::infinity());
        float fb = static_cast<float>(ob);
        if (static_cast<double>(fb) > ob) fb = std::nextafter(fb, -std::numeric_limits<float>::infinity());
        fa = std::max(fa, -FMAX);
        fb = std::min(fb, FMAX);
        // With x in order, the pairs over the window lie together: scan those.
        std::span<const float> xs = s.xs, ys = s.ys;
        const std::size_t n = std::min(xs.size(), ys.size());
        if (meta.x_order.rises_over(s.xs.size()))
            if (const auto r = detail::rising_range(xs, n, fa, fb)) {
                xs = xs.subspan(r->first, r->second - r->first);
                ys = ys.subspan(r->first, r->second - r->first);
            }
        const auto my =
            scan_pairs(xs, ys, [=](auto x, auto y) { return (x >= fa) & (x <= fb) & (y > yl) & (y <= FMAX); }).second;
        my.into(yr, ylog.origin);
    }
    void operator()(const Scatter2d& s) { xy_series(s); }
    void operator()(const Line2d& s) { xy_series(s); }

    void operator()(const Band2d& s) {
        const std::size_t n = std::min({s.xs.size(), s.lo.size(), s.hi.size()});
        for (std::size_t k = 0; k < n; ++k) {
            const double x = with_origin(s.xs[k], xo);
            if (!(x >= a && x <= b && std::isfinite(x))) continue;
            take(s.lo[k]);
            take(s.hi[k]);
        }
    }

    void operator()(const Bar2d& s) {
        const bool vertical = s.orientation == Orientation::Vertical;
        const detail::BarOrigins origin = detail::bar_origins_of(s, {xo, ylog.origin, 0.0});
        const detail::SeriesBars plan = bars.series(handle, s, bar_half_width(s, &meta), origin);
        const std::size_t n = std::min(s.xs.size(), s.heights.size());
        // Upright bars in order: those whose position span can meet the
        // window lie together (a bar spans at most p - w .. p + w; stacked
        // ones are all committed below anyway).
        std::size_t first = 0, last = n;
        if (vertical && std::isfinite(plan.w) && meta.x_order.rises_over(s.xs.size()))
            if (const auto r =
                    detail::rising_range(s.xs, n, a - xo - 2.0 * std::fabs(plan.w), b - xo + 2.0 * std::fabs(plan.w)))
                first = r->first, last = r->second;
        // Value ends are values: on y (upright bars) they count from 0, on x
        // they meet the window as they are.
        const LogFilter values{ylog.log, 0.0};
        for (std::size_t k = first; k < last; ++k) {
            if (!std::isfinite(s.xs[k]) || !std::isfinite(s.heights[k])) continue;
            const auto g = plan(s.xs[k], s.heights[k]);
            if (vertical && over(g[0], g[1])) {
                take_if(yr, g[2], values);
                take_if(yr, g[3], values);
            } else if (!vertical && g[2] <= b && g[3] >= a) {
                take(g[0]);
                take(g[1]);
            }
        }
        bars.commit(s, origin);
    }

    void operator()(const Box2d& s) {
        const bool vertical = s.orientation == Orientation::Vertical;
        std::optional<BoxStats> scratch;
        for (std::size_t i = 0; i < s.group_starts.size(); ++i) {
            const double lo = static_cast<double>(i) - BOX_HALF_WIDTH;
            const double hi = static_cast<double>(i) + BOX_HALF_WIDTH;
            if (vertical && !over(lo, hi)) continue;  // skip the statistics of groups off the window
            const auto& st = box_group_stats(s, i, &meta, scratch);
            if (!st) continue;
            auto visit = [&](double v) {
                if (vertical) {
                    take(v);
                } else if (const double x = with_origin(v, xo); x >= a && x <= b) {
                    take(lo);
                    take(hi);
                }
            };
            for (double v : {st->q1, st->median, st->q3, st->lower, st->upper}) visit(v);
            for (double v : st->outliers) visit(v);
        }
    }

    void operator()(const Histogram2d& s) {
        HistBins scratch;
        const HistBins& bins = histogram_bins(s, &meta, scratch);
        for (std::size_t k = 0; k < bins.counts.size(); ++k) {
            const double left = bins.lo + static_cast<double>(k) * bins.width;
            const double right = bins.lo + static_cast<double>(k + 1) * bins.width;
            if (!over(left, right)) continue;
            take(0.0);  // never counts on a log axis
            take(static_cast<double>(bins.counts[k]));
        }
    }

    void operator()(const Heatmap2d& s) {
        const ExtentXyPadded* e = padded();
        const double hx = e ? e->pad_x : heatmap_half_step(s.xs);
        const double hy = e ? e->pad_y : heatmap_half_step(s.ys);
        const std::size_t nx = s.xs.size();
        if (nx == 0) return;
        for (std::size_t j = 0; j < s.ys.size() && j * nx < s.zs.size(); ++j) {
            const double y = s.ys[j];
            if (!std::isfinite(y)) continue;
            const std::size_t row = j * nx;
            const std::size_t cols = std::min(nx, s.zs.size() - row);
            for (std::size_t i = 0; i < cols; ++i) {
                const double x = s.xs[i];
                if (!std::isfinite(x) || !std::isfinite(s.zs[row + i]) || !over(x - hx, x + hx)) continue;
                take(y - hy);
                take(y + hy);
            }
        }
    }

    void operator()(const Graph2d& s) {
        const auto [gx, gy] = graph_box(s);
        if (gx.empty() || !over(gx.lo, gx.hi)) return;
        take(gy.lo);
        take(gy.hi);
    }

    template <class ThreeD>
    void operator()(const ThreeD&) {}
};

// ---- assembly ----------------------------------------------------------------

std::pair<double, double> linear_range(const Range& r) {
    if (!std::isfinite(r.lo) || !std::isfinite(r.hi)) return {-1.0, 1.0};
    const double p = r.hi > r.lo ? 0.05 * (r.hi - r.lo) : 1.0;
    return {r.lo - p, r.hi + p};
}

// 5% of the span in decades on each side.
std::pair<double, double> log_range(const Range& r) {
    if (!std::isfinite(r.lo) || !std::isfinite(r.hi)) return {1.0, 10.0};
    const double l0 = std::log10(r.lo);
    const double l1 = std::log10(r.hi);
    const double p = l1 > l0 ? 0.05 * (l1 - l0) : 0.5;
    return {std::pow(10.0, l0 - p), std::pow(10.0, l1 + p)};
}

}  // namespace

std::array<double, 4> Plot::bar_geometry(std::size_t handle, float position, double height, double half_width) const {
    const double p = position;
    const double w = half_width;
    const Bar2d* bar = handle < traces.size() ? traces[handle].as<Bar2d>() : nullptr;
    const double vo = bar ? detail::bar_origins(traces[handle]).value : 0.0;
    const double value = with_origin(height, vo);
    const auto assemble = [&](std::pair<double, double> pos, double base) {
        return detail::bar_rect(pos.first, pos.second, base, value);
    };
    if (!bar || barmode == BarMode::Overlay) return assemble({p - w, p + w}, 0.0);

    auto in_family = [&](std::size_t i) {
        const auto* b = traces[i].as<Bar2d>();
        return b && is_shown(i) && same_family(*b, *bar);
    };
    if (barmode == BarMode::Group) {
        std::size_t k = 0, n = 0;
        for (std::size_t i = 0; i < traces.size(); ++i) {
            if (!in_family(i)) continue;
            ++k;
            if (i < handle) ++n;
        }
        return assemble(group_span(p, w, n, std::max<std::size_t>(k, 1)), 0.0);
    }

    // Stack: grow away from zero on the earlier series' bars at this
    // position (the same value, whatever origin each series counts from),
    // adding the heights as the values they stand for.
    double base = 0.0;
    const SignClass c = sign_class(value);
    const double at = with_origin(position, detail::position_origin(traces[handle]));
    for (std::size_t i = 0; i < handle && c != SignClass::None; ++i) {
        if (!in_family(i)) continue;
        const auto& b = *traces[i].as<Bar2d>();
        const detail::BarOrigins origin = detail::bar_origins(traces[i]);
        const std::size_t n = std::min(b.xs.size(), b.heights.size());
        for (std::size_t j = 0; j < n; ++j) {
            if (!std::isfinite(b.heights[j])) continue;
            const double hj = with_origin(b.heights[j], origin.value);
            if (with_origin(b.xs[j], origin.position) == at && sign_class(hj) == c) base += hj;
        }
    }
    return assemble({p - w, p + w}, base);
}

Bounds2d Plot::bounds_2d_in(std::optional<Window> window) const {
    Accumulator acc;
    acc.x_log = x_axis_is_log();
    acc.y_log = y_axis_is_log();
    const bool any_bars =
        std::any_of(traces.begin(), traces.end(), [](const Trace& t) { return t.as<Bar2d>() != nullptr; });

    if (window) {
        detail::BarPlanner bars(*this);
        for (std::size_t i = 0; i < traces.size(); ++i) {
            const Trace& t = traces[i];
            if (t.is_3d() || !is_shown(i)) continue;
            Windowed w{bars,
                       i,
                       meta[i],
                       acc.axis(t.axis()),
                       {acc.log_of(t.axis()), t.y_origin()},
                       t.x_origin(),
                       window->first,
                       window->second};
            std::visit(w, t.kind);
        }
    } else if (!acc.x_log && !acc.y_log && (barmode == BarMode::Overlay || !any_bars)) {
        // The common case: read one cached extent per trace. This path looks
        // at the visible flag only, so muting keeps the axes steady.
        for (std::size_t i = 0; i < traces.size(); ++i) {
            if (traces[i].is_3d() || !meta[i].visible) continue;
            Range& yr = acc.axis(traces[i].axis());
            std::visit(
                [&](const auto& e) {
                    if constexpr (requires { e.x.lo; }) {
                        acc.x.take(shifted(e.x, traces[i].x_origin()));
                        yr.take(shifted(e.y, traces[i].y_origin()));
                    }
                },
                meta[i].extent);
        }
    } else {
        detail::BarPlanner bars(*this);
        for (std::size_t i = 0; i < traces.size(); ++i) {
            const Trace& t = traces[i];
            if (t.is_3d() || !is_shown(i)) continue;
            Computed c{acc,
                       bars,
                       i,
                       meta[i],
                       acc.axis(t.axis()),
                       {acc.x_log, t.x_origin()},
                       {acc.log_of(t.axis()), t.y_origin()}};
            std::visit(c, t.kind);
        }
    }

    Bounds2d out;
    if (window)
        out.x = *window;
    else if (x_range)
        out.x = *x_range;
    else
        out.x = acc.x_log ? log_range(acc.x) : linear_range(acc.x);
    if (y_range)
        out.y = *y_range;
    else
        out.y = acc.y_log ? log_range(acc.y[0]) : linear_range(acc.y[0]);
    out.y2 = linear_range(acc.y[1]);
    out.y3 = linear_range(acc.y[2]);
    return out;
}

}  // namespace vexlor_core
