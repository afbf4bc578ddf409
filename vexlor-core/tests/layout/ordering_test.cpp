// Order within ranks: the crossing count against a pairwise reference, the
// depth-first start and the sweeps' choice of the best order.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "vexlor_core/layout.hpp"

namespace vexlor_core::layout {
namespace {

using Ranks = std::vector<std::vector<std::size_t>>;

// Every pair of segments leaving the same rank, compared directly.
std::size_t crossings_by_pairs(const Ranks& ranks, const std::vector<Segment>& segs) {
    std::vector<std::size_t> pos(1000, 0), rank(1000, 99);
    for (std::size_t r = 0; r < ranks.size(); ++r)
        for (std::size_t i = 0; i < ranks[r].size(); ++i) pos[ranks[r][i]] = i, rank[ranks[r][i]] = r;
    std::size_t total = 0;
    for (std::size_t i = 0; i < segs.size(); ++i)
        for (std::size_t j = i + 1; j < segs.size(); ++j) {
            const auto [a, b] = segs[i];
            const auto [c, d] = segs[j];
            if (rank[a] != rank[c]) continue;
            if ((pos[a] < pos[c] && pos[b] > pos[d]) || (pos[a] > pos[c] && pos[b] < pos[d])) ++total;
        }
    return total;
}

TEST(CountCrossingsTest, SmallCases) {
    struct Case {
        const char* name;
        std::vector<Segment> segs;
        std::size_t expected;
    };
    // ranks [a=0, b=1] and [c=2, d=3]
    const Case cases[] = {
        {"a-d b-c cross", {{0, 3}, {1, 2}}, 1},
        {"a-c b-d parallel", {{0, 2}, {1, 3}}, 0},
        {"shared upper end", {{0, 2}, {0, 3}}, 0},
        {"shared lower end", {{0, 2}, {1, 2}}, 0},
        {"no segments", {}, 0},
    };
    const Ranks ranks{{0, 1}, {2, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(count_crossings(ranks, c.segs, 4), c.expected);
    }
    EXPECT_EQ(count_crossings(Ranks{}, std::vector<Segment>{}, 0), 0u);
}

TEST(CountCrossingsTest, MatchesPairwiseCountOnRandomLayers) {
    std::uint64_t state = 99;
    auto next = [&](std::size_t bound) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::size_t>((state >> 33) % bound);
    };
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        const std::size_t L = 1 + next(5);
        Ranks ranks(L);
        std::size_t n = 0;
        for (auto& r : ranks)
            for (std::size_t k = 1 + next(12); k-- > 0;) r.push_back(n++);
        std::vector<Segment> segs;
        std::vector<char> seen(n * n, 0);
        for (std::size_t r = 0; r + 1 < L; ++r)
            for (std::size_t k = next(40); k-- > 0;) {
                const std::size_t u = ranks[r][next(ranks[r].size())], w = ranks[r + 1][next(ranks[r + 1].size())];
                if (!seen[u * n + w]) seen[u * n + w] = 1, segs.emplace_back(u, w);
            }
        EXPECT_EQ(count_crossings(ranks, segs, n), crossings_by_pairs(ranks, segs));
    }
}

TEST(OrderRanksTest, Cases) {
    struct Case {
        const char* name;
        Ranks ranks;
        std::vector<Segment> segs;
        std::size_t n;
        Ranks expected;
    };
    const Case cases[] = {
        {"depth-first order already uncrossed", {{0, 1}, {2, 3}}, {{0, 3}, {1, 2}}, 4, {{0, 1}, {3, 2}}},
        {"chain stays", {{0}, {1}, {2}}, {{0, 1}, {1, 2}}, 3, {{0}, {1}, {2}}},
        {"single rank keeps its order", {{2, 0, 1}}, {}, 3, {{2, 0, 1}}},
        // the depth-first search claims 3 for 0 and 2 for 1, then walks 3's and
        // 2's children in that order: [[0, 1], [3, 2], [5, 4]] has no crossing
        {"depth-first claims by first push",
         {{0, 1}, {2, 3}, {4, 5}},
         {{0, 3}, {1, 2}, {3, 5}, {2, 4}},
         6,
         {{0, 1}, {3, 2}, {5, 4}}},
        // the depth-first order [[0, 1, 2], [4, 3]] has one crossing; the down
        // sweep gives 4 and 3 the same key (1) and keeps them as they are; the
        // up sweep then orders rank 0 by its children: [0, 2, 1]
        {"equal keys keep their order", {{0, 1, 2}, {3, 4}}, {{0, 4}, {1, 3}, {2, 4}}, 5, {{0, 2, 1}, {4, 3}}},
        // 5 has no child and keeps its own index 1 as key in the up sweep, which
        // puts it after 2 (key 0) and before 1 (key 1, later in the rank)
        {"childless node keeps its index as key",
         {{0, 5, 1, 2}, {3, 4}},
         {{0, 4}, {1, 3}, {2, 4}},
         6,
         {{0, 2, 5, 1}, {4, 3}}},
        // the up sweep orders rank 0 by the mean of its children
        {"sweep removes crossings",
         {{0, 1, 2}, {3, 4, 5}},
         {{0, 5}, {1, 3}, {2, 4}, {0, 4}},
         6,
         {{0, 2, 1}, {5, 4, 3}}},
        // the down sweep puts 5 before 4 under their parent 2
        {"down sweep removes crossings",
         {{0, 1}, {2, 3}, {4, 5}},
         {{0, 2}, {2, 4}, {2, 5}, {1, 3}, {3, 4}},
         6,
         {{0, 1}, {2, 3}, {5, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = order_ranks(c.ranks, c.segs, c.n);
        EXPECT_EQ(got, c.expected);
        EXPECT_LE(count_crossings(got, c.segs, c.n), count_crossings(c.ranks, c.segs, c.n));
    }
}

}  // namespace
}  // namespace vexlor_core::layout
