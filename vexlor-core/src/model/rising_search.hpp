// Bisection over x values that never decrease where they are not NaN
// (XOrder::rising): the model's window extents and the 2D pass find the
// samples over a range of x with it instead of walking a whole series.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <utility>

namespace vexlor_core::detail {

// A probe looks this far back over NaN x values for the sample it stands for.
inline constexpr std::size_t NAN_LOOKBACK = 64;

// The first of samples 0 .. n - 1 whose key passes `beyond`, or n. A sample's
// key is value_of(x) of its x, or for a NaN x that of the nearest non-NaN x
// before it (-inf without one); value_of must never decrease, so the keys do
// not either and `beyond` (true from some key on) splits them once. None when
// a probe meets a run of more than NAN_LOOKBACK NaN x values.
template <class ValueOf, class Beyond>
std::optional<std::size_t> first_past_rising(std::span<const float> xs, std::size_t n, ValueOf value_of,
                                             Beyond beyond) {
    bool failed = false;
    const auto key = [&](std::size_t i) -> double {
        for (std::size_t back = 0; back <= NAN_LOOKBACK; ++back) {
            const float x = xs[i];
            if (!std::isnan(x)) return value_of(x);
            if (i == 0) return -std::numeric_limits<double>::infinity();
            --i;
        }
        failed = true;
        return 0.0;
    };
    std::size_t lo = 0, hi = n;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const bool past = beyond(key(mid));
        if (failed) return std::nullopt;
        if (past)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// Sample indices [first, last) of the first n whose x lies in [lo, hi]: the
// samples before `first` have an x below lo (or NaN), those from `last` on
// one above hi (or NaN). None as first_past_rising.
inline std::optional<std::pair<std::size_t, std::size_t>> rising_range(std::span<const float> xs, std::size_t n,
                                                                       double lo, double hi) {
    const auto same = [](float x) { return static_cast<double>(x); };
    const auto a = first_past_rising(xs, n, same, [&](double k) { return k >= lo; });
    const auto b = first_past_rising(xs, n, same, [&](double k) { return k > hi; });
    if (!a || !b) return std::nullopt;
    return std::pair{*a, std::max(*a, *b)};
}

}  // namespace vexlor_core::detail
