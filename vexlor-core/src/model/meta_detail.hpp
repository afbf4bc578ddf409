// Incremental pieces of the metadata computation, shared by compute_meta and
// the extenders so that an append widens the cached extent exactly as a full
// recomputation would.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>

#include "model/overview.hpp"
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

// Takes a bar series' positions xs[xs_from ..] (the steps between finite
// positions in list order) and its pairs pairs_from .. pairs_to - 1 (the
// finite positions and heights) into the scan. Heights are offsets from
// `value_origin`, and so is the 0 the bars stand on that the value range
// takes in.
inline void scan_bars(TraceMeta::BarScan& s, const Bar2d& t, std::size_t xs_from, std::size_t pairs_from,
                      std::size_t pairs_to, double value_origin) {
    for (std::size_t k = xs_from; k < t.xs.size(); ++k) {
        const float x = t.xs[k];
        if (!std::isfinite(x)) continue;
        // The same f32 difference bar_halfwidth takes between sorted neighbours.
        const float d = x - s.last;
        if (d > 0.0f && d < s.gap) {
            s.gap = d;
            s.found = true;
        }
        s.last = x;
    }
    const double zero = value_origin == 0.0 ? 0.0 : -value_origin;
    for (std::size_t k = pairs_from; k < pairs_to; ++k) {
        const float p = t.xs[k];
        const float v = t.heights[k];
        if (!std::isfinite(p) || !std::isfinite(v)) continue;
        s.pos.take(p);
        s.val.take(std::min(static_cast<double>(v), zero));
        s.val.take(std::max(static_cast<double>(v), zero));
    }
}

// The overview a bar series keeps for the range-slider strip: from 0 to each
// height when its heights count from 0; from a non-zero origin the 0 they
// stand on is no offset worth keeping, and the lowest and highest heights
// (the lines' overview) find the same bars.
inline OverviewKind bar_overview_kind(double value_origin) {
    return value_origin == 0.0 ? OverviewKind::Bar : OverviewKind::Line;
}

// The bar half width of a scan over positions that never decrease: with the
// positions already in order, the smallest step between neighbours is the
// one bar_halfwidth finds after sorting.
inline double scanned_half_width(const TraceMeta::BarScan& s) { return s.found ? 0.4f * s.gap : 0.4f; }

// The padded extent of bars of half width h from a scan: positions widened
// by h (p - h and p + h round the same way for every p, so the smallest and
// largest position give the ends), values as scanned.
inline ExtentXyPadded bar_extent(const TraceMeta::BarScan& s, double h, bool vertical) {
    Range pos;
    if (!s.pos.empty()) {
        pos.take(s.pos.lo - h);
        pos.take(s.pos.hi + h);
    }
    ExtentXyPadded e;
    if (vertical) {
        e.x = pos;
        e.y = s.val;
        e.pad_x = h;
    } else {
        e.x = s.val;
        e.y = pos;
        e.pad_y = h;
    }
    return e;
}

// The extent of a histogram: its bins' edges across, 0 to the largest count up.
inline ExtentXy hist_extent(const HistBins& bins) {
    ExtentXy e;
    if (!bins.counts.empty()) {
        e.x.take(bins.lo);
        e.x.take(bins.lo + static_cast<double>(bins.counts.size()) * bins.width);
        e.y.take(0.0);
        e.y.take(static_cast<double>(*std::max_element(bins.counts.begin(), bins.counts.end())));
    }
    return e;
}

// Counts values appended to a histogram into its bins when that is what
// binning every value again would give: a count or width rule, and every
// new finite value inside the finite values binned so far, so the smallest
// value (the left edge), the span and so the bins stay as they are. Each
// value falls in bin min(floor((x - lo) / width), n - 1), as bin_values puts
// it. False (nothing changed) otherwise.
bool count_into_bins(TraceMeta& m, Bins rule, std::span<const float> values);

}  // namespace vexlor_core::detail
