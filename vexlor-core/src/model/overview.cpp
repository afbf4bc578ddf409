#include "model/overview.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "base/avx2_clones.hpp"
#include "base/lanes.hpp"
#include "vexlor_core/parallel.hpp"

namespace vexlor_core::detail {

namespace {

// One run of the summary.
struct Run {
    float lo = std::numeric_limits<float>::infinity();
    float hi = -std::numeric_limits<float>::infinity();
    std::size_t lo_at = 0, hi_at = 0;  // offsets in the run
    std::uint8_t flags = 0;
    std::uint64_t rows = 0;
};

// An offset in a run of `bucket` samples in 16 bits (overview_offset reads it back).
std::uint16_t stored_offset(std::size_t at, std::size_t bucket) {
    if (bucket <= 65536) return static_cast<std::uint16_t>(at);
    return static_cast<std::uint16_t>(static_cast<unsigned long long>(at) * 65535 / (bucket - 1));
}

// The y range one pair adds to its run: its y, or 0 and its height for a bar.
std::pair<float, float> reach_of(float y, OverviewKind kind) {
    if (kind == OverviewKind::Bar) return {std::min(y, 0.0f), std::max(y, 0.0f)};
    return {y, y};
}

// Which 64th of [lo, hi] holds y (the last one holds hi; a run of one value
// is all in the first).
unsigned row_of(float y, float lo, float hi) {
    const double span = static_cast<double>(hi) - static_cast<double>(lo);
    if (!(span > 0.0)) return 0;
    const double k = std::floor((static_cast<double>(y) - static_cast<double>(lo)) / span * 64.0);
    return static_cast<unsigned>(std::clamp(k, 0.0, 63.0));
}

// The run of pairs a .. b - 1, one pair after another: the reference the
// lanes below must match bit for bit. The smallest and largest y are their
// first occurrences, so LOW_FIRST says which of the two comes first.
Run run_of_plain(std::span<const float> xs, std::span<const float> ys, std::size_t a, std::size_t b,
                 OverviewKind kind) {
    Run r;
    bool finite = true;
    std::size_t lo_at = 0, hi_at = 0;
    for (std::size_t i = a; i < b; ++i) {
        if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) {
            finite = false;
            continue;
        }
        const auto [l, h] = reach_of(ys[i], kind);
        if (l < r.lo) r.lo = l, lo_at = i;
        if (h > r.hi) r.hi = h, hi_at = i;
    }
    r.flags = static_cast<std::uint8_t>((finite ? Overview::FINITE : 0) | (lo_at < hi_at ? Overview::LOW_FIRST : 0));
    r.lo_at = lo_at > a ? lo_at - a : 0;
    r.hi_at = hi_at > a ? hi_at - a : 0;
    if (kind == OverviewKind::Scatter && r.lo <= r.hi)
        for (std::size_t i = a; i < b; ++i)
            if (std::isfinite(xs[i]) && std::isfinite(ys[i])) r.rows |= std::uint64_t{1} << row_of(ys[i], r.lo, r.hi);
    return r;
}

#ifdef VEXLOR_LANES
using lanes::F4;
using lanes::I4;
using lanes::INF;
using D4 = double __attribute__((vector_size(32)));
using L4 = std::int64_t __attribute__((vector_size(32)));
using U4 = std::uint64_t __attribute__((vector_size(32)));

// Pairs k .. k + 3 into xv and yv, and which of them are finite in x and y.
[[gnu::always_inline]] inline I4 load_pairs(const float* x, const float* y, std::size_t k, F4& xv, F4& yv) {
    xv = lanes::load4(x + k);
    yv = lanes::load4(y + k);
    return lanes::finite4(xv) & lanes::finite4(yv);
}

// The 64ths of the finite pairs of x[0 .. m - 1], y[0 .. m - 1] in a run of
// finite ends lo < hi: row_of four pairs a step, the same double operations
// in the same order. y >= lo for every finite pair, so the quotient is not
// negative and truncation is its floor; each lane sets its bit with a shift
// of its own. Built for AVX2 beside the base instruction set: AVX2 divides
// four doubles a step where the base set divides two, and has blends for
// the selects and a shift per lane.
VEXLOR_AVX2_CLONES std::uint64_t rows_in_lanes(const float* x, const float* y, std::size_t m, float lo, float hi) {
    const double span = static_cast<double>(hi) - static_cast<double>(lo);
    const D4 lo4 = {lo, lo, lo, lo}, span4 = {span, span, span, span};
    const D4 last = {63.0, 63.0, 63.0, 63.0};
    const U4 one = {1, 1, 1, 1};
    U4 bits = {};
    std::size_t k = 0;
    for (; k + 4 <= m; k += 4) {
        F4 xv, yv;
        const I4 ok = load_pairs(x, y, k, xv, yv);
        D4 q = (__builtin_convertvector(yv, D4) - lo4) / span4 * 64.0;
        // The clamp also keeps a lane that is not finite convertible (NaN
        // to 63, -inf to 0); its bit is dropped below.
        q = q < last ? q : last;
        q = q > D4{} ? q : D4{};
        const U4 row = __builtin_convertvector(__builtin_convertvector(q, I4), U4);
        bits |= (one << row) & reinterpret_cast<U4>(__builtin_convertvector(ok, L4));
    }
    std::uint64_t rows = bits[0] | bits[1] | bits[2] | bits[3];
    for (; k < m; ++k)
        if (std::isfinite(x[k]) && std::isfinite(y[k])) rows |= std::uint64_t{1} << row_of(y[k], lo, hi);
    return rows;
}

// The run of pairs a .. b - 1 in four lanes: lane l takes the pairs l, l + 4,
// ... with the strict comparisons of the plain pass, so it keeps its first
// smallest and largest reach; of equal lane results the lowest offset is the
// first occurrence. A pair that is not finite is replaced by one that cannot
// win. BARS reaches from 0 to each height.
template <bool BARS>
[[gnu::always_inline]] inline Run run_in_lanes(const float* x, const float* y, std::size_t m) {
    const F4 none_lo = {INF, INF, INF, INF}, none_hi = -none_lo, zero = {};
    F4 lo = none_lo, hi = none_hi;
    I4 lo_at = {}, hi_at = {}, at = {0, 1, 2, 3}, finite = ~I4{};
    std::size_t k = 0;
    for (; k + 4 <= m; k += 4) {
        F4 xv, yv;
        const I4 ok = load_pairs(x, y, k, xv, yv);
        finite &= ok;
        F4 l = yv, h = yv;
        if constexpr (BARS) {
            // std::min(y, 0) and std::max(y, 0), the zero's sign included.
            l = zero < yv ? zero : yv;
            h = yv < zero ? zero : yv;
        }
        l = ok ? l : none_lo;
        h = ok ? h : none_hi;
        const I4 lower = l < lo;
        const I4 higher = h > hi;
        lo = lower ? l : lo;
        lo_at = lower ? at : lo_at;
        hi = higher ? h : hi;
        hi_at = higher ? at : hi_at;
        at += 4;
    }
    Run r;
    bool all_finite = true;
    for (int l = 0; l < 4; ++l) {
        const auto la = static_cast<std::size_t>(lo_at[l]), ha = static_cast<std::size_t>(hi_at[l]);
        if (lo[l] < r.lo || (lo[l] == r.lo && la < r.lo_at)) r.lo = lo[l], r.lo_at = la;
        if (hi[l] > r.hi || (hi[l] == r.hi && ha < r.hi_at)) r.hi = hi[l], r.hi_at = ha;
        all_finite = all_finite && finite[l] != 0;
    }
    // The last pairs come after every lane's, so strict comparisons keep
    // the lanes' first occurrences.
    for (; k < m; ++k) {
        if (!std::isfinite(x[k]) || !std::isfinite(y[k])) {
            all_finite = false;
            continue;
        }
        const auto [l, h] = reach_of(y[k], BARS ? OverviewKind::Bar : OverviewKind::Line);
        if (l < r.lo) r.lo = l, r.lo_at = k;
        if (h > r.hi) r.hi = h, r.hi_at = k;
    }
    r.flags =
        static_cast<std::uint8_t>((all_finite ? Overview::FINITE : 0) | (r.lo_at < r.hi_at ? Overview::LOW_FIRST : 0));
    return r;
}

// The run in lanes, built for AVX2 beside the base instruction set.
VEXLOR_AVX2_CLONES Run run_lanes(const float* x, const float* y, std::size_t m, bool bars) {
    return bars ? run_in_lanes<true>(x, y, m) : run_in_lanes<false>(x, y, m);
}
#endif

// The run of pairs a .. b - 1 as run_of_plain makes it: in lanes where the
// compiler has them (a run's offsets fit the lanes' 32 bits), the plain pass
// otherwise.
Run run_of(std::span<const float> xs, std::span<const float> ys, std::size_t a, std::size_t b, OverviewKind kind) {
#ifdef VEXLOR_LANES
    const std::size_t m = b - a;
    if (m < (std::size_t{1} << 31)) {
        const float* x = xs.data() + a;
        const float* y = ys.data() + a;
        Run r = run_lanes(x, y, m, kind == OverviewKind::Bar);
        if (kind == OverviewKind::Scatter && r.lo <= r.hi)
            r.rows = r.lo < r.hi ? rows_in_lanes(x, y, m, r.lo, r.hi) : 1;
        return r;
    }
#endif
    return run_of_plain(xs, ys, a, b, kind);
}

void put(Overview& o, std::size_t j, const Run& r, OverviewKind kind) {
    o.lo[j] = r.lo;
    o.hi[j] = r.hi;
    o.lo_at[j] = stored_offset(r.lo_at, o.bucket);
    o.hi_at[j] = stored_offset(r.hi_at, o.bucket);
    o.flags[j] = r.flags;
    if (kind == OverviewKind::Scatter) o.rows[j] = r.rows;
}

// Gives `o` room for `runs` runs: the first ones are kept, any beyond them
// dropped, new ones left to be summed up.
void keep_runs(Overview& o, std::size_t runs, OverviewKind kind) {
    o.lo.resize(runs);
    o.hi.resize(runs);
    o.lo_at.resize(runs);
    o.hi_at.resize(runs);
    o.flags.resize(runs);
    if (kind == OverviewKind::Scatter) o.rows.resize(runs);
}

// Sums up runs `from` .. of the first n pairs (of o.bucket each, the last
// one partial) into their places; a long series in pieces on the worker
// threads, each run written by one piece. `plain` sums each run up one
// pair after another (the reference).
void sum_runs(Overview& o, std::span<const float> xs, std::span<const float> ys, std::size_t n, std::size_t from,
              OverviewKind kind, bool plain = false) {
    const std::size_t runs = (n + o.bucket - 1) / o.bucket;
    keep_runs(o, runs, kind);
    const std::size_t count = runs - std::min(from, runs);
    const std::size_t pieces =
        count * o.bucket >= 2 * POOL_PIECE ? std::min<std::size_t>(count * o.bucket / POOL_PIECE, 64) : 1;
    parallel_for(pieces, [&](std::size_t q) {
        for (std::size_t j = from + count * q / pieces, e = from + count * (q + 1) / pieces; j < e; ++j) {
            const std::size_t a = j * o.bucket, b = std::min(n, (j + 1) * o.bucket);
            put(o, j, plain ? run_of_plain(xs, ys, a, b, kind) : run_of(xs, ys, a, b, kind), kind);
        }
    });
}

// The smallest run size for n pairs.
std::size_t bucket_for(std::size_t n) {
    std::size_t b = Overview::MIN_BUCKET;
    while ((n + b - 1) / b > Overview::MAX) b *= 2;
    return b;
}

// Runs 2j and 2j + 1 as one run of twice the size (both complete). The
// first occurrence of the smallest y lies in the first run unless the second
// holds a strictly smaller one; likewise the largest.
void merge_pairs(Overview& o, std::span<const float> xs, std::span<const float> ys, std::size_t complete,
                 OverviewKind kind) {
    const std::size_t merged = complete / 2;
    for (std::size_t j = 0; j < merged; ++j) {
        const std::size_t a = 2 * j, b = 2 * j + 1;
        const bool lo_in_b = o.lo[b]<o.lo[a], hi_in_b = o.hi[b]> o.hi[a];
        bool low_first;
        if (lo_in_b == hi_in_b)
            low_first = (o.flags[lo_in_b ? b : a] & Overview::LOW_FIRST) != 0;
        else
            low_first = hi_in_b;
        const bool finite = (o.flags[a] & o.flags[b] & Overview::FINITE) != 0;
        const std::size_t half = o.bucket;
        const auto moved = [&](std::uint16_t at, bool in_b) {
            return stored_offset(overview_offset(at, half) + (in_b ? half : 0), 2 * half);
        };
        o.lo_at[j] = moved(lo_in_b ? o.lo_at[b] : o.lo_at[a], lo_in_b);
        o.hi_at[j] = moved(hi_in_b ? o.hi_at[b] : o.hi_at[a], hi_in_b);
        o.lo[j] = std::min(o.lo[a], o.lo[b]);
        o.hi[j] = std::max(o.hi[a], o.hi[b]);
        o.flags[j] = static_cast<std::uint8_t>((finite ? Overview::FINITE : 0) | (low_first ? Overview::LOW_FIRST : 0));
    }
    keep_runs(o, merged, kind);
    if (kind == OverviewKind::Scatter) {
        // The 64ths of a merged run cannot be told from its halves': count them again.
        const std::size_t size = 2 * o.bucket;
        for (std::size_t j = 0; j < merged; ++j) o.rows[j] = run_of(xs, ys, j * size, (j + 1) * size, kind).rows;
    }
}

}  // namespace

void extend_overview(Overview& o, std::span<const float> xs, std::span<const float> ys, OverviewKind kind) {
    const std::size_t n = std::min(xs.size(), ys.size());
    if (n < o.count || o.bucket < Overview::MIN_BUCKET) o = Overview{};
    if (n == o.count) return;
    // Only complete runs are kept; the last partial one is summed up again.
    std::size_t complete = o.count / o.bucket;
    keep_runs(o, complete, kind);
    while ((n + o.bucket - 1) / o.bucket > Overview::MAX) {
        merge_pairs(o, xs, ys, complete, kind);
        complete /= 2;
        o.bucket *= 2;
    }
    sum_runs(o, xs, ys, n, complete, kind);
    o.count = n;
}

Overview overview_of(std::span<const float> xs, std::span<const float> ys, OverviewKind kind) {
    Overview o;
    const std::size_t n = std::min(xs.size(), ys.size());
    o.bucket = bucket_for(n);
    sum_runs(o, xs, ys, n, 0, kind);
    o.count = n;
    return o;
}

Overview overview_of_plain(std::span<const float> xs, std::span<const float> ys, OverviewKind kind) {
    Overview o;
    const std::size_t n = std::min(xs.size(), ys.size());
    o.bucket = bucket_for(n);
    sum_runs(o, xs, ys, n, 0, kind, true);
    o.count = n;
    return o;
}

}  // namespace vexlor_core::detail
