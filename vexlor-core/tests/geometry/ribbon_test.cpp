/*
 * Tests the path-to-mesh helpers: catmull_rom samples a smooth path through control points,
 * tangents gives a unit direction at each path point, and transport turns those tangents into unit
 * normals that stay perpendicular without twisting. tube, ribbon and stitch build closed meshes
 * with one vertex layout: the rings in path order, then a start centroid and an end centroid, with
 * side triangles before cap triangles. Each test pins either a worked example with exact indices
 * and coordinates or a table of edge cases, and expect_every_edge_twice checks that the result has
 * no holes.
 */
#include "vexlor_core/ribbon.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <new>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace vexlor_core::ribbon {
namespace {

using Tri = std::array<std::uint32_t, 3>;

float dot(const P3& a, const P3& b) { return (a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]; }
float length(const P3& a) { return std::sqrt(dot(a, a)); }

// Compares each of the three coordinates on its own, so a failure names the coordinate that is
// off.
void expect_near(const P3& got, const P3& want, float tol = 1e-6f) {
    for (std::size_t a = 0; a < 3; ++a) EXPECT_NEAR(got[a], want[a], tol) << "coordinate " << a;
}

// A size mismatch ends this helper through ASSERT, so later indexing never runs past the shorter
// vector; the test itself goes on.
void expect_points(const std::vector<P3>& got, const std::vector<P3>& want, float tol = 1e-6f) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "point " << i);
        expect_near(got[i], want[i], tol);
    }
}

// Each undirected edge of a closed surface belongs to exactly two triangles.
void expect_every_edge_twice(const Mesh& mesh) {
    // Keys are ordered (min, max), so an edge counts once whether a triangle walks it a to b or b
    // to a.
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> uses;
    for (const Tri& t : mesh.triangles) {
        for (std::size_t e = 0; e < 3; ++e) {
            const std::uint32_t a = t[e], b = t[(e + 1) % 3];
            // Checks each index before it is counted, so a triangle pointing past the vertex list
            // fails here instead of being counted as a valid edge.
            ASSERT_LT(std::max(a, b), mesh.vertices.size());
            ++uses[{std::min(a, b), std::max(a, b)}];
        }
    }
    // A count of 1 shows a hole at that edge, and a count above 2 shows a fold where three or more
    // triangles meet.
    for (const auto& [edge, n] : uses) EXPECT_EQ(n, 2) << "edge " << edge.first << "-" << edge.second;
}

// With n samples per segment the output holds (points - 1) * n + 1 values: five points and n = 3
// give 4 * 3 + 1 = 13. With n = 0, or with fewer than two points, the input comes back unchanged.
TEST(CatmullRom, Table) {
    const std::vector<P3> five = {{0, 0, 0}, {1, 2, 0}, {3, 3, 1}, {4, 1, 2}, {6, 0, 2}};
    struct Case {
        std::string name;
        std::vector<P3> points;
        std::size_t n;
        std::size_t size;
    };
    const Case cases[] = {
        {"five points, three samples", five, 3, 13},
        {"five points, one sample: the points", five, 1, 5},
        {"no samples: a copy", five, 0, 5},
        {"one point: a copy", {{1, 2, 3}}, 4, 1},
        {"no points", {}, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<P3> out = catmull_rom(c.points, c.n);
        ASSERT_EQ(out.size(), c.size);
        // The spline passes through every input point (at u = 0, and the last at the end).
        const std::size_t stride = c.n == 0 || c.points.size() < 2 ? 1 : c.n;
        for (std::size_t i = 0; i < c.points.size(); ++i) EXPECT_EQ(out[i * stride], c.points[i]);
    }
}

TEST(CatmullRom, CurveValues) {
    // Evenly spaced points on a line give the line back inside; the end
    // segments stand the end point in for its missing neighbour, which bends
    // them: 0.5 (u + 2u^2 - u^3) on the first segment.
    const std::vector<P3> line = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    const auto first = [](double u) { return static_cast<float>(0.5 * (u + 2 * u * u - u * u * u)); };
    // Four points and n = 3 give ten samples. The middle segment keeps the line evenly spaced
    // (4/3, 5/3), and the last segment mirrors the first, so it is written as 3 - first(u).
    expect_points(catmull_rom(line, 3), {{0, 0, 0},
                                         {first(1.0 / 3), 0, 0},
                                         {first(2.0 / 3), 0, 0},
                                         {1, 0, 0},
                                         {4.0f / 3, 0, 0},
                                         {5.0f / 3, 0, 0},
                                         {2, 0, 0},
                                         {3 - first(2.0 / 3), 0, 0},
                                         {3 - first(1.0 / 3), 0, 0},
                                         {3, 0, 0}});
    // An arch: the midpoint of the middle segment of (0,0) (1,1) (2,1) (3,0)
    // is 0.5 (2 P1 + (P2 - P0)/2 + (2 P0 - 5 P1 + 4 P2 - P3)/4 + (3 P1 - P0 - 3 P2 + P3)/8).
    const std::vector<P3> arch = {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}};
    // With n = 2 index 2 is P1, so index 3 is the middle-segment midpoint. For y the formula gives
    // 0.5 (2 + 0.5 - 0.25 + 0) = 1.125, and x gives 1.5 by symmetry.
    EXPECT_EQ(catmull_rom(arch, 2)[3], (P3{1.5f, 1.125f, 0}));
}

// Sizes no point list can hold end on the allocation-failure path, not in a
// wrapped count and a short buffer.
TEST(RibbonSizes, ImpossibleCountsFailAsAllocation) {
    const std::vector<P3> two = {{0, 0, 0}, {1, 0, 0}};
    const std::vector<float> radius = {1};
    const std::size_t huge = std::numeric_limits<std::size_t>::max();
    // With two points there is one segment, so huge samples plus the end point wraps to 0. huge /
    // 2 does not wrap, but it is far beyond any allocation.
    EXPECT_THROW(catmull_rom(two, huge), std::bad_alloc);
    EXPECT_THROW(catmull_rom(two, huge / 2), std::bad_alloc);
    // Two rings of huge sides plus two centroids wraps the vertex count. huge / 3 keeps that count
    // from wrapping, but the size is still beyond any allocation.
    EXPECT_THROW(tube(two, radius, huge), std::bad_alloc);
    EXPECT_THROW(tube(two, radius, huge / 3), std::bad_alloc);
}

// Inner points use the difference between both neighbours and end points use their one neighbour,
// normalized. A zero difference with nothing before it gives (1, 0, 0).
TEST(Tangents, Table) {
    struct Case {
        std::string name;
        std::vector<P3> path;
        std::vector<P3> expected;
    };
    const Case cases[] = {
        {"straight", {{0, 0, 0}, {0, 2, 0}, {0, 4, 0}}, {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}}},
        {"corner uses both neighbours",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}},
         {{1, 0, 0}, {0.70710677f, 0.70710677f, 0}, {0, 1, 0}}},
        {"all at one point", {{5, 5, 5}, {5, 5, 5}}, {{1, 0, 0}, {1, 0, 0}}},
        // Point 2's neighbours coincide: it keeps point 1's tangent.
        {"zero difference keeps the previous",
         {{0, 0, 0}, {0, 0, 3}, {0, 0, 6}, {0, 0, 3}},
         {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, -1}}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_points(tangents(c.path), c.expected);
    }
}

// In every row the expected normal is the axis on which the tangent's component is smallest, the
// earlier axis winning ties. That axis is already perpendicular, so it comes back as is, and a
// zero tangent gives x.
TEST(Transport, FirstNormal) {
    struct Case {
        P3 tangent;
        P3 normal;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}},       {{0, 1, 0}, {1, 0, 0}},       {{0, 0, 1}, {1, 0, 0}},
        {{0.6f, 0.8f, 0}, {0, 0, 1}}, {{0.6f, 0, 0.8f}, {0, 1, 0}}, {{0, 0, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tangent[0] << " " << c.tangent[1] << " " << c.tangent[2]);
        const std::vector<P3> t = {c.tangent};
        expect_points(transport(t), {c.normal});
    }
    // No tangents give no normals.
    EXPECT_TRUE(transport({}).empty());
}

TEST(Transport, FramesFollowThePathWithoutTwisting) {
    // A path in the plane z = 0 that turns steadily after its first step: a
    // first step along x seeds a normal in the plane, which every later normal
    // keeps; a first step off the axes seeds one across it, which they keep.
    struct Case {
        std::string name;
        P3 first_step;
        bool in_plane;
    };
    const Case cases[] = {{"seeded in the plane", {1, 0, 0}, true},
                          {"seeded across the plane", {0.6f, 0.8f, 0}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<P3> path = {{0, 0, 0}, c.first_step};
        // Step i is the first step turned by 0.08 i radians about z, so the path curves smoothly
        // inside the plane z = 0.
        for (int i = 1; i <= 40; ++i) {
            const float a = 0.08f * static_cast<float>(i);
            const P3& d = c.first_step;
            const P3& last = path.back();
            path.push_back({last[0] + (std::cos(a) * d[0] - std::sin(a) * d[1]),
                            last[1] + (std::sin(a) * d[0] + std::cos(a) * d[1]), 0});
        }
        const std::vector<P3> t = tangents(path);
        const std::vector<P3> n = transport(t);
        ASSERT_EQ(n.size(), path.size());
        for (std::size_t i = 0; i < n.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(length(n[i]), 1.0f, 1e-5f);
            EXPECT_NEAR(dot(n[i], t[i]), 0.0f, 1e-5f);
            // From the FirstNormal table, a step along x seeds (0, 1, 0) and a step of (0.6, 0.8,
            // 0) seeds (0, 0, 1). Transport must keep z at 0 in the first case and at unit size in
            // the second.
            EXPECT_NEAR(std::fabs(n[i][2]), c.in_plane ? 0.0f : 1.0f, 1e-5f);
        }
    }
    // A helix: the normals stay unit and perpendicular everywhere.
    std::vector<P3> helix;
    // Unit-radius helix rising 0.1 per radian: the tangent turns and tilts, which a planar path
    // never tests.
    for (int i = 0; i < 100; ++i) {
        const float a = 0.2f * static_cast<float>(i);
        helix.push_back({std::cos(a), std::sin(a), 0.1f * a});
    }
    const std::vector<P3> t = tangents(helix);
    const std::vector<P3> n = transport(t);
    for (std::size_t i = 0; i < n.size(); ++i) {
        EXPECT_NEAR(length(n[i]), 1.0f, 1e-5f);
        EXPECT_NEAR(dot(n[i], t[i]), 0.0f, 1e-5f);
    }
}

// Three points with four sides give 3 * 4 ring vertices plus 2 centroids = 14. Each of the 2 bands
// between rings has 8 triangles and each cap has 4, so 16 + 8 = 24.
TEST(Tube, WorkedExample) {
    const std::vector<P3> path = {{0, 0, 0}, {1, 0, 0}, {2, 0.5f, 0}};
    const std::vector<float> radii = {0.5f, 0.25f};
    const Mesh m = tube(path, radii, 4);
    ASSERT_EQ(m.vertices.size(), 14u);
    ASSERT_EQ(m.triangles.size(), 24u);
    // Ring 0 starts along the first normal (0, 1, 0) that transport picks for tangent x, then
    // steps a quarter turn at a time through +z, -y and -z, with radius 0.5.
    expect_points({m.vertices.begin(), m.vertices.begin() + 4},
                  {{0, 0.5f, 0}, {0, 0, 0.5f}, {0, -0.5f, 0}, {0, 0, -0.5f}});
    // The third ring has radius 0.25 around (2, 0.5, 0).
    for (std::size_t k = 8; k < 12; ++k) {
        const P3& v = m.vertices[k];
        EXPECT_NEAR(std::hypot(v[0] - 2, v[1] - 0.5f, v[2]), 0.25f, 1e-6f);
    }
    expect_near(m.vertices[12], {0, 0, 0});
    expect_near(m.vertices[13], {2, 0.5f, 0});
    // Side triangles join vertex k of one ring to vertices k and k + 1 of the next ring.
    EXPECT_EQ(m.triangles[0], (Tri{0, 4, 5}));
    EXPECT_EQ(m.triangles[1], (Tri{0, 5, 1}));
    // The last two triangles are the final cap pair: start centroid 12 over ring 0, and end
    // centroid 13 over ring 2 with the opposite winding.
    EXPECT_EQ(m.triangles[22], (Tri{12, 0, 3}));
    EXPECT_EQ(m.triangles[23], (Tri{13, 11, 8}));
    expect_every_edge_twice(m);
}

// Side counts below three still give three sides: 3 rings * 3 + 2 = 11 vertices. Eight sides give
// 3 * 8 + 2 = 26.
TEST(Tube, SidesAndEmptyInputs) {
    const std::vector<P3> path = {{0, 0, 0}, {0, 0, 1}, {0, 1, 2}};
    const std::vector<float> radius = {0.3f};
    struct Case {
        std::string name;
        std::vector<P3> path;
        std::vector<float> radii;
        std::size_t sides;
        std::size_t vertices;
    };
    const Case cases[] = {
        {"no sides", path, radius, 0, 11},    {"one side", path, radius, 1, 11},
        {"two sides", path, radius, 2, 11},   {"three sides", path, radius, 3, 11},
        {"eight sides", path, radius, 8, 26}, {"one point", {{0, 0, 0}}, radius, 8, 0},
        {"no radii", path, {}, 8, 0},         {"no path", {}, radius, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh m = tube(c.path, c.radii, c.sides);
        EXPECT_EQ(m.vertices.size(), c.vertices);
        if (c.vertices == 0) {
            EXPECT_TRUE(m.triangles.empty());
            continue;
        }
        EXPECT_EQ(m.triangles.size(), 2 * (c.vertices - 2));  // 2 m R
        expect_every_edge_twice(m);
        // The single radius repeats along the whole path.
        const std::size_t sides = (c.vertices - 2) / 3;
        for (std::size_t v = 0; v + 2 < c.vertices; ++v) {
            const P3& p = m.vertices[v];
            const P3& centre = c.path[v / sides];
            EXPECT_NEAR(std::hypot(p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]), 0.3f, 1e-6f);
        }
    }
}

// Each ring has four corners: half the width across and half the thickness 0.5 along the guide. At
// x = 1 the width is 4, so y reaches ±2 and z reaches ±0.25.
TEST(Ribbon, WorkedExample) {
    const std::vector<P3> path = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    const std::vector<P3> guides = {{0, 0, 1}, {0, 0, 1}};
    const std::vector<float> widths = {2, 4};
    const Mesh m = ribbon(path, guides, widths, 0.5f);
    // 3 rings of 4 plus 2 centroids = 14 vertices, and 24 triangles as for a four-sided tube.
    ASSERT_EQ(m.vertices.size(), 14u);
    ASSERT_EQ(m.triangles.size(), 24u);
    expect_points({m.vertices.begin(), m.vertices.begin() + 12}, {
                                                                     {0, -1, 0.25f},
                                                                     {0, 1, 0.25f},
                                                                     {0, 1, -0.25f},
                                                                     {0, -1, -0.25f},
                                                                     {1, -2, 0.25f},
                                                                     {1, 2, 0.25f},
                                                                     {1, 2, -0.25f},
                                                                     {1, -2, -0.25f},
                                                                     // no guide: the transported normal (0, 1, 0)
                                                                     {2, 0.25f, 2},
                                                                     {2, 0.25f, -2},
                                                                     {2, -0.25f, -2},
                                                                     {2, -0.25f, 2},
                                                                 });
    expect_every_edge_twice(m);
}

TEST(Ribbon, GuideAlongThePathFallsBackToTheNormal) {
    const std::vector<P3> path = {{0, 0, 0}, {1, 0, 0}};
    const std::vector<float> width = {2};
    struct Case {
        std::string name;
        std::vector<P3> guides;
    };
    // A guide parallel to the path (or zero) gives the same band as no guide.
    const Case cases[] = {{"parallel", {{3, 0, 0}, {-1, 0, 0}}}, {"zero", {{0, 0, 0}, {0, 0, 0}}}, {"none", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh m = ribbon(path, c.guides, width, 0.5f);
        // 2 rings of 4 plus 2 centroids = 10 vertices.
        ASSERT_EQ(m.vertices.size(), 10u);
        expect_points({m.vertices.begin(), m.vertices.begin() + 4},
                      {{0, 0.25f, 1}, {0, 0.25f, -1}, {0, -0.25f, -1}, {0, -0.25f, 1}});
    }
    // No widths or a single point give an empty mesh.
    EXPECT_TRUE(ribbon(path, {}, {}, 0.5f).vertices.empty());
    EXPECT_TRUE(ribbon({path.begin(), 1}, {}, width, 0.5f).vertices.empty());
}

TEST(Stitch, IndicesAndCentroids) {
    // Two rings of three: x sums to 5 on each, and the centroid is the sum
    // times 1/3 (5 * (1/3) rounds to 1.6666667, 5 / 3 to 1.6666666).
    const std::vector<std::vector<P3>> rings = {{{1, 0, 0}, {2, 1, 0}, {2, 0, 1}}, {{1, 0, 4}, {2, 1, 4}, {2, 0, 5}}};
    const Mesh m = stitch(rings);
    ASSERT_EQ(m.vertices.size(), 8u);
    // EXPECT_EQ is exact, so these pin the centroid as the sum times a reciprocal (5 here, 1 for
    // y, and 4 + 4 + 5 = 13 for z) rather than the sum divided by the count.
    EXPECT_EQ(m.vertices[6][0], 5.0f * (1.0f / 3.0f));
    EXPECT_EQ(m.vertices[6][1], 1.0f * (1.0f / 3.0f));
    EXPECT_EQ(m.vertices[7][2], 13.0f * (1.0f / 3.0f));
    const std::vector<Tri> want = {
        {0, 3, 4}, {0, 4, 1}, {1, 4, 5}, {1, 5, 2}, {2, 5, 3}, {2, 3, 0},  // sides
        {6, 1, 0}, {7, 3, 4}, {6, 2, 1}, {7, 4, 5}, {6, 0, 2}, {7, 5, 3},  // caps, alternating ends
    };
    // Start caps (6, k + 1, k) and end caps (7, k, k + 1) wind in opposite directions and are
    // added alternately.
    EXPECT_EQ(m.triangles, want);
    expect_every_edge_twice(m);

    // One ring: both caps share the ring and there are no sides.
    const Mesh one = stitch(std::vector<std::vector<P3>>{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}});
    // 3 ring vertices plus 2 centroids, both centroids fanning over the same ring with opposite
    // windings.
    EXPECT_EQ(one.vertices.size(), 5u);
    EXPECT_EQ(one.triangles, (std::vector<Tri>{{3, 1, 0}, {4, 0, 1}, {3, 2, 1}, {4, 1, 2}, {3, 0, 2}, {4, 2, 0}}));
}

// No rings, empty rings, or rings of unequal length give an empty mesh with no triangles.
TEST(Stitch, UnusableRingsGiveAnEmptyMesh) {
    struct Case {
        std::string name;
        std::vector<std::vector<P3>> rings;
    };
    const Case cases[] = {
        {"no rings", {}},
        {"empty rings", {{}, {}}},
        {"a shorter ring", {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {1, 0, 1}}}},
        {"a longer ring", {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh m = stitch(c.rings);
        EXPECT_TRUE(m.vertices.empty());
        EXPECT_TRUE(m.triangles.empty());
    }
}

}  // namespace
}  // namespace vexlor_core::ribbon
