// 2D points, lines and error bars: Scatter2d marks, Line2d polylines and
// steps (solid or dashed, thin or stamped with discs), per-point error bars.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "draw2d/column_path.hpp"
#include "draw2d/render2d_detail.hpp"
#include "draw2d/x_span.hpp"
#include "model/column_summary.hpp"
#include "raster/row_bands.hpp"
#include "vexlor_core/draw2d.hpp"
#include "vexlor_core/numeric.hpp"
#include "vexlor_core/parallel.hpp"

namespace vexlor_core {

void draw_error_bars(Framebuffer& fb, const AxisMap& map, std::optional<ErrBar> x_bar, std::optional<ErrBar> y_bar,
                     std::int32_t s, Rgb color, double x, double y) {
    using detail::add_sat;
    const std::int32_t px = round_i32(map.x_px(x));
    const std::int32_t py = round_i32(map.y_px(y));
    // A point far off the frame has its pixel saturated at the i32 range:
    // its caps saturate too, rather than wrap round to the other end.
    const std::int64_t c = 2 * std::int64_t{s} < 3 ? 2 : 2 * std::int64_t{s};
    if (y_bar) {
        const auto [minus, plus] = *y_bar;
        const std::int32_t ya = round_i32(map.y_px(y + plus));
        const std::int32_t yb = round_i32(map.y_px(y - minus));
        fb.rect_fill(px, ya, px, yb, color, 0.0f);
        fb.rect_fill(add_sat(px, -c), ya, add_sat(px, c), ya, color, 0.0f);
        fb.rect_fill(add_sat(px, -c), yb, add_sat(px, c), yb, color, 0.0f);
    }
    if (x_bar) {
        const auto [minus, plus] = *x_bar;
        const std::int32_t xa = round_i32(map.x_px(x - minus));
        const std::int32_t xb = round_i32(map.x_px(x + plus));
        fb.rect_fill(xa, py, xb, py, color, 0.0f);
        fb.rect_fill(xa, add_sat(py, -c), xa, add_sat(py, c), color, 0.0f);
        fb.rect_fill(xb, add_sat(py, -c), xb, add_sat(py, c), color, 0.0f);
    }
}

namespace detail {

namespace {

// The bar of point i from a series' error bars: absolute values; none when
// either list is too short or an extent is not finite.
std::optional<ErrBar> err_bar(const std::optional<ErrBars>& bars, std::size_t i) {
    if (!bars || i >= bars->plus.size()) return std::nullopt;
    if (bars->minus && i >= bars->minus->size()) return std::nullopt;
    const double plus = std::fabs(static_cast<double>(bars->plus[i]));
    const double minus = bars->minus ? std::fabs(static_cast<double>((*bars->minus)[i])) : plus;
    if (!std::isfinite(plus) || !std::isfinite(minus)) return std::nullopt;
    return ErrBar{minus, plus};
}

bool finite2(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

// Error bars of every point with finite data values, drawn before any mark
// or line of the series so that these sit on top.
template <class ColorOf>
void draw_series_error_bars(const std::vector<float>& xs, const std::vector<float>& ys,
                            const std::optional<ErrBars>& x_err, const std::optional<ErrBars>& y_err,
                            const SeriesFrame& f, ColorOf color_of) {
    if (!x_err && !y_err) return;
    const std::size_t n = std::min(xs.size(), ys.size());
    IndexSpan span{0, n};
    if (!x_err) {
        // A y bar and its caps stay within c pixels of the point's column
        // (an x bar may run anywhere).
        const WriteBox box = WriteBox::of(f.fb);
        const double reach = std::max(2.0, 2.0 * f.s) + 2.0;
        if (const auto s = series_span(f.meta, xs, n, f.map, box.x0 - reach, box.x1 + reach)) span = *s;
    }
    for (std::size_t i = span.first; i < span.last; ++i) {
        const double x = xs[i], y = ys[i];
        if (!finite2(x, y)) continue;
        const auto xb = err_bar(x_err, i);
        const auto yb = err_bar(y_err, i);
        if (xb || yb) draw_error_bars(f.fb, f.map, xb, yb, f.s, color_of(i), x, y);
    }
}

struct Pt {
    double x, y;
};

}  // namespace

// ---- Scatter2d ----------------------------------------------------------------

namespace {

// The marks of a scatter series' points span.first .. span.last - 1 whose
// pixels fall in the given rows (all of them for the whole frame).
// `chunks`, when given, lets a band pass over chunks of points (counted from
// span.first) that cannot reach it; `reach` is how far a mark's pixels lie
// from its centre at most, plus a margin.
template <class ColorOf>
void scatter_rows(const Scatter2d& t, const SeriesFrame& f, ColorOf color_of, double window_pad, Rows rows,
                  const PointChunks* chunks, double reach, IndexSpan span) {
    const std::size_t n = span.last;
    const double x0 = f.layout.x0 - window_pad, x1 = f.layout.x1 + window_pad;
    const double y0 = f.layout.y0 - window_pad, y1 = f.layout.y1 + window_pad;
    const double band0 = static_cast<double>(rows.y0) - reach, band1 = static_cast<double>(rows.y1) + reach;
    const MarkSizeCap cap(WriteBox::of(f.fb));
    const auto each_mark = [&](auto&& mark, auto&& disc) {
        const auto visit = [&](std::size_t i) __attribute__((always_inline)) {
            const double py = f.map.y_px(t.ys[i]);
            const double px = f.map.x_px(t.xs[i]);
            if (!finite2(px, py)) return;
            if (f.windowed && (px < x0 || px > x1 || py < y0 || py > y1)) return;
            const float size = t.point_sizes && i < t.point_sizes->size() ? (*t.point_sizes)[i] : t.size;
            // In f64 the product is exact (the f32 product rounds it the
            // same) and cannot overflow.
            const float radius = cap(static_cast<double>(size) * f.s, px, py);
            if (t.point_shapes && i < t.point_shapes->size())
                mark(i, static_cast<float>(px), static_cast<float>(py), radius, (*t.point_shapes)[i]);
            else
                disc(i, static_cast<float>(px), static_cast<float>(py), radius);
        };
        if (!chunks) {
            for (std::size_t i = span.first; i < n; ++i) visit(i);
            return;
        }
        // The points of a chunk that can reach these rows, picked without a
        // branch per point (scattered points would defeat the prediction).
        std::uint16_t picked[PointChunks::SIZE];
        for (std::size_t c = 0; c < chunks->count(); ++c) {
            if (chunks->misses(c, rows, reach)) continue;
            const std::size_t start = span.first + c * PointChunks::SIZE, end = std::min(n, start + PointChunks::SIZE);
            std::size_t k = 0;
            for (std::size_t i = start; i < end; ++i) {
                const double py = f.map.y_px(t.ys[i]);
                picked[k] = static_cast<std::uint16_t>(i - start);
                k += static_cast<std::size_t>(py >= band0) & static_cast<std::size_t>(py <= band1);
            }
            for (std::size_t j = 0; j < k; ++j) visit(start + picked[j]);
        }
    };
    if (!t.point_colors) {
        // One colour: the marks' stacking order among themselves cannot show.
        DiscUnion discs(f.fb, t.color, rows);
        each_mark([&](std::size_t, float x, float y, float r,
                      Shape sh) { f.fb.mark_rows(x, y, 0.0f, r, sh, t.color, rows.y0, rows.y1); },
                  [&](std::size_t, float x, float y, float r) { discs.stamp(x, y, r); });
        return;
    }
    DiscStamper discs(f.fb, rows);
    each_mark(
        [&](std::size_t i, float x, float y, float r, Shape sh) {
            f.fb.mark_rows(x, y, 0.0f, r, sh, color_of(i), rows.y0, rows.y1);
            discs.reset();
        },
        [&](std::size_t i, float x, float y, float r) { discs.stamp(x, y, r, color_of(i)); });
}

}  // namespace

void draw_scatter2d(const Scatter2d& t, const SeriesFrame& f, unsigned bands) {
    const std::size_t n = std::min(t.xs.size(), t.ys.size());
    const auto color_of = [&](std::size_t i) {
        return t.point_colors && i < t.point_colors->size() ? (*t.point_colors)[i] : t.color;
    };
    draw_series_error_bars(t.xs, t.ys, t.x_err, t.y_err, f, color_of);

    const WriteBox box = WriteBox::of(f.fb);
    // The largest mark size (a NaN size draws the smallest mark).
    float largest = t.size;
    if (t.point_sizes)
        for (float v : *t.point_sizes)
            if (!std::isnan(v) && !(v <= largest)) largest = v;
    // Marks reach 1.3 sizes at most (a disc its radius, at least half a pixel).
    const double reach = 1.3 * std::fmax(static_cast<double>(largest) * f.s, 0.5) + 2.0;
    // With x in order, only the marks that can reach the box's columns.
    IndexSpan span{0, n};
    if (std::isfinite(reach))
        if (const auto s = series_span(f.meta, t.xs, n, f.map, box.x0 - reach, box.x1 + reach)) span = *s;
    // Scattered points seldom come in row order, so every band looks at
    // every point: one band per thread.
    if (bands == AUTO_BANDS) bands = series_bands(span.last - span.first, box, 1);
    const double pad = f.windowed ? static_cast<double>(largest) * f.s + 1.0 : 0.0;
    if (bands <= 1) return scatter_rows(t, f, color_of, pad, Rows{}, nullptr, 0.0, span);

    const auto y_of = [&](std::size_t i) { return f.map.y_px(static_cast<double>(t.ys[span.first + i])); };
    const PointChunks chunks = chunk_rows(span.last - span.first, false, y_of);
    // Bands of about equal numbers of points (a cloud is densest in its middle rows).
    const std::vector<Rows> parts = split_by_work(points_per_row(span.last - span.first, box, y_of), box, bands);
    parallel_for(parts.size(),
                 [&](std::size_t b) { scatter_rows(t, f, color_of, pad, parts[b], &chunks, reach, span); });
}

// ---- Line2d ---------------------------------------------------------------------

namespace {

double stroke_reach(float r) { return std::fmax(static_cast<double>(r), 0.5) + 2.0; }

// Up to 2^52 steps, every step index and the distance between two of them
// are exact in f64.
constexpr double MAX_COUNTED_STEPS = 4503599627370496.0;

// Strokes the pieces of one line: thin lines with the 1-pixel primitive,
// thick ones with discs at most one pixel apart along the longer axis.
class Stroke {
public:
    Stroke(const SeriesFrame& f, float r, Rgb c, Rows rows, bool banded)
        : fb_(f.fb), discs_(f.fb, c, rows), thin_(f.fb, c, rows), r_(r), windowed_(f.windowed), banded_(banded) {
        // Discs raise their radius to 0.5, a NaN one too: so do the margins,
        // which must never be NaN (that would cut nothing away).
        const double pad = std::fmax(static_cast<double>(r), 0.5) + 1.0;
        cx0_ = f.layout.x0 - pad, cx1_ = f.layout.x1 + pad;
        cy0_ = f.layout.y0 - pad, cy1_ = f.layout.y1 + pad;
        band0_ = static_cast<double>(rows.y0) - reach(), band1_ = static_cast<double>(rows.y1) + reach();
    }

    // How far from the segment its pixels can lie: the radius, a pixel of
    // rounding, and a margin (a NaN width stamps the smallest discs).
    double reach() const { return stroke_reach(r_); }
    // True when no stamp centred between rows y0 and y1 can reach the band.
    bool misses_band(double y0, double y1) const { return banded_ && !(y1 >= band0_ && y0 <= band1_); }

    void piece(Pt a, Pt b) {
        // Every stamp is centred on the segment (a thin line's pixels round
        // from points on it): one that lies wholly above or below the band
        // writes nothing there.
        if (misses_band(std::min(a.y, b.y), std::max(a.y, b.y))) return;
        if (windowed_ && !clip(a, b)) return;
        if (r_ <= THIN_STROKE_RADIUS) {
            thin_.segment(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x),
                          static_cast<float>(b.y));
            return;
        }
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double k = std::max(1.0, std::ceil(std::max(std::fabs(dx), std::fabs(dy))));
        if (k == 1.0) {
            // The common piece of a dense series: its two ends (j / k is 0 or 1).
            discs_.stamp(static_cast<float>(a.x + 0.0), static_cast<float>(a.y + 0.0), r_);
            discs_.stamp(static_cast<float>(a.x + dx), static_cast<float>(a.y + dy), r_);
            return;
        }
        // A longer piece inside fully covered tiles adds nothing (dense,
        // noisy series overdraw the same band again and again).
        if (k >= 3.0 && covered(a, b, dx, dy)) return;
        if (!windowed_ && k > MAX_COUNTED_STEPS) {
            // Steps this far from the piece's start can no longer be told
            // apart in f64 (nor counted one by one): the part that can reach
            // the frame is stamped as a piece of its own.
            const double pad = std::fmax(static_cast<double>(r_), 0.5) + 2.0;
            if (cut_segment(a.x, a.y, b.x, b.y, -pad, static_cast<double>(fb_.width()) + pad, -pad,
                            static_cast<double>(fb_.height()) + pad))
                piece(a, b);
            return;
        }
        // k is bounded by the clip when windowed; otherwise very long pieces
        // are cut to the part that can reach the frame first.
        double j0 = 0.0, j1 = k;
        if (!windowed_ && k > 4096.0 && !visible_steps(a, dx, dy, k, j0, j1)) return;
        if (j0 == 0.0 && j1 == k) return discs_.stamp_steps(a.x, a.y, dx, dy, k, r_);
        // Counting from j0 keeps the loop finite even where j itself is too
        // large to step by one.
        const double count = j1 - j0;
        for (double i = 0.0; i <= count; ++i) {
            const double j = j0 + i;
            discs_.stamp(static_cast<float>(a.x + dx * j / k), static_cast<float>(a.y + dy * j / k), r_);
        }
    }

    bool thick() const { return r_ > THIN_STROKE_RADIUS; }
    // True when every stamp centred in the rectangle would add nothing.
    bool covers_box(double x0, double y0, double x1, double y1) { return discs_.covers_box(x0, y0, x1, y1, r_); }

    // The part [ua, ub] (0 <= ua <= ub <= 1) of the segment a -> b that can
    // touch the frame, widened by the stroke; false when none can.
    bool frame_part(Pt a, Pt b, double& ua, double& ub) const {
        const double pad = std::fmax(static_cast<double>(r_), 0.5) + 2.0;
        return liang_barsky(a, b, -pad, static_cast<double>(fb_.width()) + pad, -pad,
                            static_cast<double>(fb_.height()) + pad, ua, ub);
    }

private:
    // True when the piece's stamps would add nothing. A piece at most a pixel
    // across one way is nearly its own bounding box, whose test is far
    // cheaper than the exact capsule's; both only say yes when every pixel
    // the stamps could take is set.
    bool covered(Pt a, Pt b, double dx, double dy) {
        if (std::min(std::fabs(dx), std::fabs(dy)) <= 1.0)
            return discs_.covers_box(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y),
                                     r_);
        return discs_.covers_capsule(a.x, a.y, b.x, b.y, r_);
    }

    // Liang-Barsky: the parameters [t0, t1] of a -> b inside the rectangle
    // [x0, x1] x [y0, y1]; false when nothing is inside.
    static bool liang_barsky(Pt a, Pt b, double x0, double x1, double y0, double y1, double& t0, double& t1) {
        t0 = 0.0, t1 = 1.0;
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {a.x - x0, x1 - a.x, a.y - y0, y1 - a.y};
        for (int e = 0; e < 4; ++e) {
            if (p[e] == 0.0) {
                if (q[e] < 0.0) return false;
                continue;
            }
            const double ratio = q[e] / p[e];
            if (p[e] < 0.0)
                t0 = std::max(t0, ratio);
            else
                t1 = std::min(t1, ratio);
        }
        return t0 <= t1;
    }

    // Cuts a piece to the plot rectangle widened by the stroke; false when
    // nothing is left.
    bool clip(Pt& a, Pt& b) const {
        double t0, t1;
        if (!liang_barsky(a, b, cx0_, cx1_, cy0_, cy1_, t0, t1)) return false;
        const double dx = b.x - a.x, dy = b.y - a.y;
        const Pt a2{a.x + dx * t0, a.y + dy * t0};
        const Pt b2{a.x + dx * t1, a.y + dy * t1};
        a = a2, b = b2;
        return true;
    }

    // The disc indices j in [0, k] whose centre can reach the frame (with a
    // generous margin); the same discs are drawn, only hopeless ones skipped.
    bool visible_steps(Pt a, double dx, double dy, double k, double& j0, double& j1) const {
        const double m = std::fmax(static_cast<double>(r_), 0.5) + 4.0;
        double lo = 0.0, hi = k;
        const auto range = [&](double v0, double dv, double vmin, double vmax) {
            if (dv == 0.0) return v0 >= vmin - m && v0 <= vmax + m;
            double ta = (vmin - m - v0) * k / dv, tb = (vmax + m - v0) * k / dv;
            if (ta > tb) std::swap(ta, tb);
            lo = std::max(lo, std::floor(ta) - 2.0);
            hi = std::min(hi, std::ceil(tb) + 2.0);
            return true;
        };
        const double fw = static_cast<double>(fb_.width()), fh = static_cast<double>(fb_.height());
        if (!range(a.x, dx, 0.0, fw) || !range(a.y, dy, 0.0, fh)) return false;
        if (lo > hi) return false;
        j0 = lo, j1 = hi;
        return true;
    }

    Framebuffer& fb_;
    DiscUnion discs_;
    ThinLine thin_;
    float r_;
    bool windowed_;
    bool banded_;
    double cx0_, cx1_, cy0_, cy1_;
    double band0_, band1_;  // the band's rows widened by the reach
};

}  // namespace

// A line is stroked along its column path when its samples in view number
// more than this many per pixel column; fewer are stroked one by one (a
// path of a few samples to a cell saves little and could miss a grazed
// pixel).
constexpr std::size_t MIN_COLUMN_SAMPLES = 8;

// Shortest dash period (pixels) that is walked piece by piece.
constexpr double MIN_DASH_PERIOD = 1e-3;

namespace {

// The dash pattern of a line in pixels, when it draws dashed.
struct Dashes {
    bool dashed = false;
    double on_px = 0.0, period = 0.0;
};

Dashes dashes_of(const Line2d& t, const SeriesFrame& f) {
    Dashes d;
    if (t.dash) {
        const auto [on, off] = *t.dash;
        if (std::isfinite(on) && on > 0.0f && std::isfinite(off) && off > 0.0f) {
            d.on_px = static_cast<double>(on) * f.s;
            d.period = d.on_px + static_cast<double>(off) * f.s;
            // A pattern far finer than a pixel cannot show; walking it would
            // take forever, so it strokes solid.
            d.dashed = d.period >= MIN_DASH_PERIOD;
        }
    }
    return d;
}

// The points a line is stroked through: its own samples, or the path that
// stands for them (column_path), whose chord flags mark the points that
// samples were left out before: those join the point before them with a
// straight piece in any step mode (empty: every point is the next sample).
struct LinePoints {
    std::span<const float> xs, ys;
    std::span<const std::uint8_t> chord = {};
};

// Strokes the pixels of the line `t` through points span.first ..
// span.last - 1 of `pts` in the given rows (all of them for the whole
// frame). A dashed line still walks the points before the span, without
// stroking them, for the phase its dashes carry along. `chunks`, when given,
// lets a band pass over chunks of points (counted from span.first) that
// cannot reach it (a solid line only).
void stroke_rows(const Line2d& t, LinePoints pts, const SeriesFrame& f, float r, Rows rows, const PointChunks* chunks,
                 IndexSpan span) {
    const std::size_t n = span.last;
    Stroke stroke(f, r, t.color, rows, chunks != nullptr);
    const Dashes dash = dashes_of(t, f);
    const bool dashed = dash.dashed;
    const double on_px = dash.on_px, period = dash.period;
    double phase = 0.0;
    // While false, pieces only advance the dash phase (points before the span).
    bool stroking = true;

    // Beyond this many dash periods of a segment outside the frame, the
    // phase is advanced in one step instead of piece by piece, so that data
    // far outside the view cannot stall the frame.
    constexpr double FAR_PERIODS = 1e4;
    const auto segment = [&](Pt p, Pt q) {
        const double dx = q.x - p.x, dy = q.y - p.y;
        if (!dashed) {
            if ((dx != 0.0 || dy != 0.0) && std::isfinite(dx) && std::isfinite(dy)) stroke.piece(p, q);
            return;
        }
        const double len = std::sqrt(dx * dx + dy * dy);
        if (len == 0.0 || !std::isfinite(len)) return;
        double ua = 1.0, ub = 1.0;
        if (!stroke.frame_part(p, q, ua, ub)) ua = ub = 1.0;
        const double vis_a = ua * len, vis_b = ub * len;
        double at = 0.0;
        if (vis_a / period > FAR_PERIODS) {
            phase = std::fmod(phase + vis_a, period);
            at = vis_a;
        }
        while (at < len) {
            if (at >= vis_b && (len - at) / period > FAR_PERIODS) {
                phase = std::fmod(phase + (len - at), period);
                break;
            }
            const double ph = std::fmod(phase, period);
            double piece;
            if (ph < on_px) {
                piece = std::min(len - at, on_px - ph);
                const double ta = at / len, tb = (at + piece) / len;
                if (stroking) stroke.piece({p.x + dx * ta, p.y + dy * ta}, {p.x + dx * tb, p.y + dy * tb});
            } else {
                piece = std::min(len - at, period - ph);
            }
            phase = ph + piece;
            if (at + piece == at) break;  // too far along the segment to advance: nothing more to see
            at += piece;
        }
    };

    // A chord stands for the samples left out between a and b: inside a run
    // of the column path, where x moves by less than a pixel, they climb
    // and fall in many small steps that a straight piece follows more
    // closely than one step the size of them all.
    const auto pair = [&](Pt a, Pt b, bool chord) {
        if (chord) {
            segment(a, b);
            return;
        }
        switch (t.step) {
            case StepMode::Linear:
                segment(a, b);
                break;
            case StepMode::Pre:
                segment(a, {a.x, b.y});
                segment({a.x, b.y}, b);
                break;
            case StepMode::Post:
                segment(a, {b.x, a.y});
                segment({b.x, a.y}, b);
                break;
            case StepMode::Mid: {
                const double m = (a.x + b.x) / 2.0;
                segment(a, {m, a.y});
                segment({m, a.y}, {m, b.y});
                segment({m, b.y}, b);
                break;
            }
        }
    };

    // Solid thick lines go in runs of samples that stay within a small box:
    // every stamp of the run is centred in the box (step corners and clipped
    // pieces included), so when the stroke already covers the box widened by
    // its radius, the whole run adds nothing. Dense series mostly retrace
    // ground they have covered a moment before.
    const bool runs = !dashed && stroke.thick();
    constexpr std::size_t RUN = 8;
    constexpr double RUN_W = 4.0, RUN_H = 64.0;
    struct RunPoint {
        Pt p;
        bool chord;
    };
    // The open run: at most RUN + 1 points (a full one is flushed before
    // the next point joins), kept on the stack.
    struct Run {
        std::array<RunPoint, RUN + 1> at;
        std::size_t n = 0;
        bool empty() const { return n == 0; }
        std::size_t size() const { return n; }
        void push_back(const RunPoint& p) { at[n++] = p; }
        void clear() { n = 0; }
        // Keeps only the last point, which starts the next run.
        void keep_last() {
            if (n > 1) at[0] = at[n - 1], n = 1;
        }
        const RunPoint& operator[](std::size_t i) const { return at[i]; }
    } run;
    double bx0 = 0.0, by0 = 0.0, bx1 = 0.0, by1 = 0.0;
    const auto flush_run = [&]() {
        if (run.size() >= 2 && !stroke.misses_band(by0, by1) && !stroke.covers_box(bx0, by0, bx1, by1))
            for (std::size_t j = 1; j < run.size(); ++j) pair(run[j - 1].p, run[j].p, run[j].chord);
        run.keep_last();
        if (!run.empty()) bx0 = bx1 = run[0].p.x, by0 = by1 = run[0].p.y;
    };

    bool have_prev = false;
    Pt prev{0.0, 0.0};
    // The line breaks here: what came before joins nothing after.
    const auto cut = [&]() {
        if (runs) flush_run(), run.clear();
        have_prev = false;
        phase = 0.0;
    };
    // Feeds points start .. end - 1 in order.
    const auto feed = [&](std::size_t start, std::size_t end) {
        for (std::size_t i = start; i < end; ++i) {
            const double px = f.map.x_px(pts.xs[i]);
            const double py = f.map.y_px(pts.ys[i]);
            if (!finite2(px, py)) {
                cut();
                continue;
            }
            const Pt b{px, py};
            const bool chord = !pts.chord.empty() && pts.chord[i] != 0;
            if (!runs) {
                if (have_prev) pair(prev, b, chord);
                prev = b, have_prev = true;
                continue;
            }
            if (run.empty()) {
                run.push_back({b, chord});
                bx0 = bx1 = px, by0 = by1 = py;
                continue;
            }
            const double nx0 = std::min(bx0, px), nx1 = std::max(bx1, px);
            const double ny0 = std::min(by0, py), ny1 = std::max(by1, py);
            if (run.size() > RUN || nx1 - nx0 > RUN_W || ny1 - ny0 > RUN_H) {
                flush_run();
                bx0 = std::min(bx0, px), bx1 = std::max(bx1, px), by0 = std::min(by0, py), by1 = std::max(by1, py);
            } else {
                bx0 = nx0, bx1 = nx1, by0 = ny0, by1 = ny1;
            }
            run.push_back({b, chord});
        }
    };

    if (dashed && span.first > 0) {
        // Every piece before the span lies beyond the box's columns.
        stroking = false;
        feed(0, span.first);
        stroking = true;
    }
    if (!chunks || dashed) {
        feed(span.first, n);
    } else {
        // A skipped chunk draws nothing in this band; the line picks up
        // again from its last point.
        bool skipped = false;
        for (std::size_t c = 0; c < chunks->count(); ++c) {
            const std::size_t start = span.first + c * PointChunks::SIZE, end = std::min(n, start + PointChunks::SIZE);
            if (chunks->misses(c, rows, stroke.reach())) {
                if (!skipped) cut();
                skipped = true;
                continue;
            }
            feed(skipped && start > span.first ? start - 1 : start, end);
            skipped = false;
        }
    }
    if (runs) flush_run();
}

// The work of stroking a line, in points: a short line that zigzags across
// the plot stamps as many pixels as a far longer smooth one, so below the
// banding threshold its path length in pixels counts too.
std::size_t stroke_work(LinePoints pts, const SeriesFrame& f, IndexSpan points, const WriteBox& box) {
    const std::size_t n = points.last - points.first;
    if (n >= MIN_BAND_POINTS || box.empty()) return n;
    // A segment counts at most the frame's span: the rest is clipped away.
    const double span = static_cast<double>(box.x1 - box.x0) + static_cast<double>(box.y1 - box.y0) + 2.0;
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    double travel = 0.0, px = none, py = none;
    for (std::size_t i = points.first; i < points.last; ++i) {
        const double x = f.map.x_px(static_cast<double>(pts.xs[i])), y = f.map.y_px(static_cast<double>(pts.ys[i]));
        const double d = std::abs(x - px) + std::abs(y - py);
        if (!std::isnan(d)) travel += std::min(d, span);  // gaps add nothing
        px = x, py = y;
    }
    return travel > static_cast<double>(n) ? static_cast<std::size_t>(std::min(travel, 1e18)) : n;
}

}  // namespace

void draw_line2d(const Line2d& t, const SeriesFrame& f, unsigned bands) {
    draw_series_error_bars(t.xs, t.ys, t.x_err, t.y_err, f, [&](std::size_t) { return t.color; });

    const std::size_t n = std::min(t.xs.size(), t.ys.size());
    const WriteBox box = WriteBox::of(f.fb);
    float r = std::max(t.width * static_cast<float>(f.s) * 0.5f, 0.5f);
    // Past the cap no stamp near the frame adds a pixel, and the cap bounds
    // the stamps that can reach the frame at all.
    const float cap = stroke_radius_cap(box);
    if (r > cap) r = cap;
    const double reach = stroke_reach(r);
    // With x in order, only the points whose segments can reach the box's
    // columns (every stamp lies within the reach of its segment).
    IndexSpan span{0, n};
    LinePoints pts{t.xs, t.ys};
    const auto found = series_span(f.meta, t.xs, n, f.map, box.x0 - reach, box.x1 + reach);
    if (found) span = *found;
    // Many samples to a pixel column: the runs of them stand for themselves
    // by a few samples each. A dashed line keeps every sample: its dashes
    // follow the length of the whole path.
    ColumnPath path;
    if (found && f.meta && f.meta->summaries.columns().count == n && !dashes_of(t, f).dashed &&
        span.last - span.first > MIN_COLUMN_SAMPLES * static_cast<std::size_t>(std::max(box.x1 - box.x0 + 1, 1))) {
        column_path(f.meta->summaries.columns(), t.xs, t.ys, f.map, span, StrokeCells(r), path);
        pts = {path.xs, path.ys, path.chord};
        span = {0, path.xs.size()};
    }
    if (bands == AUTO_BANDS) bands = series_bands(stroke_work(pts, f, span, box), box, 2);
    // A width that is not a number keeps to one band: its covered tests
    // answer from whatever the stroke has set so far.
    if (bands <= 1 || !std::isfinite(r)) return stroke_rows(t, pts, f, r, Rows{}, nullptr, span);

    // Each band strokes the whole line in order, keeping only its rows.
    const PointChunks chunks = chunk_rows(span.last - span.first, true, [&](std::size_t i) {
        return f.map.y_px(static_cast<double>(pts.ys[span.first + i]));
    });
    const std::vector<Rows> parts = split_rows(chunks, box, reach, bands);
    parallel_for(parts.size(), [&](std::size_t b) { stroke_rows(t, pts, f, r, parts[b], &chunks, span); });
}

}  // namespace detail

}  // namespace vexlor_core
