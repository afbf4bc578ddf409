// Outline and bitmap text. The outline path is a chain of stages joined by
// plain data: code points -> glyph numbers -> placed points -> flattened edges
// -> per-row coverage -> pixels. All geometry is f32 in frame pixels, computed
// in a fixed order so that every caller gets the same pixels.
#include "vexlor_core/font.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "vexlor_core/glyphs.hpp"
#include "vexlor_core/numeric.hpp"
#include "vexlor_core/utf8.hpp"

namespace vexlor_core::font {

namespace {

using glyphs::CONTOUR_ENDS;
using glyphs::GlyphPoint;
using glyphs::GLYPHS;
using glyphs::POINTS;

struct Point {
    float x, y;
};

struct Crossing {
    float x;
    std::int32_t winding;
};

// Buffers reused by every glyph of one call.
struct Scratch {
    std::vector<Edge> edges;
    std::vector<std::uint32_t> span_of_edge;  // per edge: first and end sub-scanline, packed
    std::vector<std::uint32_t> offsets;       // per sub-scanline: start of its crossings
    std::vector<float> sub_y;                 // per sub-scanline: its y
    std::vector<Crossing> crossings;          // grouped by sub-scanline
    std::vector<float> coverage;
};

// Font units (cap height) per size: 'size' pixels per 800 units.
constexpr float UNITS_PER_SIZE = 800.0f;
constexpr float ADVANCE_UNITS = 700.0f;
// Extent of every stored outline in font units; control points included, so
// a flattened glyph never leaves this box.
constexpr float FONT_X_MIN = 23.0f, FONT_X_MAX = 677.0f;
constexpr float FONT_Y_MIN = -216.0f, FONT_Y_MAX = 920.0f;
// The bitmap face's characters fall back to the outline font at this size,
// which advances exactly 6 pixels.
constexpr float BITMAP_FALLBACK_SIZE = 48.0f / 7.0f;
constexpr std::int64_t BITMAP_ADVANCE = 6;

// Inclusive rectangle of pixels a write can reach: the frame, cut by the clip.
struct Visible {
    std::int64_t x0, y0, x1, y1;
    bool empty() const { return x0 > x1 || y0 > y1; }
};

Visible visible_area(const Framebuffer& fb) {
    Visible v{0, 0, static_cast<std::int64_t>(fb.width()) - 1, static_cast<std::int64_t>(fb.height()) - 1};
    if (fb.clip) {
        v.x0 = std::max<std::int64_t>(v.x0, fb.clip->x0);
        v.y0 = std::max<std::int64_t>(v.y0, fb.clip->y0);
        v.x1 = std::min<std::int64_t>(v.x1, fb.clip->x1);
        v.y1 = std::min<std::int64_t>(v.y1, fb.clip->y1);
    }
    return v;
}

void add_line(std::vector<Edge>& out, Point a, Point b) { out.push_back({a.x, a.y, b.x, b.y}); }

// Bezier weights (1 - t)^2, 2 (1 - t) t and t^2 at t = j / n for n = 1..16
// and j = 1..n, computed once with the same f32 operations a direct
// evaluation would use.
struct BezierWeights {
    float a, b, d;
};

const std::array<BezierWeights, 136>& bezier_weights() {
    static const std::array<BezierWeights, 136> table = [] {
        std::array<BezierWeights, 136> w{};
        std::size_t i = 0;
        for (int n = 1; n <= 16; ++n) {
            for (int j = 1; j <= n; ++j) {
                const float t = static_cast<float>(j) / static_cast<float>(n);
                const float u = 1.0f - t;
                w[i++] = {u * u, 2.0f * u * t, t * t};
            }
        }
        return w;
    }();
    return table;
}

// The quadratic p0 -> c -> p1 as n straight edges, n from the control
// polygon's length: ceil(sqrt(0.4 L)) clamped to 1..16.
void add_quadratic(std::vector<Edge>& out, Point p0, Point c, Point p1) {
    const float len = std::fabs(c.x - p0.x) + std::fabs(c.y - p0.y) + std::fabs(p1.x - c.x) + std::fabs(p1.y - c.y);
    const float root = std::ceil(std::sqrt(0.4f * len));
    int n = 1;  // also for a NaN length
    if (root >= 16.0f) {
        n = 16;
    } else if (root >= 1.0f) {
        n = static_cast<int>(root);
    }
    const BezierWeights* w = bezier_weights().data() + n * (n - 1) / 2;
    Point prev = p0;
    for (int j = 0; j < n; ++j) {
        const Point p{w[j].a * p0.x + w[j].b * c.x + w[j].d * p1.x, w[j].a * p0.y + w[j].b * c.y + w[j].d * p1.y};
        add_line(out, prev, p);
        prev = p;
    }
}

Point midpoint(Point a, Point b) { return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f}; }

// Bounding box minimum/maximum that skips NaN: a NaN end point neither widens
// nor poisons the box.
float min_skip_nan(float acc, float v) { return v < acc ? v : acc; }
float max_skip_nan(float acc, float v) { return v > acc ? v : acc; }

struct Box {
    float x0, y0, x1, y1;
};

Box edge_box(std::span<const Edge> edges) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    Box b{inf, inf, -inf, -inf};
    for (const Edge& e : edges) {
        b.x0 = min_skip_nan(min_skip_nan(b.x0, e.x0), e.x1);
        b.y0 = min_skip_nan(min_skip_nan(b.y0, e.y0), e.y1);
        b.x1 = max_skip_nan(max_skip_nan(b.x1, e.x0), e.x1);
        b.y1 = max_skip_nan(max_skip_nan(b.y1, e.y0), e.y1);
    }
    return b;
}

float sub_scanline(std::int64_t row, int j) { return static_cast<float>(row) + (static_cast<float>(j) + 0.5f) * 0.25f; }

Crossing crossing_of(const Edge& e, float sy) {
    return {e.x0 + (e.x1 - e.x0) * (sy - e.y0) / (e.y1 - e.y0), e.y0 < e.y1 ? 1 : -1};
}

// Order of crossings: the total order of f32. Plain `<` agrees with it except
// for NaN and for -0 against +0; the latter only swaps two equal positions,
// which cannot change a span (spans need x(i) < x(i+1)).
bool crossing_before(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return total_less(a, b);
    return a < b;
}

// Stable insertion sort by x; crossing lists are short.
void sort_crossings(std::span<Crossing> xs) {
    for (std::size_t i = 1; i < xs.size(); ++i) {
        const Crossing c = xs[i];
        std::size_t j = i;
        while (j > 0 && crossing_before(c.x, xs[j - 1].x)) {
            xs[j] = xs[j - 1];
            --j;
        }
        xs[j] = c;
    }
}

// Column range of one fill: coverage cell m is column lo + m. Columns c0 and
// c1 are the bounding box's; lo and hi cut them to the visible area, which
// changes no written pixel.
struct Columns {
    std::int64_t c0, c1;  // floor(min x), ceil(max x)
    std::int64_t lo, hi;  // visible columns, inclusive
};

// Adds the span's horizontal overlap with every column it touches, a quarter
// per sub-scanline. Returns the first and one past the last column touched.
void accumulate_span(float xa, float xb, const Columns& cols, std::vector<float>& coverage, std::int64_t& touched_lo,
                     std::int64_t& touched_hi) {
    // from = max(floor(xa), c0, lo) and to = min(ceil(xb), c1, hi + 1); lo >= c0
    // already, and both ends stay within [lo, cap], so no integer conversion
    // can overflow. xa < xb, so neither is NaN.
    // Inside (lo, cap) both values are positive (lo >= 0), so truncation is
    // the floor and truncation plus a step the ceiling.
    const std::int64_t cap = std::min(cols.c1, cols.hi + 1);
    const double a = xa, b = xb;
    std::int64_t from = cols.lo;
    if (a > static_cast<double>(cols.lo)) from = a >= static_cast<double>(cap) ? cap : static_cast<std::int64_t>(a);
    std::int64_t to = cap;
    if (b < static_cast<double>(cap)) {
        if (b <= static_cast<double>(cols.lo)) {
            to = cols.lo;
        } else {
            to = static_cast<std::int64_t>(b);
            if (static_cast<double>(to) < b) ++to;
        }
    }
    if (from >= to) return;
    const auto partial = [&](std::int64_t l) {
        const float fl = static_cast<float>(l);
        const float overlap = std::min(xb, fl + 1.0f) - std::max(xa, fl);
        if (overlap > 0.0f) coverage[static_cast<std::size_t>(l - cols.lo)] += overlap * 0.25f;
    };
    touched_lo = std::min(touched_lo, from);
    touched_hi = std::max(touched_hi, to);
    // Columns strictly between the end columns lie wholly inside the span
    // (from + 1 > xa, to - 1 < xb), where the overlap is exactly 1 as long as
    // column numbers are exact in f32.
    constexpr std::int64_t exact_f32_int = std::int64_t{1} << 24;
    if (to > exact_f32_int) {
        for (std::int64_t l = from; l < to; ++l) partial(l);
        return;
    }
    partial(from);
    float* inner = coverage.data() + (from + 1 - cols.lo);
    for (std::int64_t l = from + 1; l < to - 1; ++l) *inner++ += 0.25f;
    if (to - 1 > from) partial(to - 1);
}

// Walks sorted crossings with a running winding sum; every span with a
// non-zero sum is inside.
void accumulate_crossings(std::span<const Crossing> xs, const Columns& cols, std::vector<float>& coverage,
                          std::int64_t& touched_lo, std::int64_t& touched_hi) {
    std::int32_t sum = 0;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        sum += xs[i].winding;
        if (sum != 0 && xs[i].x < xs[i + 1].x) {
            accumulate_span(xs[i].x, xs[i + 1].x, cols, coverage, touched_lo, touched_hi);
        }
    }
}

std::uint8_t mix_channel(std::uint8_t under, std::uint8_t over, float alpha) {
    const float b = static_cast<float>(under);
    return round_channel(b + (static_cast<float>(over) - b) * alpha);
}

// Writes the covered pixels of one row between columns [from, to).
void write_row(Framebuffer& fb, std::int64_t row, std::int64_t from, std::int64_t to, const Columns& cols,
               const std::vector<float>& coverage, float depth, Rgb color, std::optional<Rgb> blend) {
    const auto y = static_cast<std::int32_t>(row);
    for (std::int64_t l = from; l < to; ++l) {
        const float v = coverage[static_cast<std::size_t>(l - cols.lo)];
        if (!(v > 0.002f)) continue;
        const float alpha = std::min(v, 1.0f);
        const auto x = static_cast<std::int32_t>(l);
        if (blend) {
            if (!(alpha > 0.02f)) continue;
            fb.put(x, y, depth,
                   Rgb{mix_channel(blend->r, color.r, alpha), mix_channel(blend->g, color.g, alpha),
                       mix_channel(blend->b, color.b, alpha)});
        } else if (alpha >= 0.5f) {
            fb.put(x, y, depth, color);
        }
    }
}

// Common set-up of both fills: the bounding box cut to the visible area.
// Returns false when nothing can be written.
bool fill_bounds(const Framebuffer& fb, std::span<const Edge> edges, Columns& cols, std::int64_t& r_lo,
                 std::int64_t& r_hi) {
    if (edges.empty()) return false;
    const Box box = edge_box(edges);
    if (!std::isfinite(box.x0) || !std::isfinite(box.y0)) return false;
    const Visible vis = visible_area(fb);
    if (vis.empty()) return false;
    cols.c0 = floor_i32(box.x0);
    cols.c1 = ceil_i32(box.x1);
    cols.lo = std::max(cols.c0, vis.x0);
    cols.hi = std::min(cols.c1, vis.x1);
    r_lo = std::max<std::int64_t>(floor_i32(box.y0), vis.y0);
    r_hi = std::min<std::int64_t>(ceil_i32(box.y1), vis.y1);
    return cols.lo <= cols.hi && r_lo <= r_hi;
}

// Sub-scanline q of a fill counts from the first visible row: row
// r_lo + q / 4, part q % 4. Non-decreasing in q.
float sub_scanline_at(std::int64_t r_lo, std::uint32_t q) {
    return sub_scanline(r_lo + q / 4, static_cast<int>(q % 4));
}

// First sub-scanline q in [0, n] with sy(q) >= y (n when none). While row
// numbers stay below 2^21, sy(q) = r_lo + 0.125 + q / 4 exactly in f32, so
// the answer is a ceiling computed exactly in f64; beyond that, a search.
std::uint32_t first_at_or_below(float y, std::int64_t r_lo, std::uint32_t n, bool exact_grid) {
    if (exact_grid) {
        const double v = (static_cast<double>(y) - static_cast<double>(r_lo) - 0.125) * 4.0;
        if (!(v > 0.0)) return 0;
        if (v >= static_cast<double>(n)) return n;
        auto q = static_cast<std::uint32_t>(v);  // v > 0: truncation is the floor
        return static_cast<double>(q) < v ? q + 1 : q;
    }
    std::uint32_t q = 0;
    while (q < n && sub_scanline_at(r_lo, q) < y) ++q;
    return q;
}

// Scanline fill by buckets: every edge puts its crossing into each
// sub-scanline it spans (top <= sy < bottom), in edge order, so each bucket
// holds exactly the crossings that testing every edge would collect, in the
// same order; the pixels equal fill_reference's.
void fill_fast(Framebuffer& fb, std::span<const Edge> edges, float depth, Rgb color, std::optional<Rgb> blend,
               Scratch& s) {
    Columns cols{};
    std::int64_t r_lo = 0, r_hi = 0;
    if (!fill_bounds(fb, edges, cols, r_lo, r_hi)) return;
    const auto n_sub = static_cast<std::uint32_t>((r_hi - r_lo + 1) * 4);
    const bool exact_grid = r_lo >= 0 && r_hi < (std::int64_t{1} << 21);
    s.sub_y.resize(n_sub);
    for (std::uint32_t q = 0; q < n_sub; ++q) s.sub_y[q] = sub_scanline_at(r_lo, q);

    // Count crossings per sub-scanline through a difference array.
    s.span_of_edge.assign(edges.size() * 2, 0);
    s.offsets.assign(n_sub + 1, 0);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const Edge& e = edges[i];
        const float top = std::min(e.y0, e.y1);
        const float bottom = std::max(e.y0, e.y1);
        if (!(top < bottom)) continue;  // horizontal or NaN: never crosses
        const std::uint32_t qa = first_at_or_below(top, r_lo, n_sub, exact_grid);
        const std::uint32_t qb = first_at_or_below(bottom, r_lo, n_sub, exact_grid);
        s.span_of_edge[2 * i] = qa;
        s.span_of_edge[2 * i + 1] = qb;
        if (qa < qb) {
            ++s.offsets[qa];
            --s.offsets[qb];
        }
    }
    // Difference array -> counts -> start offsets.
    std::uint32_t running = 0, start = 0;
    for (std::uint32_t q = 0; q <= n_sub; ++q) {
        running += s.offsets[q];
        s.offsets[q] = start;
        start += running;
    }
    s.crossings.resize(start);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        for (std::uint32_t q = s.span_of_edge[2 * i]; q < s.span_of_edge[2 * i + 1]; ++q) {
            // offsets[q] is the write cursor of bucket q.
            s.crossings[s.offsets[q]++] = crossing_of(edges[i], s.sub_y[q]);
        }
    }
    // Now offsets[q] is the end of bucket q, which starts where bucket q - 1 ends.

    s.coverage.assign(static_cast<std::size_t>(cols.hi - cols.lo + 1), 0.0f);
    for (std::uint32_t row = 0; row * 4 < n_sub; ++row) {
        std::int64_t touched_lo = std::numeric_limits<std::int64_t>::max();
        std::int64_t touched_hi = std::numeric_limits<std::int64_t>::min();
        for (std::uint32_t q = row * 4; q < row * 4 + 4; ++q) {
            const std::uint32_t begin = q == 0 ? 0 : s.offsets[q - 1];
            const std::uint32_t end = s.offsets[q];
            if (end - begin < 2) continue;
            const std::span<Crossing> bucket(s.crossings.data() + begin, end - begin);
            sort_crossings(bucket);
            accumulate_crossings(bucket, cols, s.coverage, touched_lo, touched_hi);
        }
        if (touched_lo < touched_hi) {
            write_row(fb, r_lo + row, touched_lo, touched_hi, cols, s.coverage, depth, color, blend);
            std::fill(s.coverage.begin() + (touched_lo - cols.lo), s.coverage.begin() + (touched_hi - cols.lo), 0.0f);
        }
    }
}

// Pen origin and scale of one outline glyph, then its edges and fill.
void draw_glyph(Framebuffer& fb, int glyph, float ox, float oy, float k, bool rotated, float depth, Rgb color,
                std::optional<Rgb> blend, const Visible& vis, Scratch& s) {
    if (GLYPHS[static_cast<std::size_t>(glyph)].contours == 0) return;
    // The outline (control points included) stays inside the font box, so a
    // glyph whose placed box misses the visible area cannot write a pixel.
    // The 2-pixel margin covers f32 rounding of the placed points.
    float ax, bx, ay, by;
    if (!rotated) {
        ax = ox + FONT_X_MIN * k, bx = ox + FONT_X_MAX * k;
        ay = oy - FONT_Y_MAX * k, by = oy - FONT_Y_MIN * k;
    } else {
        ax = ox - FONT_Y_MAX * k, bx = ox - FONT_Y_MIN * k;
        ay = oy - FONT_X_MAX * k, by = oy - FONT_X_MIN * k;
    }
    const float xmin = std::min(ax, bx), xmax = std::max(ax, bx);
    const float ymin = std::min(ay, by), ymax = std::max(ay, by);
    if (xmax < static_cast<float>(vis.x0) - 2.0f || xmin > static_cast<float>(vis.x1) + 3.0f ||
        ymax < static_cast<float>(vis.y0) - 2.0f || ymin > static_cast<float>(vis.y1) + 3.0f) {
        return;
    }
    s.edges.clear();
    detail::flatten_glyph(static_cast<std::size_t>(glyph), ox, oy, k, rotated, s.edges);
    fill_fast(fb, s.edges, depth, color, blend, s);
}

bool fits_i32(std::int64_t v) {
    return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// The 5 x 7 face, 6 pixels per character; characters it lacks come from the
// outline font at the size that advances 6 pixels.
void draw_bitmap(Framebuffer& fb, std::int32_t x, std::int32_t y, std::string_view text, float depth, Rgb color,
                 bool rotated) {
    const Visible vis = visible_area(fb);
    if (vis.empty()) return;
    Scratch s;
    std::size_t pos = 0;
    for (std::int64_t i = 0; pos < text.size(); ++i) {
        const char32_t c = next_scalar(text, pos);
        const std::int64_t offset = BITMAP_ADVANCE * i;
        if (c >= 0x20 && c <= 0x7E) {
            const auto& columns = BITMAP_5X7[c - 0x20];
            const auto& below = BITMAP_DESCENDERS[c - 0x20];
            for (std::int64_t col = 0; col < 5; ++col) {
                // Rows 0-6 of the cell, then 7-8 under the baseline.
                const unsigned bits = columns[static_cast<std::size_t>(col)] |
                                      static_cast<unsigned>(below[static_cast<std::size_t>(col)]) << 7;
                for (std::int64_t k = 0; k < 9; ++k) {
                    if (((bits >> k) & 1u) == 0) continue;
                    const std::int64_t px = rotated ? x + k : x + offset + col;
                    const std::int64_t py = rotated ? y - offset - col : y + k;
                    if (fits_i32(px) && fits_i32(py)) {
                        fb.put(static_cast<std::int32_t>(px), static_cast<std::int32_t>(py), depth, color);
                    }
                }
            }
            continue;
        }
        const int glyph = glyphs::glyph_number(c);
        if (glyph < 0) continue;
        // As if drawn alone at (x + 6i, y), or (x, y - 6i) rotated.
        const std::int64_t gx = rotated ? x : x + offset;
        const std::int64_t gy = rotated ? y - offset : y;
        if (!fits_i32(gx) || !fits_i32(gy)) continue;
        const float size = BITMAP_FALLBACK_SIZE;
        const float k = size / UNITS_PER_SIZE;
        const float ox = rotated ? static_cast<float>(gx) + size : static_cast<float>(gx);
        const float oy = rotated ? static_cast<float>(gy) : static_cast<float>(gy) + size;
        draw_glyph(fb, glyph, ox, oy, k, rotated, depth, color, std::nullopt, vis, s);
    }
}

float text_scale_size(std::int32_t scale) { return 6.0f * static_cast<float>(scale) * 800.0f / 700.0f; }

}  // namespace

void draw(Framebuffer& fb, std::int32_t x, std::int32_t y, std::string_view text, float size, float depth, Rgb color,
          std::optional<Rgb> blend, bool rotated) {
    if (text.empty() || !std::isfinite(size)) return;
    const Visible vis = visible_area(fb);
    if (vis.empty()) return;
    const float k = size / UNITS_PER_SIZE;
    const float advance = ADVANCE_UNITS * k;
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    Scratch s;
    std::size_t pos = 0;
    for (std::size_t i = 0; pos < text.size(); ++i) {
        const int glyph = glyphs::glyph_number(next_scalar(text, pos));
        if (glyph < 0) continue;  // no glyph: an empty advance
        const float step = static_cast<float>(i) * advance;
        const float ox = rotated ? fx + size : fx + step;
        const float oy = rotated ? fy - step : fy + size;
        draw_glyph(fb, glyph, ox, oy, k, rotated, depth, color, blend, vis, s);
    }
}

void draw_text(Framebuffer& fb, std::int32_t x, std::int32_t y, std::string_view text, std::int32_t scale, float depth,
               Rgb color) {
    if (scale >= 2) {
        draw(fb, x, y, text, text_scale_size(scale), depth, color, std::nullopt, false);
    } else {
        draw_bitmap(fb, x, y, text, depth, color, false);
    }
}

void draw_text_rot90(Framebuffer& fb, std::int32_t x, std::int32_t y, std::string_view text, std::int32_t scale,
                     float depth, Rgb color) {
    if (scale >= 2) {
        draw(fb, x, y, text, text_scale_size(scale), depth, color, std::nullopt, true);
    } else {
        draw_bitmap(fb, x, y, text, depth, color, true);
    }
}

void fill(Framebuffer& fb, std::span<const Edge> edges, float depth, Rgb color, std::optional<Rgb> blend) {
    if (edges.empty()) return;
    Scratch s;
    fill_fast(fb, edges, depth, color, blend, s);
}

namespace detail {

void flatten_glyph(std::size_t glyph, float ox, float oy, float k, bool rotated, std::vector<Edge>& out) {
    if (glyph >= GLYPHS.size()) return;
    const glyphs::Glyph& g = GLYPHS[glyph];
    const auto place = [&](const GlyphPoint& p) -> Point {
        const float fx = static_cast<float>(p.x);
        const float fy = static_cast<float>(p.y);
        if (rotated) return {ox - fy * k, oy - fx * k};
        return {ox + fx * k, oy - fy * k};
    };
    std::size_t begin = 0;
    for (std::size_t c = 0; c < g.contours; ++c) {
        const std::size_t end = CONTOUR_ENDS[g.first_contour + c];
        if (end <= begin || g.first_point + end > POINTS.size()) {
            begin = std::max(begin, end);
            continue;  // a contour without points
        }
        const GlyphPoint* pts = POINTS.data() + g.first_point + begin;
        const std::size_t n = end - begin;
        begin = end;

        // Start on the first point when it is on the curve, else on the last,
        // else halfway between the two control points.
        Point start;
        std::size_t walk_from = 0;
        if (pts[0].on_curve) {
            start = place(pts[0]);
            walk_from = 1;
        } else if (pts[n - 1].on_curve) {
            start = place(pts[n - 1]);
        } else {
            start = midpoint(place(pts[n - 1]), place(pts[0]));
        }

        Point current = start;
        Point control{};
        bool pending = false;
        for (std::size_t i = walk_from; i < n; ++i) {
            const Point p = place(pts[i]);
            if (pts[i].on_curve) {
                if (pending) {
                    add_quadratic(out, current, control, p);
                } else {
                    add_line(out, current, p);
                }
                current = p;
                pending = false;
            } else {
                if (pending) {
                    // Two control points in a row imply the on-curve point between them.
                    const Point m = midpoint(control, p);
                    add_quadratic(out, current, control, m);
                    current = m;
                }
                control = p;
                pending = true;
            }
        }
        if (pending) {
            add_quadratic(out, current, control, start);
        } else {
            add_line(out, current, start);
        }
    }
}

void fill_reference(Framebuffer& fb, std::span<const Edge> edges, float depth, Rgb color, std::optional<Rgb> blend) {
    Columns cols{};
    std::int64_t r_lo = 0, r_hi = 0;
    if (!fill_bounds(fb, edges, cols, r_lo, r_hi)) return;
    std::vector<float> coverage(static_cast<std::size_t>(cols.hi - cols.lo + 1));
    std::vector<Crossing> xs;
    for (std::int64_t r = r_lo; r <= r_hi; ++r) {
        std::fill(coverage.begin(), coverage.end(), 0.0f);
        std::int64_t touched_lo = std::numeric_limits<std::int64_t>::max();
        std::int64_t touched_hi = std::numeric_limits<std::int64_t>::min();
        for (int j = 0; j < 4; ++j) {
            const float sy = sub_scanline(r, j);
            xs.clear();
            for (const Edge& e : edges) {
                if (std::min(e.y0, e.y1) <= sy && sy < std::max(e.y0, e.y1)) xs.push_back(crossing_of(e, sy));
            }
            if (xs.size() < 2) continue;
            std::stable_sort(xs.begin(), xs.end(),
                             [](const Crossing& a, const Crossing& b) { return total_less(a.x, b.x); });
            std::int32_t sum = 0;
            for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
                sum += xs[i].winding;
                if (sum == 0 || !(xs[i].x < xs[i + 1].x)) continue;
                const float xa = xs[i].x, xb = xs[i + 1].x;
                // Columns outside the visible ones are never written, so the
                // walk is cut to them.
                const std::int64_t from = std::max({static_cast<std::int64_t>(floor_i32(xa)), cols.c0, cols.lo});
                const std::int64_t to = std::min({static_cast<std::int64_t>(ceil_i32(xb)), cols.c1, cols.hi + 1});
                for (std::int64_t l = from; l < to; ++l) {
                    const float fl = static_cast<float>(l);
                    const float overlap = std::min(xb, fl + 1.0f) - std::max(xa, fl);
                    if (overlap > 0.0f) coverage[static_cast<std::size_t>(l - cols.lo)] += overlap * 0.25f;
                    touched_lo = std::min(touched_lo, l);
                    touched_hi = std::max(touched_hi, l + 1);
                }
            }
        }
        if (touched_lo < touched_hi) write_row(fb, r, cols.lo, cols.hi + 1, cols, coverage, depth, color, blend);
    }
}

}  // namespace detail

std::uint32_t text_scale_2d(std::size_t h) {
    // One step of text scale per 240 rows of frame, from 1 to 4.
    constexpr float ROWS_PER_STEP = 240.0f;
    constexpr float MAX_SCALE = 4.0f;
    const float hf = static_cast<float>(std::max<std::size_t>(h, 1));
    const float r = std::round(hf / ROWS_PER_STEP);
    return static_cast<std::uint32_t>(std::clamp(r, 1.0f, MAX_SCALE));
}

}  // namespace vexlor_core::font
