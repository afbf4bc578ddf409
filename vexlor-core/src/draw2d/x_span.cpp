#include "draw2d/x_span.hpp"

#include <atomic>
#include <cmath>
#include <limits>

namespace vexlor_core::detail {

namespace {

std::atomic<bool> walk_all{false};

// A probe looks this far back over NaN x values for the sample it stands for.
constexpr std::size_t NAN_LOOKBACK = 64;

}  // namespace

void walk_every_sample(bool on) { walk_all.store(on); }

std::optional<IndexSpan> rising_span(std::span<const float> xs, std::size_t n, const AxisMap& map, double left,
                                     double right) {
    if (walk_all.load() || std::isnan(left) || std::isnan(right)) return std::nullopt;
    // x_px is x_unit * sx + ox; x_unit never decreases (a log axis clamps to
    // its floor) and rounding keeps the order, so for a positive finite
    // scale and a finite origin the pixel x never decreases either.
    if (!(map.sx > 0.0) || !std::isfinite(map.sx) || !std::isfinite(map.ox)) return std::nullopt;
    n = std::min(n, xs.size());
    bool failed = false;
    // The pixel x sample i counts at: its own, or that of the nearest
    // non-NaN x before it (-inf without one).
    const auto key = [&](std::size_t i) {
        for (std::size_t back = 0; back <= NAN_LOOKBACK; ++back) {
            const float x = xs[i];
            if (!std::isnan(x)) return map.x_px(x);
            if (i == 0) return -std::numeric_limits<double>::infinity();
            --i;
        }
        failed = true;
        return 0.0;
    };
    // The first sample whose key passes `beyond` (keys never decrease).
    const auto first_past = [&](auto beyond) {
        std::size_t lo = 0, hi = n;
        while (lo < hi && !failed) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (beyond(key(mid)))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    // A sample left out before `first` has a key below `left`: its pixel x
    // is below it, or it has a NaN x (a break); the sample before `first`
    // carries the segment that crosses the edge, or the break. The first
    // sample with a key past `right` has a real x past it (a NaN's key is
    // its predecessor's), and every later sample lies at or past it.
    const std::size_t a = first_past([&](double k) { return k >= left; });
    const std::size_t b = first_past([&](double k) { return k > right; });
    if (failed) return std::nullopt;
    return IndexSpan{a > 0 ? a - 1 : 0, std::max(a > 0 ? a - 1 : 0, std::min(n, b + 1))};
}

std::optional<IndexSpan> series_span(const TraceMeta* meta, std::span<const float> xs, std::size_t n,
                                     const AxisMap& map, double left, double right) {
    if (!meta || !meta->x_order.rises_over(xs.size())) return std::nullopt;
    return rising_span(xs, n, map, left, right);
}

}  // namespace vexlor_core::detail
