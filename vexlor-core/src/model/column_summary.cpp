#include "model/column_summary.hpp"

#include <algorithm>
#include <cmath>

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

}  // namespace

std::size_t column_extreme(const ColumnSummary& c, std::size_t level, std::size_t j, bool high) {
    for (std::size_t k = level + 1; k-- > 0;) {
        const std::uint8_t b = c.levels[k][j];
        j = 4 * j + (high ? (b >> ColumnSummary::HIGH_SHIFT) & ColumnSummary::LOW : b & ColumnSummary::LOW);
    }
    return j;
}

void extend_column_summary(ColumnSummary& c, std::span<const float> xs, std::span<const float> ys) {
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
            ends[b] = sum_block(c, sizes, xs, ys, n, top, first + b);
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

}  // namespace vexlor_core::detail
