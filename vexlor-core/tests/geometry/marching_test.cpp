/*
 * Tests the marching-cubes tables and the marching_cubes function. The table tests read EDGE_TABLE
 * and TRI_TABLE against a text data file found through VEXLOR_SOURCE_DIR, then check properties
 * that follow from EDGE_CORNERS and CORNER_AT: which edges each cube index crosses, and which way
 * each triangle faces. marching_by_map is a second, plainer implementation that keys every vertex
 * by its grid edge in one std::map; a seeded sweep requires marching_cubes to give the same
 * vertices, in the same order, and the same triangles. Hand-worked small grids, degenerate and
 * overflowing sizes, and a sphere field checked for closure, winding and volume cover the rest.
 */
#include "vexlor_core/marching.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace vexlor_core::marching {
namespace {

using Tri = std::array<std::uint32_t, 3>;
// Non-finite samples are used to show that a cube with any non-finite corner gives no vertices and
// no triangles.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// The corners each cube edge joins, and where the corners sit.
constexpr int EDGE_CORNERS[12][2] = {{0, 1}, {1, 2}, {3, 2}, {0, 3}, {4, 5}, {5, 6},
                                     {7, 6}, {4, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
// Offset (x, y, z) of each cube corner from the cube's lowest grid point. Bit c of a cube index is
// set when corner c's sample is below the level.
constexpr int CORNER_AT[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                 {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

// Counts the entries before the first negative one. Rows pad their triangle edge indices with -1,
// so this is three times the triangle count; a row with no -1 gives 16.
std::size_t used_entries(const std::array<std::int8_t, 16>& row) {
    std::size_t n = 0;
    while (n < row.size() && row[n] >= 0) ++n;
    return n;
}

// Needs VEXLOR_SOURCE_DIR in the environment; without it the test fails instead of being skipped.
TEST(MarchingTables, SameAsTheDataFile) {
    const char* root = std::getenv("VEXLOR_SOURCE_DIR");
    ASSERT_NE(root, nullptr) << "VEXLOR_SOURCE_DIR is not set";
    std::ifstream in(std::string(root) + "/vexlor-core/data/marching-cubes-tables.txt");
    ASSERT_TRUE(in) << "cannot open the marching-cubes tables";
    std::vector<std::uint16_t> edges;
    std::vector<std::vector<int>> rows;
    std::string line, section;
    // Blank and '#' lines are skipped. A line reading "edges" or "triangles" switches section, and
    // lines before any header are ignored. Edge lines are hexadecimal, and each triangle line is
    // one row of integers.
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line == "edges" || line == "triangles") {
            section = line;
        } else if (section == "edges") {
            edges.push_back(static_cast<std::uint16_t>(std::stoul(line, nullptr, 16)));
        } else if (section == "triangles") {
            std::istringstream numbers(line);
            rows.emplace_back();
            // Reads integers until extraction fails, so a row keeps every number on its line, -1
            // padding included. Matching the 16-entry TRI_TABLE row needs all 16 on the line.
            for (int v; numbers >> v;) rows.back().push_back(v);
        }
    }
    // Asserted before the loop so a short file fails here instead of indexing past the parsed
    // vectors.
    ASSERT_EQ(edges.size(), 256u);
    ASSERT_EQ(rows.size(), 256u);
    for (std::size_t i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(EDGE_TABLE[i], edges[i]);
        EXPECT_EQ(std::vector<int>(TRI_TABLE[i].begin(), TRI_TABLE[i].end()), rows[i]);
    }
}

TEST(MarchingTables, KnownProperties) {
    // Cube 1 has only corner 0 below and cube 254 has only corner 0 above. They cut the same three
    // edges, and their first triangles list them in opposite order, so the triangles face opposite
    // ways.
    const std::vector<int> row1 = {0, 8, 3}, row254 = {0, 3, 8};
    EXPECT_EQ(std::vector<int>(TRI_TABLE[1].begin(), TRI_TABLE[1].begin() + 3), row1);
    EXPECT_EQ(std::vector<int>(TRI_TABLE[254].begin(), TRI_TABLE[254].begin() + 3), row254);
    EXPECT_EQ(used_entries(TRI_TABLE[1]), 3u);
    EXPECT_EQ(used_entries(TRI_TABLE[0]), 0u);
    EXPECT_EQ(used_entries(TRI_TABLE[255]), 0u);
    for (unsigned cube = 0; cube < 256; ++cube) {
        SCOPED_TRACE(cube);
        // The edge mask is exactly the set of edges whose corners lie on different sides.
        unsigned mask = 0;
        // Worked example: cube 1 sets only bit 0. The edges touching corner 0 are 0 ({0,1}), 3
        // ({0,3}) and 8 ({0,4}), so the mask is bits 0, 3 and 8, which is 265.
        for (int e = 0; e < 12; ++e) {
            if (((cube >> EDGE_CORNERS[e][0]) & 1u) != ((cube >> EDGE_CORNERS[e][1]) & 1u)) mask |= 1u << e;
        }
        EXPECT_EQ(EDGE_TABLE[cube], mask);
        // Whole triangles, -1 after them, and only edges of the mask, each of them used.
        const auto& row = TRI_TABLE[cube];
        const std::size_t used = used_entries(row);
        EXPECT_EQ(used % 3, 0u);
        unsigned seen = 0;
        for (std::size_t t = 0; t < row.size(); ++t) {
            if (t >= used) {
                EXPECT_EQ(row[t], -1);
                continue;
            }
            // An edge index of 12 or more would shift outside the 12 edge bits below, so the test
            // stops here instead.
            ASSERT_LT(row[t], 12);
            EXPECT_TRUE(mask & (1u << row[t])) << "edge " << int(row[t]);
            seen |= 1u << row[t];
        }
        EXPECT_EQ(seen, mask);
        // Every triangle, placed on the edge midpoints, faces the corners below the level.
        for (std::size_t t = 0; t < used; t += 3) {
            std::array<std::array<float, 3>, 3> p;
            float towards_below = 0;
            for (std::size_t q = 0; q < 3; ++q) {
                const int* ends = EDGE_CORNERS[row[t + q]];
                for (std::size_t a = 0; a < 3; ++a)
                    p[q][a] = 0.5f * static_cast<float>(CORNER_AT[ends[0]][a] + CORNER_AT[ends[1]][a]);
            }
            const std::array<float, 3> u = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
            const std::array<float, 3> v = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
            const std::array<float, 3> n = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                            u[0] * v[1] - u[1] * v[0]};
            for (std::size_t q = 0; q < 3; ++q) {
                const int* ends = EDGE_CORNERS[row[t + q]];
                // The edge is in the mask, so exactly one end has its bit set; that end is the
                // corner below the level.
                const int below = (cube >> ends[0]) & 1u ? ends[0] : ends[1];
                for (std::size_t a = 0; a < 3; ++a)
                    towards_below += n[a] * (static_cast<float>(CORNER_AT[below][a]) - p[q][a]);
            }
            EXPECT_GT(towards_below, 0.0f) << "triangle " << t / 3;
        }
    }
}

// The plain definition: one map from (start grid point * 3 + axis) to the
// vertex over the whole grid, and the edge's end corner looked up by offset.
Mesh marching_by_map(const std::vector<float>& values, std::size_t nx, std::size_t ny, std::size_t nz, float spacing,
                     float iso, P3 origin) {
    Mesh mesh;
    // Returns an empty mesh when an axis has fewer than two points or the samples don't cover the
    // grid.
    if (nx < 2 || ny < 2 || nz < 2 || values.size() < nx * ny * nz) return mesh;
    // Edge e runs from corner START[e] one step along axis AXIS[e]. For example, edge 2 joins
    // corners 3 and 2, so it starts at corner 3, (0,1,0), and runs along x.
    constexpr int START[12] = {0, 1, 3, 0, 4, 5, 7, 4, 0, 1, 2, 3};
    constexpr int AXIS[12] = {0, 1, 0, 1, 0, 1, 0, 1, 2, 2, 2, 2};
    // The key, start grid index * 3 + axis, names each grid edge once. Cubes sharing an edge
    // therefore share one vertex, and vertices are numbered in first-seen order with i fastest,
    // then j, then k.
    std::map<std::size_t, std::uint32_t> vertex_of;
    const auto at = [&](std::size_t i, std::size_t j, std::size_t k) { return i + nx * (j + ny * k); };
    const auto pos = [&](std::size_t i, std::size_t j, std::size_t k) {
        return P3{origin[0] + static_cast<float>(i) * spacing, origin[1] + static_cast<float>(j) * spacing,
                  origin[2] + static_cast<float>(k) * spacing};
    };
    for (std::size_t k = 0; k + 1 < nz; ++k) {
        for (std::size_t j = 0; j + 1 < ny; ++j) {
            for (std::size_t i = 0; i + 1 < nx; ++i) {
                unsigned cube = 0;
                bool finite = true;
                for (int c = 0; c < 8; ++c) {
                    const float v = values[at(i + static_cast<std::size_t>(CORNER_AT[c][0]),
                                              j + static_cast<std::size_t>(CORNER_AT[c][1]),
                                              k + static_cast<std::size_t>(CORNER_AT[c][2]))];
                    finite = finite && std::isfinite(v);
                    if (v < iso) cube |= 1u << c;
                }
                // Samples equal to the level count as above. A non-finite corner skips the whole
                // cube, so its edges get no vertex from this cube.
                if (cube == 0 || cube == 255 || !finite) continue;
                std::array<std::uint32_t, 12> vertex{};
                for (int e = 0; e < 12; ++e) {
                    if (!(EDGE_TABLE[cube] & (1u << e))) continue;
                    const std::size_t si = i + static_cast<std::size_t>(CORNER_AT[START[e]][0]),
                                      sj = j + static_cast<std::size_t>(CORNER_AT[START[e]][1]),
                                      sk = k + static_cast<std::size_t>(CORNER_AT[START[e]][2]);
                    const std::size_t ei = si + (AXIS[e] == 0), ej = sj + (AXIS[e] == 1), ek = sk + (AXIS[e] == 2);
                    const std::size_t key = at(si, sj, sk) * 3 + static_cast<std::size_t>(AXIS[e]);
                    const auto [it, fresh] =
                        vertex_of.try_emplace(key, static_cast<std::uint32_t>(mesh.vertices.size()));
                    if (fresh) {
                        const float a = values[at(si, sj, sk)], b = values[at(ei, ej, ek)];
                        // Fraction along the edge where linear interpolation meets iso: a = -1, b
                        // = 1, iso = 0 gives 0.5. For a = -1, b = 0 it gives 1, putting the vertex
                        // on the sample at the level.
                        const float mu = std::fabs(b - a) > 1e-20f ? (iso - a) / (b - a) : 0.5f;
                        const P3 p0 = pos(si, sj, sk), p1 = pos(ei, ej, ek);
                        mesh.vertices.push_back(
                            {p0[0] + mu * (p1[0] - p0[0]), p0[1] + mu * (p1[1] - p0[1]), p0[2] + mu * (p1[2] - p0[2])});
                    }
                    vertex[static_cast<std::size_t>(e)] = it->second;
                }
                const auto& row = TRI_TABLE[cube];
                for (std::size_t t = 0; t < used_entries(row); t += 3) {
                    mesh.triangles.push_back({vertex[static_cast<std::size_t>(row[t])],
                                              vertex[static_cast<std::size_t>(row[t + 1])],
                                              vertex[static_cast<std::size_t>(row[t + 2])]});
                }
            }
        }
    }
    return mesh;
}

// A 3 x 2 x 2 grid with every sample 1 except the listed grid points.
std::vector<float> small_grid(std::initializer_list<std::pair<std::size_t, float>> changes) {
    // Sample index is i + 3 * (j + 2 * k). Index 1 is (1,0,0), shared by both cubes; 10 is
    // (1,1,1), also shared; 11 is (2,1,1), in the second cube only.
    std::vector<float> v(12, 1.0f);
    for (const auto& [at, value] : changes) v[at] = value;
    return v;
}

TEST(MarchingCubes, Table) {
    struct Case {
        std::string name;
        std::vector<float> values;
        std::size_t nx, ny, nz;
        float spacing, iso;
        P3 origin;
        std::vector<P3> vertices;
        std::vector<Tri> triangles;
    };
    // Expected lists are exact, so vertex order and triangle winding are checked, not just shape.
    // For example, with spacing 0.5, a single -1 corner and neighbours of 1, mu is 0.5, which puts
    // each vertex 0.25 from the origin along one axis.
    const Case cases[] = {
        {"one corner below",
         small_grid({{0, -1.0f}}),
         3,
         2,
         2,
         0.5f,
         0.0f,
         {10, 20, 30},
         {{10.25f, 20, 30}, {10, 20.25f, 30}, {10, 20, 30.25f}},
         {{0, 2, 1}}},
        // The second cube reuses the two vertices on the face it shares.
        {"shared corner",
         small_grid({{1, -1.0f}}),
         3,
         2,
         2,
         1.0f,
         0.0f,
         {0, 0, 0},
         {{0.5f, 0, 0}, {1, 0.5f, 0}, {1, 0, 0.5f}, {1.5f, 0, 0}},
         {{0, 1, 2}, {3, 2, 1}}},
        // A sample equal to the level is above it: the vertex sits on that sample.
        {"sample at the level",
         small_grid({{0, -1.0f}, {1, 0.0f}}),
         3,
         2,
         2,
         1.0f,
         0.0f,
         {0, 0, 0},
         {{1, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}},
         {{0, 2, 1}}},
        {"only samples at the level", small_grid({{0, 0.0f}, {5, 0.0f}}), 3, 2, 2, 1.0f, 0.0f, {0, 0, 0}, {}, {}},
        // |b - a| = 5.1e-21 is not above 1e-20: the midpoint, not 1/51 of the way.
        {"tiny difference",
         std::vector<float>{-1e-22f, 5e-21f, 5e-21f, 5e-21f, 5e-21f, 5e-21f, 5e-21f, 5e-21f},
         2,
         2,
         2,
         1.0f,
         0.0f,
         {0, 0, 0},
         {{0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}},
         {{0, 2, 1}}},
        // A NaN in the second cube leaves only the first cube's triangle.
        {"NaN sample",
         small_grid({{1, -1.0f}, {11, NaN}}),
         3,
         2,
         2,
         1.0f,
         0.0f,
         {0, 0, 0},
         {{0.5f, 0, 0}, {1, 0.5f, 0}, {1, 0, 0.5f}},
         {{0, 1, 2}}},
        {"infinite sample", small_grid({{0, -1.0f}, {10, INF}}), 3, 2, 2, 1.0f, 0.0f, {0, 0, 0}, {}, {}},
        {"all below", std::vector<float>(12, -1.0f), 3, 2, 2, 1.0f, 0.0f, {0, 0, 0}, {}, {}},
        {"all above", std::vector<float>(12, 1.0f), 3, 2, 2, 1.0f, 0.0f, {0, 0, 0}, {}, {}},
        {"an axis of one point", small_grid({{0, -1.0f}}), 12, 1, 1, 1.0f, 0.0f, {0, 0, 0}, {}, {}},
        {"one sample short", std::vector<float>(11, -1.0f), 3, 2, 2, 1.0f, 0.0f, {0, 0, 0}, {}, {}},
        {"no samples", {}, 2, 2, 2, 1.0f, 0.0f, {0, 0, 0}, {}, {}},
        // nx * ny * nz wraps to 0 in 64 bits; it must not count as "enough samples".
        {"size overflows",
         small_grid({{0, -1.0f}}),
         std::size_t{1} << 32,
         std::size_t{1} << 16,
         std::size_t{1} << 16,
         1.0f,
         0.0f,
         {0, 0, 0},
         {},
         {}},
        {"size overflows past the plane",
         small_grid({{0, -1.0f}}),
         std::size_t{1} << 33,
         2,
         std::numeric_limits<std::size_t>::max() / 4,
         1.0f,
         0.0f,
         {0, 0, 0},
         {},
         {}},
    };
    // The same list of cases covers the size guards: too few samples, one-point axes and products
    // that wrap in size_t all must yield an empty mesh.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh m = marching_cubes(c.values, c.nx, c.ny, c.nz, c.spacing, c.iso, c.origin);
        EXPECT_EQ(m.vertices, c.vertices);
        EXPECT_EQ(m.triangles, c.triangles);
    }
}

// Signed distance-like field of a sphere of radius r around the grid centre.
std::vector<float> sphere_field(std::size_t n, float r, float spacing) {
    std::vector<float> v(n * n * n);
    // With spacing 1 / (n - 1) the grid spans [0, 1] on each axis, so the centre is 0.5; this
    // matches c = 0.5 in the volume check.
    const float c = 0.5f * static_cast<float>(n - 1) * spacing;
    for (std::size_t k = 0; k < n; ++k) {
        for (std::size_t j = 0; j < n; ++j) {
            for (std::size_t i = 0; i < n; ++i) {
                const float x = static_cast<float>(i) * spacing - c, y = static_cast<float>(j) * spacing - c,
                            z = static_cast<float>(k) * spacing - c;
                // Negative inside the sphere, so inside samples are below the level 0 and
                // triangles face inward.
                v[i + n * (j + n * k)] = std::sqrt(x * x + y * y + z * z) - r;
            }
        }
    }
    return v;
}

TEST(MarchingCubes, SphereIsClosedAndConsistentlyWound) {
    for (const std::size_t n : {std::size_t{12}, std::size_t{33}}) {
        SCOPED_TRACE(n);
        // n = 12 gives spacing 1/11, about 0.091. A radius of 0.37 keeps the sphere well inside
        // the unit grid, so the surface never reaches the boundary and stays closed.
        const float spacing = 1.0f / static_cast<float>(n - 1);
        const float r = 0.37f;
        const Mesh m = marching_cubes(sphere_field(n, r, spacing), n, n, n, spacing, 0.0f, {0, 0, 0});
        ASSERT_FALSE(m.triangles.empty());
        // Every directed edge once, and its reverse once: each undirected edge
        // joins exactly two triangles that run along it in opposite directions.
        std::map<std::pair<std::uint32_t, std::uint32_t>, int> directed;
        for (const Tri& t : m.triangles) {
            // Counts each directed edge of each triangle, in the triangle's vertex order.
            for (std::size_t e = 0; e < 3; ++e) ++directed[{t[e], t[(e + 1) % 3]}];
        }
        for (const auto& [edge, count] : directed) {
            // On a closed, consistently wound surface each directed edge appears once and its
            // reverse also appears. A hole or a flipped triangle breaks one of these.
            ASSERT_EQ(count, 1) << edge.first << "->" << edge.second;
            ASSERT_TRUE(directed.contains({edge.second, edge.first})) << edge.first << "->" << edge.second;
        }
        // Every vertex is used, lies on the sphere, and the enclosed volume
        // (triangles face the inside, where the field is below the level)
        // is close to the sphere's.
        std::vector<bool> used(m.vertices.size(), false);
        for (const Tri& t : m.triangles) {
            for (const auto v : t) used[v] = true;
        }
        EXPECT_EQ(std::count(used.begin(), used.end(), false), 0);
        double volume = 0;
        const double c = 0.5;
        for (const Tri& t : m.triangles) {
            const P3 &a = m.vertices[t[0]], &b = m.vertices[t[1]], &d = m.vertices[t[2]];
            const double ax = a[0] - c, ay = a[1] - c, az = a[2] - c, bx = b[0] - c, by = b[1] - c, bz = b[2] - c,
                         dx = d[0] - c, dy = d[1] - c, dz = d[2] - c;
            // Signed volume of the tetrahedron from the centre to the triangle, a . (b x d) / 6.
            // Summed over a closed surface it gives the enclosed volume, with the sign set by the
            // winding.
            volume += (ax * (by * dz - bz * dy) - ay * (bx * dz - bz * dx) + az * (bx * dy - by * dx)) / 6.0;
        }
        const double want = 4.0 / 3.0 * std::numbers::pi * r * r * r;
        // Triangles face inward, so the sum is negative. The wanted volume is 4/3 pi 0.37^3, about
        // 0.212, and the tolerance is 5%.
        EXPECT_NEAR(-volume, want, want * 0.05);
        for (const P3& p : m.vertices) {
            // Vertices come from linear interpolation of a curved distance field along grid edges,
            // so they sit near, not on, the sphere; the tolerance is a quarter spacing.
            EXPECT_NEAR(std::hypot(p[0] - c, p[1] - c, p[2] - c), r, spacing * 0.25);
        }
    }
}

// Layer by layer slots must give exactly what one map over the grid gives:
// random fields full of samples at the level, NaNs and infinities.
TEST(MarchingCubes, SameAsOneMapOverTheGrid) {
    std::mt19937 gen(7);
    for (int g = 0; g < 40; ++g) {
        // Each axis has 2 to 7 points, and up to two extra trailing samples that neither
        // implementation should read.
        const std::size_t nx = 2 + gen() % 6, ny = 2 + gen() % 6, nz = 2 + gen() % 6;
        std::vector<float> v(nx * ny * nz + gen() % 3);
        for (float& s : v) {
            const unsigned r = static_cast<unsigned>(gen() % 40);
            // r == 0 gives NaN and r == 1 gives -INF. Otherwise (r % 5 - 2) * 0.5 is one of -1,
            // -0.5, 0, 0.5, 1, so many samples sit exactly at the level 0.
            s = r == 0 ? NaN : r == 1 ? -INF : static_cast<float>(static_cast<int>(r % 5) - 2) * 0.5f;
        }
        // Spacing is 0.25, 1.25, 2.25 or 3.25, and the origin is off zero on every axis, so vertex
        // positions test both.
        const float spacing = 0.25f + static_cast<float>(gen() % 4);
        const P3 origin = {-1.5f, 2.0f, 0.125f};
        SCOPED_TRACE(testing::Message() << "grid " << g << ": " << nx << "x" << ny << "x" << nz);
        const Mesh fast = marching_cubes(v, nx, ny, nz, spacing, 0.0f, origin);
        const Mesh slow = marching_by_map(v, nx, ny, nz, spacing, 0.0f, origin);
        // Float vertices must match exactly. The layered slots must interpolate the same way and
        // number vertices in the same first-seen order as the map.
        EXPECT_EQ(fast.vertices, slow.vertices);
        EXPECT_EQ(fast.triangles, slow.triangles);
    }
}

}  // namespace
}  // namespace vexlor_core::marching
