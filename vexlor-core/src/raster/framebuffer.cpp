#include "vexlor_core/framebuffer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "vexlor_core/fatal.hpp"
#include "vexlor_core/numeric.hpp"
#include "vexlor_core/parallel.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vexlor_core {

namespace {

// The writable pixel box: the frame cut by the clip rectangle (inclusive).
struct Box {
    std::int32_t x0, y0, x1, y1;
    bool empty() const { return x0 > x1 || y0 > y1; }
};

bool finite(float v) { return std::isfinite(v); }

// Clamps an inclusive candidate range [lo, hi] (given as doubles so that huge
// values cannot overflow) to [min, max]; returns false when nothing is left.
bool clamp_range(double lo, double hi, std::int32_t min, std::int32_t max, std::int32_t& out_lo, std::int32_t& out_hi) {
    if (!(lo <= hi)) return false;
    if (hi < min || lo > max) return false;
    out_lo = lo < min ? min : static_cast<std::int32_t>(lo);
    out_hi = hi > max ? max : static_cast<std::int32_t>(hi);
    return out_lo <= out_hi;
}

constexpr float COS36 = 0.809017f;
constexpr float SIN36 = 0.5877852f;
constexpr float TWO_PI_OVER_5 = 1.2566371f;  // 72 degrees
constexpr float PI_OVER_5 = 0.62831855f;     // 36 degrees

// Inside test of one mark shape at offset (dx, dy) from the centre.
template <Shape shape>
inline bool mark_inside(float dx, float dy, float s, float t) {
    const float d = std::sqrt(dx * dx + dy * dy);
    switch (shape) {
        case Shape::Disc:
            return d <= s;
        case Shape::Ring:
            return (std::max(0.0f, s - t) <= d && d <= s) || d <= 0.38f * s;
        case Shape::Square:
            return std::fabs(dx) <= s && std::fabs(dy) <= s;
        case Shape::Triangle:
            return -1.2f * s <= dy && dy <= 0.9f * s && std::fabs(dx) <= (dy + 1.2f * s) * 1.1f * s / (2.1f * s);
        case Shape::Diamond:
            return std::fabs(dx) + std::fabs(dy) <= 1.3f * s;
        case Shape::DiamondOpen: {
            const float m = std::fabs(dx) + std::fabs(dy);
            return 1.3f * s - std::sqrt(2.0f) * t <= m && m <= 1.3f * s;
        }
        case Shape::Dot:
            return d <= 0.8f * s;
        case Shape::Star: {
            if (d <= 0.65f * s) return true;
            const float big_r = 1.3f * s;
            if (d > big_r) return false;
            const float small_r = 0.65f * s;
            float a = std::atan2(dx, -dy);
            a = std::fmod(a, TWO_PI_OVER_5);
            if (a < 0.0f) a += TWO_PI_OVER_5;
            if (a >= TWO_PI_OVER_5) a -= TWO_PI_OVER_5;
            if (a > PI_OVER_5) a = TWO_PI_OVER_5 - a;
            const float k = (1.0f / small_r - COS36 / big_r) / SIN36;
            const float rho = 1.0f / (std::cos(a) / big_r + std::sin(a) * k);
            return d <= rho;
        }
    }
    return false;
}

// Pixel centres x + 0.5 and y + 0.5 are exact in f32 below this coordinate.
constexpr std::int32_t EXACT_CENTRES = 1 << 22;

}  // namespace

Framebuffer::Framebuffer(std::size_t width, std::size_t height) { reset(width, height); }

void Framebuffer::make_room(std::size_t n) {
    if (color_.size() >= n) return;
    // All three are had before any is replaced: running out of memory leaves
    // this frame whole.
    BigBuffer<Rgb> color(n);
    BigBuffer<float> depth(n);
    BigBuffer<std::uint8_t> drawn(n);
    color_ = std::move(color), depth_ = std::move(depth), drawn_ = std::move(drawn);
}

namespace {

// Runs work(a, b) over pixels [0, n) in contiguous pieces: a big frame's
// pieces on the worker threads (each pixel is touched by one piece, so the
// result is the same however many run).
template <class Work>
void in_pieces(std::size_t n, Work work) {
    constexpr std::size_t SPLIT_PIXELS = std::size_t{1} << 19;
    const unsigned threads = n >= SPLIT_PIXELS ? worker_threads() : 1;
    const std::size_t pieces = threads > 1 ? std::min<std::size_t>(2 * threads, 32) : 1;
    parallel_for(pieces, [&](std::size_t k) { work(n * k / pieces, n * (k + 1) / pieces); });
}

}  // namespace

void Framebuffer::reset(std::size_t width, std::size_t height) {
    const std::size_t w = std::max<std::size_t>(width, 1), h = std::max<std::size_t>(height, 1);
    // Colour, depth and drawn flag: 8 bytes a pixel, and the RGBA export 4.
    constexpr std::size_t BYTES_PER_PIXEL = sizeof(Rgb) + sizeof(float) + sizeof(std::uint8_t);
    if (w > SIZE_MAX / BYTES_PER_PIXEL / h)
        fatal(fmt::format("a frame of {} x {} pixels does not fit in memory", width, height));
    const std::size_t n = w * h;
    make_room(n);
    width_ = w;
    height_ = h;
    clip.reset();
    // Cleared once, in place.
    in_pieces(n, [&](std::size_t a, std::size_t b) {
        std::fill(color_.data() + a, color_.data() + b, Rgb{0, 0, 0});
        std::fill(depth_.data() + a, depth_.data() + b, std::numeric_limits<float>::infinity());
        std::fill(drawn_.data() + a, drawn_.data() + b, std::uint8_t{0});
    });
}

Framebuffer::Framebuffer(const Framebuffer& other) { *this = other; }

Framebuffer& Framebuffer::operator=(const Framebuffer& other) {
    if (this == &other) return *this;
    const std::size_t n = other.width_ * other.height_;
    make_room(n);
    in_pieces(n, [&](std::size_t a, std::size_t b) {
        std::copy(other.color_.data() + a, other.color_.data() + b, color_.data() + a);
        std::copy(other.depth_.data() + a, other.depth_.data() + b, depth_.data() + a);
        std::copy(other.drawn_.data() + a, other.drawn_.data() + b, drawn_.data() + a);
    });
    width_ = other.width_;
    height_ = other.height_;
    clip = other.clip;
    return *this;
}

namespace {
Box visible_box(std::size_t w, std::size_t h, const std::optional<ClipRect>& clip) {
    Box b{0, 0, static_cast<std::int32_t>(std::min<std::size_t>(w, INT32_MAX)) - 1,
          static_cast<std::int32_t>(std::min<std::size_t>(h, INT32_MAX)) - 1};
    if (clip) {
        b.x0 = std::max(b.x0, clip->x0);
        b.y0 = std::max(b.y0, clip->y0);
        b.x1 = std::min(b.x1, clip->x1);
        b.y1 = std::min(b.y1, clip->y1);
    }
    return b;
}

// The candidate rows and columns of a shape centred at (cx, cy) reaching rx
// and ry: floor(c - r) to ceil(c + r), cut to the writable box.
bool candidate_box(float cx, float cy, float rx, float ry, const Box& box, std::int32_t& xa, std::int32_t& xb,
                   std::int32_t& ya, std::int32_t& yb) {
    return clamp_range(std::floor(static_cast<double>(cy) - ry), std::ceil(static_cast<double>(cy) + ry), box.y0,
                       box.y1, ya, yb) &&
           clamp_range(std::floor(static_cast<double>(cx) - rx), std::ceil(static_cast<double>(cx) + rx), box.x0,
                       box.x1, xa, xb);
}

// The sample indices i in [0, n] whose coordinate v0 + (i/n)*dv can round into
// [lo, hi]; a generous margin absorbs f32 rounding of i/n, so every sample that
// could land inside is still visited (and then tested exactly).
bool sample_range(double v0, double dv, double n, double lo, double hi, double& i_lo, double& i_hi) {
    if (dv == 0.0) {
        const double r = std::round(v0);
        if (r < lo || r > hi) return false;
        i_lo = 0.0, i_hi = n;
        return true;
    }
    double a = (lo - 0.5 - v0) * n / dv;
    double b = (hi + 0.5 - v0) * n / dv;
    if (a > b) std::swap(a, b);
    const double margin = 4.0 + n * 1e-6;
    i_lo = std::max(0.0, std::floor(a - margin));
    i_hi = std::min(n, std::ceil(b + margin));
    return i_lo <= i_hi;
}
}  // namespace

void Framebuffer::line(std::array<float, 3> a, std::array<float, 3> b, Rgb c) {
    line_rows(a, b, c, INT32_MIN, INT32_MAX);
}

void Framebuffer::line_rows(std::array<float, 3> a, std::array<float, 3> b, Rgb c, std::int32_t row0,
                            std::int32_t row1) {
    auto [x0, y0, z0] = a;
    auto [x1, y1, z1] = b;
    if (!finite(x0) || !finite(y0) || !finite(x1) || !finite(y1)) return;
    const Box box = visible_box(width_, height_, clip);
    if (box.empty()) return;
    // The samples are those of the whole line (a cut below works on the
    // whole visible box); only the pixels written are limited to the rows.
    Box rows = box;
    rows.y0 = std::max(rows.y0, row0), rows.y1 = std::min(rows.y1, row1);
    if (rows.empty()) return;
    float dx = x1 - x0;
    float dy = y1 - y0;
    if (!finite(dx) || !finite(dy) || std::max(std::fabs(dx), std::fabs(dy)) > 1.0e15f) {
        // Absurdly long (sample indices would no longer fit an integer): cut the
        // segment to a margin around the visible box first. Pixels inside are
        // those of the cut segment, which differs from the full walk only in
        // where f32 rounding puts the samples.
        // Cohen-Sutherland with slope-based intersections: a parametric cut
        // would cancel catastrophically at these magnitudes.
        const double m = 2.0;
        const double xmin = box.x0 - m, xmax = box.x1 + m, ymin = box.y0 - m, ymax = box.y1 + m;
        double ax = x0, ay = y0, az = z0, bx = x1, by = y1, bz = z1;
        const auto code = [&](double x, double y) {
            return (x < xmin ? 1 : 0) | (x > xmax ? 2 : 0) | (y < ymin ? 4 : 0) | (y > ymax ? 8 : 0);
        };
        int ca = code(ax, ay), cb = code(bx, by);
        for (int guard = 0; guard < 8 && (ca | cb); ++guard) {
            if (ca & cb) return;
            const bool first = ca != 0;
            const int out = first ? ca : cb;
            const double ex = bx - ax, ey = by - ay, ez = bz - az;
            double x, y, f;
            if (out & 1)
                x = xmin, f = (xmin - ax) / ex, y = ay + (xmin - ax) * (ey / ex);
            else if (out & 2)
                x = xmax, f = (xmax - ax) / ex, y = ay + (xmax - ax) * (ey / ex);
            else if (out & 4)
                y = ymin, f = (ymin - ay) / ey, x = ax + (ymin - ay) * (ex / ey);
            else
                y = ymax, f = (ymax - ay) / ey, x = ax + (ymax - ay) * (ex / ey);
            const double z = az + f * ez;
            if (first)
                ax = x, ay = y, az = z, ca = code(ax, ay);
            else
                bx = x, by = y, bz = z, cb = code(bx, by);
        }
        if (ca | cb) return;
        x0 = static_cast<float>(ax), y0 = static_cast<float>(ay), z0 = static_cast<float>(az);
        x1 = static_cast<float>(bx), y1 = static_cast<float>(by), z1 = static_cast<float>(bz);
        dx = x1 - x0;
        dy = y1 - y0;
    }
    const float nf = std::max(1.0f, std::ceil(std::max(std::fabs(dx), std::fabs(dy))));
    const float dz = z1 - z0;
    const auto n = static_cast<std::int64_t>(nf);
    // Fast path: both ends (and so every sample) well inside the rows' box.
    const auto inside = [&](float x, float y) {
        return x >= static_cast<float>(rows.x0) && x <= static_cast<float>(rows.x1) &&
               y >= static_cast<float>(rows.y0) && y <= static_cast<float>(rows.y1);
    };
    if (inside(x0, y0) && inside(x1, y1)) {
        for (std::int64_t i = 0; i <= n; ++i) {
            const float t = static_cast<float>(i) / nf;
            const auto px = static_cast<std::size_t>(round_i32(x0 + t * dx));
            const auto py = static_cast<std::size_t>(round_i32(y0 + t * dy));
            const float z = z0 + t * dz;
            const std::size_t k = py * width_ + px;
            write_index(k, z, c);
        }
        return;
    }
    // Only the samples that can fall into the visible box are visited; the
    // pixels written are the same as a full walk over all n + 1 samples.
    double ix_lo, ix_hi, iy_lo, iy_hi;
    if (!sample_range(x0, dx, nf, rows.x0, rows.x1, ix_lo, ix_hi)) return;
    if (!sample_range(y0, dy, nf, rows.y0, rows.y1, iy_lo, iy_hi)) return;
    const double i_lo = std::max(ix_lo, iy_lo);
    const double i_hi = std::min(ix_hi, iy_hi);
    if (i_lo > i_hi) return;
    const auto first = static_cast<std::int64_t>(i_lo);
    const auto last = static_cast<std::int64_t>(i_hi);
    for (std::int64_t i = first; i <= last; ++i) {
        const float t = static_cast<float>(i) / nf;
        const std::int32_t px = round_i32(x0 + t * dx), py = round_i32(y0 + t * dy);
        if (px < rows.x0 || px > rows.x1 || py < rows.y0 || py > rows.y1) continue;
        write_index(static_cast<std::size_t>(py) * width_ + static_cast<std::size_t>(px), z0 + t * dz, c);
    }
}

void Framebuffer::disc(float cx, float cy, float z, float r, Rgb c) {
    disc_rows(cx, cy, z, r, c, INT32_MIN, INT32_MAX);
}

void Framebuffer::disc_rows(float cx, float cy, float z, float r, Rgb c, std::int32_t row0, std::int32_t row1) {
    r = std::fmax(r, 0.5f);
    if (!finite(cx) || !finite(cy) || !finite(r)) return;
    Box box = visible_box(width_, height_, clip);
    box.y0 = std::max(box.y0, row0), box.y1 = std::min(box.y1, row1);
    std::int32_t ya, yb, xa, xb;
    if (!candidate_box(cx, cy, r, r, box, xa, xb, ya, yb)) return;
    const float r2 = r * r;
    for (std::int32_t y = ya; y <= yb; ++y) {
        const float ddy = static_cast<float>(y) + 0.5f - cy;
        const std::size_t row = static_cast<std::size_t>(y) * width_;
        for (std::int32_t x = xa; x <= xb; ++x) {
            const float ddx = static_cast<float>(x) + 0.5f - cx;
            if (ddx * ddx + ddy * ddy <= r2) write_index(row + static_cast<std::size_t>(x), z, c);
        }
    }
}

void Framebuffer::ellipse(float cx, float cy, float z, float rx, float ry, Rgb c) {
    rx = std::fmax(rx, 0.5f);
    ry = std::fmax(ry, 0.5f);
    if (!finite(cx) || !finite(cy) || !finite(rx) || !finite(ry)) return;
    const Box box = visible_box(width_, height_, clip);
    std::int32_t ya, yb, xa, xb;
    if (!candidate_box(cx, cy, rx, ry, box, xa, xb, ya, yb)) return;
    for (std::int32_t y = ya; y <= yb; ++y) {
        const float ny = (static_cast<float>(y) + 0.5f - cy) / ry;
        for (std::int32_t x = xa; x <= xb; ++x) {
            const float nx = (static_cast<float>(x) + 0.5f - cx) / rx;
            if (nx * nx + ny * ny <= 1.0f) put(x, y, z, c);
        }
    }
}

void Framebuffer::rect_fill(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, Rgb c, float z) {
    const Box box = visible_box(width_, height_, clip);
    std::int32_t ya, yb, xa, xb;
    if (!clamp_range(std::min(y0, y1), std::max(y0, y1), box.y0, box.y1, ya, yb)) return;
    if (!clamp_range(std::min(x0, x1), std::max(x0, x1), box.x0, box.x1, xa, xb)) return;
    if (!(z <= std::numeric_limits<float>::infinity())) return;  // NaN depth never writes
    for (std::int32_t y = ya; y <= yb; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * width_;
        for (std::int32_t x = xa; x <= xb; ++x) {
            const std::size_t i = row + static_cast<std::size_t>(x);
            write_index(i, z, c);
        }
    }
}

void Framebuffer::fill_between(std::span<const BandSample> samples, Rgb c, float z) {
    if (samples.size() < 2) return;
    const Box box = visible_box(width_, height_, clip);
    if (box.empty()) return;
    for (std::size_t k = 0; k + 1 < samples.size(); ++k) {
        const BandSample& p = samples[k];
        const BandSample& q = samples[k + 1];
        if (!std::isfinite(p.x) || !std::isfinite(p.a) || !std::isfinite(p.b) || !std::isfinite(q.x) ||
            !std::isfinite(q.a) || !std::isfinite(q.b))
            continue;
        const BandSample& l = p.x <= q.x ? p : q;
        const BandSample& r = p.x <= q.x ? q : p;
        const double xl = l.x, xr = r.x;
        std::int32_t ca, cb;
        // Columns from max(floor(xl), 0) to min(ceil(xr), width - 1), cut to the clip.
        if (!clamp_range(std::floor(xl), std::ceil(xr), box.x0, box.x1, ca, cb)) continue;
        const double span = xr - xl;
        for (std::int32_t i = ca; i <= cb; ++i) {
            double t = span > 0.0 ? (static_cast<double>(i) + 0.5 - xl) / span : 0.0;
            t = std::clamp(t, 0.0, 1.0);
            const double a = l.a + t * (r.a - l.a);
            const double b = l.b + t * (r.b - l.b);
            std::int32_t ra, rb;
            if (!clamp_range(round_i32(std::min(a, b)), round_i32(std::max(a, b)), box.y0, box.y1, ra, rb)) continue;
            for (std::int32_t y = ra; y <= rb; ++y) put(i, y, z, c);
        }
    }
}

namespace {

// The columns of each row where a triangle's pixel test can pass, worked out
// in f64 with room for every rounding of the f32 test: the test then runs on
// those columns only and accepts exactly the pixels it accepts on the whole
// bounding box.
//
// The test takes edge values A_i = (x_j - px)(y_k - py) - (x_k - px)(y_j - py)
// in f32, divides two by the f32 area and checks that w0, w1 and 1 - w0 - w1
// are >= 0. Each A_i is within 12 u P of its exact value E_i (u = 2^-24, P
// the largest |coordinate difference| product over the box); the area within
// 48 u P; so a pixel that passes has s E_i >= -M for all three edges (s the
// area's sign; the third edge takes the division and 1 - w0 - w1 roundings
// too), with M = 128 u P and a little for f64 rounding and f32 underflow.
// E_i is linear along a row, so each edge keeps a half-line of columns.
class TriangleSpans {
public:
    // Spans of a triangle whose box is columns xa..xb and rows ya..yb; none
    // (usable() false) where the bound cannot be had: vertices so far off
    // that the f32 products could overflow, or centres past EXACT_CENTRES.
    TriangleSpans(const ShadedVertex& v0, const ShadedVertex& v1, const ShadedVertex& v2, float area, std::int32_t xa,
                  std::int32_t xb, std::int32_t ya, std::int32_t yb)
        : xa_(xa), width_(static_cast<double>(xb) - xa) {
        const double xs[3] = {v0.x, v1.x, v2.x}, ys[3] = {v0.y, v1.y, v2.y};
        const double left = xa + 0.5, right = xb + 0.5, top = ya + 0.5, bottom = yb + 0.5;
        double dx = 0.0, dy = 0.0;
        for (int i = 0; i < 3; ++i) {
            dx = std::max({dx, std::fabs(xs[i] - left), std::fabs(xs[i] - right)});
            dy = std::max({dy, std::fabs(ys[i] - top), std::fabs(ys[i] - bottom)});
        }
        const double p = dx * dy;
        usable_ = std::isfinite(area) && p < 1e36 && xb < EXACT_CENTRES && yb < EXACT_CENTRES;
        // Stepping c from row to row adds at most 2^22 roundings of values
        // within 3 P: far less than the 2^-40 P kept for f64 rounding.
        const double margin = p * (128.0 * 0x1p-24 + 0x1p-40) + 0x1p-100;
        const double sign = area > 0.0f ? 1.0 : -1.0;
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3, k = (i + 2) % 3;
            // s E(left + k, top + r) + M = slope k + c, c = sj (yk - y) - sk (yj - y) + M
            // at y = top + r, which changes by sk - sj a row.
            const double slope = sign * (ys[j] - ys[k]);
            const double sj = sign * (xs[j] - left), sk = sign * (xs[k] - left);
            edge_[i] = Edge{slope, slope != 0.0 ? 1.0 / slope : 0.0, sj * (ys[k] - top) - sk * (ys[j] - top) + margin,
                            sk - sj};
        }
    }

    bool usable() const { return usable_; }

    // The columns [lo, hi] of the next row (the first is row ya) that can
    // pass the test; false when none can.
    bool next_row(std::int32_t& lo, std::int32_t& hi) {
        // Columns past xa, as doubles within [-2, width + 2]; every bound is
        // widened by a column, which also covers the f64 rounding here.
        double k_lo = 0.0, k_hi = width_;
        bool open = true;
        for (Edge& e : edge_) {
            const double c = e.c;
            e.c += e.dc;
            if (e.slope > 0.0) {
                k_lo = std::max(k_lo, std::clamp(-c * e.inv, -1.0, width_ + 2.0) - 1.0);
            } else if (e.slope < 0.0) {
                k_hi = std::min(k_hi, std::clamp(-c * e.inv, -2.0, width_ + 1.0) + 1.0);
            } else if (c < 0.0) {
                open = false;
            }
        }
        // Truncation moves k_lo down (it is >= 0) and k_hi up or nowhere
        // (for a negative k_hi the run is empty anyway).
        if (!open || k_hi < 0.0) return false;
        const auto a = static_cast<std::int32_t>(k_lo), b = static_cast<std::int32_t>(k_hi);
        if (a > b) return false;
        lo = xa_ + a, hi = xa_ + b;
        return true;
    }

private:
    struct Edge {
        double slope;  // s (yj - yk): the change per column
        double inv;    // 1 / slope (0 for a flat edge)
        double c;      // the value at column xa of the next row
        double dc;     // its change per row
    };
    std::int32_t xa_;
    double width_;
    bool usable_ = false;
    Edge edge_[3];
};

// Below this many columns a triangle tests its whole box: working out the
// spans would cost more than the pixels they spare.
constexpr std::int32_t MIN_SPAN_COLUMNS = 8;

// The shading of one triangle, copied out of its vertices: the pixel writes
// could otherwise alias them, and every pixel reads them again.
struct Shading {
    float x0, y0, x1, y1, x2, y2, area;
    float z0, z1, z2;
    float r0, r1, r2, g0, g1, g2, b0, b1, b2;
};

#if defined(__SSE2__)
// Four neighbouring pixels of a row, centres px .. px + 3 at height py
// (ey_i = y_i - py), shaded lane by lane with exactly the operations of the
// one-pixel loop in tri_shaded_rows: the same weights, depths and truncated
// channels (max/min with 0 and 255 pass a NaN on as 0, as trunc_channel
// does). Returns the lanes inside the triangle as bits.
inline int shade4(const Shading& s, __m128 px, __m128 ey0, __m128 ey1, __m128 ey2, float* z, std::int32_t* r,
                  std::int32_t* g, std::int32_t* b) {
    const __m128 area = _mm_set1_ps(s.area), zero = _mm_setzero_ps();
    const __m128 dx0 = _mm_sub_ps(_mm_set1_ps(s.x0), px), dx1 = _mm_sub_ps(_mm_set1_ps(s.x1), px),
                 dx2 = _mm_sub_ps(_mm_set1_ps(s.x2), px);
    const __m128 w0 = _mm_div_ps(_mm_sub_ps(_mm_mul_ps(dx1, ey2), _mm_mul_ps(dx2, ey1)), area);
    const __m128 w1 = _mm_div_ps(_mm_sub_ps(_mm_mul_ps(dx2, ey0), _mm_mul_ps(dx0, ey2)), area);
    const __m128 w2 = _mm_sub_ps(_mm_sub_ps(_mm_set1_ps(1.0f), w0), w1);
    const int inside =
        _mm_movemask_ps(_mm_and_ps(_mm_and_ps(_mm_cmpge_ps(w0, zero), _mm_cmpge_ps(w1, zero)), _mm_cmpge_ps(w2, zero)));
    if (inside == 0) return 0;
    const auto blend = [&](float at0, float at1, float at2) {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(w0, _mm_set1_ps(at0)), _mm_mul_ps(w1, _mm_set1_ps(at1))),
                          _mm_mul_ps(w2, _mm_set1_ps(at2)));
    };
    const auto channel = [&](float at0, float at1, float at2) {
        const __m128 v = _mm_add_ps(blend(at0, at1, at2), _mm_set1_ps(1.0f / 1024.0f));
        return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(v, zero), _mm_set1_ps(255.0f)));
    };
    _mm_store_ps(z, blend(s.z0, s.z1, s.z2));
    _mm_store_si128(reinterpret_cast<__m128i*>(r), channel(s.r0, s.r1, s.r2));
    _mm_store_si128(reinterpret_cast<__m128i*>(g), channel(s.g0, s.g1, s.g2));
    _mm_store_si128(reinterpret_cast<__m128i*>(b), channel(s.b0, s.b1, s.b2));
    return inside;
}
#endif

}  // namespace

void Framebuffer::tri_shaded(const ShadedVertex& v0, const ShadedVertex& v1, const ShadedVertex& v2) {
    tri_shaded_rows(v0, v1, v2, INT32_MIN, INT32_MAX);
}

void Framebuffer::tri_shaded_rows(const ShadedVertex& v0, const ShadedVertex& v1, const ShadedVertex& v2,
                                  std::int32_t row0, std::int32_t row1) {
    const float x0 = v0.x, y0 = v0.y, x1 = v1.x, y1 = v1.y, x2 = v2.x, y2 = v2.y;
    if (!finite(x0) || !finite(y0) || !finite(x1) || !finite(y1) || !finite(x2) || !finite(y2)) return;
    const float area = (y2 - y0) * (x1 - x0) - (x2 - x0) * (y1 - y0);
    if (std::fabs(area) < 1e-6f) return;
    Box box = visible_box(width_, height_, clip);
    box.y0 = std::max(box.y0, row0), box.y1 = std::min(box.y1, row1);
    std::int32_t xa, xb, ya, yb;
    if (!clamp_range(std::floor(std::min({x0, x1, x2})), std::ceil(std::max({x0, x1, x2})), box.x0, box.x1, xa, xb))
        return;
    if (!clamp_range(std::floor(std::min({y0, y1, y2})), std::ceil(std::max({y0, y1, y2})), box.y0, box.y1, ya, yb))
        return;
    // Channels truncate toward zero. The three weights need not sum to exactly
    // 1 in f32, so a channel that should be a whole number can come out a hair
    // below it (255 -> 254.99998); a 1/1024 nudge keeps such values whole
    // without touching genuine fractions.
    const auto f = [](std::uint8_t c) { return static_cast<float>(c); };
    const Shading sh{x0,
                     y0,
                     x1,
                     y1,
                     x2,
                     y2,
                     area,
                     v0.z,
                     v1.z,
                     v2.z,
                     f(v0.color.r),
                     f(v1.color.r),
                     f(v2.color.r),
                     f(v0.color.g),
                     f(v1.color.g),
                     f(v2.color.g),
                     f(v0.color.b),
                     f(v1.color.b),
                     f(v2.color.b)};
    const auto pixels = [&](std::int32_t y, float py, std::int32_t lo, std::int32_t hi) __attribute__((always_inline)) {
        const std::size_t row = static_cast<std::size_t>(y) * width_;
        const float ey0 = sh.y0 - py, ey1 = sh.y1 - py, ey2 = sh.y2 - py;
        std::int32_t x = lo;
#if defined(__SSE2__)
        // Four pixels at a time, then the rest one by one.
        const __m128 vey0 = _mm_set1_ps(ey0), vey1 = _mm_set1_ps(ey1), vey2 = _mm_set1_ps(ey2);
        for (; x + 3 <= hi; x += 4) {
            alignas(16) float z[4];
            alignas(16) std::int32_t r[4], g[4], b[4];
            const __m128 px = _mm_add_ps(_mm_cvtepi32_ps(_mm_setr_epi32(x, x + 1, x + 2, x + 3)), _mm_set1_ps(0.5f));
            for (int inside = shade4(sh, px, vey0, vey1, vey2, z, r, g, b); inside != 0; inside &= inside - 1) {
                const int k = std::countr_zero(static_cast<unsigned>(inside));
                write_index(row + static_cast<std::size_t>(x + k), z[k],
                            Rgb{static_cast<std::uint8_t>(r[k]), static_cast<std::uint8_t>(g[k]),
                                static_cast<std::uint8_t>(b[k])});
            }
        }
#endif
        for (; x <= hi; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            const float w0 = ((sh.x1 - px) * ey2 - (sh.x2 - px) * ey1) / sh.area;
            const float w1 = ((sh.x2 - px) * ey0 - (sh.x0 - px) * ey2) / sh.area;
            const float w2 = 1.0f - w0 - w1;
            if (!(w0 >= 0.0f && w1 >= 0.0f && w2 >= 0.0f)) continue;
            const float z = w0 * sh.z0 + w1 * sh.z1 + w2 * sh.z2;
            const Rgb col{trunc_channel(w0 * sh.r0 + w1 * sh.r1 + w2 * sh.r2 + 1.0f / 1024.0f),
                          trunc_channel(w0 * sh.g0 + w1 * sh.g1 + w2 * sh.g2 + 1.0f / 1024.0f),
                          trunc_channel(w0 * sh.b0 + w1 * sh.b1 + w2 * sh.b2 + 1.0f / 1024.0f)};
            write_index(row + static_cast<std::size_t>(x), z, col);
        }
    };
    if (xb - xa >= MIN_SPAN_COLUMNS) {
        TriangleSpans spans(v0, v1, v2, area, xa, xb, ya, yb);
        if (spans.usable()) {
            for (std::int32_t y = ya; y <= yb; ++y) {
                std::int32_t lo, hi;
                if (spans.next_row(lo, hi)) pixels(y, static_cast<float>(y) + 0.5f, lo, hi);
            }
            return;
        }
    }
    for (std::int32_t y = ya; y <= yb; ++y) pixels(y, static_cast<float>(y) + 0.5f, xa, xb);
}

namespace {
// How far from the centre each shape can reach, as a multiple of s. Visiting
// only that box writes the same pixels as the full 1.3 s candidate box.
constexpr float mark_reach(Shape shape) {
    switch (shape) {
        case Shape::Disc:
        case Shape::Ring:
        case Shape::Square:
            return 1.0f;
        case Shape::Triangle:
            return 1.2f;
        case Shape::Dot:
            return 0.8f;
        default:
            return 1.3f;
    }
}
}  // namespace

template <Shape shape>
void Framebuffer::mark_shape(float cx, float cy, float z, float s, float t, Rgb c, std::int32_t row0,
                             std::int32_t row1) {
    Box box = visible_box(width_, height_, clip);
    box.y0 = std::max(box.y0, row0), box.y1 = std::min(box.y1, row1);
    // The candidate box of the whole mark is +-1.3 s; shapes that reach less far
    // start from a tighter box inside it.
    const float reach = mark_reach(shape) * s;
    std::int32_t ya, yb, xa, xb;
    if (!clamp_range(std::max(std::floor(cy - 1.3f * s), std::floor(cy - reach) - 1.0f),
                     std::min(std::ceil(cy + 1.3f * s), std::ceil(cy + reach) + 1.0f), box.y0, box.y1, ya, yb))
        return;
    if (!clamp_range(std::max(std::floor(cx - 1.3f * s), std::floor(cx - reach) - 1.0f),
                     std::min(std::ceil(cx + 1.3f * s), std::ceil(cx + reach) + 1.0f), box.x0, box.x1, xa, xb))
        return;
    if (!(z <= std::numeric_limits<float>::infinity())) return;
    // Marks land anywhere in a big frame: asking for all their rows first
    // lets the memory fetch them at once rather than one after another.
    for (std::int32_t y = ya; y <= yb; ++y) {
        const std::size_t a = static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(xa);
        const std::size_t b = static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(xb);
        __builtin_prefetch(depth_.data() + a, 1), __builtin_prefetch(depth_.data() + b, 1);
        __builtin_prefetch(color_.data() + a, 1), __builtin_prefetch(color_.data() + b, 1);
        __builtin_prefetch(drawn_.data() + a, 1);
    }
    for (std::int32_t y = ya; y <= yb; ++y) {
        const float dy = static_cast<float>(y) + 0.5f - cy;
        const std::size_t row = static_cast<std::size_t>(y) * width_;
        std::int32_t x = xa;
#if defined(__SSE2__)
        if constexpr (shape == Shape::Disc || shape == Shape::Dot) {
            // Four pixels at a time, lane by lane the operations of
            // mark_inside: sqrt(dx * dx + dy * dy) <= s (0.8 s for a dot).
            const __m128 radius = _mm_set1_ps(shape == Shape::Disc ? s : 0.8f * s);
            const __m128 dy2 = _mm_set1_ps(dy * dy), centre = _mm_set1_ps(cx);
            for (; x + 3 <= xb; x += 4) {
                const __m128 px =
                    _mm_add_ps(_mm_cvtepi32_ps(_mm_setr_epi32(x, x + 1, x + 2, x + 3)), _mm_set1_ps(0.5f));
                const __m128 dx = _mm_sub_ps(px, centre);
                const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), dy2));
                for (int in = _mm_movemask_ps(_mm_cmple_ps(d, radius)); in != 0; in &= in - 1)
                    write_index(row + static_cast<std::size_t>(x + std::countr_zero(static_cast<unsigned>(in))), z, c);
            }
        }
#endif
        for (; x <= xb; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - cx;
            if (!mark_inside<shape>(dx, dy, s, t)) continue;
            const std::size_t i = row + static_cast<std::size_t>(x);
            write_index(i, z, c);
        }
    }
}

void Framebuffer::mark(float cx, float cy, float z, float s, Shape shape, Rgb c) {
    mark_rows(cx, cy, z, s, shape, c, INT32_MIN, INT32_MAX);
}

void Framebuffer::mark_rows(float cx, float cy, float z, float s, Shape shape, Rgb c, std::int32_t row0,
                            std::int32_t row1) {
    s = std::fmax(s, 0.5f);
    if (!finite(cx) || !finite(cy) || !finite(s)) return;
    const float t = std::fmax(0.3f * s, 1.0f);
    switch (shape) {
        case Shape::Disc:
            return mark_shape<Shape::Disc>(cx, cy, z, s, t, c, row0, row1);
        case Shape::Ring:
            return mark_shape<Shape::Ring>(cx, cy, z, s, t, c, row0, row1);
        case Shape::Square:
            return mark_shape<Shape::Square>(cx, cy, z, s, t, c, row0, row1);
        case Shape::Triangle:
            return mark_shape<Shape::Triangle>(cx, cy, z, s, t, c, row0, row1);
        case Shape::Diamond:
            return mark_shape<Shape::Diamond>(cx, cy, z, s, t, c, row0, row1);
        case Shape::DiamondOpen:
            return mark_shape<Shape::DiamondOpen>(cx, cy, z, s, t, c, row0, row1);
        case Shape::Dot:
            return mark_shape<Shape::Dot>(cx, cy, z, s, t, c, row0, row1);
        case Shape::Star:
            return mark_shape<Shape::Star>(cx, cy, z, s, t, c, row0, row1);
    }
}

void Framebuffer::rgba_into(std::span<std::uint8_t> out) const {
    const std::size_t n = width_ * height_;
    std::uint8_t* o = out.data();
    const Rgb* col = color_.data();
    const std::uint8_t* dr = drawn_.data();
    for (std::size_t i = 0; i < n; ++i) {
        o[4 * i + 0] = col[i].r;
        o[4 * i + 1] = col[i].g;
        o[4 * i + 2] = col[i].b;
        o[4 * i + 3] = dr[i] ? 255 : 0;
    }
}

std::vector<std::uint8_t> Framebuffer::rgba() const {
    std::vector<std::uint8_t> out(width_ * height_ * 4);
    rgba_into(out);
    return out;
}

}  // namespace vexlor_core
