// The range-slider strip under a 2D chart: an overview of every shown trace
// over the full x range, the window and its two handles. The strip's place
// comes from the layout.
#include <algorithm>
#include <cmath>
#include <variant>
#include <vector>

#include "draw2d/render2d_detail.hpp"
#include "model/bar_series.hpp"
#include "vexlor_core/font.hpp"
#include "vexlor_core/numeric.hpp"
#include "vexlor_core/stats.hpp"

namespace vexlor_core {

namespace {

constexpr float OVERVIEW_DIM = 0.4f;  // the strip's overview brightness outside the window (a factor)

// The strip's overview of one shown trace, in colour c (or the point's own
// colour, dimmed alike, for a scatter with per-point colours).
struct StripTrace {
    const Plot& plot;
    std::size_t handle;
    Framebuffer& fb;
    const AxisMap& map;
    std::int32_t s;
    bool dim;
    detail::BarPlanner& bars;  // fed every shown bar series of this overview so far

    Rgb tone(Rgb c) const {
        if (!dim) return c;
        const auto ch = [](std::uint8_t v) { return trunc_channel(std::floor(static_cast<float>(v) * OVERVIEW_DIM)); };
        return Rgb{ch(c.r), ch(c.g), ch(c.b)};
    }

    void operator()(const Scatter2d& t) const {
        const std::size_t n = std::min(t.xs.size(), t.ys.size());
        const float r = static_cast<float>(s);
        const auto each = [&](auto&& disc) {
            for (std::size_t i = 0; i < n; ++i) {
                const double px = map.x_px(t.xs[i]), py = map.y_px(t.ys[i]);
                if (std::isfinite(px) && std::isfinite(py)) disc(i, static_cast<float>(px), static_cast<float>(py));
            }
        };
        if (!t.point_colors) {
            detail::DiscUnion discs(fb, tone(t.color));
            each([&](std::size_t, float x, float y) { discs.stamp(x, y, r); });
            return;
        }
        detail::DiscStamper discs(fb);
        each([&](std::size_t i, float x, float y) {
            const Rgb c = i < t.point_colors->size() ? (*t.point_colors)[i] : t.color;
            discs.stamp(x, y, r, tone(c));
        });
    }

    void operator()(const Line2d& t) const {
        const std::size_t n = std::min(t.xs.size(), t.ys.size());
        const Rgb c = tone(t.color);
        detail::ThinLine line(fb, c);
        // Every pixel of a segment lies between its ends' columns, so a
        // segment wholly beside the clip (as most are in the window pass) is
        // passed over.
        const float left = fb.clip ? static_cast<float>(fb.clip->x0) - 1.0f : -INFINITY;
        const float right = fb.clip ? static_cast<float>(fb.clip->x1) + 1.0f : INFINITY;
        bool have_prev = false;
        float ax = 0.0f, ay = 0.0f;
        for (std::size_t i = 0; i < n; ++i) {
            const double px = map.x_px(t.xs[i]), py = map.y_px(t.ys[i]);
            if (!std::isfinite(px) || !std::isfinite(py)) {
                have_prev = false;
                continue;
            }
            const float bx = static_cast<float>(px), by = static_cast<float>(py);
            if (have_prev && !(std::max(ax, bx) < left || std::min(ax, bx) > right)) line.segment(ax, ay, bx, by);
            ax = bx, ay = by, have_prev = true;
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
        const detail::SeriesBars geometry = bars.series(handle, t, bar_half_width(t, &plot.meta[handle]));
        for (std::size_t i = 0; i < n; ++i) {
            if (!std::isfinite(t.xs[i]) || !std::isfinite(t.heights[i])) continue;
            const auto [p0, p1, v0, v1] = geometry(t.xs[i], t.heights[i]);
            if (vertical)
                fb.rect_fill(round_i32(map.x_px(p0)), round_i32(map.y_px(v0)), round_i32(map.x_px(p1)),
                             round_i32(map.y_px(v1)), c, 0.0f);
            else
                fb.rect_fill(round_i32(map.x_px(v0)), round_i32(map.y_px(p0)), round_i32(map.x_px(v1)),
                             round_i32(map.y_px(p1)), c, 0.0f);
        }
        bars.commit(t);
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
                std::visit(StripTrace{plot, i, fb, sl.map_for(t.axis()), s, dim, bars}, t.kind);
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
