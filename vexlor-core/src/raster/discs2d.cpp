// Disc and thin-line stamping for the 2D pass: the pixel sets of
// Framebuffer::disc and Framebuffer::line, produced faster for the long runs
// of nearly identical stamps that dense series make.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "raster/discs2d.hpp"
#include "vexlor_core/numeric.hpp"

namespace vexlor_core::detail {

namespace {

// Moves the guessed ends lo..hi of a row's run to the exact ones: lo and hi
// pass the disc test value(x) <= r2, lo - 1 and hi + 1 fail it. Some pixel
// between the guesses must pass it, so that every walk ends; guesses a pixel
// or two off take a step or two.
template <class Value>
inline void walk_to_run_ends(const Value& value, float r2, std::int32_t& lo, std::int32_t& hi) {
    if (value(lo) <= r2) {
        while (value(lo - 1) <= r2) --lo;
    } else {
        while (!(value(lo) <= r2)) ++lo;
    }
    if (value(hi) <= r2) {
        while (value(hi + 1) <= r2) ++hi;
    } else {
        while (!(value(hi) <= r2)) --hi;
    }
}

constexpr double INF = std::numeric_limits<double>::infinity();

// floor and ceil to i32 as floor_i32 and ceil_i32 do (saturating at the i32
// range, NaN giving 0), without their library call: these run per stamp.
// A float converts to a double exactly.
std::int32_t dfloor(double v) {
    if (!(v >= -2147483648.0)) return v != v ? 0 : INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    const auto i = static_cast<std::int32_t>(v);
    return i - (v < static_cast<double>(i) ? 1 : 0);
}
std::int32_t dceil(double v) {
    if (!(v <= 2147483647.0)) return v != v ? 0 : INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    const auto i = static_cast<std::int32_t>(v);
    return i + (v > static_cast<double>(i) ? 1 : 0);
}
std::int32_t ifloor(float v) { return dfloor(v); }
std::int32_t iceil(float v) { return dceil(v); }

// Discs this large never skip: the bounds below assume f32 errors far below
// a pixel.
constexpr float MAX_SKIP_RADIUS = 1000.0f;

// The candidate rows of a disc inside the box, [ya, yb]; false when the
// disc's candidate square misses the box.
bool candidate_rows(float cx, float cy, float r, const WriteBox& box, std::int32_t& ya, std::int32_t& yb) {
    const double ylo = static_cast<double>(cy) - r, yhi = static_cast<double>(cy) + r;
    const double xlo = static_cast<double>(cx) - r, xhi = static_cast<double>(cx) + r;
    // Compared before rounding (the floor of v is below b + 1 exactly when v is).
    if (yhi <= box.y0 - 1.0 || ylo >= box.y1 + 1.0 || xhi <= box.x0 - 1.0 || xlo >= box.x1 + 1.0) return false;
    ya = ylo < box.y0 ? box.y0 : dfloor(ylo);
    yb = yhi > box.y1 ? box.y1 : dceil(yhi);
    return true;
}

// The runs of a disc in rows [ya, yb] (not cut to the box's columns).
//
// Pixel (x, y) is inside a disc when (x + 0.5 - cx)^2 + (y + 0.5 - cy)^2 <= r^2
// evaluated in f32 exactly as Framebuffer::disc does. Within one row that
// value only grows with |x + 0.5 - cx| (every f32 step is monotone), so the
// row's pixels form one run. Its ends are guessed (from the runs of a disc
// less than a pixel away when there is one, else from a square root) and
// settled by the exact test: lo and hi inside, lo - 1 and hi + 1 outside.
//
// Returns the margin: the smallest |v - r^2| over the candidate pixels of
// these rows, v being the f32 test value (for a row that misses the disc, a
// lower bound); see safe_shift.
double disc_rows(float cx, float cy, float r, std::int32_t ya, std::int32_t yb, const DiscRuns* near, DiscRuns& out) {
    const float r2 = r * r;
    const std::int32_t xc = ifloor(cx);  // the pixel whose centre is nearest cx
    const auto n = static_cast<std::size_t>(yb - ya + 1);
    out.ya = ya;
    out.lo.resize(n);
    out.hi.resize(n);
    float margin = std::numeric_limits<float>::infinity();
#if defined(__SSE2__)
    const __m128 v_half = _mm_set1_ps(0.5f), v_cx = _mm_set1_ps(cx), v_r2 = _mm_set1_ps(r2);
    const __m128 v_abs = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 v_margin = _mm_set1_ps(std::numeric_limits<float>::infinity());
#endif
    for (std::size_t j = 0; j < n; ++j) {
        const std::int32_t y = ya + static_cast<std::int32_t>(j);
        const float ddy = static_cast<float>(y) + 0.5f - cy;
        const float t = ddy * ddy;
        out.lo[j] = 1, out.hi[j] = 0;  // empty until found
        if (!(t <= r2)) {
            margin = std::min(margin, t - r2);
            continue;
        }
        const auto value = [&](std::int32_t x) {
            const float ddx = static_cast<float>(x) + 0.5f - cx;
            return ddx * ddx + t;
        };
        std::int32_t lo, hi;
        const std::int64_t k = near ? static_cast<std::int64_t>(y) - near->ya : -1;
        if (k >= 0 && k < static_cast<std::int64_t>(near->lo.size()) &&
            near->lo[static_cast<std::size_t>(k)] <= near->hi[static_cast<std::size_t>(k)]) {
            lo = near->lo[static_cast<std::size_t>(k)], hi = near->hi[static_cast<std::size_t>(k)];
        } else {
            const float half = std::sqrt(r2 - t);
            lo = iceil(cx - half - 0.5f);
            hi = ifloor(cx + half - 0.5f);
        }
        if (lo <= hi) {
            // The four decisive tests at once: lo - 1 and hi + 1 outside, lo and hi inside.
#if defined(__SSE2__)
            const __m128 xf = _mm_cvtepi32_ps(_mm_set_epi32(hi + 1, hi, lo, lo - 1));
            const __m128 d = _mm_sub_ps(_mm_add_ps(xf, v_half), v_cx);
            const __m128 v = _mm_add_ps(_mm_mul_ps(d, d), _mm_set1_ps(t));
            if (_mm_movemask_ps(_mm_cmple_ps(v, v_r2)) == 0b0110) {
                v_margin = _mm_min_ps(v_margin, _mm_and_ps(_mm_sub_ps(v, v_r2), v_abs));
                out.lo[j] = lo, out.hi[j] = hi;
                continue;
            }
#else
            const float v0 = value(lo - 1), v1 = value(lo), v2 = value(hi), v3 = value(hi + 1);
            if (!(v0 <= r2) && v1 <= r2 && v2 <= r2 && !(v3 <= r2)) {
                margin = std::min({margin, v0 - r2, r2 - v1, r2 - v2, v3 - r2});
                out.lo[j] = lo, out.hi[j] = hi;
                continue;
            }
#endif
        }
        const float vc = value(xc);
        if (!(vc <= r2)) {
            margin = std::min(margin, vc - r2);
            continue;
        }
        // Guesses are within a pixel or two of the ends; walk to them.
        lo = std::min(lo, xc), hi = std::max(hi, xc);
        walk_to_run_ends(value, r2, lo, hi);
        margin = std::min({margin, value(lo - 1) - r2, r2 - value(lo), r2 - value(hi), value(hi + 1) - r2});
        out.lo[j] = lo, out.hi[j] = hi;
    }
#if defined(__SSE2__)
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, v_margin);
    margin = std::min({margin, lanes[0], lanes[1], lanes[2], lanes[3]});
#endif
    // The differences above are f32 (exact while v and r^2 are within a
    // factor of two, else within half an ulp); shave a hair off to stay a
    // lower bound.
    return static_cast<double>(margin) * (1.0 - 1e-6);
}

// The runs of a disc in rows [ya, yb], cut to columns [x0, x1]: for discs
// too wide for the guesses of disc_rows, whose ends may lie anywhere (far
// outside the i32 range, even), found by bisection in O(log width) tests per
// row. The pixel test is the one of Framebuffer::disc. Within a row,
// ddx(x) = x + 0.5 - cx in f32 never decreases as x grows (each f32 step is
// monotone), so the test value falls up to the first column xs with
// ddx >= 0 and grows from there on: the row's pixels are a tail of
// [x0, xs - 1] joined to a head of [xs, x1].
void wide_disc_rows(float cx, float cy, float r, std::int32_t ya, std::int32_t yb, std::int32_t x0, std::int32_t x1,
                    DiscRuns& out) {
    const float r2 = r * r;
    const auto n = static_cast<std::size_t>(yb - ya + 1);
    out.ya = ya;
    out.lo.resize(n);
    out.hi.resize(n);
    const auto ddx = [&](std::int32_t x) { return static_cast<float>(x) + 0.5f - cx; };
    std::int32_t a = x0, b = x1 + 1;  // x1 < INT32_MAX: the box lies in the frame
    while (a < b) {
        const std::int32_t m = a + (b - a) / 2;
        if (ddx(m) >= 0.0f)
            b = m;
        else
            a = m + 1;
    }
    const std::int32_t xs = a;
    for (std::size_t j = 0; j < n; ++j) {
        const std::int32_t y = ya + static_cast<std::int32_t>(j);
        const float ddy = static_cast<float>(y) + 0.5f - cy;
        const float t = ddy * ddy;
        const auto inside = [&](std::int32_t x) {
            const float d = ddx(x);
            return d * d + t <= r2;
        };
        // The first inside column left of xs (xs when none) ...
        std::int32_t lo = x0, lo_end = xs;
        while (lo < lo_end) {
            const std::int32_t m = lo + (lo_end - lo) / 2;
            if (inside(m))
                lo_end = m;
            else
                lo = m + 1;
        }
        // ... and the last one from xs on (xs - 1 when none).
        std::int32_t hi = xs - 1, hi_end = x1;
        while (hi < hi_end) {
            const std::int32_t m = hi_end - (hi_end - hi) / 2;
            if (inside(m))
                hi = m;
            else
                hi_end = m - 1;
        }
        out.lo[j] = lo, out.hi[j] = hi;
    }
}

// The runs of a disc in rows [ya, yb] that fall in the box's columns (and
// maybe more), with the margin of disc_rows; 0 for a wide disc, which never
// skips.
double stamp_rows(float cx, float cy, float r, std::int32_t ya, std::int32_t yb, const WriteBox& box,
                  const DiscRuns* near, DiscRuns& out) {
    if (!(r <= MAX_SKIP_RADIUS)) {
        wide_disc_rows(cx, cy, r, ya, yb, box.x0, box.x1, out);
        return 0.0;
    }
    return disc_rows(cx, cy, r, ya, yb, near, out);
}

// How far (in |dx| + |dy|, which is at least the distance) a disc's centre
// may move while no pixel changes side of the rim, for a disc whose
// candidate pixels all lie at least `margin` away from r^2 in test value.
// Moving the centre by delta changes the squared distance of a pixel at
// distance d by at most 2 d delta + delta^2; the pixels that decide the
// margin sit near the rim, d <= sqrt(r^2 + m), and pixels farther out have
// proportionally more margin. The f32 test is within a few units in the
// last place of the exact value (relative 4 * 2^-24, allowed twice: once per
// disc). Always below 0.5, so that a moved disc gains no candidate row or
// column that could reach inside it.
double safe_shift(double margin, float r) {
    if (!(margin > 0.0) || !(r <= MAX_SKIP_RADIUS)) return 0.0;
    const double m = std::min(margin, 1e6);
    const double r2 = static_cast<double>(r) * r;
    const double reach = std::sqrt(r2 + m + 1.0);
    const double room = m - 2.0 * 5e-7 * (reach * reach);
    if (!(room > 0.0)) return 0.0;
    // Positive root of delta^2 + 2 reach delta = room, trimmed for rounding.
    const double d = room / (reach + std::sqrt(reach * reach + room));
    return std::min(d * (1.0 - 1e-6), 0.49);
}

// A disc less than a pixel from the previous one: its runs are good guesses.
const DiscRuns* guess_from(bool have_ref, float ref_x, float ref_y, float ref_r, float cx, float cy, float r,
                           const DiscRuns& runs) {
    if (!have_ref || ref_r != r) return nullptr;
    if (!(std::fabs(cx - ref_x) < 1.0f && std::fabs(cy - ref_y) < 1.0f)) return nullptr;
    return &runs;
}

// Whether row y of `runs` already holds [a, b].
bool holds(const DiscRuns& runs, std::int32_t y, std::int32_t a, std::int32_t b) {
    const std::int64_t k = static_cast<std::int64_t>(y) - runs.ya;
    if (k < 0 || k >= static_cast<std::int64_t>(runs.lo.size())) return false;
    return runs.lo[static_cast<std::size_t>(k)] <= a && b <= runs.hi[static_cast<std::size_t>(k)];
}

}  // namespace

WriteBox WriteBox::of(const Framebuffer& fb, Rows rows) {
    WriteBox b;
    b.x1 = static_cast<std::int32_t>(std::min<std::size_t>(fb.width(), INT32_MAX)) - 1;
    b.y1 = static_cast<std::int32_t>(std::min<std::size_t>(fb.height(), INT32_MAX)) - 1;
    if (fb.clip) {
        b.x0 = std::max(b.x0, fb.clip->x0), b.y0 = std::max(b.y0, fb.clip->y0);
        b.x1 = std::min(b.x1, fb.clip->x1), b.y1 = std::min(b.y1, fb.clip->y1);
    }
    b.y0 = std::max(b.y0, rows.y0), b.y1 = std::min(b.y1, rows.y1);
    return b;
}

// The farthest point of the box from the centre lies within F of it, so a
// size of 3 F is past every shape's test by a wide margin: a Ring's centre
// dot (0.38 s) and a Star's core (0.65 s) reach beyond F, a Triangle's sides
// pass at least 0.55 s from the centre and an open Diamond's hole reaches
// 0.87 s along the axes (beyond sqrt(2) F in |dx| + |dy|).
double mark_size_cap(const WriteBox& box, double cx, double cy) {
    const double fx = std::max(std::fabs(cx - box.x0), std::fabs(cx - (static_cast<double>(box.x1) + 1.0)));
    const double fy = std::max(std::fabs(cy - box.y0), std::fabs(cy - (static_cast<double>(box.y1) + 1.0)));
    return std::min(3.0 * std::hypot(fx, fy) + 8.0, static_cast<double>(std::numeric_limits<float>::max()));
}

// Within 2^20 pixels a pixel centre's f32 offset from the mark's centre is
// off by at most 1/8 pixel and the f32 distance by under half a pixel, so
// every pixel of the box passes the mark's test sqrt(dx^2 + dy^2) <= s, and
// its rows and columns lie inside the mark's candidate box (at least s - 1
// around the centre).
bool disc_mark_covers(const WriteBox& box, float cx, float cy, float s) {
    constexpr double LIMIT = 1 << 20;
    const double x = cx, y = cy, size = s;
    if (box.empty() || !(std::fabs(x) <= LIMIT && std::fabs(y) <= LIMIT && size <= LIMIT)) return false;
    // Cheap refusal of the usual small mark: it is narrower than the box.
    const double w = static_cast<double>(box.x1) - box.x0 + 1.0, h = static_cast<double>(box.y1) - box.y0 + 1.0;
    if (2.0 * size < std::max(w, h)) return false;
    // The farthest pixel centre of the box.
    const double fx = std::max(std::fabs(box.x0 + 0.5 - x), std::fabs(box.x1 + 0.5 - x));
    const double fy = std::max(std::fabs(box.y0 + 0.5 - y), std::fabs(box.y1 + 0.5 - y));
    return std::sqrt(fx * fx + fy * fy) + 2.0 <= size;
}

// A centre within w + h of the box lies within 2 (w + h) of all of it; the
// rest is room for f32 rounding.
float stroke_radius_cap(const WriteBox& box) {
    const double w = std::max(static_cast<double>(box.x1) - box.x0 + 1.0, 0.0);
    const double h = std::max(static_cast<double>(box.y1) - box.y0 + 1.0, 0.0);
    return static_cast<float>(2.0 * (w + h) + 8.0);
}

// Cohen-Sutherland: each round moves one outside end onto the edge it lies
// beyond; an end never moves twice past the same edge, so four rounds per
// end suffice.
bool cut_segment(double& ax, double& ay, double& bx, double& by, double x0, double x1, double y0, double y1) {
    const auto code = [&](double x, double y) {
        return (x < x0 ? 1 : 0) | (x > x1 ? 2 : 0) | (y < y0 ? 4 : 0) | (y > y1 ? 8 : 0);
    };
    int ca = code(ax, ay), cb = code(bx, by);
    for (int round = 0; round < 8 && (ca | cb); ++round) {
        if (ca & cb) return false;
        const bool first = ca != 0;
        const int out = first ? ca : cb;
        const double ex = bx - ax, ey = by - ay;
        // The other coordinate on the line where it crosses the edge, from
        // the end nearer that edge: from the far one it would be the
        // difference of two huge numbers.
        const auto across = [](double edge, double pa, double qa, double pb, double qb, double slope) {
            return std::fabs(edge - pa) <= std::fabs(edge - pb) ? qa + (edge - pa) * slope : qb + (edge - pb) * slope;
        };
        double x, y;
        if (out & 1)
            x = x0, y = across(x0, ax, ay, bx, by, ey / ex);
        else if (out & 2)
            x = x1, y = across(x1, ax, ay, bx, by, ey / ex);
        else if (out & 4)
            y = y0, x = across(y0, ay, ax, by, bx, ex / ey);
        else
            y = y1, x = across(y1, ay, ax, by, bx, ex / ey);
        if (first)
            ax = x, ay = y, ca = code(ax, ay);
        else
            bx = x, by = y, cb = code(bx, by);
    }
    return (ca | cb) == 0;
}

// ---- DiscStamper ----------------------------------------------------------------

DiscStamper::DiscStamper(Framebuffer& fb, Rows rows) : fb_(fb), box_(WriteBox::of(fb, rows)) {}

void DiscStamper::stamp(float cx, float cy, float r, Rgb c) {
    r = std::fmax(r, 0.5f);
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r) || box_.empty()) return;
    const bool same = have_ref_ && r == ref_r_ && c == ref_c_;
    double delta = INF;
    if (same) {
        delta = std::fabs(static_cast<double>(cx) - ref_x_) + std::fabs(static_cast<double>(cy) - ref_y_);
        if (delta == 0.0 || delta < ref_shift_) return;
    }
    std::int32_t ya, yb;
    if (!candidate_rows(cx, cy, r, box_, ya, yb)) {
        // Nothing of it can be written, nor of any disc less than half a pixel away.
        have_ref_ = true, ref_x_ = cx, ref_y_ = cy, ref_r_ = r, ref_c_ = c;
        ref_shift_ = r <= MAX_SKIP_RADIUS ? 0.49 : 0.0;
        runs_.lo.clear(), runs_.hi.clear();
        return;
    }
    const double margin =
        stamp_rows(cx, cy, r, ya, yb, box_, guess_from(have_ref_, ref_x_, ref_y_, ref_r_, cx, cy, r, runs_), next_);
    for (std::size_t j = 0; j < next_.lo.size(); ++j) {
        const std::int32_t y = ya + static_cast<std::int32_t>(j);
        const std::int32_t a = std::max(next_.lo[j], box_.x0), b = std::min(next_.hi[j], box_.x1);
        if (a > b || (same && holds(runs_, y, a, b))) continue;
        fb_.rect_fill(a, y, b, y, c, 0.0f);
    }
    std::swap(runs_, next_);
    have_ref_ = true, ref_x_ = cx, ref_y_ = cy, ref_r_ = r, ref_c_ = c;
    ref_shift_ = safe_shift(margin, r);
}

// ---- DiscUnion --------------------------------------------------------------------

// The coverage mask is a bitset per row of the box (bit x - box.x0 of a
// row), with a word of slack after each row so that any run of up to 57
// bits can be read or set through one unaligned 64-bit access.

namespace {

std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
void store64(std::uint8_t* p, std::uint64_t v) { std::memcpy(p, &v, sizeof v); }

}  // namespace

DiscUnion::DiscUnion(Framebuffer& fb, Rgb c, Rows rows) : fb_(fb), box_(WriteBox::of(fb, rows)), c_(c) {
    if (box_.empty()) return;
    bw_ = static_cast<std::size_t>(box_.x1 - box_.x0) + 1;
    bh_ = static_cast<std::size_t>(box_.y1 - box_.y0) + 1;
    stride_ = (bw_ + 7) / 8 + 8;
    col_stride_ = (bh_ + 7) / 8 + 8;
}

DiscUnion::~DiscUnion() { flush(); }

void DiscUnion::ensure_storage() {
    if (!bits_.empty()) return;
    bits_.assign(stride_ * bh_, 0);
    col_bits_.assign(col_stride_ * bw_, 0);
    row_lo_.assign(bh_, std::numeric_limits<std::int32_t>::max());
    row_hi_.assign(bh_, -1);
}

// Calls f(byte offset, bit shift, length) for the pieces of [xa, xb] (box
// columns) that one 64-bit access can hold.
template <class F>
void for_each_word(std::size_t xa, std::size_t xb, F&& f) {
    while (xa <= xb) {
        const std::size_t len = std::min<std::size_t>(xb - xa + 1, 56);
        if (!f(xa / 8, static_cast<unsigned>(xa % 8), len)) return;
        xa += len;
    }
}

inline bool DiscUnion::row_full(std::int32_t y, std::int32_t a, std::int32_t b) const {
    const std::uint8_t* row = bits_.data() + static_cast<std::size_t>(y - box_.y0) * stride_;
    auto xa = static_cast<std::size_t>(a - box_.x0);
    const auto xb = static_cast<std::size_t>(b - box_.x0);
    while (xa <= xb) {
        const std::size_t len = std::min<std::size_t>(xb - xa + 1, 56);
        const std::uint64_t need = ((std::uint64_t{1} << len) - 1) << (xa % 8);
        if ((load64(row + xa / 8) & need) != need) return false;
        xa += len;
    }
    return true;
}

// Whether columns a..b hold every row of y0..y1 (frame pixels, inside the box).
bool DiscUnion::columns_full(std::int32_t a, std::int32_t b, std::int32_t y0, std::int32_t y1) const {
    const auto ya = static_cast<std::size_t>(y0 - box_.y0), yb = static_cast<std::size_t>(y1 - box_.y0);
    // From the right: a line drawn left to right adds its new pixels there.
    for (std::int32_t x = b; x >= a; --x) {
        const std::uint8_t* col = col_bits_.data() + static_cast<std::size_t>(x - box_.x0) * col_stride_;
        for (std::size_t r = ya; r <= yb;) {
            const std::size_t len = std::min<std::size_t>(yb - r + 1, 56);
            const std::uint64_t need = ((std::uint64_t{1} << len) - 1) << (r % 8);
            if ((load64(col + r / 8) & need) != need) return false;
            r += len;
        }
    }
    return true;
}

// Sets columns col + i (box columns, bit i of `bits`, none of them set yet)
// of a box row whose 64 bits from column col are `have`: in the row and
// column bitsets and in the row's extent.
void DiscUnion::set_row_bits(std::size_t row, std::size_t col, std::uint64_t have, std::uint64_t bits) {
    store64(bits_.data() + row * stride_ + col / 8, have | (bits << (col % 8)));
    const auto first = static_cast<std::int32_t>(col);
    row_lo_[row] = std::min(row_lo_[row], first + std::countr_zero(bits));
    row_hi_[row] = std::max(row_hi_[row], first + 63 - std::countl_zero(bits));
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << (row % 8));
    std::uint8_t* cell = col_bits_.data() + row / 8;
    for (; bits; bits &= bits - 1) cell[(col + static_cast<std::size_t>(std::countr_zero(bits))) * col_stride_] |= bit;
}

void DiscUnion::add(std::int32_t y, std::int32_t a, std::int32_t b) {
    const std::size_t r = static_cast<std::size_t>(y - box_.y0);
    std::uint8_t* row = bits_.data() + r * stride_;
    const std::size_t xa = static_cast<std::size_t>(a - box_.x0), xb = static_cast<std::size_t>(b - box_.x0);
    for_each_word(xa, xb, [&](std::size_t off, unsigned sh, std::size_t len) {
        store64(row + off, load64(row + off) | (((std::uint64_t{1} << len) - 1) << sh));
        return true;
    });
    row_lo_[r] = std::min(row_lo_[r], static_cast<std::int32_t>(xa));
    row_hi_[r] = std::max(row_hi_[r], static_cast<std::int32_t>(xb));
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << (r % 8));
    for (std::size_t x = xa; x <= xb; ++x) col_bits_[x * col_stride_ + r / 8] |= bit;
}

// A pixel inside a disc of radius r lies within r (1 + 1e-5) + 1e-3 of its
// centre (the f32 test errs by a relative 1e-6 at most), and the f32 centres
// of a stroke's discs sit within 1e-4 of the exact segment in any frame
// below 100000 pixels; so these rows hold every pixel the discs can take.
double DiscUnion::reach(float r) { return static_cast<double>(r) * (1.0 + 1e-5) + 1e-3; }

// Discs whose reach is below this go through the row masks: a mask row
// (2 w + 1 <= 53 bits) then fits one 64-bit access at any bit offset.
constexpr double MASK_REACH = 25.0;

// Masks for the covered test of discs of one radius. For a centre whose
// offsets within its pixel fall in the 16th qx of x and the 16th qy of y,
// row k (the row minus floor(cy)) may only reach the columns floor(cx) + o,
// o in [-w, w], whose bits are set in masks_[(k + w) * 256 + qy * 16 + qx]
// (bit o + w): those whose centre lies within reach of some centre in that
// 16th. A little wider than the disc, never narrower.
namespace {

// The masks last built on this thread: the bands of a stroke, drawn one
// after another on the same worker, share them.
struct MaskCache {
    float r = -1.0f;
    std::int32_t w = 0;
    std::vector<std::uint64_t> masks;
};
thread_local MaskCache mask_cache;

}  // namespace

void DiscUnion::build_masks(float r) {
    if (mask_cache.r == r) {
        masks_ = mask_cache.masks;
        mask_w_ = mask_cache.w;
        mask_r_ = r;
        return;
    }
    const double rad = reach(r), rad2 = rad * rad;
    mask_w_ = static_cast<std::int32_t>(std::ceil(rad)) + 1;
    const std::int32_t w = mask_w_;
    masks_.assign(static_cast<std::size_t>(2 * w + 1) * 256, 0);
    // The distance from a pixel centre at offset c + 0.5 to the 16th [q, q + 1] / 16.
    const auto gap = [](std::int32_t c, std::size_t q) {
        const double p = static_cast<double>(c) + 0.5;
        const double lo = static_cast<double>(q) / 16.0, hi = static_cast<double>(q + 1) / 16.0;
        return p < lo ? lo - p : p > hi ? p - hi : 0.0;
    };
    for (std::int32_t k = -w; k <= w; ++k)
        for (std::size_t qy = 0; qy < 16; ++qy) {
            const double dy = gap(k, qy);
            for (std::size_t qx = 0; qx < 16; ++qx) {
                std::uint64_t m = 0;
                for (std::int32_t o = -w; o <= w; ++o) {
                    const double dx = gap(o, qx);
                    if (dx * dx + dy * dy <= rad2) m |= std::uint64_t{1} << (o + w);
                }
                masks_[static_cast<std::size_t>(k + w) * 256 + qy * 16 + qx] = m;
            }
        }
    mask_r_ = r;
    mask_cache.r = r, mask_cache.w = w, mask_cache.masks = masks_;
}

namespace {

// The columns of a row of a disc of radius^2 r2 centred at cx, where
// t = ddy^2 is the row's share of the test value: lo..hi, false when the row
// misses the disc. For discs well below the i32 range (guesses within a
// pixel or two of the ends).
bool disc_row_run(float cx, float t, float r2, std::int32_t& lo, std::int32_t& hi) {
    if (!(t <= r2)) return false;
    const auto value = [&](std::int32_t x) {
        const float ddx = static_cast<float>(x) + 0.5f - cx;
        return ddx * ddx + t;
    };
    // No column's test value is below that of floor(cx), the pixel whose
    // centre is nearest cx.
    const std::int32_t xc = ifloor(cx);
    if (!(value(xc) <= r2)) return false;
    const float half = std::sqrt(r2 - t);
    lo = std::min(iceil(cx - half - 0.5f), xc), hi = std::max(ifloor(cx + half - 0.5f), xc);
    walk_to_run_ends(value, r2, lo, hi);
    return true;
}

}  // namespace

// Sets the disc's pixels that are not set yet. The row masks hold every
// pixel the disc can take, so only their unset pixels need the exact test of
// Framebuffer::disc: where few are left (a stroke retracing its own ground
// adds a pixel or two at its edge), each is tested on its own; where many
// are, the row's run is worked out once.
void DiscUnion::stamp_masked(float cx, float cy, float r, std::int32_t ya, std::int32_t yb) {
    const std::int32_t w = mask_w_;
    const std::int32_t ix = dfloor(cx), iy = dfloor(cy);
    const auto qx = static_cast<std::size_t>(std::min((static_cast<double>(cx) - ix) * 16.0, 15.0));
    const auto qy = static_cast<std::size_t>(std::min((static_cast<double>(cy) - iy) * 16.0, 15.0));
    const std::uint64_t* masks = masks_.data() + qy * 16 + qx;
    // Columns ix - w .. ix + w, cut to the box.
    const std::int64_t col0 = static_cast<std::int64_t>(ix) - w;
    const std::int64_t cut_lo = std::max<std::int64_t>(box_.x0 - col0, 0);
    const std::int64_t cut_hi = std::max<std::int64_t>(col0 + 2 * w - box_.x1, 0);
    if (cut_lo + cut_hi > 2 * w) return;
    const std::uint64_t keep = (~std::uint64_t{0} >> (64 - (2 * w + 1 - cut_hi))) & (~std::uint64_t{0} << cut_lo);
    const std::size_t xa = static_cast<std::size_t>(col0 + cut_lo - box_.x0);
    const auto first = static_cast<std::int32_t>(xa);  // box column of bit 0 below
    const std::int32_t k_lo = std::max(ya - iy, -w), k_hi = std::min(yb - iy, w);
    const float r2 = r * r;
    for (std::int32_t k = k_lo; k <= k_hi; ++k) {
        const std::uint64_t need = (masks[static_cast<std::size_t>(k + w) * 256] & keep) >> cut_lo;
        if (!need) continue;
        const std::size_t row = static_cast<std::size_t>(iy + k - box_.y0);
        std::uint8_t* bits = bits_.data() + row * stride_;
        const std::uint64_t have = load64(bits + xa / 8);
        std::uint64_t miss = need & ~(have >> (xa % 8));
        if (!miss) continue;
        const float ddy = static_cast<float>(iy + k) + 0.5f - cy;
        const float t = ddy * ddy;
        std::uint64_t add_bits = 0;
        // A few unset columns close together (no popcount instruction needed).
        if ((miss >> std::countr_zero(miss)) < 16) {
            for (; miss; miss &= miss - 1) {
                const auto b = std::countr_zero(miss);
                const float ddx = static_cast<float>(box_.x0 + first + b) + 0.5f - cx;
                if (ddx * ddx + t <= r2) add_bits |= std::uint64_t{1} << b;
            }
        } else {
            std::int32_t lo, hi;
            if (disc_row_run(cx, t, r2, lo, hi)) {
                // The run lies inside the mask's columns; cut to the box's.
                const std::int32_t a = std::max(lo - box_.x0, first);
                const std::int32_t b = std::min({hi - box_.x0, box_.x1 - box_.x0, first + 2 * w});
                if (a <= b) add_bits = ((std::uint64_t{2} << (b - a)) - 1) << (a - first);
            }
        }
        if (!add_bits) continue;
        set_row_bits(row, xa, have, add_bits);
    }
}

bool DiscUnion::disc_covered_slow(float cx, float cy, float r, std::int32_t ya, std::int32_t yb) const {
    const double rad = reach(r), rad2 = rad * rad;
    const double fx = static_cast<double>(cx) - 0.5, fy = static_cast<double>(cy) - 0.5;
    for (std::int32_t y = ya; y <= yb; ++y) {
        const double dy = static_cast<double>(y) - fy;
        const double h2 = rad2 - dy * dy;
        if (!(h2 >= 0.0)) continue;
        const double h = std::sqrt(h2);
        const std::int32_t a = std::max(dceil(fx - h), box_.x0), b = std::min(dfloor(fx + h), box_.x1);
        if (a <= b && !row_full(y, a, b)) return false;
    }
    return true;
}

void DiscUnion::stamp(float cx, float cy, float r) {
    r = std::fmax(r, 0.5f);
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r) || box_.empty()) return;
    // The same centre as the stamp just before (the shared end of two pieces).
    if (have_last_ && cx == last_x_ && cy == last_y_ && r == last_r_) return;
    have_last_ = true, last_x_ = cx, last_y_ = cy, last_r_ = r;
    const bool same = have_ref_ && r == ref_r_;
    if (same) {
        const double delta = std::fabs(static_cast<double>(cx) - ref_x_) + std::fabs(static_cast<double>(cy) - ref_y_);
        if (delta < ref_shift_) return;
    }
    std::int32_t ya, yb;
    if (!candidate_rows(cx, cy, r, box_, ya, yb)) {
        // Nothing of it can be written, nor of any disc less than half a pixel away.
        have_ref_ = true, ref_x_ = cx, ref_y_ = cy, ref_r_ = r;
        ref_shift_ = r <= MAX_SKIP_RADIUS ? 0.49 : 0.0;
        runs_.lo.clear(), runs_.hi.clear();
        return;
    }
    ensure_storage();
    if (reach(r) < MASK_REACH) {
        if (r != mask_r_) build_masks(r);
        return stamp_masked(cx, cy, r, ya, yb);
    }
    // Everything the disc could take is already set: nothing to add.
    if (disc_covered_slow(cx, cy, r, ya, yb)) return;
    const double margin =
        stamp_rows(cx, cy, r, ya, yb, box_, guess_from(have_ref_, ref_x_, ref_y_, ref_r_, cx, cy, r, runs_), next_);
    for (std::size_t j = 0; j < next_.lo.size(); ++j) {
        const std::int32_t y = ya + static_cast<std::int32_t>(j);
        const std::int32_t a = std::max(next_.lo[j], box_.x0), b = std::min(next_.hi[j], box_.x1);
        // Runs the previous disc already set need no second visit.
        if (a > b || (same && holds(runs_, y, a, b))) continue;
        add(y, a, b);
    }
    std::swap(runs_, next_);
    have_ref_ = true, ref_x_ = cx, ref_y_ = cy, ref_r_ = r;
    ref_shift_ = safe_shift(margin, r);
}

void DiscUnion::stamp_steps(double ax, double ay, double dx, double dy, double k, float r) {
    if (stamp_steep(ax, ay, dx, dy, k, r)) return;
    for (double j = 0.0; j <= k; ++j)
        stamp(static_cast<float>(ax + dx * j / k), static_cast<float>(ay + dy * j / k), r);
}

// Longest steep run worked row by row.
constexpr double MAX_STEEP_STEPS = 4096.0;

// Every pixel of a disc lies within reach of its centre, so the pixels the
// run can take lie in the rows and columns within reach of its centres: a
// narrow band of columns for a steep run. Each unset pixel there is tested
// with the rule of Framebuffer::disc against the discs whose centre can
// reach it: those within its column's height of its row (the centres' y
// only grows, or only shrinks, with j, and their x stays between the two
// ends'). A column the centres barely reach (a grazed one) is reached only
// by the two or three discs nearest its row, and most of its pixels stay
// unset under every piece that passes: testing them against every disc
// within reach of the row made most of a dense line's stroke. Many unset
// pixels in a row (new ground) take the discs' runs instead. False (nothing
// done) when the run is not one this handles.
bool DiscUnion::stamp_steep(double ax, double ay, double dx, double dy, double k, float r) {
    r = std::fmax(r, 0.5f);
    if (!(std::fabs(dx) <= 1.0) || !(std::fabs(dy) > 1.0) || !(k <= MAX_STEEP_STEPS) || !(k >= 1.0) ||
        !std::isfinite(r) || !(reach(r) < MASK_REACH) || !std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(dy))
        return false;
    if (box_.empty()) return true;
    const auto n = static_cast<std::size_t>(k) + 1;
    // Centres are worked out when a row with unset pixels asks for them
    // (most rows of a retraced piece have none): those of j in
    // [done_lo, done_hi] are, the others may hold anything.
    if (steps_x_.size() < n) steps_x_.resize(n), steps_y_.resize(n);
    const auto centre = [&](std::int64_t j) __attribute__((always_inline)) {
        const double jd = static_cast<double>(j);
        steps_x_[static_cast<std::size_t>(j)] = static_cast<float>(ax + dx * jd / k);
        steps_y_[static_cast<std::size_t>(j)] = static_cast<float>(ay + dy * jd / k);
    };
    centre(0), centre(static_cast<std::int64_t>(n) - 1);
    // Both coordinates of the centres only grow, or only shrink, with j.
    const float xmin = std::min(steps_x_[0], steps_x_[n - 1]), xmax = std::max(steps_x_[0], steps_x_[n - 1]);
    // The last disc stamped is the last of the run.
    have_last_ = true, last_x_ = steps_x_[n - 1], last_y_ = steps_y_[n - 1], last_r_ = r;
    const double rad = reach(r);
    const double ylo = std::min<double>(steps_y_[0], steps_y_[n - 1]) - rad - 0.5;
    const double yhi = std::max<double>(steps_y_[0], steps_y_[n - 1]) + rad - 0.5;
    const std::int32_t y0 = std::max(dceil(ylo), box_.y0), y1 = std::min(dfloor(yhi), box_.y1);
    const std::int32_t x0 = std::max(dceil(static_cast<double>(xmin) - rad - 0.5), box_.x0);
    const std::int32_t x1 = std::min(dfloor(static_cast<double>(xmax) + rad - 0.5), box_.x1);
    if (y0 > y1 || x0 > x1) return true;
    ensure_storage();
    // At most 2 (reach + 1) + 1 < 56 columns: one access per row.
    const auto first = static_cast<std::size_t>(x0 - box_.x0);
    const std::uint64_t need = (std::uint64_t{2} << (x1 - x0)) - 1;
    const float r2 = r * r;
    // The discs whose centre lies within h of row y are those with j from
    // (y + 0.5 - h - ay) k / dy to (y + 0.5 + h - ay) k / dy (or the other
    // way round); the f32 centres stray from the exact line by far less than
    // the step to spare each way. A column's h: how far from its row a
    // centre can reach a pixel of it, given how near its centre the
    // centres' x come (within the reach, which bounds the f32 test's error).
    const double per_row = k / dy, steps_per_px = std::fabs(per_row);
    std::int64_t reach_j[64];
    std::int64_t widest = 0;
    // Columns every centre only grazes (h under half a pixel): a disc can
    // ink at most one pixel of such a column, the one in the row whose
    // centre is nearest its own, so these go disc by disc.
    std::uint64_t grazed = 0;
    for (std::int32_t c = x0; c <= x1; ++c) {
        const double cc = static_cast<double>(c) + 0.5;
        const double gap = std::max({0.0, static_cast<double>(xmin) - cc, cc - static_cast<double>(xmax)});
        const double h = std::sqrt(std::max(0.0, rad * rad - gap * gap));
        if (h < 0.5) grazed |= std::uint64_t{1} << (c - x0);
        reach_j[c - x0] = static_cast<std::int64_t>(std::ceil(h * steps_per_px));
        widest = std::max(widest, reach_j[c - x0]);
    }
    const auto last = static_cast<std::int64_t>(n) - 1;
    std::int64_t done_lo = 1, done_hi = 0;
    if (grazed) {
        for (std::int64_t j = 0; j <= last; ++j) {
            centre(j);
            const auto at = static_cast<std::size_t>(j);
            const std::int32_t y = ifloor(steps_y_[at]);
            if (y < y0 || y > y1) continue;
            const std::size_t row = static_cast<std::size_t>(y - box_.y0);
            const std::uint64_t have = load64(bits_.data() + row * stride_ + first / 8);
            const float ddy = static_cast<float>(y) + 0.5f - steps_y_[at];
            std::uint64_t add_bits = 0;
            for (std::uint64_t miss = grazed & ~(have >> (first % 8)); miss; miss &= miss - 1) {
                const auto b = std::countr_zero(miss);
                const float ddx = static_cast<float>(x0 + b) + 0.5f - steps_x_[at];
                if (ddx * ddx + ddy * ddy <= r2) add_bits |= std::uint64_t{1} << b;
            }
            if (add_bits) set_row_bits(row, first, have, add_bits);
        }
        done_lo = 0, done_hi = last;
    }
    const std::uint64_t row_need = need & ~grazed;
    if (!row_need) return true;
    for (std::int32_t y = y0; y <= y1; ++y) {
        const std::size_t row = static_cast<std::size_t>(y - box_.y0);
        std::uint8_t* bits = bits_.data() + row * stride_;
        const std::uint64_t have = load64(bits + first / 8);
        std::uint64_t miss = row_need & ~(have >> (first % 8));
        if (!miss) continue;
        // The step whose centre lies on the row's centre line, rounded down:
        // the discs within h of the row are among tj - h - 1 .. tj + h + 2.
        const double t = (static_cast<double>(y) + 0.5 - ay) * per_row;
        auto tj = static_cast<std::int64_t>(t);
        if (static_cast<double>(tj) > t) --tj;
        const std::int64_t row_lo = std::clamp<std::int64_t>(tj - widest - 1, 0, last);
        const std::int64_t row_hi = std::clamp<std::int64_t>(tj + widest + 2, 0, last);
        if (done_lo > done_hi || row_hi + 1 < done_lo || row_lo > done_hi + 1) {
            for (std::int64_t j = row_lo; j <= row_hi; ++j) centre(j);
            done_lo = row_lo, done_hi = row_hi;
        } else {
            for (std::int64_t j = row_lo; j < done_lo; ++j) centre(j);
            for (std::int64_t j = done_hi + 1; j <= row_hi; ++j) centre(j);
            done_lo = std::min(done_lo, row_lo), done_hi = std::max(done_hi, row_hi);
        }
        std::uint64_t add_bits = 0;
        if ((miss >> std::countr_zero(miss)) < 16) {
            const float py = static_cast<float>(y) + 0.5f;
            for (; miss; miss &= miss - 1) {
                const auto b = std::countr_zero(miss);
                const std::int64_t j_lo = std::max(tj - reach_j[b] - 1, row_lo);
                const std::int64_t j_hi = std::min(tj + reach_j[b] + 2, row_hi);
                const float px = static_cast<float>(x0 + b) + 0.5f;
                const auto inks = [&](std::int64_t j) __attribute__((always_inline)) {
                    const auto at = static_cast<std::size_t>(j);
                    const float ddx = px - steps_x_[at], ddy = py - steps_y_[at];
                    return ddx * ddx + ddy * ddy <= r2;
                };
                // Most unset pixels are new ground that the discs nearest
                // the row ink: those first.
                bool in = false;
                for (std::int64_t j = std::max(tj, j_lo), e = std::min(tj + 1, j_hi); j <= e && !in; ++j) in = inks(j);
                for (std::int64_t j = j_lo; j <= j_hi && !in; ++j) in = inks(j);
                if (in) add_bits |= std::uint64_t{1} << b;
            }
        } else {
            for (auto j = static_cast<std::size_t>(row_lo); j <= static_cast<std::size_t>(row_hi); ++j) {
                const float ddy = static_cast<float>(y) + 0.5f - steps_y_[j];
                std::int32_t lo, hi;
                if (!disc_row_run(steps_x_[j], ddy * ddy, r2, lo, hi)) continue;
                const std::int32_t a = std::max(lo, x0), b = std::min(hi, x1);
                if (a <= b) add_bits |= ((std::uint64_t{2} << (b - a)) - 1) << (a - x0);
            }
            add_bits &= miss;
        }
        if (!add_bits) continue;
        set_row_bits(row, first, have, add_bits);
    }
    return true;
}

bool DiscUnion::covers_capsule(double ax, double ay, double bx, double by, float r) {
    if (box_.empty()) return true;
    if (bits_.empty()) return false;
    const double rad = reach(r), rad2 = rad * rad;
    const double ylo = std::max(std::floor(std::min(ay, by) - rad), static_cast<double>(box_.y0));
    const double yhi = std::min(std::ceil(std::max(ay, by) + rad), static_cast<double>(box_.y1));
    if (!(ylo <= yhi)) return true;
    const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy, len = std::sqrt(len2);
    const auto row_ok = [&](std::int32_t y) {
        const double yc = static_cast<double>(y) + 0.5;
        // The capsule is convex: its row is the hull of the two end discs'
        // rows and the band along the segment (perpendicular distance at most
        // rad, projection within the segment; both linear in x).
        double xl = std::numeric_limits<double>::infinity(), xr = -xl;
        const auto take = [&](double l, double h) {
            if (l <= h) xl = std::min(xl, l), xr = std::max(xr, h);
        };
        const auto end_disc = [&](double ex, double ey) {
            const double h2 = rad2 - (yc - ey) * (yc - ey);
            if (h2 >= 0.0) take(ex - std::sqrt(h2), ex + std::sqrt(h2));
        };
        end_disc(ax, ay);
        end_disc(bx, by);
        if (len2 > 0.0) {
            double l = -std::numeric_limits<double>::infinity(), h = -l;
            const double c0 = dx * (yc - ay) + dy * ax;  // cross(d, X - A) = c0 - dy x
            if (dy == 0.0) {
                if (std::fabs(c0) > rad * len) l = 1.0, h = 0.0;
            } else {
                const double u = (c0 - rad * len) / dy, v = (c0 + rad * len) / dy;
                l = std::max(l, std::min(u, v)), h = std::min(h, std::max(u, v));
            }
            const double p0 = dy * (yc - ay);  // (X - A) . d = dx (x - ax) + p0
            if (dx == 0.0) {
                if (p0 < 0.0 || p0 > len2) l = 1.0, h = 0.0;
            } else {
                const double u = ax - p0 / dx, v = ax + (len2 - p0) / dx;
                l = std::max(l, std::min(u, v)), h = std::min(h, std::max(u, v));
            }
            take(l, h);
        }
        if (!(xl <= xr)) return true;
        const double a = std::max(std::ceil(xl - 0.5), static_cast<double>(box_.x0));
        const double b = std::min(std::floor(xr - 0.5), static_cast<double>(box_.x1));
        if (!(a <= b)) return true;
        return row_full(y, static_cast<std::int32_t>(a), static_cast<std::int32_t>(b));
    };
    for (auto lo = static_cast<std::int32_t>(ylo), hi = static_cast<std::int32_t>(yhi); lo <= hi; ++lo, --hi)
        if (!row_ok(hi) || (lo != hi && !row_ok(lo))) return false;
    return true;
}

// The rectangle widened by the reach: a rounded rectangle, one interval per
// row. Rows whose centre lies within [y0, y1] all need the same columns and
// are tested column by column; the rounded ends row by row.
bool DiscUnion::covers_box(double x0, double y0, double x1, double y1, float r) {
    if (box_.empty()) return true;
    if (bits_.empty()) return false;
    const double rad = reach(r), rad2 = rad * rad;
    const double ylo = std::max(std::floor(y0 - rad), static_cast<double>(box_.y0));
    const double yhi = std::min(std::ceil(y1 + rad), static_cast<double>(box_.y1));
    if (!(ylo <= yhi)) return true;
    const auto row_lo = static_cast<std::int32_t>(ylo), row_hi = static_cast<std::int32_t>(yhi);
    // The middle rows [m0, m1]: y + 0.5 within [y0, y1].
    std::int32_t m0 = std::max(dceil(y0 - 0.5), row_lo), m1 = std::min(dfloor(y1 - 0.5), row_hi);
    if (m0 > m1) m0 = row_hi + 1, m1 = row_hi;
    // Every row needs a part of the middle rows' columns.
    const double h_mid = std::sqrt(rad2);
    const std::int32_t a_mid = std::max(dceil(x0 - h_mid - 0.5), box_.x0);
    const std::int32_t b_mid = std::min(dfloor(x1 + h_mid - 0.5), box_.x1);
    if (a_mid > b_mid) return true;
    if (m0 <= m1 && !columns_full(a_mid, b_mid, m0, m1)) return false;
    const auto end_row_ok = [&](std::int32_t y) {
        // A row that holds all of the middle columns holds its own.
        if (b_mid - a_mid < 56 && row_full(y, a_mid, b_mid)) return true;
        const double yc = static_cast<double>(y) + 0.5;
        const double d = yc < y0 ? y0 - yc : yc - y1;
        const double h2 = rad2 - d * d;
        if (!(h2 >= 0.0)) return true;
        const double h = std::sqrt(h2);
        const std::int32_t a = std::max(dceil(x0 - h - 0.5), box_.x0), b = std::min(dfloor(x1 + h - 0.5), box_.x1);
        return a > b || row_full(y, a, b);
    };
    for (std::int32_t y = row_lo; y < m0; ++y)
        if (!end_row_ok(y)) return false;
    for (std::int32_t y = m1 + 1; y <= row_hi; ++y)
        if (!end_row_ok(y)) return false;
    return true;
}

void DiscUnion::flush() {
    if (bits_.empty()) return;
    for (std::size_t r = 0; r < bh_; ++r) {
        if (row_hi_[r] < 0) continue;
        const std::uint8_t* row = bits_.data() + r * stride_;
        const auto bit = [&](std::int32_t x) {
            return (static_cast<unsigned>(row[static_cast<std::size_t>(x) / 8]) >> (x % 8)) & 1u;
        };
        const auto y = static_cast<std::int32_t>(r) + box_.y0;
        std::int32_t x = row_lo_[r];
        const std::int32_t end = row_hi_[r];
        while (x <= end) {
            while (x <= end && !bit(x)) ++x;
            const std::int32_t run = x;
            while (x <= end && bit(x)) ++x;
            if (run < x) fb_.rect_fill(run + box_.x0, y, x - 1 + box_.x0, y, c_, 0.0f);
        }
    }
    bits_.clear();
    col_bits_.clear();
    row_lo_.clear();
    row_hi_.clear();
    have_ref_ = have_last_ = false;
}

// ---- ThinLine ----------------------------------------------------------------------

void ThinLine::segment(float x0, float y0, float x1, float y1) {
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    const float nf = std::max(1.0f, std::ceil(std::max(std::fabs(dx), std::fabs(dy))));
    if (nf > 64.0f) {
        fb_.line_rows({x0, y0, 0.0f}, {x1, y1, 0.0f}, c_, rows_.y0, rows_.y1);
        have_last_ = false;
        return;
    }
    const auto n = static_cast<std::int32_t>(nf);
    for (std::int32_t i = 0; i <= n; ++i) {
        const float t = static_cast<float>(i) / nf;
        const std::int32_t x = round_i32(x0 + t * dx), y = round_i32(y0 + t * dy);
        if (have_last_ && x == lx_ && y == ly_) continue;
        if (y >= rows_.y0 && y <= rows_.y1) fb_.put(x, y, 0.0f, c_);
        have_last_ = true, lx_ = x, ly_ = y;
    }
}

}  // namespace vexlor_core::detail
