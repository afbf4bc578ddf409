#include "draw2d/x_span.hpp"

#include <algorithm>
#include <cmath>

#include "model/rising_search.hpp"

namespace vexlor_core::detail {

std::optional<IndexSpan> rising_span(std::span<const float> xs, std::size_t n, const AxisMap& map, double left,
                                     double right) {
    if (std::isnan(left) || std::isnan(right)) return std::nullopt;
    // x_px is x_unit * sx + ox; x_unit never decreases (a log axis clamps to
    // its floor) and rounding keeps the order, so for a positive finite
    // scale and a finite origin the pixel x never decreases either.
    if (!(map.sx > 0.0) || !std::isfinite(map.sx) || !std::isfinite(map.ox)) return std::nullopt;
    n = std::min(n, xs.size());
    // A sample left out before `first` has a key below `left`: its pixel x
    // is below it, or it has a NaN x (a break); the sample before `first`
    // carries the segment that crosses the edge, or the break. The first
    // sample with a key past `right` has a real x past it (a NaN's key is
    // its predecessor's), and every later sample lies at or past it.
    const auto px = [&](float x) { return map.x_px(x); };
    const auto a = first_past_rising(xs, n, px, [&](double k) { return k >= left; });
    const auto b = first_past_rising(xs, n, px, [&](double k) { return k > right; });
    if (!a || !b) return std::nullopt;
    const std::size_t first = *a > 0 ? *a - 1 : 0;
    return IndexSpan{first, std::max(first, std::min(n, *b + 1))};
}

std::optional<IndexSpan> series_span(const TraceMeta* meta, std::span<const float> xs, std::size_t n,
                                     const AxisMap& map, double left, double right) {
    if (!meta || !meta->x_order.rises_over(xs.size())) return std::nullopt;
    return rising_span(xs, n, map, left, right);
}

}  // namespace vexlor_core::detail
