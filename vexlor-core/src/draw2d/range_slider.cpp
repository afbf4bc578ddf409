// The range-slider strip under a 2D chart: an overview of every shown trace
// over the full x range, the window and its two handles. The strip's place
// comes from the layout.
#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "draw2d/render2d_detail.hpp"
#include "model/bar_series.hpp"
#include "model/overview.hpp"
#include "vexlor_core/font.hpp"
#include "vexlor_core/numeric.hpp"
#include "vexlor_core/stats.hpp"

namespace vexlor_core {

namespace {

constexpr float OVERVIEW_DIM = 0.4f;  // the strip's overview brightness outside the window (a factor)

// A series of at most this many samples, or of at most SAMPLES_PER_COLUMN per
// pixel column of the strip, is drawn sample by sample; a longer one whose x
// never decreases is drawn from its overview summary, run by run.
constexpr std::size_t EXACT_SAMPLES = 8192;
constexpr std::size_t SAMPLES_PER_COLUMN = 8;

// The overview summary of trace `handle` when it may stand for its first n
// samples: x never decreases, the summary covers exactly those samples (and
// holds the 64ths when `rows` asks for them), and the series is long for the
// strip's `width` pixels.
const Overview* summary_for(const Plot& plot, std::size_t handle, std::size_t xs_size, std::size_t n,
                            std::int32_t width, bool rows) {
    if (handle >= plot.meta.size()) return nullptr;
    const TraceMeta& m = plot.meta[handle];
    const Overview& o = m.summaries.overview();
    if (n <= EXACT_SAMPLES || n <= SAMPLES_PER_COLUMN * static_cast<std::size_t>(std::max(width, 0))) return nullptr;
    if (!m.x_order.rises_over(xs_size) || o.count != n || o.lo.size() != (n + o.bucket - 1) / o.bucket) return nullptr;
    if (rows && o.rows.size() != o.lo.size()) return nullptr;
    return &o;
}

// A run of samples a .. b - 1 of a summary that stands for its samples:
// every pair finite, its x values within a pixel column's width, and the
// pixels of its ends and of its y range finite. Otherwise the run is drawn
// sample by sample.
struct NarrowRun {
    double x0, x1;           // pixel x of the run's first and last sample
    std::size_t lo_i, hi_i;  // the samples of its smallest and largest y
    double y_lo, y_hi;       // pixel y of those
    bool low_first;
};
std::optional<NarrowRun> narrow_run(const Overview& o, std::size_t j, std::span<const float> xs, std::size_t a,
                                    std::size_t b, const AxisMap& map) {
    if (!(o.flags[j] & Overview::FINITE)) return std::nullopt;
    const auto at = [&](std::uint16_t off) { return a + std::min(overview_offset(off, o.bucket), b - a - 1); };
    const NarrowRun r{map.x_px(xs[a]),
                      map.x_px(xs[b - 1]),
                      at(o.lo_at[j]),
                      at(o.hi_at[j]),
                      map.y_px(o.lo[j]),
                      map.y_px(o.hi[j]),
                      (o.flags[j] & Overview::LOW_FIRST) != 0};
    if (!(r.x1 - r.x0 <= 1.0) || !std::isfinite(r.x0) || !std::isfinite(r.x1) || !std::isfinite(r.y_lo) ||
        !std::isfinite(r.y_hi))
        return std::nullopt;
    return r;
}

// The strip's overview of one shown trace, in colour c (or the point's own
// colour, dimmed alike, for a scatter with per-point colours).
struct StripTrace {
    const Plot& plot;
    std::size_t handle;
    Framebuffer& fb;
    AxisMap map;  // the strip's mapping of the trace's y axis, taking the offsets it stores (bar_map for bars)
    std::int32_t s;
    bool dim;
    detail::BarPlanner& bars;  // fed every shown bar series of this overview so far
    std::int32_t width;        // the strip's width in pixels

    Rgb tone(Rgb c) const {
        if (!dim) return c;
        const auto ch = [](std::uint8_t v) { return trunc_channel(std::floor(static_cast<float>(v) * OVERVIEW_DIM)); };
        return Rgb{ch(c.r), ch(c.g), ch(c.b)};
    }

    void operator()(const Scatter2d& t) const {
        const std::size_t n = std::min(t.xs.size(), t.ys.size());
        const float r = static_cast<float>(s);
        const auto each_in = [&](std::size_t a, std::size_t b, auto&& disc) {
            for (std::size_t i = a; i < b; ++i) {
                const double px = map.x_px(t.xs[i]), py = map.y_px(t.ys[i]);
                if (std::isfinite(px) && std::isfinite(py)) disc(i, static_cast<float>(px), static_cast<float>(py));
            }
        };
        const auto each = [&](auto&& disc) { each_in(0, n, disc); };
        if (!t.point_colors) {
            detail::DiscUnion discs(fb, tone(t.color));
            const auto stamp = [&](std::size_t, float x, float y) { discs.stamp(x, y, r); };
            const Overview* o = summary_for(plot, handle, t.xs.size(), n, width, true);
            if (!o) return each(stamp);
            // A run within a pixel column stands for discs at the pixel rows
            // of the 64ths of its y range that hold a point, in the column
            // of its middle; a lone 64th at either end holds only the run's
            // extreme there, which is stamped where it lies. The rows of the
            // runs that share a column are gathered, and each stretch of
            // them drawn as the discs centred on its pixels would be: a disc
            // at each end and, between, a band as wide as a disc's middle row.
            const Rgb c = tone(t.color);
            const auto half = static_cast<std::int32_t>(std::floor(std::fmax(r, 0.5f)));
            std::int32_t column = INT32_MIN;
            std::vector<std::pair<std::int32_t, std::int32_t>> stretches;
            const auto flush = [&] {
                std::sort(stretches.begin(), stretches.end());
                const auto cx = static_cast<float>(column) + 0.5f;
                for (std::size_t k = 0; k < stretches.size();) {
                    auto [top, bottom] = stretches[k++];
                    while (k < stretches.size() && stretches[k].first <= bottom + 1)
                        bottom = std::max(bottom, stretches[k++].second);
                    discs.stamp(cx, static_cast<float>(top) + 0.5f, r);
                    discs.stamp(cx, static_cast<float>(bottom) + 0.5f, r);
                    if (bottom - top >= 2)
                        fb.rect_fill(detail::add_sat(column, -half), top + 1, detail::add_sat(column, half), bottom - 1,
                                     c, 0.0f);
                }
                stretches.clear();
            };
            const double above = static_cast<double>(clip_top()) - r - 1.0;
            const double below = static_cast<double>(clip_bottom()) + r + 1.0;
            for (std::size_t j = 0; j * o->bucket < n; ++j) {
                const std::size_t a = j * o->bucket, b = std::min(n, a + o->bucket);
                const auto run = narrow_run(*o, j, t.xs, a, b, map);
                if (!run) {
                    each_in(a, b, stamp);
                    continue;
                }
                if (std::max(run->x0, run->x1) < left() || std::min(run->x0, run->x1) > right()) continue;
                const double mid = std::floor((run->x0 + run->x1) / 2.0);
                if (!(mid >= -2147483648.0 && mid <= 2147483647.0)) continue;  // far off the strip
                if (static_cast<std::int32_t>(mid) != column) flush(), column = static_cast<std::int32_t>(mid);
                const double lo = o->lo[j], step = (static_cast<double>(o->hi[j]) - lo) / 64.0;
                for (std::uint64_t bits = o->rows[j]; bits != 0;) {
                    const int k0 = std::countr_zero(bits);
                    const int k1 = k0 + std::countr_one(bits >> k0);  // one past the run of set 64ths
                    bits = k1 >= 64 ? 0 : bits & (~std::uint64_t{0} << k1);
                    if (k1 == k0 + 1 && (k0 == 0 || k0 == 63)) {
                        const std::size_t i = k0 == 0 ? run->lo_i : run->hi_i;
                        stamp(i, static_cast<float>(map.x_px(t.xs[i])), static_cast<float>(map.y_px(t.ys[i])));
                        continue;
                    }
                    const double ya = map.y_px(lo + k0 * step);
                    const double yb = map.y_px(std::min(lo + k1 * step, static_cast<double>(o->hi[j])));
                    // Rows beyond the clip by more than a disc hold nothing to draw.
                    const double top = std::floor(std::max(std::min(ya, yb), above));
                    const double bottom = std::floor(std::min(std::max(ya, yb), below));
                    if (!(top <= bottom)) continue;
                    stretches.emplace_back(static_cast<std::int32_t>(top), static_cast<std::int32_t>(bottom));
                }
            }
            flush();
            return;
        }
        detail::DiscStamper discs(fb);
        each([&](std::size_t i, float x, float y) {
            const Rgb c = i < t.point_colors->size() ? (*t.point_colors)[i] : t.color;
            discs.stamp(x, y, r, tone(c));
        });
    }

    // Every pixel of a segment lies between its ends' columns, so a segment
    // wholly beside the clip (as most are in the window pass) is passed over.
    float left() const { return fb.clip ? static_cast<float>(fb.clip->x0) - 1.0f : -INFINITY; }
    float right() const { return fb.clip ? static_cast<float>(fb.clip->x1) + 1.0f : INFINITY; }
    std::int32_t clip_top() const { return fb.clip ? fb.clip->y0 : 0; }
    std::int32_t clip_bottom() const {
        return fb.clip ? fb.clip->y1 : static_cast<std::int32_t>(std::min<std::size_t>(fb.height(), INT32_MAX));
    }

    void operator()(const Line2d& t) const {
        const std::size_t n = std::min(t.xs.size(), t.ys.size());
        const Rgb c = tone(t.color);
        detail::ThinLine line(fb, c);
        const float l = left(), r = right();
        bool have_prev = false;
        float ax = 0.0f, ay = 0.0f;
        const auto to = [&](float bx, float by) {
            if (have_prev && !(std::max(ax, bx) < l || std::min(ax, bx) > r)) line.segment(ax, ay, bx, by);
            ax = bx, ay = by, have_prev = true;
        };
        const auto walk = [&](std::size_t a, std::size_t b) {
            for (std::size_t i = a; i < b; ++i) {
                const double px = map.x_px(t.xs[i]), py = map.y_px(t.ys[i]);
                if (!std::isfinite(px) || !std::isfinite(py)) {
                    have_prev = false;
                    continue;
                }
                to(static_cast<float>(px), static_cast<float>(py));
            }
        };
        const Overview* o = summary_for(plot, handle, t.xs.size(), n, width, false);
        if (!o) return walk(0, n);
        // A run within a pixel column: from the sample before it to its first
        // sample, to its two extremes in the order they come, and to its
        // last sample; which covers the columns as its samples do.
        for (std::size_t j = 0; j * o->bucket < n; ++j) {
            const std::size_t a = j * o->bucket, b = std::min(n, a + o->bucket);
            const auto run = narrow_run(*o, j, t.xs, a, b, map);
            if (!run) {
                walk(a, b);
                continue;
            }
            const std::size_t e1 = run->low_first ? run->lo_i : run->hi_i, e2 = run->low_first ? run->hi_i : run->lo_i;
            const auto x = [&](std::size_t i) { return static_cast<float>(map.x_px(t.xs[i])); };
            const auto y = [&](std::size_t i) { return static_cast<float>(map.y_px(t.ys[i])); };
            // The path reaches each extreme in its own column and straight
            // back (a spike stays in its column), crossing between columns
            // at the levels of the run's ends.
            to(x(a), y(a));
            to(x(e1), y(a));
            to(x(e1), y(e1));
            to(x(e1), y(b - 1));
            to(x(e2), y(b - 1));
            to(x(e2), y(e2));
            to(x(e2), y(b - 1));
            to(x(b - 1), y(b - 1));
        }
    }

    void operator()(const Band2d& t) const {
        const std::size_t n = std::min({t.xs.size(), t.lo.size(), t.hi.size()});
        std::vector<BandSample> samples;
        samples.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            samples.push_back({map.x_px(t.xs[i]), map.y_px(t.lo[i]), map.y_px(t.hi[i])});
        fb.fill_between(samples, tone(t.color), 0.0f);
    }

    void operator()(const Histogram2d& t) const {
        HistBins scratch;
        const HistBins* bins = &histogram_bins(t, &plot.meta[handle], scratch);
        const Rgb c = tone(t.color);
        const double base = map.y_log ? map.y_floor * map.sy + map.oy : map.y_px(0.0);
        for (std::size_t k = 0; k < bins->counts.size(); ++k) {
            if (bins->counts[k] == 0) continue;
            const double e0 = bins->lo + static_cast<double>(k) * bins->width;
            const double e1 = bins->lo + static_cast<double>(k + 1) * bins->width;
            fb.rect_fill(round_i32(map.x_px(e0)), round_i32(map.y_px(bins->counts[k])), round_i32(map.x_px(e1)),
                         round_i32(base), c, 0.0f);
        }
    }

    void operator()(const Bar2d& t) const {
        const bool vertical = t.orientation == Orientation::Vertical;
        const Rgb c = tone(t.color);
        const std::size_t n = std::min(t.xs.size(), t.heights.size());
        // The same rectangles as bar_geometry, without rescanning the earlier
        // series for every bar (stacked charts would cost bars squared).
        const detail::BarOrigins origin = detail::bar_origins(plot.traces[handle]);
        const detail::SeriesBars geometry = bars.series(handle, t, bar_half_width(t, &plot.meta[handle]), origin);
        const auto bar = [&](std::size_t i) {
            if (!std::isfinite(t.xs[i]) || !std::isfinite(t.heights[i])) return;
            const auto [p0, p1, v0, v1] = geometry(t.xs[i], t.heights[i]);
            if (vertical)
                fb.rect_fill(round_i32(map.x_px(p0)), round_i32(map.y_px(v0)), round_i32(map.x_px(p1)),
                             round_i32(map.y_px(v1)), c, 0.0f);
            else
                fb.rect_fill(round_i32(map.x_px(v0)), round_i32(map.y_px(p0)), round_i32(map.x_px(v1)),
                             round_i32(map.y_px(p1)), c, 0.0f);
        };
        // Upright bars standing on 0 (not stacked) over a run within a pixel
        // column are narrower than a pixel and all meet at 0: the first, the
        // last, the lowest and the highest bar cover the run's columns.
        const Overview* o = vertical && geometry.mode != BarMode::Stack
                                ? summary_for(plot, handle, t.xs.size(), n, width, false)
                                : nullptr;
        if (o) {
            for (std::size_t j = 0; j * o->bucket < n; ++j) {
                const std::size_t a = j * o->bucket, b = std::min(n, a + o->bucket);
                const auto run = narrow_run(*o, j, t.xs, a, b, map);
                if (!run) {
                    for (std::size_t i = a; i < b; ++i) bar(i);
                    continue;
                }
                for (const std::size_t i : {a, run->lo_i, run->hi_i, b - 1}) bar(i);
            }
            bars.commit(t, origin);
            return;
        }
        for (std::size_t i = 0; i < n; ++i) bar(i);
        bars.commit(t, origin);
    }

    template <class Other>
    void operator()(const Other&) const {}
};

}  // namespace

void detail::draw_range_slider(const Plot& plot, Framebuffer& fb, const Layout2d& layout) {
    const auto& traces = plot.traces;
    const Rgb frame = plot.frame;
    if (!layout.slider) return;
    const SliderLayout& sl = *layout.slider;
    const std::int32_t s = static_cast<std::int32_t>(layout.scale);

    // Outline.
    fb.rect_fill(sl.x0, sl.y0, sl.x1, sl.y0, frame, 0.0f);
    fb.rect_fill(sl.x0, sl.y1, sl.x1, sl.y1, frame, 0.0f);
    fb.rect_fill(sl.x0, sl.y0, sl.x0, sl.y1, frame, 0.0f);
    fb.rect_fill(sl.x1, sl.y0, sl.x1, sl.y1, frame, 0.0f);

    // The overview: dimmed everywhere, then in full colour inside the window.
    const std::int32_t wl = round_i32(sl.handle_x0);
    const std::int32_t wr = round_i32(sl.handle_x1);
    if (!traces.empty()) {
        const auto overview = [&](bool dim) {
            detail::BarPlanner bars(plot);
            for (std::size_t i = 0; i < traces.size(); ++i) {
                const Trace& t = traces[i];
                if (t.is_3d() || !plot.is_shown(i)) continue;
                const AxisMap own = sl.map_for(t.axis()).for_origins(t.x_origin(), t.y_origin());
                const auto* bar = t.as<Bar2d>();
                const AxisMap map = bar ? detail::bar_map(own, *bar) : own;
                std::visit(StripTrace{plot, i, fb, map, s, dim, bars, sl.x1 - sl.x0 + 1}, t.kind);
            }
        };
        fb.clip = ClipRect{sl.x0 + 1, sl.y0 + 1, sl.x1 - 1, sl.y1 - 1};
        overview(true);
        const std::int32_t lo = std::max(wl, sl.x0 + 1), hi = std::min(wr, sl.x1 - 1);
        if (lo <= hi) {
            fb.clip = ClipRect{lo, sl.y0 + 1, hi, sl.y1 - 1};
            overview(false);
        }
        fb.clip.reset();
    }

    // Window handles: bars 2s wide centred on each edge, cut to the strip.
    for (const std::int32_t e : {wl, wr}) {
        const std::int64_t a = std::max<std::int64_t>(static_cast<std::int64_t>(e) - s, sl.x0);
        const std::int64_t b = std::min<std::int64_t>(static_cast<std::int64_t>(e) + s - 1, sl.x1);
        if (a > b) continue;
        fb.rect_fill(static_cast<std::int32_t>(a), sl.y0, static_cast<std::int32_t>(b), sl.y1, plot.ink_bright, 0.0f);
    }
}

}  // namespace vexlor_core
