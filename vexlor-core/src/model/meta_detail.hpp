// Incremental pieces of the metadata computation, shared by compute_meta and
// the extenders so that an append widens the cached extent exactly as a full
// recomputation would.
#pragma once

#include <cmath>
#include <cstddef>

#include "vexlor_core/trace.hpp"

namespace vexlor_core::detail {

// Widens a 3D extent by one point, axis by axis; a non-finite coordinate is a
// missing sample and leaves its axis alone.
inline void widen_xyz_per_axis(ExtentXyz& e, const P3& p) {
    for (std::size_t a = 0; a < 3; ++a) {
        const float c = p[a];
        if (!std::isfinite(c)) continue;
        if (c < e.min[a]) e.min[a] = c;
        if (c > e.max[a]) e.max[a] = c;
    }
}

// Widens a 3D extent by a point whose three coordinates are finite; returns
// whether the point counted (a drawn vertex).
inline bool widen_xyz_finite(ExtentXyz& e, const P3& p) {
    if (!(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]))) return false;
    widen_xyz_per_axis(e, p);
    return true;
}

// Widens `r` by the error bar of point k around `value` when the point has a
// usable bar (both lengths finite).
inline void widen_err(Range& r, const ErrBars& bars, std::size_t k, double value) {
    if (k >= bars.plus.size()) return;
    if (bars.minus && k >= bars.minus->size()) return;
    const double p = bars.plus[k];
    const double m = bars.minus ? static_cast<double>((*bars.minus)[k]) : p;
    if (!std::isfinite(p) || !std::isfinite(m)) return;
    r.take(value - std::fabs(m));
    r.take(value + std::fabs(p));
}

// Widens the extent of a Scatter2d or Line2d by its pairs from..to-1 (each
// with finite x and y) and by their error bars.
template <class Series>
void widen_xy_pairs(const Series& s, std::size_t from, std::size_t to, ExtentXy& e) {
    for (std::size_t k = from; k < to; ++k) {
        const float x = s.xs[k];
        const float y = s.ys[k];
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        e.x.take(x);
        e.y.take(y);
        if (s.x_err) widen_err(e.x, *s.x_err, k, x);
        if (s.y_err) widen_err(e.y, *s.y_err, k, y);
    }
}

}  // namespace vexlor_core::detail
