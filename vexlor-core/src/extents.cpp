// Data extents of the 2D axes (bounds_2d_in) and the rectangle of one bar
// under the bar mode (bar_geometry).
#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_map>

#include "vexlor_core/plot.hpp"
#include "vexlor_core/stats.hpp"

namespace vexlor_core {

namespace {

constexpr double BOX_HALF = 0.3;  // half width of a box along its position axis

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

std::array<double, 4> assemble(std::pair<double, double> pos, double base, double h) {
    return {pos.first, pos.second, std::min(base, base + h), std::max(base, base + h)};
}

// bar_geometry for every bar of the shown bar series in one pass: the family
// slots are counted once and the stacked sums are carried forward per
// position in trace order, so the result is identical to bar_geometry's
// rescan at linear cost. Feed the shown Bar2d traces in trace order:
// geometry() for each of a trace's bars, then commit() the trace.
class BarPlanner {
public:
    explicit BarPlanner(const Plot& plot) : plot_(plot), slot_(plot.traces.size(), 0) {
        if (plot.barmode != BarMode::Group) return;
        for (std::size_t i = 0; i < plot.traces.size(); ++i) {
            const auto* b = plot.traces[i].as<Bar2d>();
            if (!b || !plot.is_shown(i)) continue;
            Family& f = family(*b);
            slot_[i] = f.count++;
        }
    }

    std::array<double, 4> geometry(std::size_t handle, const Bar2d& bar, float position, double h, double w) const {
        const double p = position;
        switch (plot_.barmode) {
            case BarMode::Overlay: break;
            case BarMode::Group: {
                const std::size_t k = std::max<std::size_t>(families_[key(bar)].count, 1);
                return assemble(group_span(p, w, slot_[handle], k), 0.0, h);
            }
            case BarMode::Stack: {
                double base = 0.0;
                const SignClass c = sign_class(h);
                const auto& sums = families_[key(bar)].sums;
                if (c != SignClass::None) {
                    if (auto it = sums.find(position_key(position)); it != sums.end())
                        base = c == SignClass::Positive ? it->second.first : it->second.second;
                }
                return assemble({p - w, p + w}, base, h);
            }
        }
        return assemble({p - w, p + w}, 0.0, h);
    }

    void commit(const Bar2d& bar) {
        if (plot_.barmode != BarMode::Stack) return;
        auto& sums = family(bar).sums;
        const std::size_t n = std::min(bar.xs.size(), bar.heights.size());
        for (std::size_t j = 0; j < n; ++j) {
            const float x = bar.xs[j];
            const double hj = bar.heights[j];
            if (std::isnan(x) || !std::isfinite(hj)) continue;  // a NaN position equals nothing
            auto& s = sums[position_key(x)];
            if (hj >= 0.0) s.first += hj;
            else s.second += hj;
        }
    }

private:
    struct Family {
        std::size_t count = 0;
        // f32 position -> (sum of heights >= 0, sum of heights < 0), added in
        // trace order and sample order, as bar_geometry adds them.
        std::unordered_map<std::uint32_t, std::pair<double, double>> sums;
    };

    static std::size_t key(const Bar2d& b) {
        return static_cast<std::size_t>(b.orientation) * 3 + static_cast<std::size_t>(b.axis);
    }
    // f32 equality as a hash key: -0 and +0 are equal.
    static std::uint32_t position_key(float x) { return std::bit_cast<std::uint32_t>(x == 0.0f ? 0.0f : x); }
    Family& family(const Bar2d& b) { return families_[key(b)]; }

    const Plot& plot_;
    std::vector<std::size_t> slot_;  // per trace: its slot among its family's shown series
    std::array<Family, 6> families_;
};

// The four ranges being accumulated and the log filters of the axes.
struct Accumulator {
    Range x;
    std::array<Range, 3> y;
    bool x_log = false;
    bool y_log = false;  // applies to the primary y axis only

    Range& axis(YAxis a) { return y[static_cast<std::size_t>(a)]; }
    bool log_of(YAxis a) const { return y_log && a == YAxis::Y; }
};

// A value counts when it is finite and, on a log axis, positive.
bool counts(double v, bool log) { return std::isfinite(v) && (!log || v > 0.0); }

void take_if(Range& r, double v, bool log) {
    if (counts(v, log)) r.take(v);
}

// ---- computed path: per-kind contributions ----------------------------------

struct Computed {
    const Plot& plot;
    Accumulator& acc;
    BarPlanner& bars;
    std::size_t handle;
    Range& yr;
    bool ylog;

    // A sample point: counts only when both coordinates count.
    void pair(double x, double y) {
        if (counts(x, acc.x_log) && counts(y, ylog)) {
            acc.x.take(x);
            yr.take(y);
        }
    }
    // A corner of an area (bar, bin, box, cell, graph box): each coordinate
    // passes its own axis's filter, so a log y axis cannot drop the area's
    // left edge out of x.
    void corner(double x, double y) {
        take_if(acc.x, x, acc.x_log);
        take_if(yr, y, ylog);
    }
    // A corner given as (position, value) of an oriented series.
    void oriented_corner(bool vertical, double pos, double val) {
        if (vertical) corner(pos, val);
        else corner(val, pos);
    }

    template <class Series>
    void xy_series(const Series& s) {
        const std::size_t n = std::min(s.xs.size(), s.ys.size());
        for (std::size_t k = 0; k < n; ++k) pair(s.xs[k], s.ys[k]);
    }
    void operator()(const Scatter2d& s) { xy_series(s); }
    void operator()(const Line2d& s) { xy_series(s); }

    void operator()(const Band2d& b) {
        const std::size_t n = std::min({b.xs.size(), b.lo.size(), b.hi.size()});
        for (std::size_t k = 0; k < n; ++k) {
            if (!counts(b.xs[k], acc.x_log)) continue;
            pair(b.xs[k], b.lo[k]);
            pair(b.xs[k], b.hi[k]);
        }
    }

    void operator()(const Bar2d& b) {
        const double w = bar_halfwidth(b.xs);
        const bool vertical = b.orientation == Orientation::Vertical;
        const std::size_t n = std::min(b.xs.size(), b.heights.size());
        for (std::size_t k = 0; k < n; ++k) {
            if (!std::isfinite(b.xs[k]) || !std::isfinite(b.heights[k])) continue;
            const auto g = bars.geometry(handle, b, b.xs[k], b.heights[k], w);
            oriented_corner(vertical, g[0], g[2]);
            oriented_corner(vertical, g[1], g[3]);
        }
        bars.commit(b);
    }

    void operator()(const Box2d& b) {
        const bool vertical = b.orientation == Orientation::Vertical;
        for (std::size_t i = 0; i < b.group_starts.size(); ++i) {
            const auto st = box_stats(box_group(b, i));
            if (!st) continue;
            const double lo = static_cast<double>(i) - BOX_HALF;
            const double hi = static_cast<double>(i) + BOX_HALF;
            auto take = [&](double v) {
                oriented_corner(vertical, lo, v);
                oriented_corner(vertical, hi, v);
            };
            for (double v : {st->q1, st->median, st->q3, st->lower, st->upper}) take(v);
            for (double v : st->outliers) take(v);
        }
    }

    void operator()(const Histogram2d& h) {
        const HistBins bins = bin_values(h.values, h.bins);
        for (std::size_t k = 0; k < bins.counts.size(); ++k) {
            const double a = bins.lo + static_cast<double>(k) * bins.width;
            const double b = bins.lo + static_cast<double>(k + 1) * bins.width;
            corner(a, 0.0);  // the base 0 never counts on a log axis
            corner(b, static_cast<double>(bins.counts[k]));
        }
    }

    void operator()(const Heatmap2d& h) {
        const double hx = heatmap_half_step(h.xs);
        const double hy = heatmap_half_step(h.ys);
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

struct Windowed {
    const Plot& plot;
    BarPlanner& bars;
    std::size_t handle;
    const TraceMeta* meta;  // the trace's metadata when the list is in step
    Range& yr;
    bool ylog;
    double a, b;

    bool over(double lo, double hi) const { return lo <= b && hi >= a; }
    void take(double v) { take_if(yr, v, ylog); }

    const ExtentXyPadded* padded() const { return meta ? std::get_if<ExtentXyPadded>(&meta->extent) : nullptr; }

    template <class Series>
    void xy_series(const Series& s) {
        const std::size_t n = std::min(s.xs.size(), s.ys.size());
        for (std::size_t k = 0; k < n; ++k) {
            const double x = s.xs[k];
            if (x >= a && x <= b && std::isfinite(x)) take(s.ys[k]);
        }
    }
    void operator()(const Scatter2d& s) { xy_series(s); }
    void operator()(const Line2d& s) { xy_series(s); }

    void operator()(const Band2d& s) {
        const std::size_t n = std::min({s.xs.size(), s.lo.size(), s.hi.size()});
        for (std::size_t k = 0; k < n; ++k) {
            const double x = s.xs[k];
            if (!(x >= a && x <= b && std::isfinite(x))) continue;
            take(s.lo[k]);
            take(s.hi[k]);
        }
    }

    void operator()(const Bar2d& s) {
        const bool vertical = s.orientation == Orientation::Vertical;
        const ExtentXyPadded* e = padded();
        const double w = e ? (vertical ? e->pad_x : e->pad_y) : static_cast<double>(bar_halfwidth(s.xs));
        const std::size_t n = std::min(s.xs.size(), s.heights.size());
        for (std::size_t k = 0; k < n; ++k) {
            if (!std::isfinite(s.xs[k]) || !std::isfinite(s.heights[k])) continue;
            const auto g = bars.geometry(handle, s, s.xs[k], s.heights[k], w);
            if (vertical && over(g[0], g[1])) {
                take(g[2]);
                take(g[3]);
            } else if (!vertical && over(g[2], g[3])) {
                take(g[0]);
                take(g[1]);
            }
        }
        bars.commit(s);
    }

    void operator()(const Box2d& s) {
        const bool vertical = s.orientation == Orientation::Vertical;
        for (std::size_t i = 0; i < s.group_starts.size(); ++i) {
            const double lo = static_cast<double>(i) - BOX_HALF;
            const double hi = static_cast<double>(i) + BOX_HALF;
            if (vertical && !over(lo, hi)) continue;  // skip the sort of groups off the window
            const auto st = box_stats(box_group(s, i));
            if (!st) continue;
            auto visit = [&](double v) {
                if (vertical) {
                    take(v);
                } else if (v >= a && v <= b) {
                    take(lo);
                    take(hi);
                }
            };
            for (double v : {st->q1, st->median, st->q3, st->lower, st->upper}) visit(v);
            for (double v : st->outliers) visit(v);
        }
    }

    void operator()(const Histogram2d& s) {
        HistBins fresh;
        const HistBins* bins = meta && meta->bins ? &*meta->bins : nullptr;
        if (!bins) {
            fresh = bin_values(s.values, s.bins);
            bins = &fresh;
        }
        for (std::size_t k = 0; k < bins->counts.size(); ++k) {
            const double left = bins->lo + static_cast<double>(k) * bins->width;
            const double right = bins->lo + static_cast<double>(k + 1) * bins->width;
            if (!(right >= a && left <= b)) continue;
            take(0.0);  // never counts on a log axis
            take(static_cast<double>(bins->counts[k]));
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

std::array<double, 4> Plot::bar_geometry(std::size_t handle, float position, double height,
                                         double half_width) const {
    const double p = position;
    const double w = half_width;
    const Bar2d* bar = handle < traces.size() ? traces[handle].as<Bar2d>() : nullptr;
    if (!bar || barmode == BarMode::Overlay) return assemble({p - w, p + w}, 0.0, height);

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
        return assemble(group_span(p, w, n, std::max<std::size_t>(k, 1)), 0.0, height);
    }

    // Stack: grow away from zero on the earlier series' bars at this position.
    double base = 0.0;
    const SignClass c = sign_class(height);
    for (std::size_t i = 0; i < handle && c != SignClass::None; ++i) {
        if (!in_family(i)) continue;
        const auto& b = *traces[i].as<Bar2d>();
        const std::size_t n = std::min(b.xs.size(), b.heights.size());
        for (std::size_t j = 0; j < n; ++j) {
            const double hj = b.heights[j];
            if (b.xs[j] == position && std::isfinite(hj) && sign_class(hj) == c) base += hj;
        }
    }
    return assemble({p - w, p + w}, base, height);
}

Bounds2d Plot::bounds_2d_in(std::optional<Window> window) const {
    Accumulator acc;
    acc.x_log = x_log && !x_categories && !x_epoch;
    acc.y_log = y_log && !y_categories;
    const bool in_step = meta.size() == traces.size();
    const bool any_bars =
        std::any_of(traces.begin(), traces.end(), [](const Trace& t) { return t.as<Bar2d>() != nullptr; });

    if (window) {
        BarPlanner bars(*this);
        for (std::size_t i = 0; i < traces.size(); ++i) {
            const Trace& t = traces[i];
            if (t.is_3d() || !is_shown(i)) continue;
            Windowed w{*this, bars, i, in_step ? &meta[i] : nullptr, acc.axis(t.axis()), acc.log_of(t.axis()),
                       window->first, window->second};
            std::visit(w, t.kind);
        }
    } else if (in_step && !acc.x_log && !acc.y_log && (barmode == BarMode::Overlay || !any_bars)) {
        // The common case: read one cached extent per trace. This path looks
        // at the visible flag only, so muting keeps the axes steady.
        for (std::size_t i = 0; i < traces.size(); ++i) {
            if (traces[i].is_3d() || !meta[i].visible) continue;
            Range& yr = acc.axis(traces[i].axis());
            std::visit(
                [&](const auto& e) {
                    if constexpr (requires { e.x.lo; }) {
                        acc.x.take(e.x);
                        yr.take(e.y);
                    }
                },
                meta[i].extent);
        }
    } else {
        BarPlanner bars(*this);
        for (std::size_t i = 0; i < traces.size(); ++i) {
            const Trace& t = traces[i];
            if (t.is_3d() || !is_shown(i)) continue;
            Computed c{*this, acc, bars, i, acc.axis(t.axis()), acc.log_of(t.axis())};
            std::visit(c, t.kind);
        }
    }

    Bounds2d out;
    if (window) out.x = *window;
    else if (x_range) out.x = *x_range;
    else out.x = acc.x_log ? log_range(acc.x) : linear_range(acc.x);
    if (y_range) out.y = *y_range;
    else out.y = acc.y_log ? log_range(acc.y[0]) : linear_range(acc.y[0]);
    out.y2 = linear_range(acc.y[1]);
    out.y3 = linear_range(acc.y[2]);
    return out;
}

}  // namespace vexlor_core
