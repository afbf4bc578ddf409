// Disc and thin-line stamping for the 2D pass: the pixel sets of
// Framebuffer::disc and Framebuffer::line, produced faster for the long runs
// of nearly identical stamps that dense series make.
#include <algorithm>
#include <cmath>
#include <limits>

#include "render2d_detail.hpp"
#include "vexlor_core/numeric.hpp"

namespace vexlor_core::detail {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// floor and ceil of a float that fits an i32 comfortably.
std::int32_t ifloor(float v) {
    const auto i = static_cast<std::int32_t>(v);
    return i - (v < static_cast<float>(i) ? 1 : 0);
}
std::int32_t iceil(float v) {
    const auto i = static_cast<std::int32_t>(v);
    return i + (v > static_cast<float>(i) ? 1 : 0);
}

}  // namespace

WriteBox WriteBox::of(const Framebuffer& fb) {
    WriteBox b;
    b.x1 = static_cast<std::int32_t>(std::min<std::size_t>(fb.width(), INT32_MAX)) - 1;
    b.y1 = static_cast<std::int32_t>(std::min<std::size_t>(fb.height(), INT32_MAX)) - 1;
    if (fb.clip) {
        b.x0 = std::max(b.x0, fb.clip->x0), b.y0 = std::max(b.y0, fb.clip->y0);
        b.x1 = std::min(b.x1, fb.clip->x1), b.y1 = std::min(b.y1, fb.clip->y1);
    }
    return b;
}

namespace {

// Pixel (x, y) is inside a disc when (x + 0.5 - cx)^2 + (y + 0.5 - cy)^2 <= r^2
// evaluated in f32 exactly as Framebuffer::disc does. Within one row that
// value only grows with |x + 0.5 - cx| (every f32 step is monotone), so the
// row's pixels form one run: a square-root guess gives its ends and the
// exact test settles them.
//
// The margin returned is the smallest |v - r^2| over the candidate pixels of
// the rows inside the box, v being the f32 test value (a lower bound for rows
// that miss the disc entirely); DiscUnion uses it to prove that a nearby disc
// has the same pixel set.
//
// With a threshold T > 0, every pixel of those rows (inside the box) that lies
// outside the disc but with v - r^2 < T is also reported to `near`: these are
// the only outside pixels that a disc moved by a provably small distance can
// take in (see same_disc_pixels).
template <class Sink, class Near>
double disc_spans(float cx, float cy, float r, const WriteBox& box, Sink&& sink, float crit, Near&& near) {
    const double ylo = std::floor(static_cast<double>(cy) - r), yhi = std::ceil(static_cast<double>(cy) + r);
    const double xlo = std::floor(static_cast<double>(cx) - r), xhi = std::ceil(static_cast<double>(cx) + r);
    if (yhi < box.y0 || ylo > box.y1 || xhi < box.x0 || xlo > box.x1) return INF;
    const std::int32_t ya = ylo < box.y0 ? box.y0 : static_cast<std::int32_t>(ylo);
    const std::int32_t yb = yhi > box.y1 ? box.y1 : static_cast<std::int32_t>(yhi);
    const float r2 = r * r;
    const double dr2 = r2;
    const std::int32_t xc = ifloor(cx);  // the pixel whose centre is nearest cx
    double margin = INF;
    for (std::int32_t y = ya; y <= yb; ++y) {
        const float ddy = static_cast<float>(y) + 0.5f - cy;
        const float t = ddy * ddy;
        const auto value = [&](std::int32_t x) {
            const float ddx = static_cast<float>(x) + 0.5f - cx;
            return ddx * ddx + t;
        };
        // Outside pixels close to the rim, walking away from the disc from
        // `from` in direction `step` (v grows along the walk).
        const auto near_run = [&](std::int32_t from, std::int32_t step) {
            for (std::int32_t x = from; step < 0 ? x >= box.x0 : x <= box.x1; x += step) {
                const float v = value(x);
                if (!(static_cast<double>(v) - dr2 < crit)) break;
                if (x >= box.x0 && x <= box.x1) near(y, x);
            }
        };
        if (!(t <= r2)) {
            margin = std::min(margin, static_cast<double>(t) - dr2);
            if (static_cast<double>(t) - dr2 < crit) near_run(xc, -1), near_run(xc + 1, 1);
            continue;
        }
        const float half = std::sqrt(r2 - t);
        std::int32_t lo = iceil(cx - half - 0.5f);
        std::int32_t hi = ifloor(cx + half - 0.5f);
        float vlo, vlo1, vhi, vhi1;
        bool settled = false;
        if (lo <= hi) {
            vlo = value(lo), vlo1 = value(lo - 1), vhi = value(hi), vhi1 = value(hi + 1);
            settled = vlo <= r2 && !(vlo1 <= r2) && vhi <= r2 && !(vhi1 <= r2);
        }
        if (!settled) {
            const float vc = value(xc);
            if (!(vc <= r2)) {
                margin = std::min(margin, static_cast<double>(vc) - dr2);
                if (crit > 0.0f) near_run(xc, -1), near_run(xc + 1, 1);
                continue;
            }
            lo = std::min(lo, xc), hi = std::max(hi, xc);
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
            vlo = value(lo), vlo1 = value(lo - 1), vhi = value(hi), vhi1 = value(hi + 1);
        }
        margin = std::min({margin, dr2 - static_cast<double>(vlo), dr2 - static_cast<double>(vhi),
                           static_cast<double>(vlo1) - dr2, static_cast<double>(vhi1) - dr2});
        if (crit > 0.0f) near_run(lo - 1, -1), near_run(hi + 1, 1);
        const std::int32_t a = std::max(lo, box.x0), b = std::min(hi, box.x1);
        if (a <= b) sink(y, a, b);
    }
    return margin;
}

// Discs this large never skip: the bounds below assume f32 errors far below
// a pixel.
constexpr float MAX_SKIP_RADIUS = 1000.0f;

// The rim threshold T of a radius: outside pixels with v - r^2 < T are kept
// as candidates, so that discs up to about 0.4 px away reuse the drawn one.
// T stays below r + 0.2, which no pixel outside the disc's own candidate
// rows and columns can reach.
float near_threshold(float r) {
    if (!(r <= MAX_SKIP_RADIUS)) return 0.0f;
    return std::min(0.8f * (r + 1.0f) + 0.2f, r + 0.2f);
}

// How far (in |dx| + |dy|, which is at least the distance) a disc's centre
// may move while no pixel changes side of the rim, for a disc whose pixels
// all lie at least `margin` away from r^2 in test value. Moving the centre by
// delta changes the squared distance of a pixel at distance d by at most
// 2 d delta + delta^2; the pixels that decide the margin sit near the rim,
// d <= sqrt(r^2 + m), and pixels farther out have proportionally more
// margin. The f32 test is within a few units in the last place of the exact
// value (relative 4 * 2^-24, allowed twice: once per disc). Never 0.5 or more,
// so that a moved disc gains no row or column of candidates.
double safe_shift(double margin, float r) {
    if (!(margin > 0.0) || !(r <= MAX_SKIP_RADIUS)) return 0.0;
    const double r2 = static_cast<double>(r) * r;
    const double reach = std::sqrt(r2 + std::min(margin, 1e6) + 1.0);
    const double eta = 5e-7 * (reach * reach);
    const double room = std::min(margin, 1e6) - 2.0 * eta;
    if (!(room > 0.0)) return 0.0;
    // Positive root of delta^2 + 2 reach delta = room, trimmed for rounding.
    const double d = room / (reach + std::sqrt(reach * reach + room));
    return std::min(d * (1.0 - 1e-6), 0.49);
}

}  // namespace

// ---- DiscStamper ----------------------------------------------------------------

DiscStamper::DiscStamper(Framebuffer& fb) : fb_(fb), box_(WriteBox::of(fb)) {}

void DiscStamper::stamp(float cx, float cy, float r, Rgb c) {
    r = std::fmax(r, 0.5f);
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r)) return;
    if (have_ref_ && r == ref_r_ && c == ref_c_) {
        const double delta =
            std::fabs(static_cast<double>(cx) - ref_x_) + std::fabs(static_cast<double>(cy) - ref_y_);
        if (delta == 0.0 || delta < ref_shift_) return;
    }
    if (box_.empty()) return;
    have_ref_ = true;
    ref_x_ = cx, ref_y_ = cy, ref_r_ = r, ref_c_ = c;
    const double margin = disc_spans(
        cx, cy, r, box_, [&](std::int32_t y, std::int32_t a, std::int32_t b) { fb_.rect_fill(a, y, b, y, c, 0.0f); },
        0.0f, [](std::int32_t, std::int32_t) {});
    ref_shift_ = safe_shift(margin, r);
}

// ---- DiscUnion --------------------------------------------------------------------

// The coverage mask is kept in 8 x 8 tiles, one u64 each: byte k holds row k
// of the tile, bit j column j. Bits of a tile that lie outside the box start
// set, so a tile is fully covered exactly when it reads all ones.

DiscUnion::DiscUnion(Framebuffer& fb, Rgb c) : fb_(fb), box_(WriteBox::of(fb)), c_(c) {
    if (box_.empty()) return;
    bw_ = static_cast<std::size_t>(box_.x1 - box_.x0) + 1;
    bh_ = static_cast<std::size_t>(box_.y1 - box_.y0) + 1;
    tw_ = (bw_ + 7) / 8;
    th_ = (bh_ + 7) / 8;
}

DiscUnion::~DiscUnion() { flush(); }

void DiscUnion::ensure_storage() {
    if (!tiles_.empty()) return;
    tiles_.assign(tw_ * th_, 0);
    row_lo_.assign(bh_, std::numeric_limits<std::int32_t>::max());
    row_hi_.assign(bh_, -1);
    const std::size_t extra_cols = tw_ * 8 - bw_, extra_rows = th_ * 8 - bh_;
    if (extra_cols > 0) {
        const std::uint64_t cols = (0xFFull << (8 - extra_cols)) & 0xFFull;
        std::uint64_t all = 0;
        for (int k = 0; k < 8; ++k) all |= cols << (8 * k);
        for (std::size_t ty = 0; ty < th_; ++ty) tiles_[ty * tw_ + tw_ - 1] |= all;
    }
    if (extra_rows > 0) {
        const std::uint64_t rows = ~0ull << (8 * (8 - extra_rows));
        for (std::size_t tx = 0; tx < tw_; ++tx) tiles_[(th_ - 1) * tw_ + tx] |= rows;
    }
}

bool DiscUnion::covered(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) const {
    const std::size_t tx0 = static_cast<std::size_t>(x0 - box_.x0) / 8, tx1 = static_cast<std::size_t>(x1 - box_.x0) / 8;
    const std::size_t ty0 = static_cast<std::size_t>(y0 - box_.y0) / 8, ty1 = static_cast<std::size_t>(y1 - box_.y0) / 8;
    for (std::size_t ty = ty0; ty <= ty1; ++ty)
        for (std::size_t tx = tx0; tx <= tx1; ++tx)
            if (tiles_[ty * tw_ + tx] != ~0ull) return false;
    return true;
}

void DiscUnion::stamp(float cx, float cy, float r) {
    r = std::fmax(r, 0.5f);
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r) || box_.empty()) return;
    if (have_ref_ && r == ref_r_) {
        const double delta =
            std::fabs(static_cast<double>(cx) - ref_x_) + std::fabs(static_cast<double>(cy) - ref_y_);
        if (delta == 0.0) return;
        if (delta < ref_shift_) {
            // Only rim candidates of the drawn disc whose test value lies
            // within reach of the move can join (they are sorted by it).
            if (!near_built_) build_near();
            const float r2 = r * r;
            const double reach = shift_bound(delta);
            for (const Near& p : near_) {
                if (!(p.gap < reach)) break;
                std::uint64_t& tile = tiles_[p.tile];
                if ((tile >> p.bit) & 1u) continue;
                const float ddx = p.fx - cx;
                const float ddy = p.fy - cy;
                if (ddx * ddx + ddy * ddy <= r2) {
                    tile |= std::uint64_t{1} << p.bit;
                    const std::size_t row = static_cast<std::size_t>(p.y - box_.y0);
                    const auto bx = static_cast<std::int32_t>(p.x - box_.x0);
                    row_lo_[row] = std::min(row_lo_[row], bx);
                    row_hi_[row] = std::max(row_hi_[row], bx);
                }
            }
            return;
        }
    }
    ensure_storage();
    // Everything the disc could touch is already set: nothing to add.
    if (covered_box(static_cast<double>(cx) - r, static_cast<double>(cy) - r, static_cast<double>(cx) + r,
                    static_cast<double>(cy) + r))
        return;
    have_ref_ = true, ref_x_ = cx, ref_y_ = cy, ref_r_ = r;
    near_built_ = false;
    const float r2 = r * r;
    disc_spans(
        cx, cy, r, box_, [&](std::int32_t y, std::int32_t a, std::int32_t b) { add(y, a, b); }, 0.0f,
        [](std::int32_t, std::int32_t) {});
    const float crit = near_threshold(r);
    ref_shift_ = safe_shift(crit, r);
    const double rr = static_cast<double>(r2) + crit + 1.0;
    ref_reach_ = std::sqrt(rr);
    ref_eta2_ = 2.0 * 5e-7 * rr;
}

// The rim candidates of the drawn disc, gathered only once a later stamp
// comes close enough to use them (stamps a pixel or more apart never do).
void DiscUnion::build_near() {
    near_.clear();
    const float cx = ref_x_, cy = ref_y_, r = ref_r_;
    const float r2 = r * r;
    disc_spans(
        cx, cy, r, box_, [](std::int32_t, std::int32_t, std::int32_t) {}, near_threshold(r),
        [&](std::int32_t y, std::int32_t x) {
            Near p;
            p.x = x, p.y = y;
            p.fx = static_cast<float>(x) + 0.5f, p.fy = static_cast<float>(y) + 0.5f;
            const float ddx = p.fx - cx, ddy = p.fy - cy;
            p.gap = static_cast<double>(ddx * ddx + ddy * ddy) - static_cast<double>(r2);
            const auto bx = static_cast<std::size_t>(x - box_.x0), by = static_cast<std::size_t>(y - box_.y0);
            p.tile = (by / 8) * tw_ + bx / 8;
            p.bit = static_cast<unsigned>(8 * (by % 8) + bx % 8);
            near_.push_back(p);
        });
    std::sort(near_.begin(), near_.end(), [](const Near& a, const Near& b) { return a.gap < b.gap; });
    near_built_ = true;
}

double DiscUnion::shift_bound(double delta) const {
    // A move by delta changes a rim pixel's test value by at most this much
    // (see safe_shift).
    return 2.0 * ref_reach_ * delta + delta * delta + ref_eta2_;
}

bool DiscUnion::covered_box(double x0, double y0, double x1, double y1) {
    if (box_.empty()) return true;
    const double xa = std::max(std::floor(x0), static_cast<double>(box_.x0));
    const double xb = std::min(std::ceil(x1), static_cast<double>(box_.x1));
    const double ya = std::max(std::floor(y0), static_cast<double>(box_.y0));
    const double yb = std::min(std::ceil(y1), static_cast<double>(box_.y1));
    if (!(xa <= xb && ya <= yb)) return true;  // nothing of it can be written
    if (tiles_.empty()) return false;
    return covered(static_cast<std::int32_t>(xa), static_cast<std::int32_t>(ya), static_cast<std::int32_t>(xb),
                   static_cast<std::int32_t>(yb));
}

void DiscUnion::add(std::int32_t y, std::int32_t a, std::int32_t b) {
    const std::size_t row = static_cast<std::size_t>(y - box_.y0);
    const std::size_t xa = static_cast<std::size_t>(a - box_.x0), xb = static_cast<std::size_t>(b - box_.x0);
    std::uint64_t* tiles = tiles_.data() + (row / 8) * tw_;
    const unsigned shift = static_cast<unsigned>(8 * (row % 8));
    for (std::size_t tx = xa / 8; tx <= xb / 8; ++tx) {
        const std::size_t lo = std::max(xa, tx * 8) - tx * 8, hi = std::min(xb, tx * 8 + 7) - tx * 8;
        const std::uint64_t bits = ((0xFFu >> (7 - hi)) & (0xFFu << lo)) & 0xFFu;
        tiles[tx] |= bits << shift;
    }
    row_lo_[row] = std::min(row_lo_[row], static_cast<std::int32_t>(xa));
    row_hi_[row] = std::max(row_hi_[row], static_cast<std::int32_t>(xb));
}

void DiscUnion::flush() {
    if (tiles_.empty()) return;
    for (std::size_t row = 0; row < bh_; ++row) {
        if (row_hi_[row] < 0) continue;
        const std::uint64_t* tiles = tiles_.data() + (row / 8) * tw_;
        const unsigned shift = static_cast<unsigned>(8 * (row % 8));
        const auto bit = [&](std::int32_t x) {
            return (tiles[static_cast<std::size_t>(x) / 8] >> (shift + static_cast<unsigned>(x) % 8)) & 1u;
        };
        const auto y = static_cast<std::int32_t>(row) + box_.y0;
        std::int32_t x = row_lo_[row];
        const std::int32_t end = row_hi_[row];
        while (x <= end) {
            while (x <= end && !bit(x)) ++x;
            const std::int32_t run = x;
            while (x <= end && bit(x)) ++x;
            if (run < x) fb_.rect_fill(run + box_.x0, y, x - 1 + box_.x0, y, c_, 0.0f);
        }
    }
    tiles_.clear();
    row_lo_.clear();
    row_hi_.clear();
    have_ref_ = false;
}

// ---- ThinLine ----------------------------------------------------------------------

void ThinLine::segment(float x0, float y0, float x1, float y1) {
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    const float nf = std::max(1.0f, std::ceil(std::max(std::fabs(dx), std::fabs(dy))));
    if (nf > 64.0f) {
        fb_.line({x0, y0, 0.0f}, {x1, y1, 0.0f}, c_);
        have_last_ = false;
        return;
    }
    const auto n = static_cast<std::int32_t>(nf);
    for (std::int32_t i = 0; i <= n; ++i) {
        const float t = static_cast<float>(i) / nf;
        const std::int32_t x = round_i32(x0 + t * dx), y = round_i32(y0 + t * dy);
        if (have_last_ && x == lx_ && y == ly_) continue;
        fb_.put(x, y, 0.0f, c_);
        have_last_ = true, lx_ = x, ly_ = y;
    }
}

}  // namespace vexlor_core::detail
