#include "model/column_summary.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/avx2_clones.hpp"
#include "base/lanes.hpp"
#include "vexlor_core/parallel.hpp"

namespace vexlor_core::detail {

namespace {

// Levels summed up together, group by group, while their samples are in
// cache: a group of the top one of them covers 4^BLOCK_LEVELS samples.
constexpr std::size_t BLOCK_LEVELS = 4;
// Groups of that level worked on per piece on the pool (65536 samples).
constexpr std::size_t PARALLEL_BLOCKS = 256;

// The byte of a group whose parts have these first-occurrence extremes.
std::uint8_t group_byte(bool finite, unsigned low_part, unsigned high_part) {
    if (!finite) return 0;
    return static_cast<std::uint8_t>(ColumnSummary::FINITE | low_part | high_part << ColumnSummary::HIGH_SHIFT);
}

// The smallest and largest y of a group (meaningful only when it is finite).
struct Ends {
    float lo = 0.0f, hi = 0.0f;
};

// Combines up to four parts' ends into their group's byte: the first lowest
// and first highest part win (strict comparisons), any part not finite
// makes the group not finite.
struct Combine {
    bool finite = true;
    unsigned low = 0, high = 0;
    Ends ends;
    void take(unsigned p, bool part_finite, Ends e) {
        finite = finite && part_finite;
        if (p == 0 || e.lo < ends.lo) ends.lo = e.lo, low = p;
        if (p == 0 || e.hi > ends.hi) ends.hi = e.hi, high = p;
    }
    std::uint8_t byte() const { return group_byte(finite, low, high); }
};

// Group j of level 0: samples 4j .. 4j + 3 below n.
std::uint8_t sample_group(std::span<const float> xs, std::span<const float> ys, std::size_t n, std::size_t j,
                          Ends& ends) {
    const std::size_t a = 4 * j, count = std::min<std::size_t>(4, n - a);
    bool finite = true;
    unsigned low = 0, high = 0;
    float lo = ys[a], hi = ys[a];
    for (unsigned p = 0; p < count; ++p) {
        const float x = xs[a + p], y = ys[a + p];
        finite &= std::isfinite(x) & std::isfinite(y);
        // Strict comparisons keep the first occurrence; selects, not
        // branches, since noisy data would defeat the prediction.
        low = y < lo ? p : low;
        lo = y < lo ? y : lo;
        high = y > hi ? p : high;
        hi = y > hi ? y : hi;
    }
    ends = {lo, hi};
    return group_byte(finite, low, high);
}

// The sizes of the levels for n samples: groups of the level below in fours
// until one group is left.
std::vector<std::size_t> level_sizes(std::size_t n) {
    std::vector<std::size_t> sizes;
    for (std::size_t below = n;;) {
        const std::size_t groups = (below + 3) / 4;
        sizes.push_back(groups);
        if (groups <= 1) return sizes;
        below = groups;
    }
}

// Sums up group j of level k and every group of the levels below it, depth
// first so that its samples are read once while they are in cache.
Ends sum_block(ColumnSummary& c, std::span<const std::size_t> sizes, std::span<const float> xs,
               std::span<const float> ys, std::size_t n, std::size_t k, std::size_t j) {
    Ends ends;
    if (k == 0) {
        c.levels[0][j] = sample_group(xs, ys, n, j, ends);
        return ends;
    }
    Combine g;
    for (unsigned p = 0; p < 4; ++p) {
        const std::size_t part = 4 * j + p;
        if (part >= sizes[k - 1]) break;
        const Ends e = sum_block(c, sizes, xs, ys, n, k - 1, part);
        g.take(p, (c.levels[k - 1][part] & ColumnSummary::FINITE) != 0, e);
    }
    c.levels[k][j] = g.byte();
    return g.ends;
}

#ifdef VEXLOR_LANES
using lanes::F4;
using lanes::I4;
using lanes::load4;

#define VEXLOR_INLINE [[gnu::always_inline]] inline

// Rows a, b, c, d become columns: a holds the first item of each row, b
// the second, and so on (four items a row, four rows).
VEXLOR_INLINE void transpose(F4& a, F4& b, F4& c, F4& d) {
    const F4 t0 = __builtin_shuffle(a, b, I4{0, 4, 1, 5}), t1 = __builtin_shuffle(a, b, I4{2, 6, 3, 7});
    const F4 t2 = __builtin_shuffle(c, d, I4{0, 4, 1, 5}), t3 = __builtin_shuffle(c, d, I4{2, 6, 3, 7});
    a = __builtin_shuffle(t0, t2, I4{0, 1, 4, 5});
    b = __builtin_shuffle(t0, t2, I4{2, 3, 6, 7});
    c = __builtin_shuffle(t1, t3, I4{0, 1, 4, 5});
    d = __builtin_shuffle(t1, t3, I4{2, 3, 6, 7});
}

// The smallest (LOWER) or largest of four parts, lane by lane, and which
// part holds it first (strict comparisons keep the first, as Combine does).
template <bool LOWER>
VEXLOR_INLINE F4 first_extreme(F4 p0, F4 p1, F4 p2, F4 p3, I4& at) {
    const auto wins = [](F4 v, F4 best) { return LOWER ? v < best : v > best; };
    F4 best = p0;
    at = I4{};
    I4 w = wins(p1, best);
    best = w ? p1 : best;
    at = w ? I4{1, 1, 1, 1} : at;
    w = wins(p2, best);
    best = w ? p2 : best;
    at = w ? I4{2, 2, 2, 2} : at;
    w = wins(p3, best);
    best = w ? p3 : best;
    at = w ? I4{3, 3, 3, 3} : at;
    return best;
}

// Four groups at once, lane g for group g, from their parts' ends in
// columns (part p in l[p] and h[p], NaN for a part that is not finite):
// their bytes into out[0 .. 3], their ends into lo_out and hi_out. A group
// with a part that is not finite gets byte 0 and NaN ends, which mark it for
// the level above. Only a finite group's ends are ever read, so the sign a
// zero end gets here does not matter.
VEXLOR_INLINE void combine_columns(const F4 (&l)[4], const F4 (&h)[4], std::uint8_t* out, float* lo_out,
                                   float* hi_out) {
    I4 low, high;
    const F4 lo = first_extreme<true>(l[0], l[1], l[2], l[3], low);
    const F4 hi = first_extreme<false>(h[0], h[1], h[2], h[3], high);
    const I4 finite = (l[0] == l[0]) & (l[1] == l[1]) & (l[2] == l[2]) & (l[3] == l[3]);
    const F4 nan = {NAN, NAN, NAN, NAN};
    const F4 lo_end = finite ? lo : nan, hi_end = finite ? hi : nan;
    std::memcpy(lo_out, &lo_end, sizeof lo_end);
    std::memcpy(hi_out, &hi_end, sizeof hi_end);
    constexpr int FIN = ColumnSummary::FINITE, SHIFT = ColumnSummary::HIGH_SHIFT;
    const I4 byte = finite & (FIN | low | high << SHIFT);
    for (int g = 0; g < 4; ++g) out[g] = static_cast<std::uint8_t>(byte[g]);
}

// The groups of a level above lo/hi (four items each), four groups a step.
VEXLOR_INLINE void combine_level(const float* lo, const float* hi, std::size_t groups, std::uint8_t* bytes,
                                 float* lo_out, float* hi_out) {
    for (std::size_t g = 0; g < groups; g += 4) {
        F4 l[4] = {load4(lo + 4 * g), load4(lo + 4 * g + 4), load4(lo + 4 * g + 8), load4(lo + 4 * g + 12)};
        F4 h[4] = {load4(hi + 4 * g), load4(hi + 4 * g + 4), load4(hi + 4 * g + 8), load4(hi + 4 * g + 12)};
        transpose(l[0], l[1], l[2], l[3]);
        transpose(h[0], h[1], h[2], h[3]);
        combine_columns(l, h, bytes + g, lo_out + g, hi_out + g);
    }
}

// Samples per block: one group of level BLOCK_LEVELS - 1.
constexpr std::size_t BLOCK = std::size_t{1} << (2 * BLOCK_LEVELS);

// A whole block j (samples BLOCK j .. BLOCK (j + 1) - 1, all below n) level
// by level in flat loops, as sum_block(.., BLOCK_LEVELS - 1, j) makes it.
// Level 0 takes y with a pair that is not finite turned into NaN: x - x and
// y - y are +0 for a finite value and NaN otherwise, and y + 0 compares as y.
// Built for AVX2 beside the base instruction set: AVX2 has blends and
// three-operand forms for the selects.
VEXLOR_AVX2_CLONES Ends sum_block_flat(ColumnSummary& c, const float* xs, const float* ys, std::size_t j) {
    alignas(16) float lo0[BLOCK / 4], hi0[BLOCK / 4], lo1[BLOCK / 16], hi1[BLOCK / 16];
    alignas(16) float lo2[BLOCK / 64], hi2[BLOCK / 64];
    const float* x = xs + BLOCK * j;
    const float* y = ys + BLOCK * j;
    std::uint8_t* bytes0 = c.levels[0].data() + BLOCK / 4 * j;
    for (std::size_t k = 0; k < BLOCK; k += 16) {
        F4 m[4];
        for (std::size_t r = 0; r < 4; ++r) {
            const F4 xv = load4(x + k + 4 * r), yv = load4(y + k + 4 * r);
            m[r] = yv + ((xv - xv) + (yv - yv));
        }
        transpose(m[0], m[1], m[2], m[3]);
        combine_columns(m, m, bytes0 + k / 4, lo0 + k / 4, hi0 + k / 4);
    }
    combine_level(lo0, hi0, BLOCK / 16, c.levels[1].data() + BLOCK / 16 * j, lo1, hi1);
    combine_level(lo1, hi1, BLOCK / 64, c.levels[2].data() + BLOCK / 64 * j, lo2, hi2);
    Combine g;
    for (unsigned p = 0; p < 4; ++p) g.take(p, lo2[p] == lo2[p], {lo2[p], hi2[p]});
    c.levels[3][j] = g.byte();
    return g.ends;
}
static_assert(BLOCK_LEVELS == 4, "sum_block_flat writes four levels");
#endif

// Block j of the levels up to `top`, as sum_block makes it: a whole block
// of four levels in flat loops where the compiler has vector lanes.
Ends sum_top_group(ColumnSummary& c, std::span<const std::size_t> sizes, std::span<const float> xs,
                   std::span<const float> ys, std::size_t n, std::size_t top, std::size_t j) {
#ifdef VEXLOR_LANES
    if (top == BLOCK_LEVELS - 1 && BLOCK * (j + 1) <= n) return sum_block_flat(c, xs.data(), ys.data(), j);
#endif
    return sum_block(c, sizes, xs, ys, n, top, j);
}

}  // namespace

std::size_t column_extreme(const ColumnSummary& c, std::size_t level, std::size_t j, bool high) {
    for (std::size_t k = level + 1; k-- > 0;) {
        const std::uint8_t b = c.levels[k][j];
        j = 4 * j + (high ? (b >> ColumnSummary::HIGH_SHIFT) & ColumnSummary::LOW : b & ColumnSummary::LOW);
    }
    return j;
}

namespace {

// extend_column_summary; `plain` sums every block up through sum_block (the
// reference).
void extend_summary(ColumnSummary& c, std::span<const float> xs, std::span<const float> ys, bool plain) {
    const std::size_t n = std::min(xs.size(), ys.size());
    if (n < c.count) c = ColumnSummary{};
    if (n == c.count) return;
    // Per level, the first group that holds a new or changed item of the
    // level below (a sample for level 0): every group from it on is summed
    // up again, the ones before it cover nothing new.
    const std::vector<std::size_t> sizes = level_sizes(n);
    std::vector<std::size_t> from(sizes.size());
    for (std::size_t k = 0, changed = c.count; k < sizes.size(); ++k) {
        const std::size_t had = k < c.levels.size() ? c.levels[k].size() : 0;
        from[k] = std::min(changed / 4, had);
        changed = from[k];
    }
    c.levels.resize(sizes.size());
    for (std::size_t k = 0; k < sizes.size(); ++k) c.levels[k].resize(sizes[k]);
    // The lowest levels block by block: each group of the top one of them is
    // summed up with all its parts (those before the first changed one
    // again, which gives the same bytes). A long series runs in pieces on
    // the worker threads; each group is written by one piece.
    const std::size_t top = std::min(BLOCK_LEVELS, sizes.size()) - 1;
    const std::size_t first = from[top], blocks = sizes[top] - first;
    std::vector<Ends> ends(blocks);
    const std::size_t pieces = blocks >= 2 * PARALLEL_BLOCKS ? std::min<std::size_t>(blocks / PARALLEL_BLOCKS, 64) : 1;
    parallel_for(pieces, [&](std::size_t q) {
        for (std::size_t b = blocks * q / pieces, e = blocks * (q + 1) / pieces; b < e; ++b)
            ends[b] = plain ? sum_block(c, sizes, xs, ys, n, top, first + b)
                            : sum_top_group(c, sizes, xs, ys, n, top, first + b);
    });
    // The levels above from their parts' ends: those summed up just now,
    // and the few kept ones before them read through their extremes.
    for (std::size_t k = top + 1; k < sizes.size(); ++k) {
        const std::size_t below_first = from[k - 1];
        std::vector<Ends> next(sizes[k] - from[k]);
        for (std::size_t j = from[k]; j < sizes[k]; ++j) {
            Combine g;
            for (unsigned p = 0; p < 4; ++p) {
                const std::size_t part = 4 * j + p;
                if (part >= sizes[k - 1]) break;
                const bool finite = (c.levels[k - 1][part] & ColumnSummary::FINITE) != 0;
                Ends e;
                if (part >= below_first)
                    e = ends[part - below_first];
                else if (finite)
                    e = {ys[column_extreme(c, k - 1, part, false)], ys[column_extreme(c, k - 1, part, true)]};
                g.take(p, finite, e);
            }
            c.levels[k][j] = g.byte();
            next[j - from[k]] = g.ends;
        }
        ends = std::move(next);
    }
    c.count = n;
}

}  // namespace

void extend_column_summary(ColumnSummary& c, std::span<const float> xs, std::span<const float> ys) {
    extend_summary(c, xs, ys, false);
}

void extend_column_summary_plain(ColumnSummary& c, std::span<const float> xs, std::span<const float> ys) {
    extend_summary(c, xs, ys, true);
}

}  // namespace vexlor_core::detail
