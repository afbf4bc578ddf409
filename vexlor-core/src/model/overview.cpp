#include "model/overview.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "vexlor_core/parallel.hpp"

namespace vexlor_core::detail {

namespace {

// Samples summed up per piece of work on the pool.
constexpr std::size_t PARALLEL_SAMPLES = std::size_t{1} << 16;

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

// The run of pairs a .. b - 1. The smallest and largest y are their first
// occurrences, so LOW_FIRST says which of the two comes first.
Run run_of(std::span<const float> xs, std::span<const float> ys, std::size_t a, std::size_t b, OverviewKind kind) {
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
// threads, each run written by one piece.
void sum_runs(Overview& o, std::span<const float> xs, std::span<const float> ys, std::size_t n, std::size_t from,
              OverviewKind kind) {
    const std::size_t runs = (n + o.bucket - 1) / o.bucket;
    keep_runs(o, runs, kind);
    const std::size_t count = runs - std::min(from, runs);
    const std::size_t pieces =
        count * o.bucket >= 2 * PARALLEL_SAMPLES ? std::min<std::size_t>(count * o.bucket / PARALLEL_SAMPLES, 64) : 1;
    parallel_for(pieces, [&](std::size_t q) {
        for (std::size_t j = from + count * q / pieces, e = from + count * (q + 1) / pieces; j < e; ++j)
            put(o, j, run_of(xs, ys, j * o.bucket, std::min(n, (j + 1) * o.bucket), kind), kind);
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

}  // namespace vexlor_core::detail
