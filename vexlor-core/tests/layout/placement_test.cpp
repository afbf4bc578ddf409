// Coordinates along the ranks: medians, the settling of one rank by priority,
// and whole placements.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "vexlor_core/layout.hpp"

namespace vexlor_core::layout {
namespace {

constexpr float BOX = 4.0f / 3.0f;  // breadth of an empty label's box
constexpr float GAP = 3.3333335f;   // its centre distance at separation 2

TEST(MedianOfTest, Cases) {
    struct Case {
        const char* name;
        std::vector<std::size_t> nodes;
        std::optional<float> expected;
    };
    const std::vector<float> x{5.0f, 1.0f, 3.0f, 4.0f, 10.0f, 2.0f};
    const Case cases[] = {
        {"empty", {}, std::nullopt},
        {"one", {3}, 4.0f},
        {"odd count takes the middle", {0, 1, 2}, 3.0f},
        {"even count takes the mean of the middle two", {3, 1, 4, 5}, 3.0f},
        {"two", {1, 3}, 2.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(median_of(c.nodes, x), c.expected);
    }
}

TEST(SettleTest, Cases) {
    struct Case {
        const char* name;
        std::vector<std::size_t> rank;  // node numbers in order
        std::vector<float> x;           // by node number
        std::vector<std::uint32_t> priorities;
        std::vector<std::optional<float>> targets;
        std::vector<float> expected;  // by node number
    };
    const auto none = std::nullopt;
    const Case cases[] = {
        {"lone node reaches its target", {0}, {0.0f}, {1}, {7.5f}, {7.5f}},
        {"higher priority pushes right", {0, 1}, {0.0f, GAP}, {5, 4}, {10.0f, none}, {10.0f, 10.0f + GAP}},
        {"higher priority pushes left", {0, 1}, {0.0f, GAP}, {4, 5}, {none, -10.0f}, {-10.0f - GAP, -10.0f}},
        {"equal priority blocks", {0, 1}, {0.0f, GAP}, {5, 5}, {10.0f, none}, {0.0f, GAP}},
        {"a lower priority never blocks",
         {0, 1, 2},
         {0.0f, GAP, 20.0f},
         {5, 1, 9},
         {30.0f, none, none},
         {20.0f - 2 * GAP, 20.0f - GAP, 20.0f}},
        // node 0 (right) goes first on the tie: it moves left up to node 1,
        // after which node 1 cannot move right at all
        {"ties go by node number", {1, 0}, {10.0f, 0.0f}, {3, 3}, {8.0f, 2.0f}, {GAP, 0.0f}},
        // the blocker is nearer than one gap: the limit lies behind the node
        {"a backward move is refused", {0, 1}, {0.0f, 2.0f}, {1, 9}, {5.0f, none}, {0.0f, 2.0f}},
        {"target equal to the position", {0}, {1.0f}, {1}, {1.0f}, {1.0f}},
        {"NaN target", {0}, {1.0f}, {1}, {std::numeric_limits<float>::quiet_NaN()}, {1.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> x = c.x;
        const std::vector<float> breadth(x.size(), BOX);
        settle(c.rank, x, c.priorities, c.targets, breadth, 2.0f);
        EXPECT_EQ(x, c.expected);
    }
}

TEST(AssignXTest, Cases) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::size_t>> ranks;
        std::vector<Segment> segs;
        std::size_t n_real;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"no ranks", {}, {}, 0, {}},
        {"packed and centred", {{0, 1, 2}}, {}, 3, {-GAP, 0.0f, GAP}},
        // the children target 0 with equal priority and block each other
        {"two children stay packed under the parent",
         {{0}, {1, 2}},
         {{0, 1}, {0, 2}},
         3,
         {0.0f, -1.6666667f, 1.6666667f}},
        // the waypoint 3 outranks node 1 and pulls the long edge straight; 2
        // follows its real parent only
        {"waypoint lines up, real nodes follow real parents",
         {{0}, {1, 3}, {2}},
         {{0, 1}, {1, 2}, {0, 3}, {3, 2}},
         3,
         {-12.666667f, -12.666667f, -12.666667f, -12.666667f + 3.1666667f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> breadth(c.expected.size(), BOX);
        for (std::size_t v = c.n_real; v < breadth.size(); ++v) breadth[v] = 1.0f;
        EXPECT_EQ(assign_x(c.ranks, c.segs, c.n_real, breadth, 2.0f), c.expected);
    }
}

}  // namespace
}  // namespace vexlor_core::layout
