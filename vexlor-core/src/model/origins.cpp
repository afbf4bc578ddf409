// The value origins of the 2D axes: which axes may take one, what a first
// value fixes, and moving an axis (its data, window and ranges) to a new
// origin.
#include <cmath>
#include <variant>

#include "vexlor_core/plot.hpp"

namespace vexlor_core {

namespace {

constexpr unsigned bit(Axis2d a) { return 1u << static_cast<unsigned>(a); }

// The axis the positions of an oriented series (bars, boxes) lie on.
Axis2d position_axis(Orientation o, YAxis axis) { return o == Orientation::Vertical ? Axis2d::X : axis_2d(axis); }
// The axis its values (heights, samples) lie on.
Axis2d value_axis(Orientation o, YAxis axis) { return o == Orientation::Vertical ? axis_2d(axis) : Axis2d::X; }

// Each value of v as the f32 offset from an origin `shift` above the old one.
void shift_all(std::vector<float>& v, double shift) {
    for (float& f : v) f = offset_f32(f, shift);
}

// Moves the offsets of one trace that lie on `axis` down by `shift`; true
// when the trace holds any there. Values counting from zero never move.
struct MoveOffsets {
    Axis2d axis;
    double shift;

    bool on(Axis2d a) const { return a == axis; }

    template <class Series>
    bool xy(Series& s) const {
        bool moved = false;
        if (on(Axis2d::X)) shift_all(s.xs, shift), moved = true;
        if (on(axis_2d(s.axis))) shift_all(s.ys, shift), moved = true;
        return moved;
    }
    bool operator()(Scatter2d& s) const { return xy(s); }
    bool operator()(Line2d& s) const { return xy(s); }
    bool operator()(Band2d& s) const {
        bool moved = false;
        if (on(Axis2d::X)) shift_all(s.xs, shift), moved = true;
        if (on(axis_2d(s.axis))) shift_all(s.lo, shift), shift_all(s.hi, shift), moved = true;
        return moved;
    }
    bool operator()(Bar2d& s) const {
        if (!on(position_axis(s.orientation, s.axis))) return false;
        shift_all(s.xs, shift);
        return true;
    }
    bool operator()(Box2d& s) const {
        if (!on(value_axis(s.orientation, s.axis))) return false;
        shift_all(s.samples, shift);
        return true;
    }
    bool operator()(Histogram2d& s) const {
        if (!on(Axis2d::X)) return false;
        shift_all(s.values, shift);
        return true;
    }
    // Heatmaps, 2D graphs and 3D data keep origin 0.
    template <class Other>
    bool operator()(Other&) const {
        return false;
    }
};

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

void Plot::rebase_origin(Axis2d axis, double new_origin) {
    if (!takes_origin(axis)) return;
    const double old = origin(axis);
    origins_[static_cast<std::size_t>(axis)] = new_origin;
    // Every offset loses the shift: old + offset - new = offset - shift.
    const double shift = new_origin - old;
    if (shift == 0.0) return;
    const MoveOffsets move{axis, shift};
    for (std::size_t i = 0; i < traces.size(); ++i)
        if (std::visit(move, traces[i].kind)) rebuild_meta(i);
    if (axis == Axis2d::X) {
        shift_window(x_window, shift);
        shift_window(x_range, shift);
    }
    if (axis == Axis2d::Y) shift_window(y_range, shift);
}

}  // namespace vexlor_core
