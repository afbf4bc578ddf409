#include "model/pair_scan.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/avx2_clones.hpp"
#include "base/lanes.hpp"
#include "vexlor_core/parallel.hpp"

namespace vexlor_core::detail {

namespace {

// What one piece of pairs adds: the smallest and largest finite x and y of
// its finite pairs with the first zero of each (indices within the piece),
// and the order of its non-NaN x values.
struct Piece {
    FirstMinMax x, y;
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
#ifdef VEXLOR_LANES
    // Four lanes without a branch per sample; a fall is an x below the one
    // before.
    using lanes::F4;
    using lanes::I4;
    lanes::MinMax4 mx, my;
    F4 before = {-lanes::INF, -lanes::INF, -lanes::INF, -lanes::INF};
    I4 nans = {0, 0, 0, 0}, falls = {0, 0, 0, 0}, at = {0, 1, 2, 3};
    const I4 step = {4, 4, 4, 4};
    for (; k + 4 <= n; k += 4, at += step) {
        const F4 x = lanes::load4(xs + k), y = lanes::load4(ys + k);
        const I4 ok = lanes::finite4(x) & lanes::finite4(y);
        mx.take(x, ok, at);
        my.take(y, ok, at);
        // The previous x of each lane: the last lane of the four before.
        const F4 prev = __builtin_shuffle(before, x, I4{3, 4, 5, 6});
        falls |= x < prev;
        nans |= x != x;
        before = x;
    }
    for (int l = 0; l < 4; ++l) {
        p.x.take_lane(mx, l, 0);
        p.y.take_lane(my, l, 0);
        nan = nan || nans[l] != 0;
        fall = fall || falls[l] != 0;
    }
#endif
    for (; k < n; ++k) {
        const float x = xs[k], y = ys[k];
        if (std::isfinite(x) && std::isfinite(y)) {
            p.x.take(x, k);
            p.y.take(y, k);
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

}  // namespace

void scan_pairs_and_order(std::span<const float> xs, std::span<const float> ys, ExtentXy& e, XOrder& order) {
    const std::size_t n = xs.size();
    const std::size_t pieces = (n + POOL_PIECE - 1) / POOL_PIECE;
    std::vector<Piece> parts(pieces);
    parallel_for(pieces, [&](std::size_t q) {
        const std::size_t a = q * POOL_PIECE;
        parts[q] = scan_piece(xs.data() + a, ys.data() + a, std::min(POOL_PIECE, n - a));
    });
    FirstMinMax x, y;
    for (std::size_t q = 0; q < pieces; ++q) {
        Piece& p = parts[q];
        // The pieces' zeros as indices into the whole lists.
        for (FirstMinMax* m : {&p.x, &p.y})
            if (m->zero_at != SIZE_MAX) m->zero_at += q * POOL_PIECE;
        x.take(p.x);
        y.take(p.y);
        if (!p.any) continue;
        if (p.first < order.last || !p.rising) order.rising = false;
        order.last = p.last;
    }
    order.count += n;
    if (x.empty()) return;  // no finite pair
    const auto [xlo, xhi] = x.settled([&](std::size_t i) { return xs[i]; });
    const auto [ylo, yhi] = y.settled([&](std::size_t i) { return ys[i]; });
    e.x.take_lo_hi(xlo, xhi);
    e.y.take_lo_hi(ylo, yhi);
}

}  // namespace vexlor_core::detail
