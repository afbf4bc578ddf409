/*
 * Checks histogram binning, box statistics and bar half-widths against fixed cases, against rules
 * applied to a fully sorted copy of random data, and against the reference forms from
 * stats_detail. Table tests pin each rule's edges: empty or non-finite input, no spread, bad
 * widths and the 200-bin limit. The split and counting-sort forms must match the reference bit for
 * bit for every piece count and data shape that random_values produces. Inputs of 400,000 values
 * also pass through the public functions, which must agree with the reference.
 */
#include "vexlor_core/stats.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <tuple>
#include <vector>

#include "model/stats_detail.hpp"

namespace vexlor_core {
namespace {

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float INF = std::numeric_limits<float>::infinity();

TEST(BinValues, RulesAndEdges) {
    struct Case {
        const char* name;
        std::vector<float> values;
        Bins rule;
        std::vector<std::uint32_t> counts;
        double lo;
        double width;
    };
    // Inputs with no finite value give no bins at lo 0 and width 1.
    const Case cases[] = {
        {"empty", {}, Bins::automatic(), {}, 0.0, 1.0},
        {"only non-finite", {NaN, INF, -INF}, Bins::with_count(4), {}, 0.0, 1.0},
        {"single value auto", {5}, Bins::automatic(), {1}, 5.0, 1.0},
        {"max lands in last bin", {1, 2, 3}, Bins::with_count(3), {1, 1, 1}, 1.0, 2.0 / 3.0},
        {"width", {0, 10}, Bins::with_width(2), {1, 0, 0, 0, 1}, 0.0, 2.0},
        {"width past 200 bins widens to a multiple",
         {0, 1000},
         Bins::with_width(1),
         std::vector<std::uint32_t>(200, 0),
         0.0,
         5.0},
        {"a multiple just past 200 bins",
         {0, 1000.5},
         Bins::with_width(1),
         [] {
             std::vector<std::uint32_t> c(167, 0);  // ceil(1000.5 / 6)
             c.front() = c.back() = 1;
             return c;
         }(),
         0.0,
         6.0},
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
        // The 200-bin expectations are all zeros, so only the total in the two end bins and the
        // last bin are checked.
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

// Latencies binned 5 ms wide whose range needs more than 200 such bins: each
// value lands in the bin that holds it (the slowest ones are no longer
// counted in a bin near 1000 ms).
TEST(BinValues, AWidthPastTwoHundredBinsCountsEachValueInItsOwnBin) {
    std::vector<float> v;
    // The regular values run from 2.7 to 2.7 + 96 x 3.1 = 300.3; with the two slow values the span
    // is about 1156, over 231 bins of 5.
    for (int i = 0; i < 900; ++i) v.push_back(2.7f + static_cast<float>(i % 97) * 3.1f);
    v.push_back(1023.9f);
    v.push_back(1158.8f);
    const HistBins b = bin_values(v, Bins::with_width(5.0));
    ASSERT_LE(b.counts.size(), MAX_BINS);
    EXPECT_EQ(std::fmod(b.width, 5.0), 0.0);
    EXPECT_GT(b.width, 5.0);
    for (const float x : {1023.9f, 1158.8f}) {
        // A value's bin is floor((x - lo) / width), and the bin's edges lo + k·width and lo +
        // (k+1)·width must enclose x.
        const auto k = static_cast<std::size_t>(std::floor((x - b.lo) / b.width));
        ASSERT_LT(k, b.counts.size());
        EXPECT_GE(b.counts[k], 1u) << x;
        EXPECT_LE(b.lo + static_cast<double>(k) * b.width, x);
        EXPECT_GT(b.lo + static_cast<double>(k + 1) * b.width, x);
    }
    // Nothing is counted in a bin that cannot hold it: the bins past the
    // data's largest value below 1000 hold exactly the two slow values.
    std::uint32_t past_1000 = 0;
    for (std::size_t k = 0; k < b.counts.size(); ++k)
        if (b.lo + static_cast<double>(k) * b.width > 1000.0) past_1000 += b.counts[k];
    EXPECT_EQ(past_1000, 2u);
}

// Freedman-Diaconis uses quartiles at rounded indices, not the interpolated
// quartiles of box_stats: for [0, 1, 2, 10] the rounded IQR is 1 (8 bins)
// while the interpolated one, 3.25, would give 3 bins.
TEST(BinValues, AutoUsesIndexRoundedQuartiles) {
    // Sorted, this is 0, 1, 2, 10 with n - 1 = 3, so the rounded indices are round(0.75) = 1 and
    // round(2.25) = 2, and the IQR is 2 - 1 = 1. Then h = 2 / cbrt(4), about 1.26, and ceil(10 /
    // 1.26) = 8.
    const std::vector<float> v = {10, 0, 2, 1};
    HistBins b = bin_values(v, Bins::automatic());
    ASSERT_EQ(b.counts.size(), 8u);
    EXPECT_DOUBLE_EQ(b.width, 10.0 / 8);
    EXPECT_EQ(b.counts, (std::vector<std::uint32_t>{2, 1, 0, 0, 0, 0, 0, 1}));

    // The interpolated quartiles are 0.75 (t = 0.75) and 4 (t = 2.25, between 2 and 10), which
    // differ by 3.25.
    auto st = box_stats(v);
    ASSERT_TRUE(st);
    EXPECT_DOUBLE_EQ(st->q3 - st->q1, 3.25);
}

TEST(BinValues, AutoFreedmanDiaconisOnHundredValues) {
    std::vector<float> v;
    // The values are in descending order, so the result cannot depend on the input being sorted.
    for (int i = 0; i < 100; ++i) v.push_back(static_cast<float>(99 - i));
    // IQR = v[74] - v[25] = 49, h = 98 / cbrt(100) ~ 21.1, n = ceil(99 / h) = 5.
    HistBins b = bin_values(v, Bins::automatic());
    ASSERT_EQ(b.counts.size(), 5u);
    EXPECT_DOUBLE_EQ(b.width, 99.0 / 5);
    EXPECT_EQ(b.counts, (std::vector<std::uint32_t>{20, 20, 20, 20, 20}));
}

// The statistics pick order statistics without sorting everything; on random
// data (duplicates, NaN, infinities) they must equal the rules applied to a
// fully sorted copy.
TEST(Stats, SelectionMatchesFullSort) {
    std::mt19937 rng(3);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        // Each round has 0 to 49 values, multiples of 0.37 between -3.7 and 7.03, with about one
        // in twenty NaN and one in twenty infinite, so ties are common.
        std::vector<float> v(rng() % 50);
        for (auto& x : v) {
            const unsigned r = static_cast<unsigned>(rng() % 20);
            x = r == 0 ? NaN : r == 1 ? INF : static_cast<float>(static_cast<int>(rng() % 30) - 10) * 0.37f;
        }
        // The reference keeps only finite values, widened to double and fully sorted.
        std::vector<double> sorted;
        for (float x : v)
            if (std::isfinite(x)) sorted.push_back(x);
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();

        const HistBins bins = bin_values(v, Bins::automatic());
        // Without finite values there are no bins and no box statistics.
        if (n == 0) {
            EXPECT_TRUE(bins.counts.empty());
            EXPECT_FALSE(box_stats(v));
            continue;
        }
        // The same rounded-index quartiles as bin_values' automatic rule, taken straight from the
        // sorted copy.
        const double iqr = sorted[static_cast<std::size_t>(std::round(0.75 * static_cast<double>(n - 1)))] -
                           sorted[static_cast<std::size_t>(std::round(0.25 * static_cast<double>(n - 1)))];
        const double span = sorted.back() - sorted.front();
        const double h = 2.0 * iqr / std::cbrt(static_cast<double>(n));
        // This is Freedman-Diaconis clamped to 1..200 when both the span and h are positive, else
        // Sturges, ceil(log2 n) + 1.
        const std::size_t bins_expected =
            span > 0 && h > 0 ? std::clamp<std::size_t>(static_cast<std::size_t>(std::ceil(span / h)), 1, 200)
                              : static_cast<std::size_t>(std::ceil(std::log2(static_cast<double>(n)))) + 1;
        EXPECT_EQ(bins.counts.size(), bins_expected);
        EXPECT_EQ(bins.lo, sorted.front());

        // Linear interpolation at t = p(n - 1); the min keeps i + 1 in range when t lands on the
        // last index.
        auto q = [&](double p) {
            const double t = p * static_cast<double>(n - 1);
            const auto i = static_cast<std::size_t>(std::floor(t));
            return sorted[i] + (sorted[std::min(i + 1, n - 1)] - sorted[i]) * (t - std::floor(t));
        };
        const auto st = box_stats(v);
        ASSERT_TRUE(st);
        EXPECT_EQ(st->q1, q(0.25));
        EXPECT_EQ(st->median, q(0.5));
        EXPECT_EQ(st->q3, q(0.75));
        // The fences lie 1.5 IQR beyond the quartiles; outliers are the values strictly outside
        // them, in ascending order.
        const double low = st->q1 - 1.5 * (st->q3 - st->q1), high = st->q3 + 1.5 * (st->q3 - st->q1);
        std::vector<double> outliers;
        for (double x : sorted)
            if (x < low || x > high) outliers.push_back(x);
        EXPECT_EQ(st->outliers, outliers);
        // The whiskers are the smallest value at or above the low fence and the largest at or
        // below the high one; neither search can fall off the end, since q1 ≥ low and q3 ≤ high.
        EXPECT_EQ(st->lower, *std::lower_bound(sorted.begin(), sorted.end(), low));
        EXPECT_EQ(st->upper, *(std::upper_bound(sorted.begin(), sorted.end(), high) - 1));
    }
}

TEST(BoxStats, SummaryAndOutliers) {
    struct Case {
        const char* name;
        std::vector<float> samples;
        double q1, median, q3, lower, upper;
        std::vector<double> outliers;
    };
    // For nine values the quartiles sit at indices 2, 4 and 6, here 2, 4 and 6; the fences are -4
    // and 12, so -100 and 100 are outliers and the whiskers are 1 and 7.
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

TEST(BoxStats, NoneWithoutFiniteSamples) {
    EXPECT_FALSE(box_stats(std::vector<float>{}));
    EXPECT_FALSE(box_stats(std::vector<float>{NaN, INF}));
}

TEST(BarHalfwidth, SmallestPositiveGap) {
    struct Case {
        const char* name;
        std::vector<float> positions;
        float half;
    };
    // In the unsorted case the sorted positions 0, 4, 6, 10 have a smallest gap of 2, so the
    // half-width is 0.8.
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

// ---- the split forms against the reference ------------------------------------

// Bit patterns, so that -0 and +0 (and every last bit) count as different.
std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

void expect_same_bins(const HistBins& got, const HistBins& want) {
    EXPECT_EQ(got.counts, want.counts);
    EXPECT_EQ(bits(got.lo), bits(want.lo)) << got.lo << " vs " << want.lo;
    EXPECT_EQ(bits(got.width), bits(want.width)) << got.width << " vs " << want.width;
}

void expect_same_box(const std::optional<BoxStats>& got, const std::optional<BoxStats>& want) {
    ASSERT_EQ(got.has_value(), want.has_value());
    if (!got) return;
    // Each tuple pairs a field's name with its got and want values, so a failure names the field.
    for (const auto& [name, a, b] :
         {std::tuple{"q1", got->q1, want->q1}, std::tuple{"median", got->median, want->median},
          std::tuple{"q3", got->q3, want->q3}, std::tuple{"lower", got->lower, want->lower},
          std::tuple{"upper", got->upper, want->upper}}) {
        EXPECT_EQ(bits(a), bits(b)) << name << ": " << a << " vs " << b;
    }
    ASSERT_EQ(got->outliers.size(), want->outliers.size());
    for (std::size_t i = 0; i < got->outliers.size(); ++i)
        EXPECT_EQ(bits(got->outliers[i]), bits(want->outliers[i])) << "outlier " << i;
}

// Random samples of a few shapes: heavy ties, a wide spread with non-finite
// values, both zeros, all equal, tiny (subnormal) values, huge ones, narrow
// data far from zero.
std::vector<float> random_values(std::mt19937& rng, std::size_t n, int shape) {
    std::vector<float> v(n);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::normal_distribution<float> normal(10.0f, 3.0f);
    for (auto& x : v) {
        // r is drawn for every value whatever the shape, so each shape uses the generator at the
        // same rate.
        const unsigned r = rng() % 16;
        switch (shape) {
            case 0:  // ties
                x = static_cast<float>(static_cast<int>(rng() % 7) - 3) * 0.5f;
                break;
            case 1:  // spread with NaN and infinities
                x = r == 0 ? NaN : r == 1 ? INF : r == 2 ? -INF : (unit(rng) - 0.5f) * 1e6f;
                break;
            case 2:  // both zeros among few values
                x = r < 5 ? 0.0f : r < 10 ? -0.0f : static_cast<float>(r) - 12.0f;
                break;
            case 3:  // all equal
                x = 2.5f;
                break;
            case 4:  // subnormal and huge values, a few outliers
                // denorm_min times 0..4 gives zero or one of the smallest subnormals.
                x = r == 0   ? std::numeric_limits<float>::denorm_min() * static_cast<float>(rng() % 5)
                    : r == 1 ? std::numeric_limits<float>::max() * (unit(rng) - 0.5f)
                             : normal(rng);
                break;
            case 5:  // only -0 and negatives
                x = r < 4 ? -0.0f : -unit(rng);
                break;
            case 6:  // narrow: timestamps a few days apart, with a NaN now and then
                // Near 1.7e9 floats are 128 apart, so the added offsets round to multiples of 128
                // and many values tie.
                x = r == 0 ? NaN : 1.7e9f + static_cast<float>(rng() % 400'000);
                break;
            default:  // normal
                x = normal(rng);
                break;
        }
    }
    return v;
}

TEST(StatsSplit, MatchesReferenceBitForBit) {
    std::mt19937 rng(11);
    // The width 1e-30 always needs far more than 200 bins and forces the widening path; count 1
    // and count 200 are the two ends of the count range.
    const Bins rules[] = {Bins::automatic(),     Bins::with_count(7),     Bins::with_count(200),
                          Bins::with_width(0.3), Bins::with_width(1e-30), Bins::with_count(1)};
    const std::size_t sizes[] = {1, 2, 3, 4, 5, 6, 17, 100, 1000, 2500};
    for (int shape = 0; shape <= 7; ++shape) {
        for (std::size_t n : sizes) {
            for (int round = 0; round < 3; ++round) {
                const std::vector<float> v = random_values(rng, n, shape);
                // The same data is split into 1, 3 and 8 pieces, which must give the same bits as
                // the single reference pass.
                for (std::size_t pieces : {1u, 3u, 8u}) {
                    SCOPED_TRACE(::testing::Message()
                                 << "shape " << shape << ", n " << n << ", round " << round << ", pieces " << pieces);
                    for (const Bins& rule : rules)
                        expect_same_bins(detail::bin_values_split(v, rule, pieces),
                                         detail::bin_values_reference(v, rule));
                    // The finite range found on the way: the first of equal
                    // values at each end, as one pass takes them.
                    Range finite, plain;
                    // The optional fourth argument receives the finite range found while binning.
                    detail::bin_values_split(v, Bins::with_count(7), pieces, &finite);
                    for (const float x : v)
                        if (std::isfinite(x)) plain.take(x);
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(finite.lo), std::bit_cast<std::uint64_t>(plain.lo));
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(finite.hi), std::bit_cast<std::uint64_t>(plain.hi));
                    expect_same_box(detail::box_stats_split(v, pieces), detail::box_stats_reference(v));
                }
            }
        }
    }
}

// Large enough for the public functions to split the work on the pool.
TEST(StatsSplit, LargeInputsMatchReference) {
    std::mt19937 rng(5);
    for (int shape : {0, 1, 2, 3, 4, 6, 7}) {
        SCOPED_TRACE(shape);
        const std::vector<float> v = random_values(rng, 400'000, shape);
        expect_same_bins(bin_values(v, Bins::automatic()), detail::bin_values_reference(v, Bins::automatic()));
        expect_same_bins(bin_values(v, Bins::with_count(50)), detail::bin_values_reference(v, Bins::with_count(50)));
        expect_same_box(box_stats(v), detail::box_stats_reference(v));
    }
}

TEST(StatsSplit, BarHalfwidthCountingSortMatchesReference) {
    std::mt19937 rng(17);
    for (int shape = 0; shape <= 7; ++shape) {
        // The lengths run from empty up to 3000, on both sides of 1024, and every shape is tried.
        for (std::size_t n : {0u, 1u, 2u, 3u, 5u, 40u, 1023u, 1024u, 3000u}) {
            SCOPED_TRACE(::testing::Message() << "shape " << shape << ", n " << n);
            const std::vector<float> v = random_values(rng, n, shape);
            const float want = detail::bar_halfwidth_reference(v);
            // Both the counting-sort form and the public bar_halfwidth must give the reference's
            // exact float bits.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(detail::bar_halfwidth_radix(v)), std::bit_cast<std::uint32_t>(want));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(bar_halfwidth(v)), std::bit_cast<std::uint32_t>(want));
        }
    }
}

TEST(StatsSplit, NoFiniteValues) {
    const std::vector<float> v = {NaN, INF, -INF, NaN};
    for (std::size_t pieces : {1u, 2u, 4u}) {
        SCOPED_TRACE(pieces);
        // With no finite value the split binning gives empty bins at lo 0 and width 1 for every
        // piece count; empty input likewise gives no box statistics.
        expect_same_bins(detail::bin_values_split(v, Bins::automatic(), pieces), HistBins{{}, 0.0, 1.0});
        EXPECT_FALSE(detail::box_stats_split(v, pieces));
        EXPECT_FALSE(detail::box_stats_split({}, pieces));
    }
}

}  // namespace
}  // namespace vexlor_core
