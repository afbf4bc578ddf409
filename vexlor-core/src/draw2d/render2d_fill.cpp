// Bars, boxes, histograms and bands of the 2D pass. Rectangles are mapped
// corner by corner, rounded half away from zero and filled inclusively with
// Framebuffer::rect_fill, which cuts them to the frame and the clip first, so
// a bar millions of pixels tall costs no more than one that fits. With an x
// window, bars and bins beyond the plot rectangle are skipped before any
// pixel work and the rest are clamped to one pixel beyond its edges.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "draw2d/render2d_detail.hpp"
#include "draw2d/x_span.hpp"
#include "model/bar_series.hpp"
#include "vexlor_core/numeric.hpp"
#include "vexlor_core/stats.hpp"

namespace vexlor_core::detail {

namespace {

// Whisker caps reach this far either side of the group position (data units).
constexpr double WHISKER_CAP_HALF_WIDTH = 0.15;
// Each channel of a box body is the trace colour's times this.
constexpr float BODY_SHADE = 0.55f;
// Outlier discs have radius OUTLIER_RADIUS x text scale.
constexpr float OUTLIER_RADIUS = 1.6f;
// A box with more outliers than this gathers their discs in one coverage mask.
constexpr std::size_t OUTLIER_UNION_MIN = 32;
// A bar series with more bars than this writes the union of its bars.
constexpr std::size_t DENSE_BARS = 256;

// The plot rectangle grown by one pixel on each side: what windowed bars,
// bins and cells are culled against and clamped into.
struct Widened {
    double x0, y0, x1, y1;
    explicit Widened(const Layout2d& l)
        : x0(static_cast<double>(l.x0) - 1.0),
          y0(static_cast<double>(l.y0) - 1.0),
          x1(static_cast<double>(l.x1) + 1.0),
          y1(static_cast<double>(l.y1) + 1.0) {}
    // True when the pixel span [a, b] (either order) lies wholly left or right of it.
    bool misses_x(double a, double b) const { return std::min(a, b) > x1 || std::max(a, b) < x0; }
    double clamp_x(double v) const { return std::clamp(v, x0, x1); }
    double clamp_y(double v) const { return std::clamp(v, y0, y1); }
};

// An inclusive pixel rectangle, corners in any order.
struct PxRect {
    std::int32_t xa, ya, xb, yb;
};

PxRect round_rect(double xa, double ya, double xb, double yb) {
    return {round_i32(xa), round_i32(ya), round_i32(xb), round_i32(yb)};
}

// Fills the rectangle between two unrounded pixel corners.
void fill_px(Framebuffer& fb, double xa, double ya, double xb, double yb, Rgb c) {
    const PxRect r = round_rect(xa, ya, xb, yb);
    fb.rect_fill(r.xa, r.ya, r.xb, r.yb, c, 0.0f);
}

// The rounded rectangle between two unrounded pixel corners, culled (none)
// and clamped to the widened rectangle when the frame has an x window.
std::optional<PxRect> windowed_rect(const SeriesFrame& f, double xa, double ya, double xb, double yb) {
    if (f.windowed) {
        const Widened w(f.layout);
        if (w.misses_x(xa, xb)) return std::nullopt;
        xa = w.clamp_x(xa);
        xb = w.clamp_x(xb);
        ya = w.clamp_y(ya);
        yb = w.clamp_y(yb);
    }
    return round_rect(xa, ya, xb, yb);
}

void fill_windowed(const SeriesFrame& f, double xa, double ya, double xb, double yb, Rgb c) {
    if (const auto r = windowed_rect(f, xa, ya, xb, yb)) f.fb.rect_fill(r->xa, r->ya, r->xb, r->yb, c, 0.0f);
}

// The union of many rectangles of one colour at depth 0, written once per
// pixel: painting a pixel again in the same colour and depth changes
// nothing, so only the union matters. The rectangles are cut to the
// writable box and split into lanes (pixel columns for narrow upright
// rectangles, pixel rows for flat ones); each lane's intervals are sorted,
// merged and filled. Dense bar series, where dozens of bars share a pixel
// column, so cost their pixels once instead of once per bar.
class RectUnion {
public:
    RectUnion(Framebuffer& fb, Rgb c, bool by_column) : fb_(fb), c_(c), by_column_(by_column), box_(WriteBox::of(fb)) {}

    void add(const PxRect& r) {
        const std::int32_t x0 = std::max(std::min(r.xa, r.xb), box_.x0), x1 = std::min(std::max(r.xa, r.xb), box_.x1);
        const std::int32_t y0 = std::max(std::min(r.ya, r.yb), box_.y0), y1 = std::min(std::max(r.ya, r.yb), box_.y1);
        if (x0 > x1 || y0 > y1) return;
        rects_.push_back({x0, y0, x1, y1});
    }

    void flush() {
        if (rects_.empty() || box_.empty()) return;
        const std::int32_t lo = by_column_ ? box_.x0 : box_.y0;
        const std::size_t lanes = static_cast<std::size_t>((by_column_ ? box_.x1 : box_.y1) - lo + 1);
        std::vector<std::size_t> start(lanes + 1, 0);
        for (const PxRect& r : rects_) {
            const auto [a, b] = lane_range(r);
            for (std::int32_t k = a; k <= b; ++k) ++start[static_cast<std::size_t>(k - lo) + 1];
        }
        for (std::size_t k = 0; k < lanes; ++k) start[k + 1] += start[k];
        std::vector<std::pair<std::int32_t, std::int32_t>> spans(start[lanes]);
        std::vector<std::size_t> fill(start.begin(), start.end() - 1);
        for (const PxRect& r : rects_) {
            const auto [a, b] = lane_range(r);
            const auto span = by_column_ ? std::pair{r.ya, r.yb} : std::pair{r.xa, r.xb};
            for (std::int32_t k = a; k <= b; ++k) spans[fill[static_cast<std::size_t>(k - lo)]++] = span;
        }
        for (std::size_t k = 0; k < lanes; ++k) {
            const auto first = spans.begin() + static_cast<std::ptrdiff_t>(start[k]);
            const auto last = spans.begin() + static_cast<std::ptrdiff_t>(start[k + 1]);
            if (first == last) continue;
            std::sort(first, last);
            const std::int32_t lane = lo + static_cast<std::int32_t>(k);
            std::int32_t a = first->first, b = first->second;
            for (auto it = first + 1; it != last; ++it) {
                if (it->first <= b + 1) {  // overlapping or touching: one run
                    b = std::max(b, it->second);
                    continue;
                }
                run(lane, a, b);
                a = it->first;
                b = it->second;
            }
            run(lane, a, b);
        }
        rects_.clear();
    }

private:
    std::pair<std::int32_t, std::int32_t> lane_range(const PxRect& r) const {
        return by_column_ ? std::pair{r.xa, r.xb} : std::pair{r.ya, r.yb};
    }
    void run(std::int32_t lane, std::int32_t a, std::int32_t b) {
        if (by_column_)
            fb_.rect_fill(lane, a, lane, b, c_, 0.0f);
        else
            fb_.rect_fill(a, lane, b, lane, c_, 0.0f);
    }

    Framebuffer& fb_;
    Rgb c_;
    bool by_column_;
    WriteBox box_;
    std::vector<PxRect> rects_;  // cut to the box, x0 <= x1 and y0 <= y1
};

Rgb body_color(Rgb c) {
    return {trunc_channel(static_cast<float>(c.r) * BODY_SHADE), trunc_channel(static_cast<float>(c.g) * BODY_SHADE),
            trunc_channel(static_cast<float>(c.b) * BODY_SHADE)};
}

}  // namespace

// ---- Bar2d ------------------------------------------------------------------

void draw_bar2d(const Bar2d& t, const SeriesFrame& f) {
    const std::size_t n = std::min(t.xs.size(), t.heights.size());
    if (n == 0) return;
    const bool vertical = t.orientation == Orientation::Vertical;
    // The planner of the pass when it has one, else one fed up to this series.
    std::optional<BarPlanner> own;
    BarPlanner& planner = f.bars ? *f.bars : own.emplace(BarPlanner::up_to(f.plot, f.handle));
    const BarOrigins origin = bar_origins(f.plot.traces[f.handle]);
    const SeriesBars geometry = planner.series(f.handle, t, bar_half_width(t, f.meta), origin);
    const AxisMap m = bar_map(f.map, t);
    // Past a few hundred bars they crowd the pixel columns (rows): gather
    // their union and write each pixel once.
    // Upright bars whose positions are in order, on a linear x axis: only
    // those within a bar's width of the box's columns can show (a bar spans
    // p - w .. p + w, grouped ones a slot of that; stacked ones need every
    // bar below them, so they are walked).
    IndexSpan span{0, n};
    if (vertical && !m.x_log && geometry.mode != BarMode::Stack) {
        const WriteBox box = WriteBox::of(f.fb);
        const double reach = std::fabs(geometry.w * m.sx) + 2.0;
        if (std::isfinite(reach))
            if (const auto s = series_span(f.meta, t.xs, n, m, box.x0 - reach, box.x1 + reach)) span = *s;
    }
    std::optional<RectUnion> dense;
    if (span.last - span.first > DENSE_BARS) dense.emplace(f.fb, t.color, vertical);
    for (std::size_t i = span.first; i < span.last; ++i) {
        const float x = t.xs[i];
        const float h = t.heights[i];
        if (!std::isfinite(x) || !std::isfinite(h)) continue;
        const auto [p0, p1, v0, v1] = geometry(x, h);
        // Corners past any pixel integer (a bar standing on a 0 billions of
        // pixels below a pinned range) saturate as they are rounded, so the
        // bar still fills the rows it covers.
        const auto r = vertical ? windowed_rect(f, m.x_px(p0), m.y_px(v0), m.x_px(p1), m.y_px(v1))
                                : windowed_rect(f, m.x_px(v0), m.y_px(p0), m.x_px(v1), m.y_px(p1));
        if (!r) continue;
        if (dense)
            dense->add(*r);
        else
            f.fb.rect_fill(r->xa, r->ya, r->xb, r->yb, t.color, 0.0f);
    }
    if (dense) dense->flush();
    planner.commit(t, origin);
}

// ---- Box2d ------------------------------------------------------------------

void draw_box2d(const Box2d& t, const SeriesFrame& f) {
    const bool vertical = t.orientation == Orientation::Vertical;
    const AxisMap& m = f.map;
    // Pixel of the point (position, value): the position runs along x for a
    // vertical box and along y for a horizontal one.
    const auto at = [&](double pos, double val) -> std::pair<double, double> {
        if (vertical) return {m.x_px(pos), m.y_px(val)};
        return {m.x_px(val), m.y_px(pos)};
    };
    const auto rect = [&](double p0, double v0, double p1, double v1, Rgb c) {
        const auto [xa, ya] = at(p0, v0);
        const auto [xb, yb] = at(p1, v1);
        fill_px(f.fb, xa, ya, xb, yb, c);
    };
    const Rgb body = body_color(t.color);
    const float radius = std::max(OUTLIER_RADIUS * static_cast<float>(f.s), 0.5f);

    std::optional<BoxStats> scratch;
    for (std::size_t i = 0; i < t.group_starts.size(); ++i) {
        const auto& stats = box_group_stats(t, i, f.meta, scratch);
        if (!stats) continue;
        const double p = static_cast<double>(i);
        const double lo = p - BOX_HALF_WIDTH, hi = p + BOX_HALF_WIDTH;

        rect(lo, stats->q1, hi, stats->q3, body);
        for (const auto& [q, end] : {std::pair{stats->q1, stats->lower}, std::pair{stats->q3, stats->upper}}) {
            rect(p, q, p, end, t.color);
            rect(p - WHISKER_CAP_HALF_WIDTH, end, p + WHISKER_CAP_HALF_WIDTH, end, t.color);
        }

        // The median line is s pixels thick, growing down (vertical) or right
        // (horizontal) from the median's own pixel.
        const auto [ma, mb] = at(lo, stats->median);
        const auto [mc, md] = at(hi, stats->median);
        if (vertical) {
            const std::int32_t row = round_i32(mb);
            f.fb.rect_fill(round_i32(ma), row, round_i32(mc), add_sat(row, f.s - 1), t.color, 0.0f);
        } else {
            const std::int32_t col = round_i32(ma);
            f.fb.rect_fill(col, round_i32(mb), add_sat(col, f.s - 1), round_i32(md), t.color, 0.0f);
        }

        // Outliers last, over their own box.
        if (stats->outliers.size() > OUTLIER_UNION_MIN) {
            DiscUnion discs(f.fb, t.color);
            for (const double v : stats->outliers) {
                const auto [cx, cy] = at(p, v);
                discs.stamp(static_cast<float>(cx), static_cast<float>(cy), radius);
            }
        } else {
            for (const double v : stats->outliers) {
                const auto [cx, cy] = at(p, v);
                f.fb.disc(static_cast<float>(cx), static_cast<float>(cy), 0.0f, radius, t.color);
            }
        }
    }
}

// ---- Histogram2d --------------------------------------------------------------

void draw_histogram2d(const Histogram2d& t, const SeriesFrame& f) {
    HistBins scratch;
    const HistBins* bins = &histogram_bins(t, f.meta, scratch);
    const AxisMap& m = f.map;
    // Bars stand on 0, or on the floor of a log axis (which has no 0).
    const double base = m.y_log ? m.y_floor * m.sy + m.oy : m.y_px(0.0);
    for (std::size_t k = 0; k < bins->counts.size(); ++k) {
        const std::uint32_t count = bins->counts[k];
        if (count == 0) continue;
        const double left = bins->lo + static_cast<double>(k) * bins->width;
        const double right = bins->lo + static_cast<double>(k + 1) * bins->width;
        fill_windowed(f, m.x_px(left), m.y_px(static_cast<double>(count)), m.x_px(right), base, t.color);
    }
}

// ---- Band2d -------------------------------------------------------------------

void draw_band2d(const Band2d& t, const SeriesFrame& f) {
    const std::size_t n = std::min({t.xs.size(), t.lo.size(), t.hi.size()});
    if (n < 2) return;
    // fill_between fills each consecutive pair on its own, so the samples go
    // through it in chunks that share their end sample, in a bounded buffer.
    constexpr std::size_t CHUNK = 4096;
    std::vector<BandSample> samples;
    samples.reserve(std::min(n, CHUNK));
    const AxisMap& m = f.map;
    for (std::size_t start = 0; start + 1 < n; start += CHUNK - 1) {
        const std::size_t end = std::min(n, start + CHUNK);
        samples.clear();
        for (std::size_t i = start; i < end; ++i)
            samples.push_back({m.x_px(t.xs[i]), m.y_px(t.lo[i]), m.y_px(t.hi[i])});
        f.fb.fill_between(samples, t.color, 0.0f);
    }
}

}  // namespace vexlor_core::detail
