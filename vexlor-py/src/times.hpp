// x values that may be dates: NumPy datetime64 arrays (any unit) and
// sequences of datetime.datetime, read as instants and stored as seconds
// since the plot's date epoch (x_epoch, or y_epoch for the positions of
// horizontal bars): the UTC midnight of the first day a plot was given.
// Those seconds are values like any other, with an origin of their own.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "numbers.hpp"
#include "py.hpp"
#include "vexlor_core/plot.hpp"

namespace vexlor_py {

// Instants, as read: whole nanoseconds since 1970-01-01 UTC where every one
// is such a count that fits 64 bits (datetime64 from late 1677 to early
// 2262), else seconds since then as f64 (datetime objects, and datetime64
// further out). Not-a-time is missing.
class Times {
public:
    static Times of_ns(std::vector<std::int64_t> ns);
    static Times of_seconds(std::vector<double> seconds);

    std::size_t size() const { return exact_ ? ns_.size() : seconds_.size(); }
    // The UTC midnight (seconds since 1970) of the first instant's day that
    // is not missing; none when every one is.
    std::optional<double> first_day() const;
    // Each instant as seconds since `epoch` (NaN for a missing one); from
    // nanoseconds the exact integer difference is rounded once.
    std::vector<double> seconds_since(double epoch) const;
    // Makes the instants where `missing` is true missing (`missing` is empty
    // or one flag per instant).
    void set_missing(const std::vector<bool>& missing);

    // The count of nanoseconds that stands for not-a-time.
    static constexpr std::int64_t NOT_A_TIME = INT64_MIN;

private:
    bool exact_ = false;
    std::vector<std::int64_t> ns_;
    std::vector<double> seconds_;
};

// x values: numbers, or instants.
struct XCoords {
    bool is_time = false;
    Numbers numeric;
    Times times;

    static XCoords from(PyObject* o, const char* what);
};

// Positions ready to be stored: numbers as given, or times as seconds since
// the axis's epoch; with the epoch that storing them sets on a plot that has
// none yet (`epoch` names the plot's field: x_epoch or y_epoch).
struct ResolvedX {
    Numbers values;
    std::optional<double> vexlor_core::Plot::*epoch = &vexlor_core::Plot::x_epoch;
    std::optional<double> new_epoch;
};
// Positions on x, or (`on_y`) on that y axis for the positions of horizontal
// bars. Numbers need an axis without an epoch (x_epoch, or y_epoch on the
// primary y axis); times take the axis's epoch or, on a plot without 2D
// traces, the UTC midnight of the first valid sample's day, and only x and
// the primary y axis take them. Otherwise ValueError "cannot mix datetime
// and numeric x on one plot", or that datetime positions go on the primary y
// axis. Changes nothing: commit_epoch stores the epoch once the call has
// succeeded.
ResolvedX resolve_x(const vexlor_core::Plot& plot, XCoords xs, std::optional<vexlor_core::YAxis> on_y = std::nullopt);
// Stores the epoch that resolve_x asked for, if any.
inline void commit_epoch(vexlor_core::Plot& plot, const ResolvedX& x) {
    if (x.new_epoch) plot.*(x.epoch) = x.new_epoch;
}

}  // namespace vexlor_py
