// The value origins of the 2D axes: which axes may take one, what a first
// value fixes, and moving an axis (its data, window and ranges) to a new
// origin.
#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

#include "vexlor_core/plot.hpp"

namespace vexlor_core {

namespace {

constexpr unsigned bit(Axis2d a) { return 1u << static_cast<unsigned>(a); }

// The axis the positions of an oriented series (bars, boxes) lie on.
Axis2d position_axis(Orientation o, YAxis axis) { return o == Orientation::Vertical ? Axis2d::X : axis_2d(axis); }
// The axis its values (heights, samples) lie on.
Axis2d value_axis(Orientation o, YAxis axis) { return o == Orientation::Vertical ? axis_2d(axis) : Axis2d::X; }

// Calls f(list) for each list of offsets that the trace (Trace or const
// Trace) holds on `axis`; true when it holds any there. Values counting from
// zero are no offsets: heatmaps, 2D graphs and 3D data keep origin 0.
template <class T, class F>
bool for_each_offsets(T& trace, Axis2d axis, F&& f) {
    const auto on = [axis](Axis2d a) { return a == axis; };
    return std::visit(
        [&](auto& s) {
            using S = std::decay_t<decltype(s)>;
            bool any = false;
            const auto take = [&](auto& list) { f(list), any = true; };
            if constexpr (std::is_same_v<S, Scatter2d> || std::is_same_v<S, Line2d>) {
                if (on(Axis2d::X)) take(s.xs);
                if (on(axis_2d(s.axis))) take(s.ys);
            } else if constexpr (std::is_same_v<S, Band2d>) {
                if (on(Axis2d::X)) take(s.xs);
                if (on(axis_2d(s.axis))) take(s.lo), take(s.hi);
            } else if constexpr (std::is_same_v<S, Bar2d>) {
                if (on(position_axis(s.orientation, s.axis))) take(s.xs);
            } else if constexpr (std::is_same_v<S, Box2d>) {
                if (on(value_axis(s.orientation, s.axis))) take(s.samples);
            } else if constexpr (std::is_same_v<S, Histogram2d>) {
                if (on(Axis2d::X)) take(s.values);
            }
            return any;
        },
        trace.kind);
}

void shift_window(std::optional<Window>& w, double shift) {
    if (w) *w = {w->first - shift, w->second - shift};
}

}  // namespace

unsigned zero_based_axes(const Trace& trace) {
    return std::visit(
        [](const auto& t) -> unsigned {
            using T = std::decay_t<decltype(t)>;
            if constexpr (std::is_same_v<T, Bar2d>) return bit(value_axis(t.orientation, t.axis));
            if constexpr (std::is_same_v<T, Box2d>) return bit(position_axis(t.orientation, t.axis));
            if constexpr (std::is_same_v<T, Histogram2d>) return bit(axis_2d(t.axis));
            if constexpr (std::is_same_v<T, Heatmap2d> || std::is_same_v<T, Graph2d>)
                return bit(Axis2d::X) | bit(Axis2d::Y);
            return 0u;
        },
        trace.kind);
}

bool Plot::takes_origin(Axis2d axis) const {
    for (const Trace& t : traces)
        if ((zero_based_axes(t) & bit(axis)) != 0) return false;
    return true;
}

std::optional<double> Plot::origin_to_fix(Axis2d axis, double v) const {
    if (origin_fixed(axis)) return origin(axis);
    if (!fixes_origin(v)) return std::nullopt;
    return takes_origin(axis) ? origin_for(v) : 0.0;
}

std::vector<double> Plot::newest_values(Axis2d axis) const {
    std::vector<double> out;
    const double o = origin(axis);
    for (const Trace& t : traces)
        for_each_offsets(t, axis, [&](const std::vector<float>& v) {
            const auto last = std::find_if(v.rbegin(), v.rend(), [](float f) { return std::isfinite(f); });
            if (last != v.rend()) out.push_back(with_origin(*last, o));
        });
    return out;
}

void Plot::rebase_origin(Axis2d axis, double new_origin) {
    if (!takes_origin(axis)) return;
    const double old = origin(axis);
    origins_[static_cast<std::size_t>(axis)] = new_origin;
    // Every offset loses the shift: old + offset - new = offset - shift.
    const double shift = new_origin - old;
    if (shift == 0.0) return;
    for (std::size_t i = 0; i < traces.size(); ++i) {
        const bool moved = for_each_offsets(traces[i], axis, [shift](std::vector<float>& v) {
            for (float& f : v) f = offset_f32(f, shift);
        });
        if (moved) rebuild_meta(i);
    }
    if (axis == Axis2d::X) {
        shift_window(x_window, shift);
        shift_window(x_range, shift);
    }
    if (axis == Axis2d::Y) shift_window(y_range, shift);
}

}  // namespace vexlor_core
