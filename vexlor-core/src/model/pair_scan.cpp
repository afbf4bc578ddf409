#include "model/pair_scan.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/avx2_clones.hpp"
#include "vexlor_core/parallel.hpp"

namespace vexlor_core::detail {

namespace {

// Samples per piece of work on the pool (256 KiB of each list).
constexpr std::size_t PIECE = std::size_t{1} << 16;

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float FMAX = std::numeric_limits<float>::max();

// What one piece of pairs adds: the smallest and largest finite x and y of
// its finite pairs (numerically; the sign of a zero is settled afterwards),
// and the order of its non-NaN x values.
struct Piece {
    float xlo = INF, xhi = -INF, ylo = INF, yhi = -INF;
    bool any = false;    // a non-NaN x
    bool rising = true;  // no non-NaN x below an earlier one of the piece
    float first = 0.0f;  // the first and last non-NaN x
    float last = 0.0f;
};

// The order of a piece's x values one after another (the piece holds NaNs).
void order_in_turn(Piece& p, const float* xs, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) {
        const float x = xs[k];
        if (std::isnan(x)) continue;
        if (!p.any) {
            p.any = true;
            p.first = x;
        } else if (x < p.last) {
            p.rising = false;
        }
        p.last = x;
    }
}

// Built for AVX2 beside the base instruction set: AVX2 has blends and
// three-operand forms for the selects.
VEXLOR_AVX2_CLONES Piece scan_piece(const float* xs, const float* ys, std::size_t n) {
    Piece p;
    std::size_t k = 0;
    bool nan = false, fall = false;
#if defined(__GNUC__) && !defined(__clang__)
    // Four lanes without a branch per sample: a pair that does not count is
    // replaced by one that cannot win; a fall is an x below the one before.
    using F4 = float __attribute__((vector_size(16)));
    using I4 = int __attribute__((vector_size(16)));
    const F4 none_lo = {INF, INF, INF, INF}, none_hi = -none_lo;
    const F4 fmax = {FMAX, FMAX, FMAX, FMAX};
    F4 xlo = none_lo, xhi = none_hi, ylo = none_lo, yhi = none_hi, before = none_hi;
    I4 nans = {0, 0, 0, 0}, falls = {0, 0, 0, 0};
    for (; k + 4 <= n; k += 4) {
        F4 x, y;
        std::memcpy(&x, xs + k, sizeof x);
        std::memcpy(&y, ys + k, sizeof y);
        const I4 ok = (x >= -fmax) & (x <= fmax) & (y >= -fmax) & (y <= fmax);
        const F4 xa = ok ? x : none_lo, xb = ok ? x : none_hi;
        const F4 ya = ok ? y : none_lo, yb = ok ? y : none_hi;
        xlo = xa < xlo ? xa : xlo;
        xhi = xb > xhi ? xb : xhi;
        ylo = ya < ylo ? ya : ylo;
        yhi = yb > yhi ? yb : yhi;
        // The previous x of each lane: the last lane of the four before.
        const F4 prev = __builtin_shuffle(before, x, I4{3, 4, 5, 6});
        falls |= x < prev;
        nans |= x != x;
        before = x;
    }
    for (int l = 0; l < 4; ++l) {
        p.xlo = std::min(p.xlo, xlo[l]);
        p.xhi = std::max(p.xhi, xhi[l]);
        p.ylo = std::min(p.ylo, ylo[l]);
        p.yhi = std::max(p.yhi, yhi[l]);
        nan = nan || nans[l] != 0;
        fall = fall || falls[l] != 0;
    }
#endif
    for (; k < n; ++k) {
        const float x = xs[k], y = ys[k];
        if (std::isfinite(x) && std::isfinite(y)) {
            p.xlo = std::min(p.xlo, x);
            p.xhi = std::max(p.xhi, x);
            p.ylo = std::min(p.ylo, y);
            p.yhi = std::max(p.yhi, y);
        }
        nan = nan || std::isnan(x);
        fall = fall || (k > 0 && x < xs[k - 1]);
    }
    if (nan) {
        order_in_turn(p, xs, n);
    } else if (n > 0) {
        p.any = true;
        p.rising = !fall;
        p.first = xs[0];
        p.last = xs[n - 1];
    }
    return p;
}

// A range taken one value after another keeps the first of equal values,
// which for a zero end is the zero of the first pair with that value: the
// lanes and pieces may have met a zero of the other sign first.
float first_zero(float end, const float* vs, const float* xs, const float* ys, std::size_t n) {
    if (end != 0.0f) return end;
    for (std::size_t k = 0; k < n; ++k)
        if (vs[k] == 0.0f && std::isfinite(xs[k]) && std::isfinite(ys[k])) return vs[k];
    return end;
}

}  // namespace

void scan_pairs_and_order(std::span<const float> xs, std::span<const float> ys, ExtentXy& e, XOrder& order) {
    const std::size_t n = xs.size();
    const std::size_t pieces = (n + PIECE - 1) / PIECE;
    std::vector<Piece> parts(pieces);
    parallel_for(pieces, [&](std::size_t q) {
        const std::size_t a = q * PIECE;
        parts[q] = scan_piece(xs.data() + a, ys.data() + a, std::min(PIECE, n - a));
    });
    Piece all;
    for (const Piece& p : parts) {
        all.xlo = std::min(all.xlo, p.xlo);
        all.xhi = std::max(all.xhi, p.xhi);
        all.ylo = std::min(all.ylo, p.ylo);
        all.yhi = std::max(all.yhi, p.yhi);
        if (!p.any) continue;
        if (p.first < order.last || !p.rising) order.rising = false;
        order.last = p.last;
    }
    order.count += n;
    if (!(all.xlo <= all.xhi)) return;  // no finite pair
    const float* x = xs.data();
    const float* y = ys.data();
    e.x.take_lo_hi(first_zero(all.xlo, x, x, y, n), first_zero(all.xhi, x, x, y, n));
    e.y.take_lo_hi(first_zero(all.ylo, y, x, y, n), first_zero(all.yhi, y, x, y, n));
}

}  // namespace vexlor_core::detail
