// The statistics cached in a trace's metadata: box statistics per group and
// histogram bins are those the statistics functions give for the trace's
// current values, after building, after appending and after copying.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "vexlor_core/plot.hpp"
#include "vexlor_core/stats.hpp"

namespace vexlor_core {
namespace {

constexpr Rgb INK{200, 10, 90};

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

void expect_same_box(const std::optional<BoxStats>& got, const std::optional<BoxStats>& want) {
    ASSERT_EQ(got.has_value(), want.has_value());
    if (!got) return;
    EXPECT_EQ(bits(got->q1), bits(want->q1));
    EXPECT_EQ(bits(got->median), bits(want->median));
    EXPECT_EQ(bits(got->q3), bits(want->q3));
    EXPECT_EQ(bits(got->lower), bits(want->lower));
    EXPECT_EQ(bits(got->upper), bits(want->upper));
    EXPECT_EQ(got->outliers, want->outliers);
}

void expect_same_bins(const std::optional<HistBins>& got, const HistBins& want) {
    ASSERT_TRUE(got);
    EXPECT_EQ(got->counts, want.counts);
    EXPECT_EQ(bits(got->lo), bits(want.lo));
    EXPECT_EQ(bits(got->width), bits(want.width));
}

std::vector<float> random_samples(std::mt19937& rng, std::size_t n) {
    std::normal_distribution<float> d(5.0f, 2.0f);
    std::vector<float> v(n);
    for (auto& x : v) {
        const unsigned r = static_cast<unsigned>(rng() % 50);
        x = r == 0 ? NaN : r == 1 ? INF : r == 2 ? 40.0f : d(rng);  // 40 is an outlier
    }
    return v;
}

TEST(StatsCache, BoxGroupsAreCachedPerGroup) {
    std::mt19937 rng(1);
    struct Case {
        const char* name;
        std::vector<std::size_t> sizes;                    // samples per group
        std::optional<std::vector<std::uint32_t>> starts;  // none: one group per size
    };
    const Case cases[] = {
        {"small groups, one empty", {5, 0, 1, 3}, std::nullopt},
        {"groups large enough to split", {300'000, 1'000, 140'000}, std::nullopt},
        {"bad bounds count as empty", {6}, std::vector<std::uint32_t>{0, 4, 2, 9}},
        {"no groups", {3}, std::vector<std::uint32_t>{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> samples;
        std::vector<std::uint32_t> starts;
        for (std::size_t n : c.sizes) {
            starts.push_back(static_cast<std::uint32_t>(samples.size()));
            const auto part = random_samples(rng, n);
            samples.insert(samples.end(), part.begin(), part.end());
        }
        if (c.starts) starts = *c.starts;
        Plot p;
        const auto h = p.add_box2d(samples, starts, INK, Orientation::Vertical, {}, YAxis::Y);
        const Box2d& box = *p.traces[h].as<Box2d>();
        ASSERT_EQ(p.meta[h].boxes.size(), box.group_starts.size());
        for (std::size_t i = 0; i < box.group_starts.size(); ++i) {
            SCOPED_TRACE(i);
            expect_same_box(p.meta[h].boxes[i], box_stats(box_group(box, i)));
            std::optional<BoxStats> scratch;
            EXPECT_EQ(&box_group_stats(box, i, &p.meta[h], scratch), &p.meta[h].boxes[i]) << "read from the cache";
            expect_same_box(box_group_stats(box, i, nullptr, scratch), box_stats(box_group(box, i)));
        }
        // A copy of the plot carries the statistics of its own copy of the samples.
        const Plot copy = p.clone();
        ASSERT_EQ(copy.meta[h].boxes.size(), box.group_starts.size());
        for (std::size_t i = 0; i < box.group_starts.size(); ++i)
            expect_same_box(copy.meta[h].boxes[i], p.meta[h].boxes[i]);
    }
}

// Boxes cannot grow, so nothing can leave their statistics behind the samples.
TEST(StatsCache, BoxesRefuseToGrowAndKeepTheirStatistics) {
    Plot p;
    const auto h = p.add_box2d({1, 2, 3, 4, 100}, {0}, INK, Orientation::Vertical, {}, YAxis::Y);
    const std::vector<float> more = {7};
    EXPECT_EQ(p.extend_xy(h, more, more).error(), TraceError::Structural);
    EXPECT_EQ(p.extend_values(h, more).error(), TraceError::WrongKind);
    ASSERT_EQ(p.meta[h].boxes.size(), 1u);
    expect_same_box(p.meta[h].boxes[0], box_stats(std::vector<float>{1, 2, 3, 4, 100}));
}

// Follow mode appends rows to a histogram batch by batch: after every append
// the cached bins are those of all the values so far, whichever path the
// binning took (small inputs and split ones).
TEST(StatsCache, AppendingRebinsTheHistogram) {
    std::mt19937 rng(2);
    for (const Bins rule : {Bins::automatic(), Bins::with_count(30), Bins::with_width(0.5)}) {
        Plot p;
        const auto h = p.add_histogram2d({}, rule, INK, {}, YAxis::Y);
        std::vector<float> all;
        for (const std::size_t batch : {1u, 1u, 3u, 200u, 70u, 150'000u, 1u, 200'000u, 2u}) {
            SCOPED_TRACE(::testing::Message() << "after " << all.size() << " values, batch " << batch);
            const auto more = random_samples(rng, batch);
            all.insert(all.end(), more.begin(), more.end());
            ASSERT_TRUE(p.extend_values(h, more));
            expect_same_bins(p.meta[h].bins, bin_values(all, rule));
            EXPECT_EQ(p.traces[h].as<Histogram2d>()->values.size(), all.size());
        }
    }
}

}  // namespace
}  // namespace vexlor_core
