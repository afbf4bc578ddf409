/*
 * Table-driven checks of three statistics helpers: bin_values, which returns counts, a low edge
 * and a width under a Bins rule; box_stats, which returns quartiles, whiskers and outliers, or
 * nothing; and bar_halfwidth. Each row runs under SCOPED_TRACE, so a failure names its case. Every
 * group feeds in non-finite samples to show that they are dropped.
 */
#include "vexlor_core/stats.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vexlor_core {
namespace {

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float INF = std::numeric_limits<float>::infinity();

// Empty or all non-finite input gives no bins, with lo 0 and width 1. Counts are capped at 200,
// and a count of 0 becomes one bin. A zero, negative, NaN or infinite width falls back to a single
// bin spanning the range. With no spread the width is 1.
TEST(BinValues, RulesAndEdges) {
    struct Case {
        const char* name;
        std::vector<float> values;
        Bins rule;
        std::vector<std::uint32_t> counts;
        double lo;
        double width;
    };
    const Case cases[] = {
        {"empty", {}, Bins::automatic(), {}, 0.0, 1.0},
        {"only non-finite", {NaN, INF, -INF}, Bins::with_count(4), {}, 0.0, 1.0},
        {"single value auto", {5}, Bins::automatic(), {1}, 5.0, 1.0},
        {"max lands in last bin", {1, 2, 3}, Bins::with_count(3), {1, 1, 1}, 1.0, 2.0 / 3.0},
        {"width", {0, 10}, Bins::with_width(2), {1, 0, 0, 0, 1}, 0.0, 2.0},
        {"width past 200 bins", {0, 1000}, Bins::with_width(1), std::vector<std::uint32_t>(200, 0), 0.0, 1.0},
        {"count 0 is one bin", {0, 4}, Bins::with_count(0), {2}, 0.0, 4.0},
        {"count 1000 is 200 bins", {0, 1}, Bins::with_count(1000), std::vector<std::uint32_t>(200, 0), 0.0, 1.0 / 200},
        {"count without spread", {3, 3}, Bins::with_count(4), {2, 0, 0, 0}, 3.0, 1.0},
        {"sturges without spread", {0, 0, 0, 0}, Bins::automatic(), {4, 0, 0}, 0.0, 1.0},
        {"width zero falls back", {2, 6}, Bins::with_width(0), {2}, 2.0, 4.0},
        {"width negative falls back", {2, 6}, Bins::with_width(-1), {2}, 2.0, 4.0},
        {"width NaN falls back", {2, 6}, Bins::with_width(std::nan("")), {2}, 2.0, 4.0},
        {"width infinite falls back", {2, 6}, Bins::with_width(INFINITY), {2}, 2.0, 4.0},
        {"width infinite, no spread", {2, 2}, Bins::with_width(INFINITY), {2}, 2.0, 1.0},
        {"non-finite ignored", {NaN, 1, INF, 3, -INF}, Bins::with_count(2), {1, 1}, 1.0, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HistBins b = bin_values(c.values, c.rule);
        // A 200-entry expected vector marks a capped case whose counts are not listed. Only the
        // two end values are checked, and the maximum must land in the last bin rather than past
        // it.
        if (c.counts.size() == 200) {
            ASSERT_EQ(b.counts.size(), 200u);
            EXPECT_EQ(b.counts.front() + b.counts.back(), 2u);  // first and last bin hold the two values
            EXPECT_EQ(b.counts.back(), 1u);
        } else {
            EXPECT_EQ(b.counts, c.counts);
        }
        EXPECT_DOUBLE_EQ(b.lo, c.lo);
        EXPECT_DOUBLE_EQ(b.width, c.width);
    }
}

// Freedman-Diaconis uses quartiles at rounded indices, not the interpolated
// quartiles of box_stats: for [0, 1, 2, 10] the rounded IQR is 1 (8 bins)
// while the interpolated one, 3.25, would give 3 bins.
TEST(BinValues, AutoUsesIndexRoundedQuartiles) {
    // Sorted, this is 0, 1, 2, 10. A range of 10 over 8 bins gives width 1.25, so 0 and 1 fall in
    // bin 0, 2 in bin 1, and 10 in the last bin.
    const std::vector<float> v = {10, 0, 2, 1};
    HistBins b = bin_values(v, Bins::automatic());
    ASSERT_EQ(b.counts.size(), 8u);
    EXPECT_DOUBLE_EQ(b.width, 10.0 / 8);
    EXPECT_EQ(b.counts, (std::vector<std::uint32_t>{2, 1, 0, 0, 0, 0, 0, 1}));

    // The same input through box_stats shows its interpolated IQR differs from the IQR that
    // binning uses.
    auto st = box_stats(v);
    ASSERT_TRUE(st);
    EXPECT_DOUBLE_EQ(st->q3 - st->q1, 3.25);
}

TEST(BinValues, AutoFreedmanDiaconisOnHundredValues) {
    std::vector<float> v;
    // The values are descending, so input order must not matter. The range 99 over 5 bins of 19.8
    // puts exactly 20 values in each bin.
    for (int i = 0; i < 100; ++i) v.push_back(static_cast<float>(99 - i));
    // IQR = v[74] - v[25] = 49, h = 98 / cbrt(100) ~ 21.1, n = ceil(99 / h) = 5.
    HistBins b = bin_values(v, Bins::automatic());
    ASSERT_EQ(b.counts.size(), 5u);
    EXPECT_DOUBLE_EQ(b.width, 99.0 / 5);
    EXPECT_EQ(b.counts, (std::vector<std::uint32_t>{20, 20, 20, 20, 20}));
}

// Quartiles are interpolated: 1, 2, 3, 4 gives q1 1.75 and q3 3.25. Whiskers end at the most
// extreme samples that are not outliers. Outliers come back ascending.
TEST(BoxStats, SummaryAndOutliers) {
    struct Case {
        const char* name;
        std::vector<float> samples;
        double q1, median, q3, lower, upper;
        std::vector<double> outliers;
    };
    const Case cases[] = {
        {"four values", {4, 1, 3, 2}, 1.75, 2.5, 3.25, 1, 4, {}},
        {"high outlier", {1, 2, 3, 4, 100}, 2, 3, 4, 1, 4, {100}},
        {"single", {7}, 7, 7, 7, 7, 7, {}},
        {"outliers both sides, ascending", {100, 1, 2, 3, 4, 5, 6, 7, -100}, 2, 4, 6, 1, 7, {-100, 100}},
        {"non-finite ignored", {NaN, 1, INF, 2, -INF, 3, 4}, 1.75, 2.5, 3.25, 1, 4, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto st = box_stats(c.samples);
        ASSERT_TRUE(st);
        EXPECT_DOUBLE_EQ(st->q1, c.q1);
        EXPECT_DOUBLE_EQ(st->median, c.median);
        EXPECT_DOUBLE_EQ(st->q3, c.q3);
        EXPECT_DOUBLE_EQ(st->lower, c.lower);
        EXPECT_DOUBLE_EQ(st->upper, c.upper);
        EXPECT_EQ(st->outliers, c.outliers);
    }
}

// Nothing is returned once no finite sample remains.
TEST(BoxStats, NoneWithoutFiniteSamples) {
    EXPECT_FALSE(box_stats(std::vector<float>{}));
    EXPECT_FALSE(box_stats(std::vector<float>{NaN, INF}));
}

// The result is 0.4 times the smallest positive gap: 0 and 0.5 give 0.2. With no positive gap, the
// gap counts as 1, giving 0.4.
TEST(BarHalfwidth, SmallestPositiveGap) {
    struct Case {
        const char* name;
        std::vector<float> positions;
        float half;
    };
    const Case cases[] = {
        {"duplicates ignored", {0, 1, 1, 3}, 0.4f},
        {"single", {2}, 0.4f},
        {"empty", {}, 0.4f},
        {"all equal", {5, 5, 5}, 0.4f},
        {"half step", {0, 0.5f}, 0.2f},
        {"unsorted", {10, 0, 4, 6}, 0.8f},
        {"non-finite ignored", {0, NaN, 0.25f, INF, -INF}, 0.1f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(bar_halfwidth(c.positions), c.half);
    }
}

}  // namespace
}  // namespace vexlor_core
