/*
 * Checks the seeded force layout: the generator's exact draws and in-ball sampling, what a
 * ForceLayout object holds after a fixed series of constructor, step() and add_node() calls, and
 * detail::force_step on hand-picked positions. It also checks the reachable walk and the node
 * limits. A ForceLayout carries positions, edges and a temperature that every step() and
 * add_node() change, so each test pins values after one exact call sequence. plain_step and
 * reachable_by_scanning recompute the same results one pair or one edge scan at a time, and the
 * step must match them bit for bit. Oversized node counts must throw std::bad_alloc at once.
 */
#include "vexlor_core/force.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "layout/force_detail.hpp"

namespace vexlor_core::layout {
namespace {

using Pos = std::array<float, 3>;
using Edge = ForceLayout::Edge;

// Sums as (x² + y²) + z², the grouping plain_step and the in_ball replay also use, so their float
// rounding agrees.
float length(const Pos& p) { return std::sqrt((p[0] * p[0] + p[1] * p[1]) + p[2] * p[2]); }

// Each seed's first draws are pinned as exact floats with EXPECT_EQ, so any change to the
// generator's arithmetic or its conversion to float fails rather than slipping under a tolerance.
TEST(Rng, Mulberry32Draws) {
    struct Case {
        std::string name;
        std::uint32_t seed;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"seed 0", 0, {0x1.10d2d2p-2f, 0x1.59c37p-12f, 0x1.c942d8p-3f, 0x1.2b6c08p-3f}},
        {"seed 20260830", 20260830, {0x1.52202ap-1f, 0x1.e049f4p-3f, 0x1.4c1076p-1f}},
        // The 32-bit result 4294967275 rounds up to 2^32: the draw is exactly 1.
        {"draw of exactly one", 52078625, {1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh generator per case, so the expected list is the first draws after seeding,
        // consumed in order; the third case shows next_f32 can return exactly 1.0, so callers must
        // allow that value.
        Rng rng{c.seed};
        for (const float want : c.expected) EXPECT_EQ(rng.next_f32(), want);
    }
}

// in_ball must be rejection sampling: draw three values, keep the first triple whose squared
// length is at most 1, and consume nothing else.
TEST(Rng, InBallUsesThreeDrawsPerAttemptAndStaysInside) {
    Rng rng{12345};
    for (int n = 0; n < 200; ++n) {
        // The copy keeps the state from before the call, so the replay below starts from the same
        // draw in_ball started from.
        Rng shadow = rng;
        const Pos p = rng.in_ball();
        EXPECT_LE((p[0] * p[0] + p[1] * p[1]) + p[2] * p[2], 1.0f);
        // Replay the attempts: the accepted point is the first triple inside.
        for (;;) {
            // Each draw in [0, 1] maps to [-1, 1] by 2x - 1.
            const float x = 2.0f * shadow.next_f32() - 1.0f;
            const float y = 2.0f * shadow.next_f32() - 1.0f;
            const float z = 2.0f * shadow.next_f32() - 1.0f;
            if ((x * x + y * y) + z * z <= 1.0f) {
                EXPECT_EQ(p, (Pos{x, y, z}));
                break;
            }
        }
        // Equal states after the replay show in_ball used exactly three draws per attempt,
        // rejected attempts included, and none after accepting.
        EXPECT_EQ(shadow.state, rng.state);
    }
}

// Values from an independent float32 model of the simulation: initial cloud,
// steps, insertions next to a node, with no neighbour and with a missing
// first neighbour, self-loops, a duplicate and a dangling edge.
TEST(ForceLayout, MatchesFloat32ModelBitForBit) {
    // Five nodes with a triangle, a self-loop on 3, an edge to a node 9 that never exists and a
    // repeated 0 -> 1; seed 7 fixes the initial cloud pinned for nodes 0 and 4.
    ForceLayout fl(5, {{0, 1}, {1, 2}, {2, 0}, {3, 3}, {0, 9}, {0, 1}}, 7);
    EXPECT_EQ(fl.k(), 0x1.0d7a3ap-1f);
    EXPECT_EQ(fl.positions()[0], (Pos{0x1.979c6p-2f, 0x1.5f5cp-5f, -0x1.82fbbp-3f}));
    EXPECT_EQ(fl.positions()[4], (Pos{-0x1.0e6bb8p-2f, -0x1.a76dfp-2f, 0x1.1c962p-4f}));
    // Step results are pinned exactly, so any reordering of the float arithmetic inside a step
    // shows up here.
    EXPECT_EQ(fl.step(), 0x1.333334p-3f);
    EXPECT_EQ(fl.step(), 0x1.2e978ep-3f);
    EXPECT_EQ(fl.step(), 0x1.2a0d9ap-3f);
    // near's first neighbour 1 exists; missing starts with 99, which does not, so the valid 0
    // after it does not decide placement.
    const std::uint32_t near[] = {1, 4};
    const std::uint32_t missing[] = {99, 0};
    // New indices follow the five initial nodes in order: 5, 6, 7.
    EXPECT_EQ(fl.add_node(near), 5u);
    EXPECT_EQ(fl.add_node({}), 6u);
    EXPECT_EQ(fl.add_node(missing), 7u);
    EXPECT_EQ(fl.step(), 0x1.259512p-3f);
    EXPECT_EQ(fl.step(), 0x1.212dbap-3f);
    EXPECT_EQ(fl.temperature(), 0x1.1cd748p-3f);
    const Pos want[] = {
        {0x1.3ce132p-2f, -0x1.8aed06p-4f, 0x1.9b44d4p-3f},  {0x1.ed48f2p-3f, -0x1.0dd7p-1f, -0x1.27061ep-3f},
        {0x1.042b1ap-1f, -0x1.d809ap-2f, -0x1.b73e3ep-2f},  {0x1.b2ecf8p-1f, 0x1.d792f2p-2f, -0x1.1999f8p+0f},
        {-0x1.49b6fcp-1f, -0x1.518378p-1f, 0x1.4b351ap-3f}, {0x1.1c0f8cp-5f, -0x1.de652p-1f, 0x1.595fecp-3f},
        {0x1.27ebc8p-2f, 0x1.8e9874p-1f, 0x1.e9ed7p-1f},    {0x1.e739ap-6f, -0x1.d12e8ap-5f, 0x1.8e80aap-1f},
    };
    ASSERT_EQ(fl.positions().size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fl.positions()[i], want[i]);
    }
    // The six original entries stay as given, invalid ones included; then each insertion appends
    // one (neighbour, new node) pair per neighbour in order: 1 -> 5, 4 -> 5, nothing for 6, and 99
    // -> 7 although 99 is no node.
    const std::vector<Edge> edges = {{0, 1}, {1, 2}, {2, 0}, {3, 3}, {0, 9}, {0, 1}, {1, 5}, {4, 5}, {99, 7}, {0, 7}};
    EXPECT_EQ(fl.edges(), edges);
}

TEST(ForceLayout, SameSeedSameCallsGiveIdenticalPositions) {
    const std::vector<Edge> edges = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 4}, {2, 17}};
    // One fixed call sequence: 20 steps with insertions after steps 3, 10 and 17 using neighbours
    // {3, 2}, {0, 2} and {2, 2}; 12 + 3 = 15 nodes, so edge 2 -> 17 dangles throughout.
    const auto run = [&](std::uint32_t seed) {
        ForceLayout fl(12, edges, seed);
        for (int s = 0; s < 20; ++s) {
            fl.step();
            if (s % 7 == 3) {
                const std::uint32_t nb[] = {static_cast<std::uint32_t>(s % 5), 2};
                fl.add_node(nb);
            }
        }
        return fl.positions();
    };
    // Equal seeds must agree bit for bit, and a different seed must change at least one
    // coordinate.
    EXPECT_EQ(run(1), run(1));
    EXPECT_NE(run(1), run(2));
}

TEST(ForceLayout, Empty) {
    // With zero nodes even edge 0 -> 1 dangles, yet it is kept, as the last check shows.
    ForceLayout fl(0, {{0, 1}}, 3);
    EXPECT_TRUE(fl.positions().empty());
    // With no nodes k is 0.9, the same factor SameBitsAsOnePairAtATime scales by cbrt(1 / n).
    EXPECT_EQ(fl.k(), 0.9f);
    // A step over no nodes moves nothing and returns 0, and the next check shows it does not cool:
    // the temperature stays at its starting 0.15.
    EXPECT_EQ(fl.step(), 0.0f);
    EXPECT_EQ(fl.temperature(), 0.15f);
    // The first insertion gets index 0 and, having no neighbour, lands on the unit sphere.
    EXPECT_EQ(fl.add_node({}), 0u);
    ASSERT_EQ(fl.positions().size(), 1u);
    EXPECT_NEAR(length(fl.positions()[0]), 1.0f, 1e-6f);
    EXPECT_EQ(fl.edges(), (std::vector<Edge>{{0, 1}}));

    const ForceLayout defaulted;
    EXPECT_TRUE(defaulted.positions().empty());
    EXPECT_EQ(defaulted.k(), 0.9f);
}

TEST(ForceLayout, TemperatureCoolsToTheFloorAndInsertionReheats) {
    ForceLayout fl(3, {{0, 1}}, 5);
    // Replays the schedule in float: each step multiplies by 0.985 and never goes below 2e-4.
    float want = 0.15f;
    for (int m = 1; m <= 500; ++m) {
        fl.step();
        want = std::max(want * 0.985f, 2e-4f);
        ASSERT_EQ(fl.temperature(), want) << "after step " << m;
    }
    // By step 500 the floor holds, since 0.15 × 0.985^500 is about 7.9e-5, below 2e-4.
    EXPECT_EQ(fl.temperature(), 2e-4f);
    fl.add_node({});
    // An insertion lifts the cooled 2e-4 to 0.0525.
    EXPECT_EQ(fl.temperature(), 0.0525f);

    // A fresh layout is still at 0.15, above 0.0525, and the insertion leaves it there.
    ForceLayout hot(3, {}, 5);
    hot.add_node({});
    EXPECT_EQ(hot.temperature(), 0.15f);  // a higher temperature stays
}

TEST(ForceLayout, AddNodePlacement) {
    struct Case {
        std::string name;
        std::vector<std::uint32_t> neighbours;
        bool near_anchor;  // otherwise on the unit sphere
    };
    // In {4, 0} the first neighbour 4 is the new node's own index, not yet a node, so it lands on
    // the sphere even though 0 exists; only the first neighbour is consulted.
    const Case cases[] = {
        {"no neighbours", {}, false},
        {"first neighbour exists", {2, 0}, true},
        {"first neighbour missing", {4, 0}, false},
        {"first neighbour far out", {std::numeric_limits<std::uint32_t>::max()}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForceLayout fl(4, {{0, 1}}, 9);
        // Five steps first, so the anchor, node 2, sits at a stepped position rather than its
        // seeded one.
        for (int s = 0; s < 5; ++s) fl.step();
        const std::vector<Pos> before = fl.positions();
        EXPECT_EQ(fl.add_node(c.neighbours), 4u);
        ASSERT_EQ(fl.positions().size(), 5u);
        // An insertion must leave every existing position untouched.
        EXPECT_TRUE(std::equal(before.begin(), before.end(), fl.positions().begin()));
        const Pos p = fl.positions()[4];
        if (c.near_anchor) {
            // Near means within k / 2 of node 2 on each axis separately, a box rather than a ball.
            for (std::size_t a = 0; a < 3; ++a) EXPECT_LE(std::fabs(p[a] - before[2][a]), fl.k() * 0.5f);
        } else {
            EXPECT_NEAR(length(p), 1.0f, 1e-6f);
        }
        std::vector<Edge> edges = {{0, 1}};
        // Every neighbour gets an edge to node 4, even one past the end or equal to 4 itself.
        for (const std::uint32_t u : c.neighbours) edges.emplace_back(u, 4);
        EXPECT_EQ(fl.edges(), edges);
    }
}

// The step on explicit positions: cases the seeded cloud never produces.
TEST(ForceStep, ExplicitPositions) {
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::string name;
        std::vector<Pos> positions;
        std::vector<Edge> edges;
        std::vector<Pos> expected;
        float mean;
    };
    // k = 1, so a pair at distance 1 pushes with 1 and an edge pulls with 1.
    const Case cases[] = {
        // Gravity alone: the lone node moves towards the origin by 0.03 * distance.
        {"one node", {{1, 0, 0}}, {}, {{0.97f, 0, 0}}, 0.03f},
        {"one node at the origin stays", {{0, 0, 0}}, {}, {{0, 0, 0}}, 0.0f},
        // Two coincident nodes have a zero difference: neither force separates them.
        {"coincident pair", {{0.5f, 0, 0}, {0.5f, 0, 0}}, {{0, 1}}, {{0.485f, 0, 0}, {0.485f, 0, 0}}, 0.015f},
        // Repulsion 1 against attraction 1 cancel; gravity is left.
        {"balanced edge", {{-0.5f, 0, 0}, {0.5f, 0, 0}}, {{0, 1}}, {{-0.485f, 0, 0}, {0.485f, 0, 0}}, 0.015f},
        // Self-loops and dangling edges do nothing.
        {"ignored edges",
         {{-0.5f, 0, 0}, {0.5f, 0, 0}},
         {{0, 0}, {1, 2}, {7, 0}},
         {{-0.5f - 0.15f, 0, 0}, {0.5f + 0.15f, 0, 0}},
         0.15f},
        // A duplicate edge pulls twice: net pull 1 towards each other.
        {"duplicate edge",
         {{-0.5f, 0, 0}, {0.5f, 0, 0}},
         {{0, 1}, {1, 0}},
         {{-0.5f + 0.15f, 0, 0}, {0.5f - 0.15f, 0, 0}},
         0.15f},
        // 1e-25 apart: the distance floor keeps the push finite (a bare
        // k^2 / dist / dist would overflow to inf and turn the positions NaN).
        {"nearly coincident", {{0, 0, 0}, {1e-25f, 0, 0}}, {}, {{-1e-17f, 0, 0}, {1e-17f, 0, 0}}, 1e-17f},
        // A NaN position makes NaN pushes; a node with a NaN push stays.
        {"NaN node", {{NaN, 0, 0}, {0.5f, 0, 0}}, {}, {{NaN, 0, 0}, {0.5f, 0, 0}}, 0.0f},
    };
    // Worked for the nearly coincident case: the distance rises to the 1e-4 floor, so f = 1 / 1e-4
    // / 1e-4 = 1e8 and the push is 1e8 × 1e-25 = 1e-17, under the 0.15 cap, so each node moves
    // 1e-17 outward.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Pos> p = c.positions;
        float temperature = 0.15f;
        // One step from temperature 0.15 with k = 1; for "one node", gravity gives -0.03 on x,
        // shorter than the cap, so the node reaches 0.97 and the mean is 0.03.
        const float mean = detail::force_step(p, c.edges, 1.0f, temperature);
        // The tolerance is relative, so a zero mean must come out exactly zero.
        EXPECT_NEAR(mean, c.mean, std::fabs(c.mean) * 1e-5f);
        // Exactly one cooling per step.
        EXPECT_EQ(temperature, 0.15f * 0.985f);
        ASSERT_EQ(p.size(), c.expected.size());
        for (std::size_t i = 0; i < p.size(); ++i) {
            SCOPED_TRACE(i);
            for (std::size_t a = 0; a < 3; ++a) {
                // NaN compares unequal to itself, so an expected NaN is checked with isnan.
                if (std::isnan(c.expected[i][a])) {
                    EXPECT_TRUE(std::isnan(p[i][a]));
                } else {
                    // The 1e-30 slack lets a zero expectation absorb only negligible residue and
                    // leaves the 1e-17 case its own scale.
                    EXPECT_NEAR(p[i][a], c.expected[i][a], std::fabs(c.expected[i][a]) * 1e-5f + 1e-30f);
                }
            }
        }
        // Coincident nodes must end exactly equal, not merely close: nothing in the step may break
        // their symmetry.
        if (c.name.starts_with("coincident")) {
            EXPECT_EQ(p[0], p[1]);
        }
    }
}

// The step as the plain definition states it, one pair at a time.
float plain_step(std::vector<Pos>& pos, const std::vector<Edge>& edges, float k, float& temperature) {
    // The order of the float operations here is the order force_step must reproduce, because
    // SameBitsAsOnePairAtATime compares bits: pairs in i < j order, then edges in list order, then
    // gravity and the capped move.
    const std::size_t n = pos.size();
    // No nodes: return 0 before cooling, as the Empty test expects of step().
    if (n == 0) return 0.0f;
    // Flooring the distance at 1e-4 caps the repulsive factor at k² × 1e8, so it never becomes
    // infinite.
    const auto dist_of = [](const Pos& d) {
        const float r = std::sqrt((d[0] * d[0] + d[1] * d[1]) + d[2] * d[2]);
        return r >= 1e-4f ? r : 1e-4f;
    };
    std::vector<Pos> disp(n, Pos{0, 0, 0});
    for (std::size_t i = 0; i < n; ++i) {
        // Each unordered pair once; f times the raw difference has length k² / dist, applied equal
        // and opposite, so with k = 1 and dist = 1 the push is 1.
        for (std::size_t j = i + 1; j < n; ++j) {
            const Pos d = {pos[i][0] - pos[j][0], pos[i][1] - pos[j][1], pos[i][2] - pos[j][2]};
            const float dist = dist_of(d);
            const float f = k * k / dist / dist;
            for (std::size_t a = 0; a < 3; ++a) disp[i][a] += f * d[a], disp[j][a] -= f * d[a];
        }
    }
    for (const auto& [a, b] : edges) {
        // Self-loops and edges to missing nodes are skipped; a duplicate pulls once per copy. The
        // pull f times the difference has length dist² / k.
        if (a == b || a >= n || b >= n) continue;
        const Pos d = {pos[a][0] - pos[b][0], pos[a][1] - pos[b][1], pos[a][2] - pos[b][2]};
        const float f = dist_of(d) / k;
        for (std::size_t c = 0; c < 3; ++c) disp[a][c] -= f * d[c], disp[b][c] += f * d[c];
    }
    float total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Gravity pulls each node towards the origin by 0.03 of its position.
        for (std::size_t a = 0; a < 3; ++a) disp[i][a] += -0.03f * pos[i][a];
        const float len = length(disp[i]);
        // A zero displacement is left alone, which avoids dividing by zero; a NaN length also
        // fails len > 0, so a node with a NaN push stays put.
        if (len > 0) {
            // The move keeps the displacement's direction, with its length capped at the
            // temperature.
            const float s = std::min(len, temperature);
            for (std::size_t a = 0; a < 3; ++a) pos[i][a] += disp[i][a] / len * s;
            total += s;
        }
    }
    temperature = std::max(temperature * 0.985f, 2e-4f);
    // The mean counts every node, unmoved ones included.
    return total / static_cast<float>(n);
}

// Node counts around the sizes the pair loop works in, a few steps each.
TEST(ForceStep, SameBitsAsOnePairAtATime) {
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> coord(-1.0f, 1.0f);
    for (const std::size_t n : {1u, 2u, 3u, 4u, 5u, 63u, 64u, 65u, 66u, 129u, 300u}) {
        SCOPED_TRACE(n);
        std::vector<Pos> pos(n);
        for (auto& p : pos) p = {coord(gen), coord(gen), coord(gen)};
        if (n > 3) pos[3] = pos[1];  // a coincident pair
        // n edges with endpoints up to n + 1, so some dangle and some are self-loops.
        std::vector<Edge> edges(n);
        for (auto& [a, b] : edges)
            a = static_cast<std::uint32_t>(gen() % (n + 2)), b = static_cast<std::uint32_t>(gen() % (n + 2));
        std::vector<Pos> fast = pos, slow = pos;
        float t_fast = 0.15f, t_slow = 0.15f;
        // k = 0.9 × cbrt(1 / n); for one node that is 0.9.
        const float k = 0.9f * std::cbrt(1.0f / static_cast<float>(n));
        for (int s = 0; s < 4; ++s) {
            // ASSERT stops at the first mismatch, since every later step starts from the diverged
            // state.
            ASSERT_EQ(detail::force_step(fast, edges, k, t_fast), plain_step(slow, edges, k, t_slow));
            ASSERT_EQ(fast, slow);
        }
    }
}

// The walk as the plain definition states it: rescan every edge for each
// node taken off the stack.
std::vector<bool> reachable_by_scanning(std::size_t n, const std::vector<Edge>& edges, std::size_t start,
                                        bool forward) {
    // One flag per node; a start past the end returns all false.
    std::vector<bool> flags(n, false);
    if (start >= n) return flags;
    flags[start] = true;
    // Each node is flagged when pushed, so none is pushed twice.
    std::vector<std::size_t> stack{start};
    while (!stack.empty()) {
        const std::size_t b = stack.back();
        stack.pop_back();
        for (const auto& [f, t] : edges) {
            // Backward swaps the ends, following edges from target to source.
            const std::size_t from = forward ? f : t, to = forward ? t : f;
            // to < n drops dangling ends; from == b cannot match an out-of-range id because b is
            // always a pushed, valid node.
            if (from == b && to < n && !flags[to]) {
                flags[to] = true;
                stack.push_back(to);
            }
        }
    }
    return flags;
}

TEST(Reachable, Table) {
    struct Case {
        std::string name;
        std::size_t n;
        std::vector<Edge> edges;
        std::size_t start;
        bool forward;
        std::vector<bool> expected;
    };
    const std::vector<Edge> chain = {{0, 1}, {1, 2}};
    // In "cycle backward" from 1, 0 leads to 1, 2 and 3 lead to 0, so all four are reached, while
    // forward 3 is not; in "dangling ends", 0 -> 5 -> 1 is cut because 5 is no node.
    const Case cases[] = {
        {"chain forward", 3, chain, 1, true, {false, true, true}},
        {"chain backward", 3, chain, 1, false, {true, true, false}},
        {"start past the end", 3, chain, 3, true, {false, false, false}},
        {"no nodes", 0, chain, 0, true, {}},
        {"no edges", 3, {}, 2, true, {false, false, true}},
        {"cycle", 4, {{0, 1}, {1, 2}, {2, 0}, {3, 0}}, 1, true, {true, true, true, false}},
        {"cycle backward", 4, {{0, 1}, {1, 2}, {2, 0}, {3, 0}}, 1, false, {true, true, true, true}},
        {"dangling ends not followed", 3, {{0, 5}, {5, 1}, {0, 2}}, 0, true, {true, false, true}},
        {"self-loop", 2, {{0, 0}, {0, 1}}, 0, true, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reachable(c.n, c.edges, c.start, c.forward), c.expected);
    }
}

// Counts whose storage cannot be had are refused before anything is made:
// n + 1 must not wrap to 0, and a stray 10^9 must not fill gigabytes first.
TEST(ForceLayout, AbsurdNodeCountsAreRefusedAtOnce) {
    // Every count here is over the limit, so the constructor itself must throw std::bad_alloc.
    for (const std::size_t n : {MAX_FORCE_NODES + 1, std::size_t{1'000'000'000}, SIZE_MAX}) {
        SCOPED_TRACE(n);
        EXPECT_THROW(ForceLayout(n, {{0, 1}}, 0), std::bad_alloc);
    }
}

TEST(Reachable, AbsurdNodeCountsAreRefusedAtOnce) {
    struct Case {
        std::string name;
        std::size_t n;
        std::vector<Edge> edges;
        std::size_t start;
    };
    // SIZE_MAX nodes are refused even with a start past every node, whereas a small n with such a
    // start returns all false.
    const Case cases[] = {
        {"past the limit", MAX_REACHABLE_NODES + 1, {{0, 1}}, 0},
        {"n + 1 wraps to 0", SIZE_MAX, {}, 0},
        {"start past every node", SIZE_MAX, {{0, 1}}, SIZE_MAX},
    };
    for (const Case& c : cases)
        for (const bool forward : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << " forward " << forward);
            EXPECT_THROW(reachable(c.n, c.edges, c.start, forward), std::bad_alloc);
        }
}

TEST(Reachable, SameAsScanningOnRandomGraphs) {
    std::mt19937 gen(42);
    for (int g = 0; g < 200; ++g) {
        // Up to 29 nodes and 59 edges with ids up to n + 2 and starts up to n + 1, so empty
        // graphs, dangling edges, self-loops and starts past the end all occur.
        const std::size_t n = gen() % 30;
        std::vector<Edge> edges(gen() % 60);
        for (auto& [f, t] : edges)
            f = static_cast<std::uint32_t>(gen() % (n + 3)), t = static_cast<std::uint32_t>(gen() % (n + 3));
        const std::size_t start = gen() % (n + 2);
        for (const bool forward : {true, false}) {
            SCOPED_TRACE(testing::Message() << "graph " << g << " forward " << forward);
            EXPECT_EQ(reachable(n, edges, start, forward), reachable_by_scanning(n, edges, start, forward));
        }
    }
}

}  // namespace
}  // namespace vexlor_core::layout
