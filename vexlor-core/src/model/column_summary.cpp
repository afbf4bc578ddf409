#include "model/column_summary.hpp"

#include <algorithm>
#include <cmath>

#include "vexlor_core/parallel.hpp"

namespace vexlor_core::detail {

namespace {

// Groups of the bottom level summed up per piece of work on the pool.
constexpr std::size_t PARALLEL_GROUPS = std::size_t{1} << 16;

// The byte of a group whose parts have these first-occurrence extremes.
std::uint8_t group_byte(bool finite, unsigned low_part, unsigned high_part) {
    if (!finite) return 0;
    return static_cast<std::uint8_t>(ColumnSummary::FINITE | low_part | high_part << ColumnSummary::HIGH_SHIFT);
}

// Group j of level 0: samples 4j .. 4j + 3 below n.
std::uint8_t sample_group(std::span<const float> xs, std::span<const float> ys, std::size_t n, std::size_t j) {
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
    return group_byte(finite, low, high);
}

// Group j of level k > 0: groups 4j .. 4j + 3 of level k - 1 below `below`.
std::uint8_t upper_group(const ColumnSummary& c, std::span<const float> ys, std::size_t k, std::size_t j,
                         std::size_t below) {
    const std::vector<std::uint8_t>& parts = c.levels[k - 1];
    unsigned low = 0, high = 0;
    float lo = 0.0f, hi = 0.0f;
    for (unsigned p = 0; p < 4; ++p) {
        const std::size_t g = 4 * j + p;
        if (g >= below) break;
        if (!(parts[g] & ColumnSummary::FINITE)) return 0;
        const float l = ys[column_extreme(c, k - 1, g, false)];
        const float h = ys[column_extreme(c, k - 1, g, true)];
        if (p == 0 || l < lo) lo = l, low = p;
        if (p == 0 || h > hi) hi = h, high = p;
    }
    return group_byte(true, low, high);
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
    // Items of the level below (samples for level 0) and the first of them
    // that is new or changed: every group from the one holding it is summed
    // up again, the ones before it cover nothing new.
    std::size_t below = n, changed = c.count;
    for (std::size_t k = 0;; ++k) {
        const std::size_t groups = (below + 3) / 4;
        if (c.levels.size() <= k) c.levels.emplace_back();
        std::vector<std::uint8_t>& level = c.levels[k];
        const std::size_t from = std::min(changed / 4, level.size());
        level.resize(groups);
        if (k == 0) {
            // The bottom level reads every sample: a long series in pieces
            // on the worker threads (each group is written by one piece).
            const std::size_t count = groups - from;
            const std::size_t pieces =
                count >= PARALLEL_GROUPS ? std::min<std::size_t>(count / PARALLEL_GROUPS, 64) : 1;
            parallel_for(pieces, [&](std::size_t q) {
                for (std::size_t j = from + count * q / pieces, e = from + count * (q + 1) / pieces; j < e; ++j)
                    level[j] = sample_group(xs, ys, n, j);
            });
        } else {
            for (std::size_t j = from; j < groups; ++j) level[j] = upper_group(c, ys, k, j, below);
        }
        if (groups <= 1) {
            c.levels.resize(k + 1);
            break;
        }
        below = groups;
        changed = from;
    }
    c.count = n;
}

}  // namespace vexlor_core::detail
