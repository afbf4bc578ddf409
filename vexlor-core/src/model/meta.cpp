// compute_meta: the cached extent, bins and counts of one trace.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "model/bar_series.hpp"
#include "model/column_summary.hpp"
#include "model/meta_detail.hpp"
#include "model/overview.hpp"
#include "model/pair_scan.hpp"
#include "model/point_scan.hpp"
#include "model/stats_detail.hpp"
#include "vexlor_core/parallel.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/stats.hpp"

namespace vexlor_core {

namespace {

using detail::widen_xyz_finite;

// Box samples from which the groups' statistics are computed on the worker pool.
constexpr std::size_t PARALLEL_BOX_SAMPLES = std::size_t{1} << 16;

TraceMeta xyz_meta(std::span<const P3> pts, bool nodes) {
    TraceMeta m;
    const detail::PointScan s = detail::scan_points(pts, nodes);
    if (nodes) m.node_count = pts.size();
    m.vertex_count = s.counted;
    m.extent = s.extent;
    return m;
}

TraceMeta meta_of(const Scatter3d& t) { return xyz_meta(t.points, true); }
TraceMeta meta_of(const Graph3d& t) { return xyz_meta(t.positions, true); }
TraceMeta meta_of(const Line3d& t) { return xyz_meta(t.points, false); }
TraceMeta meta_of(const Mesh3d& t) { return xyz_meta(t.vertices, false); }

TraceMeta meta_of(const Surface3d& t) {
    TraceMeta m;
    ExtentXyz e;
    const std::size_t nx = t.xs.size();
    std::size_t drawn = 0;
    if (nx > 0) {
        for (std::size_t j = 0; j < t.ys.size() && j * nx < t.zs.size(); ++j) {
            const std::size_t row = j * nx;
            const std::size_t cols = std::min(nx, t.zs.size() - row);
            for (std::size_t i = 0; i < cols; ++i) drawn += widen_xyz_finite(e, {t.xs[i], t.ys[j], t.zs[row + i]});
        }
    }
    m.vertex_count = drawn;
    m.extent = e;
    return m;
}

template <class Series>
TraceMeta xy_series_meta(const Series& t, detail::OverviewKind kind) {
    TraceMeta m;
    ExtentXy e;
    if (t.xs.size() == t.ys.size() && !t.x_err && !t.y_err) {
        detail::scan_pairs_and_order(t.xs, t.ys, e, m.x_order);
    } else {
        detail::widen_xy_pairs(t, 0, std::min(t.xs.size(), t.ys.size()), e);
        m.x_order.take(t.xs);
    }
    m.extent = e;
    m.summaries.overview() = detail::overview_of(t.xs, t.ys, kind);
    return m;
}

TraceMeta meta_of(const Scatter2d& t) { return xy_series_meta(t, detail::OverviewKind::Scatter); }
TraceMeta meta_of(const Line2d& t) {
    TraceMeta m = xy_series_meta(t, detail::OverviewKind::Line);
    detail::extend_column_summary(m.summaries.columns(), t.xs, t.ys);
    return m;
}

TraceMeta meta_of(const Band2d& t) {
    TraceMeta m;
    ExtentXy e;
    // The pairs of the lower edge, then of the upper one, through the
    // one-pass scan of a series' pairs (its x order is not needed here).
    for (const std::vector<float>* edge : {&t.lo, &t.hi}) {
        const std::size_t n = std::min(t.xs.size(), edge->size());
        XOrder unused;
        detail::scan_pairs_and_order(std::span<const float>(t.xs).first(n), std::span<const float>(*edge).first(n), e,
                                     unused);
    }
    m.extent = e;
    return m;
}

TraceMeta meta_of(const Histogram2d& t) {
    TraceMeta m;
    Range finite;
    HistBins bins = detail::bin_values_split(t.values, t.bins, detail::stat_pieces(t.values.size()), &finite);
    m.extent = detail::hist_extent(bins);
    m.bins = std::move(bins);
    // Only a count or width rule keeps its bins while values stay inside.
    if (t.bins.kind != Bins::Kind::Auto) m.hist_values = finite;
    return m;
}

// Padded extent of a series whose samples sit at positions along one axis and
// reach values along the other; `vertical` puts positions on x.
ExtentXyPadded oriented(const Range& pos, const Range& val, double pad, bool vertical) {
    ExtentXyPadded e;
    if (vertical) {
        e.x = pos;
        e.y = val;
        e.pad_x = pad;
    } else {
        e.x = val;
        e.y = pos;
        e.pad_y = pad;
    }
    return e;
}

TraceMeta meta_of(const Bar2d& t, const Origin3& origin) {
    const double value_origin = detail::bar_origins_of(t, origin).value;
    TraceMeta m;
    TraceMeta::BarScan scan;
    detail::scan_bars(scan, t, 0, 0, std::min(t.xs.size(), t.heights.size()), value_origin);
    m.x_order.take(t.xs);
    // Positions in order need no sort for their smallest step.
    const double h = m.x_order.rising ? detail::scanned_half_width(scan) : bar_halfwidth(t.xs);
    m.extent = detail::bar_extent(scan, h, t.orientation == Orientation::Vertical);
    m.bar_scan = scan;
    m.summaries.overview() = detail::overview_of(t.xs, t.heights, detail::bar_overview_kind(value_origin));
    return m;
}

TraceMeta meta_of(const Box2d& t) {
    TraceMeta m;
    Range pos, val;
    // The statistics are kept: frames, extents and readouts read them
    // instead of selecting quartiles again.
    // Groups are independent: large ones are worked on side by side (each
    // may split its own passes further), small ones in order.
    const std::size_t groups = t.group_starts.size();
    m.boxes.resize(groups);
    const auto one = [&](std::size_t i) { m.boxes[i] = box_stats(box_group(t, i)); };
    if (groups > 1 && t.samples.size() >= PARALLEL_BOX_SAMPLES && worker_threads() > 1)
        parallel_for(groups, one);
    else
        for (std::size_t i = 0; i < groups; ++i) one(i);
    for (std::size_t i = 0; i < t.group_starts.size(); ++i) {
        const auto& stats = m.boxes[i];
        if (!stats) continue;
        pos.take(static_cast<double>(i) - BOX_HALF_WIDTH);
        pos.take(static_cast<double>(i) + BOX_HALF_WIDTH);
        for (double v : {stats->lower, stats->q1, stats->upper, stats->q3}) val.take(v);
        for (double v : stats->outliers) val.take(v);
    }
    m.extent = oriented(pos, val, BOX_HALF_WIDTH, t.orientation == Orientation::Vertical);
    return m;
}

TraceMeta meta_of(const Heatmap2d& t) {
    TraceMeta m;
    ExtentXyPadded e;
    e.pad_x = heatmap_half_step(t.xs);
    e.pad_y = heatmap_half_step(t.ys);
    const std::size_t nx = t.xs.size();
    if (nx > 0) {
        for (std::size_t j = 0; j < t.ys.size() && j * nx < t.zs.size(); ++j) {
            const std::size_t row = j * nx;
            const std::size_t cols = std::min(nx, t.zs.size() - row);
            const float y = t.ys[j];
            if (!std::isfinite(y)) continue;
            for (std::size_t i = 0; i < cols; ++i) {
                const float x = t.xs[i];
                if (!std::isfinite(x) || !std::isfinite(t.zs[row + i])) continue;
                e.x.take_lo_hi(x - e.pad_x, x + e.pad_x);
                e.y.take_lo_hi(y - e.pad_y, y + e.pad_y);
            }
        }
    }
    m.extent = e;
    return m;
}

TraceMeta meta_of(const Graph2d& t) {
    TraceMeta m;
    auto [x, y] = graph_box(t);
    m.extent = ExtentXy{x, y};
    m.node_count = t.positions.size();
    m.vertex_count = t.positions.size();
    return m;
}

}  // namespace

TraceMeta compute_meta(const Trace& trace) {
    return std::visit(
        [&](const auto& t) {
            if constexpr (std::is_same_v<std::decay_t<decltype(t)>, Bar2d>)
                return meta_of(t, trace.origin);
            else
                return meta_of(t);
        },
        trace.kind);
}

const HistBins& histogram_bins(const Histogram2d& hist, const TraceMeta* meta, HistBins& scratch) {
    // Bins depend only on the values and the rule, so cached ones are the same bins.
    if (meta && meta->bins) return *meta->bins;
    scratch = bin_values(hist.values, hist.bins);
    return scratch;
}

const std::optional<BoxStats>& box_group_stats(const Box2d& box, std::size_t i, const TraceMeta* meta,
                                               std::optional<BoxStats>& scratch) {
    // A cache with one entry per group was computed from this box: boxes
    // cannot be extended, and every change of a trace rebuilds its metadata.
    if (meta && meta->boxes.size() == box.group_starts.size() && i < meta->boxes.size()) return meta->boxes[i];
    scratch = box_stats(box_group(box, i));
    return scratch;
}

double bar_half_width(const Bar2d& bar, const TraceMeta* meta) {
    // The cached padding is this same half width; reuse it rather than sort.
    if (meta) {
        if (const auto* e = std::get_if<ExtentXyPadded>(&meta->extent))
            return bar.orientation == Orientation::Vertical ? e->pad_x : e->pad_y;
    }
    return bar_halfwidth(bar.xs);
}

}  // namespace vexlor_core
