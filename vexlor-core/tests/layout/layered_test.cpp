// The layered layout: worked layouts pinned to exact f32 values, ranking and
// waypoint traps, and inputs that must not break it.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "vexlor_core/layout.hpp"

namespace vexlor_core::layout {
namespace {

// Exact equality that tells -0 from +0.
::testing::AssertionResult same_bits(const std::vector<P2>& got, const std::vector<P2>& want) {
    // Compares bit patterns, so -0.0 and +0.0 differ, which matters because the worked layouts pin
    // -0.0 coordinates; the first differing coordinate is reported.
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << "size " << got.size() << " != " << want.size();
    for (std::size_t i = 0; i < got.size(); ++i)
        for (std::size_t k = 0; k < 2; ++k)
            if (std::bit_cast<std::uint32_t>(got[i][k]) != std::bit_cast<std::uint32_t>(want[i][k]))
                return ::testing::AssertionFailure()
                       << "point " << i << " coord " << k << ": " << got[i][k] << " != " << want[i][k];
    return ::testing::AssertionSuccess();
}

// Default box sizes, node separation 2 and rank separation 3; value() on a refused layout fails
// the test loudly.
LayeredLayout lay(std::size_t n, std::vector<EdgeIdx> edges, RankDir dir = RankDir::TB) {
    return LayeredLayout::with_sizes(n, edges, dir, {}, 2.0f, 3.0f).value();
}

TEST(RankDirTest, ParseAcceptsOnlyTheThreeNamesInAnyCase) {
    struct Case {
        std::string text;
        std::optional<RankDir> expected;
    };
    // "Td" shows TD also means top-to-bottom in any case; BT, RL, a leading space and trailing
    // letters are all refused.
    const Case cases[] = {{"tb", RankDir::TB},  {"Td", RankDir::TB},   {"TB", RankDir::TB},
                          {"lr", RankDir::LR},  {"", std::nullopt},    {"BT", std::nullopt},
                          {"RL", std::nullopt}, {" TB", std::nullopt}, {"TBX", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_rank_dir(c.text), c.expected);
    }
}

TEST(LayeredLayoutTest, WorkedLayoutsAreExact) {
    struct Case {
        const char* name;
        std::size_t n;
        std::vector<EdgeIdx> edges;
        RankDir dir;
        std::vector<std::uint32_t> ranks;
        std::vector<P2> positions;
        std::vector<std::uint32_t> starts;
        std::vector<P2> points;
    };
    // TB ranks step down by the default box height plus the rank separation, 13/6 + 3 ≈ 5.1667,
    // and rank 0 sits at y = -0.0.
    const float r1 = -5.166667f, r2 = -10.333333f;
    // LR turns the rank axis to +x with step 4/3 + 3 ≈ 4.3333; within a rank, centres are 4/3 + 2
    // ≈ 3.3333 apart and centred on 0, as the three isolated nodes show.
    const Case cases[] = {
        {"one node", 1, {}, RankDir::TB, {0}, {{0.0f, -0.0f}}, {}, {}},
        {"edge TB", 2, {{0, 1}}, RankDir::TB, {0, 1}, {{0.0f, -0.0f}, {0.0f, r1}}, {0}, {}},
        {"edge LR", 2, {{0, 1}}, RankDir::LR, {0, 1}, {{0.0f, -0.0f}, {4.3333335f, -0.0f}}, {0}, {}},
        {"three isolated",
         3,
         {},
         RankDir::TB,
         {0, 0, 0},
         {{-3.3333335f, -0.0f}, {0.0f, -0.0f}, {3.3333335f, -0.0f}},
         {},
         {}},
        {"two components",
         4,
         {{0, 1}, {2, 3}},
         RankDir::TB,
         {0, 1, 0, 1},
         {{-1.6666667f, -0.0f}, {-1.6666667f, r1}, {1.6666667f, -0.0f}, {1.6666667f, r1}},
         {0, 0},
         {}},
        {"crossed components uncross",
         4,
         {{0, 3}, {2, 1}},
         RankDir::TB,
         {0, 1, 0, 1},
         {{-1.6666667f, -0.0f}, {1.6666667f, r1}, {1.6666667f, -0.0f}, {-1.6666667f, r1}},
         {0, 0},
         {}},
        {"fan of two",
         3,
         {{0, 1}, {0, 2}},
         RankDir::TB,
         {0, 1, 1},
         {{0.0f, -0.0f}, {-1.6666667f, r1}, {1.6666667f, r1}},
         {0, 0},
         {}},
        // a duplicate short edge shares its segment: it must not change the fan
        {"fan with a duplicate",
         3,
         {{0, 1}, {0, 2}, {0, 1}},
         RankDir::TB,
         {0, 1, 1},
         {{0.0f, -0.0f}, {-1.6666667f, r1}, {1.6666667f, r1}},
         {0, 0, 0},
         {}},
        // the waypoint lies one gap (4/3 + 1) / 2 + 2 to the right of the column
        {"waypoint",
         3,
         {{0, 1}, {1, 2}, {0, 2}},
         RankDir::TB,
         {0, 1, 2},
         {{-12.666667f, -0.0f}, {-12.666667f, r1}, {-12.666667f, r2}},
         {0, 0, 0},
         {{-12.666667f + 3.1666667f, r1}}},
        {"2-cycle shares a segment", 2, {{0, 1}, {1, 0}}, RankDir::TB, {0, 1}, {{0.0f, -0.0f}, {0.0f, r1}}, {0, 0}, {}},
        {"self-loop and outside edge dropped",
         2,
         {{1, 1}, {0, 1}, {0, 2}, {7, 0}},
         RankDir::TB,
         {0, 1},
         {{0.0f, -0.0f}, {0.0f, r1}},
         {0, 0, 0, 0},
         {}},
        {"no nodes", 0, {{0, 1}, {1, 2}, {3, 3}}, RankDir::TB, {}, {}, {0, 0, 0}, {}},
    };
    // route_starts has one entry per input edge, dropped ones included, so "no nodes" gets three
    // zeros; an edge with no waypoints repeats the next edge's start.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto l = lay(c.n, c.edges, c.dir);
        EXPECT_EQ(l.ranks, c.ranks);
        EXPECT_TRUE(same_bits(l.positions, c.positions));
        EXPECT_EQ(l.route_starts, c.starts);
        EXPECT_TRUE(same_bits(l.route_points, c.points));
    }
}

TEST(LayeredLayoutTest, RankingTraps) {
    struct Case {
        const char* name;
        std::size_t n;
        std::vector<EdgeIdx> edges;
        std::vector<std::uint32_t> ranks;
        std::vector<std::uint32_t> waypoints;  // per edge
    };
    // A long edge gets one waypoint per rank it skips; in the cycle, the closing 2 -> 0 is
    // reversed inside and spans two ranks, so it gets one.
    const Case cases[] = {
        // tightening moves a source down to one rank above its only successor
        {"tightened source", 5, {{0, 1}, {1, 2}, {2, 3}, {4, 3}}, {0, 1, 2, 3, 2}, {0, 0, 0, 0}},
        // 4 has two copies of its out-edge against one in-edge, so it moves;
        // 5 then sees 4's new rank and follows it
        {"duplicates count per copy, tightened ranks are read",
         6,
         {{0, 1}, {1, 2}, {2, 3}, {5, 4}, {4, 3}, {4, 3}},
         {0, 1, 2, 3, 2, 1},
         {0, 0, 0, 0, 0, 0}},
        {"cycle of three", 3, {{0, 1}, {1, 2}, {2, 0}}, {0, 1, 2}, {0, 0, 1}},
        {"long edge", 3, {{0, 1}, {1, 2}, {0, 2}}, {0, 1, 2}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto l = lay(c.n, c.edges);
        EXPECT_EQ(l.ranks, c.ranks);
        std::vector<std::uint32_t> counts;
        for (std::size_t e = 0; e < c.edges.size(); ++e) {
            // An edge's points run from its start to the next edge's start, or to the end of
            // route_points for the last edge.
            const std::size_t end = e + 1 < l.route_starts.size() ? l.route_starts[e + 1] : l.route_points.size();
            counts.push_back(static_cast<std::uint32_t>(end - l.route_starts[e]));
        }
        EXPECT_EQ(counts, c.waypoints);
    }
}

// Slices one edge's waypoints out of the flat route_points list, with the same bounds as in
// RankingTraps.
std::vector<P2> route(const LayeredLayout& l, std::size_t e) {
    const std::size_t end = e + 1 < l.route_starts.size() ? l.route_starts[e + 1] : l.route_points.size();
    return {l.route_points.begin() + l.route_starts[e], l.route_points.begin() + static_cast<std::ptrdiff_t>(end)};
}

TEST(LayeredLayoutTest, ReversedEdgeRunsFromCallersSource) {
    // 3 -> 0 closes the cycle, is reversed inside and spans three ranks
    const auto l = lay(4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}});
    const auto r = route(l, 3);
    ASSERT_EQ(r.size(), 2u);
    // Node 3 is at rank 3, so its route starts at rank 2's y and ends at rank 1's, ordered from 3
    // towards 0 despite the internal reversal.
    EXPECT_EQ(r[0][1], l.positions[2][1]);  // first waypoint next to node 3's rank
    EXPECT_EQ(r[1][1], l.positions[1][1]);
}

TEST(LayeredLayoutTest, LongEdgesShareTrunksAndDuplicatesShareChains) {
    // 0 -> 3 and 0 -> 4 both span rank 1 and 2; 0 owns them, so they share one
    // waypoint per rank; the repeated 0 -> 3 gets the same chain.
    const auto l = lay(5, {{0, 1}, {1, 2}, {2, 3}, {2, 4}, {0, 3}, {0, 4}, {0, 3}});
    // Nodes 3 and 4 both land on rank 3, so 0 -> 3 and 0 -> 4 each cross ranks 1 and 2 and get two
    // waypoints.
    ASSERT_EQ(l.ranks, (std::vector<std::uint32_t>{0, 1, 2, 3, 3}));
    const auto a = route(l, 4), b = route(l, 5), dup = route(l, 6);
    ASSERT_EQ(a.size(), 2u);
    // Sharing means two different edges get bit-identical points, not merely nearby ones.
    EXPECT_TRUE(same_bits(a, b));
    EXPECT_TRUE(same_bits(a, dup));
}

TEST(LayeredLayoutTest, SizesPastTheEndAreIgnoredAndMissingOnesDefault) {
    const std::vector<EdgeIdx> edges{{0, 1}, {0, 2}};
    // The first three entries equal the default box and the fourth names a node that does not
    // exist, so the result must equal base.
    const std::vector<std::pair<float, float>> sized{
        {4.0f / 3.0f, 13.0f / 6.0f}, {4.0f / 3.0f, 13.0f / 6.0f}, {4.0f / 3.0f, 13.0f / 6.0f}, {50.0f, 50.0f}};
    const auto base = lay(3, edges);
    const auto longer = LayeredLayout::with_sizes(3, edges, RankDir::TB, sized, 2.0f, 3.0f).value();
    // Only node 0 is sized; nodes 1 and 2 fall back to the default box.
    const auto shorter =
        LayeredLayout::with_sizes(3, edges, RankDir::TB, std::span(sized).first(1), 2.0f, 3.0f).value();
    EXPECT_TRUE(same_bits(longer.positions, base.positions));
    EXPECT_TRUE(same_bits(shorter.positions, base.positions));
    const std::vector<std::string> owned{"a", "bb"};
    const std::vector<std::string_view> borrowed{"a", "bb"};
    // Owned strings and string views with the same text must size nodes identically.
    const auto lo = LayeredLayout::with_labels(3, edges, RankDir::LR, owned, 2.0f, 3.0f).value();
    const auto lb = LayeredLayout::with_labels(3, edges, RankDir::LR, borrowed, 2.0f, 3.0f).value();
    EXPECT_TRUE(same_bits(lo.positions, lb.positions));
    // An empty label list leaves every node at the default size, so TB positions match base.
    EXPECT_TRUE(same_bits(
        LayeredLayout::with_labels(3, edges, RankDir::TB, std::vector<std::string>{}, 2.0f, 3.0f).value().positions,
        base.positions));
}

bool all_finite(const LayeredLayout& l) {
    for (const auto& p : l.positions)
        if (!std::isfinite(p[0]) || !std::isfinite(p[1])) return false;
    for (const auto& p : l.route_points)
        if (!std::isfinite(p[0]) || !std::isfinite(p[1])) return false;
    return true;
}

TEST(LayeredLayoutTest, HostileSizesAndSeparationsGiveFinitePositions) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> sizes;
        float node_sep, rank_sep;
    };
    const Case cases[] = {
        {"NaN sizes", {{nan, nan}, {nan, 1.0f}, {1.0f, nan}, {nan, nan}}, 2.0f, 3.0f},
        {"negative sizes", {{-5.0f, -5.0f}, {-1.0f, 2.0f}, {3.0f, -1.0f}, {-inf, -inf}}, 2.0f, 3.0f},
        {"infinite sizes", {{inf, inf}, {inf, 1.0f}, {1.0f, inf}, {inf, inf}}, 2.0f, 3.0f},
        {"infinite separations", {}, inf, inf},
        {"NaN separations", {}, nan, nan},
        {"negative separations", {}, -inf, -3.0f},
    };
    // A long edge 0 -> 3 and the cycle-closing 3 -> 0 make waypoints depend on the hostile values
    // too; each case must still give one route entry per edge.
    const std::vector<EdgeIdx> edges{{0, 1}, {0, 2}, {1, 3}, {0, 3}, {2, 3}, {3, 0}};
    for (const auto& c : cases)
        for (RankDir dir : {RankDir::TB, RankDir::LR}) {
            SCOPED_TRACE(c.name);
            const auto l = LayeredLayout::with_sizes(4, edges, dir, c.sizes, c.node_sep, c.rank_sep).value();
            EXPECT_TRUE(all_finite(l));
            EXPECT_EQ(l.route_starts.size(), edges.size());
        }
    // NaN and negative separations count as 0: boxes touch
    const auto touching = LayeredLayout::with_sizes(2, std::vector<EdgeIdx>{}, RankDir::TB, {}, -1.0f, 0.0f).value();
    // The -1 separation counts as 0, so the centres are exactly one default width, 4/3, apart.
    EXPECT_EQ(touching.positions[1][0] - touching.positions[0][0], 4.0f / 3.0f);
}

TEST(LayeredLayoutTest, LargeInputsNeedNoDeepStack) {
    constexpr std::uint32_t n = 100000;
    std::vector<EdgeIdx> chain, star;
    for (std::uint32_t i = 0; i + 1 < n; ++i) chain.emplace_back(i, i + 1);
    // The closing edge is reversed and spans rank n - 1 back to rank 0, so it needs n - 2
    // waypoints, which are all the route points there are.
    chain.emplace_back(n - 1, 0);  // one cycle through everything
    for (std::uint32_t i = 1; i < n; ++i) star.emplace_back(0, i);
    // A single cycle through 100000 nodes makes every walk over the graph as deep as the node
    // count.
    const auto c = lay(n, chain);
    EXPECT_EQ(c.ranks.back(), n - 1);
    EXPECT_EQ(c.route_points.size(), n - 2);
    EXPECT_TRUE(all_finite(c));
    const auto s = lay(n, star);
    // Each leaf of the star sits one rank under the centre.
    EXPECT_EQ(s.ranks[n - 1], 1u);
    EXPECT_TRUE(all_finite(s));
}

TEST(LayeredLayoutTest, SameInputGivesTheSameBits) {
    std::vector<EdgeIdx> edges;
    std::uint64_t state = 12345;
    auto next = [&] {
        // A 64-bit linear congruential step keeping the high bits, so the edge list depends on no
        // library distribution.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(state >> 33);
    };
    // Ids up to 219 over 200 nodes, so some edges dangle; self-loops, duplicates and cycles can
    // occur too.
    for (int i = 0; i < 600; ++i) edges.emplace_back(next() % 220, next() % 220);
    const auto a = lay(200, edges), b = lay(200, edges);
    EXPECT_TRUE(same_bits(a.positions, b.positions));
    EXPECT_TRUE(same_bits(a.route_points, b.route_points));
    EXPECT_EQ(a.route_starts, b.route_starts);
    EXPECT_TRUE(all_finite(a));
}

// Trunks of both kinds at once: node 0 owns the long edges it starts (some of
// them duplicates, one reversed from 4 -> 0), node 4 the ones from 7 and 8,
// which share its waypoint above it. Every segment must be recorded once;
// a segment counted twice or lost moves the nodes.
TEST(LayeredLayoutTest, TrunksOfBothOwnersWithDuplicatesAndAReversedEdge) {
    const auto l = lay(9, {{0, 1},
                           {1, 2},
                           {2, 3},
                           {3, 4},
                           {0, 6},
                           {0, 7},
                           {6, 4},
                           {0, 3},
                           {7, 4},
                           {0, 4},
                           {4, 0},
                           {0, 4},
                           {6, 4},
                           {2, 5},
                           {0, 5},
                           {1, 8},
                           {8, 4}});
    // Node 4 ends at rank 4, so edges from 0, 7 and 8 into it and 4 -> 0 are long; 5 and 6 share
    // rank 3 with 3.
    EXPECT_EQ(l.ranks, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 3, 3, 1, 2}));
    const float y1 = -5.16666698f, y2 = -10.333333f, y3 = -15.499999f;
    EXPECT_TRUE(same_bits(l.positions, {{1.83333421f, -0.0f},
                                        {-0.583332539f, y1},
                                        {1.08333421f, y2},
                                        {7.41666794f, y3},
                                        {10.7500019f, -20.666666f},
                                        {10.7500019f, y3},
                                        {14.0833359f, y3},
                                        {4.25000095f, y1},
                                        {-2.24999928f, y2}}));
    // Read as per-edge counts: edge 4 (0 -> 6) owns points 0-1, edge 8 (7 -> 4) points 4-5, edges
    // 9 to 11 three each, and edge 16 (8 -> 4) only point 17; short edges repeat the next start.
    EXPECT_EQ(l.route_starts, (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 2, 2, 2, 4, 6, 9, 12, 15, 15, 15, 17, 17}));
    const float t = 17.2500019f, u = 4.25000095f;
    // Node 0's long edges all run down one column t; edge 10 (4 -> 0) lists y3, y2, y1, running
    // from its caller's source; edges 8 and 16 end on the same u, y3 point above node 4.
    EXPECT_TRUE(same_bits(l.route_points, {{t, y1},
                                           {t, y2},
                                           {t, y1},
                                           {t, y2},
                                           {u, y2},
                                           {u, y3},
                                           {t, y1},
                                           {t, y2},
                                           {t, y3},
                                           {t, y3},
                                           {t, y2},
                                           {t, y1},
                                           {t, y1},
                                           {t, y2},
                                           {t, y3},
                                           {t, y1},
                                           {t, y2},
                                           {u, y3}}));
}

// `owners` paths c0 -> u -> v beside a chain c0 .. c(depth): each v hangs
// under the chain's end, so each u -> v is a long edge on a trunk of its own
// with depth - 1 waypoint nodes.
std::pair<std::size_t, std::vector<EdgeIdx>> ladder(std::uint32_t owners, std::uint32_t depth) {
    // Each owner adds u = next and v = next + 1 with 0 -> u, u -> v and depth -> v, so v hangs
    // under the chain's end; ladder(1001, 2001) returns 2002 + 2 × 1001 = 4004 nodes.
    std::vector<EdgeIdx> edges;
    for (std::uint32_t i = 0; i < depth; ++i) edges.emplace_back(i, i + 1);
    std::uint32_t next = depth + 1;
    for (std::uint32_t i = 0; i < owners; ++i, next += 2) {
        edges.emplace_back(0, next);
        edges.emplace_back(next, next + 1);
        edges.emplace_back(depth, next + 1);
    }
    return {next, edges};
}

// A chain of `depth` nodes under a head that also joins `fan` leaves hung
// under the chain's end: one trunk of depth waypoint nodes shared by fan
// edges, each with depth route points.
std::pair<std::size_t, std::vector<EdgeIdx>> trunk(std::uint32_t fan, std::uint32_t depth) {
    // Node depth heads the chain 0 .. depth - 1; each leaf hangs from depth - 1 and the head, so
    // every head -> leaf edge runs along the same depth waypoints: trunk(20001, 1000) needs 20001
    // × 1000 = 20001000 route points.
    std::vector<EdgeIdx> edges;
    for (std::uint32_t i = 0; i + 1 < depth; ++i) edges.emplace_back(i, i + 1);
    edges.emplace_back(depth, 0);
    for (std::uint32_t j = 0; j < fan; ++j) {
        edges.emplace_back(depth - 1, depth + 1 + j);
        edges.emplace_back(depth, depth + 1 + j);
    }
    return {depth + 1 + fan, edges};
}

TEST(LayeredLayoutTest, GraphsPastALimitAreRefusedBeforeTheWork) {
    using Size = LayoutError::Size;
    struct Case {
        const char* name;
        std::size_t n;
        std::vector<EdgeIdx> edges;
        Size what;
        std::uint64_t size;
        std::string message;
    };
    const auto [ladder_n, ladder_edges] = ladder(1001, 2001);
    const auto [trunk_n, trunk_edges] = trunk(20001, 1000);
    // Each case exceeds one limit by the smallest margin its builder allows, and the error must
    // name the quantity, its size and a fixed message.
    const Case cases[] = {
        {"nodes",
         MAX_LAYOUT_NODES + 1,
         {},
         Size::Nodes,
         MAX_LAYOUT_NODES + 1,
         "the graph has 1000001 nodes; the layered layout takes at most 1000000"},
        // n + 1 would wrap to 0 in the working lists
        {"a node count near 2^64",
         SIZE_MAX,
         {{0, 1}},
         Size::Nodes,
         SIZE_MAX,
         "the graph has 18446744073709551615 nodes; the layered layout takes at most 1000000"},
        // self-loops count: every input edge gets a route entry
        {"edges", 2, std::vector<EdgeIdx>(MAX_LAYOUT_EDGES + 1, {1, 1}), Size::Edges, MAX_LAYOUT_EDGES + 1,
         "the graph has 500001 edges; the layered layout takes at most 500000"},
        {"waypoint nodes of 1001 trunks of 2000", ladder_n, ladder_edges, Size::WaypointNodes, 1001 * 2000,
         "the graph's long edges need 2002000 waypoint nodes; the layered layout takes at most 2000000"},
        {"route points of 20001 edges on one trunk of 1000", trunk_n, trunk_edges, Size::RoutePoints, 20001 * 1000,
         "the graph's edge routes need 20001000 waypoints; the layered layout takes at most 20000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sized = LayeredLayout::with_sizes(c.n, c.edges, RankDir::TB, {}, 2.0f, 3.0f);
        const auto labelled =
            LayeredLayout::with_labels(c.n, c.edges, RankDir::LR, std::vector<std::string>{"a"}, 2.0f, 3.0f);
        // Both builders must refuse with equal fields; the labelled call passes one label for a
        // far larger graph, so the refusal cannot depend on labels.
        for (const auto* l : {&sized, &labelled}) {
            ASSERT_FALSE(l->has_value());
            EXPECT_EQ(l->error().what, c.what);
            EXPECT_EQ(l->error().size, c.size);
            EXPECT_EQ(message(l->error()), c.message);
        }
    }
}

TEST(LayeredLayoutTest, GraphsAtTheNodeAndEdgeLimitsAreLaidOut) {
    // Exactly MAX_LAYOUT_NODES nodes is accepted: the node limit is inclusive.
    const auto nodes = LayeredLayout::with_sizes(MAX_LAYOUT_NODES, std::vector<EdgeIdx>{}, RankDir::TB, {}, 2.0f, 3.0f);
    ASSERT_TRUE(nodes.has_value());
    EXPECT_EQ(nodes->positions.size(), MAX_LAYOUT_NODES);
    const auto edges =
        LayeredLayout::with_sizes(2, std::vector<EdgeIdx>(MAX_LAYOUT_EDGES, {0, 0}), RankDir::TB, {}, 2.0f, 3.0f);
    ASSERT_TRUE(edges.has_value());
    EXPECT_EQ(edges->route_starts.size(), MAX_LAYOUT_EDGES);
    // 20000 edges through one trunk of 1000 waypoint nodes: exactly the route-point limit.
    const auto [n, trunk_edges] = trunk(20000, 1000);
    const auto routed = LayeredLayout::with_sizes(n, trunk_edges, RankDir::TB, {}, 2.0f, 3.0f);
    ASSERT_TRUE(routed.has_value());
    EXPECT_EQ(routed->route_points.size(), MAX_LAYOUT_ROUTE_POINTS);
}

}  // namespace
}  // namespace vexlor_core::layout
