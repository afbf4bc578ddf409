// The 3D scene pass: scene state, depth fade, box, floor, Scatter3d and
// Line3d traces, and the order in which the pass draws everything.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>

#include "raster/discs2d.hpp"
#include "raster/row_bands.hpp"
#include "scene3d/layers3d.hpp"
#include "scene3d/projection_detail.hpp"
#include "scene3d/render3d_detail.hpp"
#include "vexlor_core/draw2d.hpp"
#include "vexlor_core/font.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/legend.hpp"
#include "vexlor_core/numeric.hpp"
#include "vexlor_core/parallel.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/scene3d.hpp"

namespace vexlor_core {

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();

// Sample indices i in [0, n] whose coordinate v0 + (i / n) * dv can lie in
// [lo, hi]; the margin absorbs the f32 rounding of i / n.
bool sample_window(double v0, double dv, double n, double lo, double hi, double& i_lo, double& i_hi) {
    if (dv == 0.0) {
        if (v0 < lo || v0 > hi) return false;
        i_lo = 0.0;
        i_hi = n;
        return true;
    }
    double a = (lo - v0) * n / dv;
    double b = (hi - v0) * n / dv;
    if (a > b) std::swap(a, b);
    const double margin = 2.0 + n * 1e-6;
    i_lo = std::max(0.0, std::floor(a - margin));
    i_hi = std::min(n, std::ceil(b + margin));
    return i_lo <= i_hi;
}

}  // namespace

Rgb Scene3d::fade(Rgb c, float depth) const {
    float t = (depth - dmin) / drange;
    if (std::isnan(t)) t = 0.0f;
    const float a = 0.55f * std::clamp(t, 0.0f, 1.0f);
    const float keep = 1.0f - a;
    return Rgb{trunc_channel(static_cast<float>(c.r) * keep + a * static_cast<float>(FADE_COLOR.r)),
               trunc_channel(static_cast<float>(c.g) * keep + a * static_cast<float>(FADE_COLOR.g)),
               trunc_channel(static_cast<float>(c.b) * keep + a * static_cast<float>(FADE_COLOR.b))};
}

Scene3d make_scene3d(const Plot& plot, std::size_t w, std::size_t h, double scale) {
    Scene3d sc;
    sc.proj = projector(plot, w, h, scale);
    float dmin = INF;
    float dmax = -INF;
    // Each trace's points through the projection of its own origins (the
    // one at hand while the traces go by in order).
    const Trace* at = nullptr;
    Projector proj = sc.proj;
    detail::for_each_visible_extent_point(plot, [&](const Trace& t, P3 p) {
        if (&t != at) at = &t, proj = sc.proj.for_origin(t.origin);
        const float d = proj.view(p)[2];
        if (d < dmin) dmin = d;  // NaN compares false: ignored
        if (d > dmax) dmax = d;
    });
    sc.dmin = dmin;
    const float span = dmax - dmin;
    sc.drange = span > 0.001f ? span : 0.001f;  // also 0.001 for no points (span -inf)
    sc.ms = mark_scale(w);
    sc.selected = plot.selected;
    sc.hovered = plot.hovered;
    return sc;
}

namespace {

// Beyond this many samples a segment no longer steps pixel by pixel in f32
// (and walking it would take forever): such a segment is cut to the frame first.
constexpr double MAX_SAMPLES = 1099511627776.0;  // 2^40

// The part of segment a-b inside [x_lo, x_hi] x [y_lo, y_hi] (Liang-Barsky in
// f64), depth interpolated; none when it misses the box.
std::optional<std::pair<P3, P3>> cut_to_box(P3 a, P3 b, double x_lo, double x_hi, double y_lo, double y_hi) {
    const double ax = a[0], ay = a[1], dx = static_cast<double>(b[0]) - ax, dy = static_cast<double>(b[1]) - ay;
    double t0 = 0.0, t1 = 1.0;
    const auto clip = [&](double p, double q) {
        if (p == 0.0) return q >= 0.0;
        const double r = q / p;
        if (p < 0.0) {
            if (r > t1) return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0) return false;
            t1 = std::min(t1, r);
        }
        return true;
    };
    if (!clip(-dx, ax - x_lo) || !clip(dx, x_hi - ax) || !clip(-dy, ay - y_lo) || !clip(dy, y_hi - ay)) {
        return std::nullopt;
    }
    const double dz = static_cast<double>(b[2]) - a[2];
    const auto point = [&](double t) {
        return P3{static_cast<float>(ax + t * dx), static_cast<float>(ay + t * dy), static_cast<float>(a[2] + t * dz)};
    };
    return std::pair{point(t0), point(t1)};
}

bool finite_xy(const P3& a, const P3& b) {
    return std::isfinite(a[0]) && std::isfinite(a[1]) && std::isfinite(b[0]) && std::isfinite(b[1]);
}

// From this radius on, a disc run works each disc out row by row and writes
// only the pixels no earlier disc of the run took: testing every pixel of
// every disc costs the square of the radius per disc, and a line as wide as
// the frame stamps frame-sized discs along its whole visible length.
constexpr float WIDE_RUN_RADIUS = 16.0f;

// Columns lo..hi of one row that a disc takes within [x0, x1], by the test of
// Framebuffer::disc (dy2: the row's squared f32 distance from the centre);
// false when it takes none. In f32 the test value only grows with
// |x + 0.5 - cx|, so the pixels form one run, which holds the box column
// nearest floor(cx) when it holds any; its ends are guessed from a square
// root and settled by the test.
bool disc_row_run(float cx, float dy2, float r2, std::int32_t x0, std::int32_t x1, std::int32_t& lo, std::int32_t& hi) {
    const auto inside = [&](std::int32_t x) {
        const float d = static_cast<float>(x) + 0.5f - cx;
        return d * d + dy2 <= r2;
    };
    const auto column = [&](double x) {
        return static_cast<std::int32_t>(std::clamp(x, static_cast<double>(x0), static_cast<double>(x1)));
    };
    const std::int32_t xc = column(std::floor(static_cast<double>(cx)));
    if (!inside(xc)) return false;
    const double half = std::sqrt(std::max(static_cast<double>(r2) - dy2, 0.0));
    lo = std::min(column(std::ceil(cx - half - 0.5)), xc);
    hi = std::max(column(std::floor(cx + half - 0.5)), xc);
    while (lo > x0 && inside(lo - 1)) --lo;
    while (!inside(lo)) ++lo;  // stops at xc at the latest
    while (hi < x1 && inside(hi + 1)) ++hi;
    while (!inside(hi)) --hi;
    return true;
}

// The samples of a disc run that can touch a band of rows: sample i, for i
// in first..last, is centred at a + t (dx, dy) with t = i / nf in f32, at
// depth a[2] + t dz; r is the radius every disc is drawn at.
struct RunSamples {
    P3 a;
    float dx, dy, dz, nf, r;
    std::int64_t first, last;

    float t(std::int64_t i) const { return static_cast<float>(i) / nf; }
    // Whether the depths are numbers all along, so that they can be ordered.
    bool depth_ordered(std::optional<float> fixed) const { return fixed || (std::isfinite(a[2]) && std::isfinite(dz)); }
};

// The samples of the run a -> b of radius r that can write in `rows`, none
// when no disc can.
std::optional<RunSamples> run_samples(const Framebuffer& fb, P3 a, P3 b, float r, detail::Rows rows) {
    if (!finite_xy(a, b)) return std::nullopt;
    // Each disc raises its radius to 0.5 (a NaN one too); raised here, the
    // window below is never NaN. Past the cap no disc near the frame adds a
    // pixel, and the cap bounds the samples that can reach the frame at all.
    r = std::min(std::fmax(r, 0.5f), detail::stroke_radius_cap(detail::WriteBox::of(fb)));
    // A disc can touch the frame only when its centre lies within r (+1 for
    // rounding) of it; samples outside that window are never visited, so a
    // segment running far off screen costs what its visible part costs.
    const double reach = static_cast<double>(std::max(r, 0.5f)) + 1.0;
    const double x_lo = -reach, x_hi = static_cast<double>(fb.width()) + reach;
    const double y_lo = -reach, y_hi = static_cast<double>(fb.height()) + reach;
    const float dx = b[0] - a[0];
    const float dy = b[1] - a[1];
    const float nf = std::max(1.0f, std::ceil(std::max(std::fabs(dx), std::fabs(dy))));
    const double n = nf;
    if (!(n <= MAX_SAMPLES)) {
        // Resample the visible piece on its own, one disc per pixel.
        const auto cut = cut_to_box(a, b, x_lo, x_hi, y_lo, y_hi);
        return cut ? run_samples(fb, cut->first, cut->second, r, rows) : std::nullopt;
    }
    double ix0, ix1, iy0, iy1;
    if (!sample_window(a[0], dx, n, x_lo, x_hi, ix0, ix1)) return std::nullopt;
    // Of a band, only the discs that can touch its rows.
    const double row_lo = std::max(y_lo, static_cast<double>(rows.y0) - reach);
    const double row_hi = std::min(y_hi, static_cast<double>(rows.y1) + 1.0 + reach);
    if (!sample_window(a[1], dy, n, row_lo, row_hi, iy0, iy1)) return std::nullopt;
    const double i_lo = std::max(ix0, iy0);
    const double i_hi = std::min(ix1, iy1);
    if (i_lo > i_hi) return std::nullopt;
    return RunSamples{a, dx, dy, b[2] - a[2], nf, r, static_cast<std::int64_t>(i_lo), static_cast<std::int64_t>(i_hi)};
}

// Whether the disc of radius r centred at (cx, cy) takes every pixel of the
// box, by the test of Framebuffer::disc. The test value grows with |dx| and
// with |dy| (every f32 step is monotone), and no pixel of the box lies
// farther from the centre than a corner in either, so the corners decide.
bool disc_covers_box(float cx, float cy, float r, const detail::WriteBox& box) {
    const float r2 = r * r;
    const auto d2 = [](std::int32_t v, float c) {
        const float d = static_cast<float>(v) + 0.5f - c;
        return d * d;
    };
    const float dx2 = std::max(d2(box.x0, cx), d2(box.x1, cx));
    const float dy2 = std::max(d2(box.y0, cy), d2(box.y1, cy));
    return dx2 + dy2 <= r2;
}

// The samples of a disc run with exactly the pixels and depths of stamping
// each with Framebuffer::disc_rows. They are taken in the order of their
// depth, nearest first (f32 steps keep a[2] + t dz monotone in t), so a
// pixel an earlier disc of the run took already holds that depth or a
// nearer one, which a later disc of the same colour can at most write again
// unchanged: only the pixels no earlier disc took are written, and once
// every row of the box is taken the rest add nothing. Each row remembers one
// run of taken columns (a part of all it took is enough to skip by).
void wide_disc_run(Framebuffer& fb, const RunSamples& run, std::optional<float> fixed, Rgb c, detail::Rows rows) {
    const detail::WriteBox box = detail::WriteBox::of(fb, rows);
    if (box.empty()) return;
    const auto nrows = static_cast<std::size_t>(static_cast<std::int64_t>(box.y1) - box.y0 + 1);
    std::vector<std::int32_t> took_lo(nrows, box.x1 + 1), took_hi(nrows, box.x0 - 1);  // lo > hi: none
    std::size_t full_rows = 0;
    const float r = run.r, r2 = r * r;
    const bool rising = fixed || run.dz >= 0.0f;
    for (std::int64_t k = 0; k <= run.last - run.first; ++k) {
        const std::int64_t i = rising ? run.first + k : run.last - k;
        const float t = run.t(i);
        const float cx = run.a[0] + t * run.dx, cy = run.a[1] + t * run.dy;
        const float z = fixed ? *fixed : run.a[2] + t * run.dz;
        const double ylo = std::floor(static_cast<double>(cy) - r) - 1.0;
        const double yhi = std::ceil(static_cast<double>(cy) + r) + 1.0;
        if (yhi < box.y0 || ylo > box.y1) continue;
        const auto ya = static_cast<std::int32_t>(std::max(ylo, static_cast<double>(box.y0)));
        const auto yb = static_cast<std::int32_t>(std::min(yhi, static_cast<double>(box.y1)));
        for (std::int32_t y = ya; y <= yb; ++y) {
            std::int32_t& taken_lo = took_lo[static_cast<std::size_t>(y - box.y0)];
            std::int32_t& taken_hi = took_hi[static_cast<std::size_t>(y - box.y0)];
            if (taken_lo == box.x0 && taken_hi == box.x1) continue;
            const float ddy = static_cast<float>(y) + 0.5f - cy;
            const float dy2 = ddy * ddy;
            if (!(dy2 <= r2)) continue;
            std::int32_t lo, hi;
            if (!disc_row_run(cx, dy2, r2, box.x0, box.x1, lo, hi)) continue;
            const auto write = [&](std::int32_t from, std::int32_t to) {
                if (from <= to) fb.rect_fill(from, y, to, y, c, z);
            };
            if (taken_lo > taken_hi) {
                write(lo, hi);
            } else {
                write(lo, std::min(hi, taken_lo - 1));
                write(std::max(lo, taken_hi + 1), hi);
            }
            if (taken_lo > taken_hi || (lo <= taken_hi + 1 && hi >= taken_lo - 1)) {
                taken_lo = taken_lo > taken_hi ? lo : std::min(lo, taken_lo);
                taken_hi = std::max(hi, taken_hi);
                if (taken_lo == box.x0 && taken_hi == box.x1) ++full_rows;
            } else if (hi - lo > taken_hi - taken_lo) {
                taken_lo = lo, taken_hi = hi;  // apart: keep the longer run
                if (taken_lo == box.x0 && taken_hi == box.x1) ++full_rows;
            }
        }
        if (full_rows == nrows) return;
    }
}

}  // namespace

void project_points(const Projector& proj, std::span<const P3> points, std::vector<P3>& q,
                    std::vector<std::uint8_t>& ok) {
    q.resize(points.size());
    ok.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        ok[i] = detail::finite3(points[i]);
        if (ok[i]) q[i] = proj.project(points[i]);
    }
}

void line_segment(Framebuffer& fb, P3 a, P3 b, Rgb c) { detail::line_segment_rows(fb, a, b, c, detail::Rows{}); }

void detail::line_segment_rows(Framebuffer& fb, P3 a, P3 b, Rgb c, Rows rows) {
    if (!finite_xy(a, b)) return;
    const double len =
        std::max(std::fabs(static_cast<double>(b[0]) - a[0]), std::fabs(static_cast<double>(b[1]) - a[1]));
    if (len <= MAX_SAMPLES) {
        fb.line_rows(a, b, c, rows.y0, rows.y1);
        return;
    }
    const double w = static_cast<double>(fb.width()), h = static_cast<double>(fb.height());
    if (const auto cut = cut_to_box(a, b, -2.0, w + 2.0, -2.0, h + 2.0))
        fb.line_rows(cut->first, cut->second, c, rows.y0, rows.y1);
}

void disc_run(Framebuffer& fb, P3 a, P3 b, float r, Rgb c, std::optional<float> fixed_depth) {
    detail::disc_run_rows(fb, a, b, r, c, fixed_depth, detail::Rows{});
}

void detail::disc_run_rows(Framebuffer& fb, P3 a, P3 b, float r, Rgb c, std::optional<float> fixed_depth, Rows rows) {
    const auto run = run_samples(fb, a, b, r, rows);
    if (!run) return;
    if (run->r >= WIDE_RUN_RADIUS && run->depth_ordered(fixed_depth))
        return wide_disc_run(fb, *run, fixed_depth, c, rows);
    for (std::int64_t i = run->first; i <= run->last; ++i) {
        const float t = run->t(i);
        const float z = fixed_depth ? *fixed_depth : run->a[2] + t * run->dz;
        fb.disc_rows(run->a[0] + t * run->dx, run->a[1] + t * run->dy, z, run->r, c, rows.y0, rows.y1);
    }
}

std::optional<float> detail::disc_run_fill_depth(const Framebuffer& fb, P3 a, P3 b, float r, Rows rows) {
    const auto run = run_samples(fb, a, b, r, rows);
    if (!run || run->r < WIDE_RUN_RADIUS || !run->depth_ordered(std::nullopt)) return std::nullopt;
    const WriteBox box = WriteBox::of(fb, rows);
    if (box.empty()) return std::nullopt;
    // Every other disc of the run lies as deep or deeper.
    const std::int64_t nearest = run->dz >= 0.0f ? run->first : run->last;
    const float t = run->t(nearest);
    if (!disc_covers_box(run->a[0] + t * run->dx, run->a[1] + t * run->dy, run->r, box)) return std::nullopt;
    return run->a[2] + t * run->dz;
}

void draw_box3d(Framebuffer& fb, const Scene3d& sc) {
    const P3& lo = sc.proj.lo;
    const P3& hi = sc.proj.hi;
    std::array<P3, 8> corner;
    for (std::size_t i = 0; i < 8; ++i) {
        corner[i] = sc.proj.project(P3{(i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2]});
    }
    static constexpr std::size_t EDGES[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                                 {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& e : EDGES) line_segment(fb, corner[e[0]], corner[e[1]], BOX_COLOR);
}

void draw_floor3d(Framebuffer& fb, const Scene3d& sc) {
    const P3& lo = sc.proj.lo;
    const P3& hi = sc.proj.hi;
    const float zspan = hi[2] - lo[2];
    const float fz =
        zspan > 1e-9f ? lo[2] - zspan * 0.5f : lo[2] - 0.15f * std::max(std::max(hi[0] - lo[0], hi[1] - lo[1]), 1e-9f);
    const std::array<P3, 4> c{sc.proj.project(P3{lo[0], lo[1], fz}), sc.proj.project(P3{hi[0], lo[1], fz}),
                              sc.proj.project(P3{hi[0], hi[1], fz}), sc.proj.project(P3{lo[0], hi[1], fz})};
    for (std::size_t i = 0; i < 4; ++i) line_segment(fb, c[i], c[(i + 1) % 4], BOX_COLOR);
}

namespace detail {

RowSpan segment_span(P3 a, P3 b, double reach, double area_per_step) {
    if (!finite_xy(a, b)) return {};
    const double ay = a[1], by = b[1];
    // Samples along the segment are placed in f32: a few of its units of
    // the coordinates' size beyond the exact segment, and a pixel of rounding.
    const double pad = reach + 2.0 + (std::fabs(ay) + std::fabs(by)) * 0x1p-20;
    const double len = std::max(std::fabs(static_cast<double>(b[0]) - a[0]), std::fabs(by - ay));
    return {std::min(ay, by) - pad, std::max(ay, by) + pad, (std::min(len, 1e9) + 1.0) * area_per_step};
}

RowSpan mark_span(float cx, float cy, float s) {
    s = std::fmax(s, 0.5f);  // as the mark itself raises it
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(s)) return {};
    // Every shape keeps within 1.3 s of its centre; the rest is rounding.
    const double reach = 1.3 * static_cast<double>(s);
    const double pad = reach + 2.0 + (std::fabs(static_cast<double>(cy)) + reach) * 0x1p-20;
    const double side = std::min(2.0 * reach + 3.0, 1e6);
    return {cy - pad, cy + pad, side * side};
}

namespace {

// Below this much work (pixels tested, about) a frame's layers are drawn in
// one go: handing bands out costs more than it saves.
constexpr double MIN_BAND_WORK = 1 << 16;

// Bandable layers in order, in `bands` bands: cut by the work of each row,
// every band drawing every layer; in one go on the caller when the work is
// small or there is a single worker thread (AUTO_BANDS) or one band is asked.
void draw_bandable(Framebuffer& fb, std::span<const std::unique_ptr<Layer3d>> layers, unsigned bands) {
    const WriteBox box = WriteBox::of(fb);
    if (box.empty() || bands == 1 || (bands == AUTO_BANDS && worker_threads() <= 1)) {
        for (const auto& layer : layers) layer->draw(fb, Rows{});
        return;
    }
    std::vector<double> work(static_cast<std::size_t>(static_cast<std::int64_t>(box.y1) - box.y0 + 1), 0.0);
    for (const auto& layer : layers) layer->plan_rows(box, work);
    if (bands == AUTO_BANDS) {
        double total = 0.0;
        for (const double w : work) total += w;
        bands = total < MIN_BAND_WORK ? 1 : series_bands(static_cast<std::size_t>(std::min(total, 1e18)), box, 2);
    }
    if (bands <= 1) {
        for (const auto& layer : layers) layer->draw(fb, Rows{});
        return;
    }
    const std::vector<Rows> parts = split_by_work(work, box, bands);
    parallel_for(parts.size(), [&](std::size_t b) {
        for (const auto& layer : layers) layer->draw(fb, parts[b]);
    });
}

// ---- Scatter3d ----

class ScatterLayer final : public Layer3d {
public:
    ScatterLayer(Scene3d& sc, const Scatter3d& t)
        : list_(t.points.size()),
          size_px_(static_cast<double>(t.size) * sc.ms),
          ms_(sc.ms),
          color_(t.color),
          points_(t.points.size()) {
        const std::size_t n = t.points.size(), first = sc.node;
        sc.node += n;
        // At most one point of all is selected and one hovered.
        if (sc.selected && sc.selected->is_node() && sc.selected->index - first < n)
            selected_ = sc.selected->index - first;
        if (sc.hovered && sc.hovered->is_node() && sc.hovered->index - first < n) hovered_ = sc.hovered->index - first;
        constexpr std::size_t PIECE = 8192;
        parallel_for((n + PIECE - 1) / PIECE, [&](std::size_t k) {
            for (std::size_t i = k * PIECE; i < std::min(n, (k + 1) * PIECE); ++i) {
                Point& p = points_[i];
                // A missing sample keeps its node number but draws nothing.
                p.ok = detail::finite3(t.points[i]);
                if (!p.ok) continue;
                p.q = sc.proj.project(t.points[i]);
                if (i != selected_ && i != hovered_) p.faded = sc.fade(t.color, p.q[2]);
            }
        });
    }

    void plan_rows(const WriteBox& box, std::vector<double>& work) override {
        const MarkSizeCap cap(box);
        list_.plan_rows(box, work, [&](std::size_t i) { return span(i, cap); });
    }

    void draw(Framebuffer& fb, Rows rows) const override {
        // Capped for the whole frame, as planned: a band draws each mark at
        // the size the others do.
        const MarkSizeCap cap(WriteBox::of(fb));
        BandMarks marks(fb, rows);
        list_.draw(rows, [&](std::size_t i) {
            const Point& p = points_[i];
            if (!p.ok) return;
            const auto [x, y, z] = p.q;
            const float r = cap(size_px_, x, y);
            if (i == selected_) {
                // A white ring around an enlarged point in its own colour.
                marks.mark(x, y, FRONT_DEPTH, r + 2.2f * ms_, Shape::Disc, HIGHLIGHT_COLOR);
                marks.mark(x, y, FRONT_DEPTH, r + 0.6f * ms_, Shape::Disc, color_);
            } else if (i == hovered_) {
                marks.mark(x, y, FRONT_DEPTH, r + 1.2f * ms_, Shape::Disc, HIGHLIGHT_COLOR);
            } else {
                marks.mark(x, y, z, r, Shape::Disc, p.faded);
            }
        });
        marks.flush();
    }

private:
    struct Point {
        P3 q;
        Rgb faded;
        bool ok = false;
    };

    RowSpan span(std::size_t i, const MarkSizeCap& cap) const {
        const Point& p = points_[i];
        if (!p.ok) return {};
        const float r = cap(size_px_, p.q[0], p.q[1]);
        const float s = i == selected_ ? r + 2.2f * ms_ : i == hovered_ ? r + 1.2f * ms_ : r;
        return mark_span(p.q[0], p.q[1], s);
    }

    PrimitiveList list_;
    // The point size in frame pixels, in f64: size x scale can pass the
    // largest f32 (or be infinite) and still draw as the cap.
    double size_px_;
    float ms_;
    Rgb color_;
    std::size_t selected_ = SIZE_MAX, hovered_ = SIZE_MAX;
    std::vector<Point> points_;
};

// ---- Line3d ----

class LineLayer final : public Layer3d {
public:
    LineLayer(const Scene3d& sc, const Line3d& t) : hw_(std::max(t.width * 0.5f * sc.ms, 0.5f)) {
        if (t.points.size() < 2) return;
        bool have_prev = false;
        P3 prev{};
        for (const P3& p : t.points) {
            if (!detail::finite3(p)) {
                have_prev = false;  // a missing point breaks the line
                continue;
            }
            const P3 q = sc.proj.project(p);
            if (have_prev) segments_.push_back({prev, q, sc.fade(t.color, (prev[2] + q[2]) * 0.5f)});
            prev = q;
            have_prev = true;
        }
        list_ = PrimitiveList(segments_.size());
    }

    void plan_rows(const WriteBox& box, std::vector<double>& work) override {
        list_.plan_rows(box, work, [&](std::size_t i) { return span(i); });
    }

    void draw(Framebuffer& fb, Rows rows) const override {
        // Segments that write one depth to every pixel of the rows (a line
        // wider than the frame) are gathered into one fill.
        BandFill fill;
        list_.draw(rows, [&](std::size_t i) {
            const Segment& s = segments_[i];
            if (hw_ <= 0.75f) return line_segment_rows(fb, s.a, s.b, s.c, rows);
            if (const auto z = disc_run_fill_depth(fb, s.a, s.b, hw_, rows)) return fill.add(*z, s.c);
            fill.write(fb, rows);
            disc_run_rows(fb, s.a, s.b, hw_, s.c, std::nullopt, rows);
        });
        fill.write(fb, rows);
    }

private:
    struct Segment {
        P3 a, b;
        Rgb c;
    };

    RowSpan span(std::size_t i) const {
        const Segment& s = segments_[i];
        if (hw_ <= 0.75f) return segment_span(s.a, s.b, 1.0, 1.0);
        const double r = hw_;
        return segment_span(s.a, s.b, r + 1.0, (2.0 * r + 1.0) * (2.0 * r + 1.0));
    }

    float hw_;
    std::vector<Segment> segments_;
    PrimitiveList list_;
};

}  // namespace

std::unique_ptr<Layer3d> scatter_layer(Scene3d& sc, const Scatter3d& t) {
    return std::make_unique<ScatterLayer>(sc, t);
}

std::unique_ptr<Layer3d> line_layer(const Scene3d& sc, const Line3d& t) { return std::make_unique<LineLayer>(sc, t); }

void draw_layers(Framebuffer& fb, std::span<const std::unique_ptr<Layer3d>> layers, unsigned bands) {
    std::size_t i = 0;
    while (i < layers.size()) {
        if (!layers[i]->bandable()) {
            layers[i++]->draw(fb, Rows{});
            continue;
        }
        std::size_t j = i;
        while (j < layers.size() && layers[j]->bandable()) ++j;
        draw_bandable(fb, layers.subspan(i, j - i), bands);
        i = j;
    }
}

}  // namespace detail

namespace {

void draw_one_layer(Framebuffer& fb, std::unique_ptr<detail::Layer3d> layer, unsigned bands) {
    const std::unique_ptr<detail::Layer3d> layers[] = {std::move(layer)};
    detail::draw_layers(fb, layers, bands);
}

}  // namespace

void draw_scatter3d(Framebuffer& fb, Scene3d& sc, const Scatter3d& t, unsigned bands) {
    draw_one_layer(fb, detail::scatter_layer(sc, t), bands);
}

void draw_line3d(Framebuffer& fb, const Scene3d& sc, const Line3d& t, unsigned bands) {
    draw_one_layer(fb, detail::line_layer(sc, t), bands);
}

void draw_graph3d(Framebuffer& fb, Scene3d& sc, const Graph3d& t, unsigned bands) {
    draw_one_layer(fb, detail::graph_layer(sc, t), bands);
}

void draw_surface3d(Framebuffer& fb, const Scene3d& sc, const Surface3d& t, unsigned bands) {
    draw_one_layer(fb, detail::surface_layer(sc, t), bands);
}

void draw_mesh3d(Framebuffer& fb, const Scene3d& sc, const Mesh3d& t, unsigned bands) {
    draw_one_layer(fb, detail::mesh_layer(sc, t), bands);
}

bool draw_traces3d(Framebuffer& fb, Scene3d& sc, const Plot& plot, unsigned bands) {
    // The flat node and edge numbers each shown trace starts from: hidden
    // and muted traces keep theirs too.
    std::vector<std::pair<std::size_t, Scene3d>> shown;
    bool surface_drawn = false;
    for (std::size_t t = 0; t < plot.traces.size(); ++t) {
        const Trace& tr = plot.traces[t];
        // 2D kinds have no place in a 3D scene.
        const bool drawn = plot.is_shown(t) && tr.is_3d();
        if (drawn) {
            shown.emplace_back(t, sc);
            shown.back().second.proj = sc.proj.for_origin(tr.origin);
        }
        if (const auto* s = tr.as<Scatter3d>()) {
            sc.node += s->points.size();
        } else if (const auto* g = tr.as<Graph3d>()) {
            sc.node += g->positions.size();
            sc.edge += g->edges.size();
        }
        surface_drawn = surface_drawn || (drawn && tr.as<Surface3d>());
    }
    // Each trace is worked out on its own (a layer takes what it needs of
    // its scene state), so the traces are worked out side by side.
    detail::Layers3d layers(shown.size());
    parallel_for(shown.size(), [&](std::size_t k) {
        Scene3d& local = shown[k].second;
        const Trace& tr = plot.traces[shown[k].first];
        if (const auto* s = tr.as<Scatter3d>()) {
            layers[k] = detail::scatter_layer(local, *s);
        } else if (const auto* g = tr.as<Graph3d>()) {
            layers[k] = detail::graph_layer(local, *g);
        } else if (const auto* l = tr.as<Line3d>()) {
            layers[k] = detail::line_layer(local, *l);
        } else if (const auto* sf = tr.as<Surface3d>()) {
            layers[k] = detail::surface_layer(local, *sf);
        } else if (const auto* m = tr.as<Mesh3d>()) {
            layers[k] = detail::mesh_layer(local, *m);
        }
    });
    detail::draw_layers(fb, layers, bands);
    return surface_drawn;
}

void detail::render_3d_into(const Plot& plot, Framebuffer& fb, std::size_t w, std::size_t h, double scale,
                            std::int32_t legend_grid) {
    fb.reset(w, h);
    if (plot.canvas) {
        // Painted and marked drawn, but at depth +inf so everything covers it.
        fb.rect_fill(0, 0, static_cast<std::int32_t>(std::min<std::size_t>(fb.width(), INT32_MAX)) - 1,
                     static_cast<std::int32_t>(std::min<std::size_t>(fb.height(), INT32_MAX)) - 1, *plot.canvas, INF);
    }
    Scene3d sc = make_scene3d(plot, w, h, scale);
    if (plot.show_box) draw_box3d(fb, sc);
    const bool surface_drawn = draw_traces3d(fb, sc, plot);
    if (surface_drawn && plot.show_box) draw_floor3d(fb, sc);

    // The legend of a 3D frame sits in front of everything.
    draw_legend(plot, fb, legend_box_3d(plot, w, h, legend_grid), FRONT_DEPTH);
}

}  // namespace vexlor_core
