// The column summary kept with a line: every group names the first lowest
// and first highest sample it holds and whether all of it is finite, found
// here by walking the group's samples; appended in any pieces it is the
// summary made at once.
#include "model/column_summary.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "vexlor_core/parallel.hpp"
#include "vexlor_core/plot.hpp"

namespace vexlor_core {
namespace {

constexpr float NaNf = std::numeric_limits<float>::quiet_NaN();
constexpr float INFf = std::numeric_limits<float>::infinity();

// n samples of a random walk with repeated values (ties), NaN and infinite
// x and y here and there.
std::pair<std::vector<float>, std::vector<float>> walk(std::uint32_t seed, std::size_t n) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<float> xs(n), ys(n);
    float y = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const float roll = u(rng);
        if (roll < 0.3f) y = std::round(y + (u(rng) - 0.5f) * 4.0f);
        xs[i] = roll > 0.999f ? NaNf : static_cast<float>(i);
        ys[i] = roll > 0.9985f && roll <= 0.999f ? (u(rng) < 0.5f ? NaNf : -INFf) : y;
    }
    return {std::move(xs), std::move(ys)};
}

// Every group of every level against a walk of its samples.
void expect_groups_hold(const ColumnSummary& c, std::span<const float> xs, std::span<const float> ys) {
    const std::size_t n = std::min(xs.size(), ys.size());
    ASSERT_EQ(c.count, n);
    ASSERT_FALSE(c.levels.empty());
    EXPECT_EQ(c.levels.back().size(), 1u);  // one group on top
    for (std::size_t k = 0; k < c.levels.size(); ++k) {
        const std::size_t size = detail::column_group_size(k);
        ASSERT_EQ(c.levels[k].size(), (n + size - 1) / size) << "level " << k;
        for (std::size_t j = 0; j < c.levels[k].size(); ++j) {
            std::size_t low = j * size, high = j * size;
            bool finite = true;
            for (std::size_t i = j * size; i < std::min(n, (j + 1) * size); ++i) {
                finite = finite && std::isfinite(xs[i]) && std::isfinite(ys[i]);
                if (ys[i] < ys[low]) low = i;
                if (ys[i] > ys[high]) high = i;
            }
            const bool said = (c.levels[k][j] & ColumnSummary::FINITE) != 0;
            ASSERT_EQ(said, finite) << "level " << k << " group " << j;
            if (!finite) continue;
            ASSERT_EQ(detail::column_extreme(c, k, j, false), low) << "level " << k << " group " << j;
            ASSERT_EQ(detail::column_extreme(c, k, j, true), high) << "level " << k << " group " << j;
        }
    }
}

TEST(ColumnSummary, GroupsNameTheirFirstLowestAndHighestSample) {
    struct Case {
        const char* name;
        std::size_t n;
    };
    // Long ones are summed up in blocks of 256 samples, 256 blocks a piece on
    // the pool: lengths about those ends, on one thread or several.
    const Case cases[] = {{"one sample", 1},
                          {"four", 4},
                          {"five", 5},
                          {"a partial top", 1000},
                          {"a block", 256},
                          {"a block and one", 257},
                          {"two pieces", 2 * 65536},
                          {"and one", 2 * 65536 + 1},
                          {"many", 300001}};
    const unsigned before = worker_threads();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [xs, ys] = walk(5, c.n);
        for (const unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(threads);
            set_worker_threads(threads);
            ColumnSummary s;
            detail::extend_column_summary(s, xs, ys);
            expect_groups_hold(s, xs, ys);
        }
    }
    set_worker_threads(before);
}

TEST(ColumnSummary, AppendedInPiecesIsTheWholeSummary) {
    // Made at once, the bottom level of this many samples is summed up in
    // pieces on the pool; appended 20,000 at most at a time, in one piece.
    const auto [xs, ys] = walk(9, 600000);
    ColumnSummary whole;
    detail::extend_column_summary(whole, xs, ys);
    std::mt19937 rng(3);
    std::uniform_int_distribution<std::size_t> piece(1, 20000);
    ColumnSummary grown;
    for (std::size_t n = 0; n < xs.size();) {
        n = std::min(xs.size(), n + piece(rng));
        detail::extend_column_summary(grown, std::span(xs).first(n), std::span(ys).first(n));
    }
    EXPECT_EQ(grown.count, whole.count);
    EXPECT_EQ(grown.levels, whole.levels);
    expect_groups_hold(grown, xs, ys);
}

TEST(ColumnSummary, ShorterListsStartAfresh) {
    // The pairs are cut to the shorter list; lists shorter than the summary
    // (a series replaced) are summed up from scratch.
    const auto [xs, ys] = walk(4, 5000);
    ColumnSummary s;
    detail::extend_column_summary(s, xs, std::span(ys).first(3000));
    expect_groups_hold(s, xs, std::span(ys).first(3000));
    detail::extend_column_summary(s, std::span(xs).first(100), ys);
    expect_groups_hold(s, std::span(xs).first(100), ys);
}

TEST(ColumnSummary, KeptWithLinesOnAppend) {
    Plot p;
    auto [xs, ys] = walk(2, 50000);
    const auto h =
        p.add_line2d(std::vector<float>(xs.begin(), xs.begin() + 20000),
                     std::vector<float>(ys.begin(), ys.begin() + 20000), Rgb{1, 2, 3}, 2.0f, std::nullopt, YAxis::Y);
    ASSERT_TRUE(p.extend_xy(h, std::span(xs).subspan(20000), std::span(ys).subspan(20000)).has_value());
    expect_groups_hold(p.meta[h].summaries.columns(), xs, ys);
}

TEST(ColumnSummary, FlatBlocksAreTheLevelByLevelSum) {
    // Whole blocks of 256 samples are summed up in flat vector loops; the
    // reference sums every group up part by part. Values from a small set
    // make ties whose first occurrence must win (zeros of both signs among
    // them) and put NaN and infinities in x or y, in every part of a group;
    // lengths about block and piece ends, made at once and continued.
    std::mt19937 rng(17);
    const float pick[] = {0.0f, -0.0f, 1.0f, -1.0f, 2.0f, 0.0f, -0.0f, 3e38f, -3e38f, NaNf, INFf, -INFf};
    std::uniform_int_distribution<std::size_t> at(0, std::size(pick) - 1);
    std::uniform_int_distribution<int> rare(0, 199);
    struct Case {
        const char* name;
        int not_finite;  // in 200: how often a pair is made not finite
        bool falling;
    };
    const Case cases[] = {{"ties and zeros", 0, false},
                          {"and a few not finite", 1, false},
                          {"many not finite", 40, false},
                          {"falling", 0, true}};
    const std::size_t lengths[] = {255, 256, 257, 4 * 256 + 3, 2 * 65536 - 1, 2 * 65536 + 256, 300001};
    const unsigned before = worker_threads();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::size_t n : lengths) {
            SCOPED_TRACE(n);
            std::vector<float> xs(n, 1.0f), ys(n);
            for (std::size_t i = 0; i < n; ++i) {
                ys[i] = c.falling ? -static_cast<float>(i / 3) : pick[at(rng) % 7];
                if (rare(rng) < c.not_finite) (rare(rng) < 100 ? xs[i] : ys[i]) = pick[9 + at(rng) % 3];
            }
            ColumnSummary want;
            detail::extend_column_summary_plain(want, xs, ys);
            for (const unsigned threads : {1u, 4u}) {
                SCOPED_TRACE(threads);
                set_worker_threads(threads);
                for (const std::size_t first : {n, n / 3 + 1}) {
                    SCOPED_TRACE(first);
                    ColumnSummary got;
                    detail::extend_column_summary(got, std::span(xs).first(first), std::span(ys).first(first));
                    detail::extend_column_summary(got, xs, ys);
                    EXPECT_EQ(got.count, want.count);
                    EXPECT_EQ(got.levels, want.levels);
                }
            }
        }
    }
    set_worker_threads(before);
}

}  // namespace
}  // namespace vexlor_core
