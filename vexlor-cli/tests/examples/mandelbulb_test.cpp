// The mandelbulb scene: field values, the sampled grid and its surface, the
// slice of a triangle, the band meshes and the scene's traces.
#include "vexlor/mandelbulb.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vexlor::mandelbulb {
namespace {

using vexlor_core::Mesh;
using vexlor_core::P3;

// field_at is checked only by sign at most points: a value at or below -1e-6 counts as bounded and
// one at or above 1e-6 as escaping, so a value within 1e-6 of zero passes neither check.
TEST(MandelbulbField, WorkedValues) {
    // The corner escapes at once with dr = 1: 0.5 ln|c| |c|.
    const float corner = field_at({-1.2f, -1.2f, -1.2f});
    // Worked: |c| = 1.2·√3 ≈ 2.0785 and ln|c| ≈ 0.7316, so 0.5 · 0.7316 · 2.0785 ≈ 0.7603.
    EXPECT_NEAR(corner, 0.7603f, 1e-4f);
    // Bounded points must also stay at or above -1, so inside values lie in [-1, -1e-6].
    EXPECT_GE(field_at({0.1f, 0.1f, 0.1f}), -1.0f);
    EXPECT_LE(field_at({0.1f, 0.1f, 0.1f}), -1e-6f) << "inside the bulb: bounded";
    EXPECT_GE(field_at({1.15f, 0.0f, 0.0f}), 1e-6f) << "just outside: escapes";
    EXPECT_GE(field_at({1.9f, 0.0f, 0.0f}), 1e-6f);
}

// sample_field gives a flat 64³ grid, and surface extracts a triangle mesh from it; both come from
// the same field_at values.
TEST(MandelbulbField, GridOrderAndSurface) {
    const std::vector<float> field = sample_field();
    ASSERT_EQ(field.size(), 64u * 64u * 64u);
    // Index 0 is the corner at -1.2 on every axis, and no rounding is allowed: the stored value
    // must equal a fresh field_at call exactly.
    EXPECT_EQ(field[0], field_at({-1.2f, -1.2f, -1.2f}));
    // at turns a grid index on one axis into its coordinate, the same way for x, y and z.
    const auto at = [](std::size_t k) { return static_cast<float>(k) * SPACING + ORIGIN; };
    // x fastest, then y, then z.
    EXPECT_EQ(field[1], field_at({at(1), at(0), at(0)}));
    EXPECT_EQ(field[64], field_at({at(0), at(1), at(0)}));
    // Flat index is (z·64 + y)·64 + x. Worked: z = 5, y = 7, x = 31 gives (320 + 7)·64 + 31 =
    // 20959.
    EXPECT_EQ(field[(5 * 64 + 7) * 64 + 31], field_at({at(31), at(7), at(5)}));
    std::size_t inside = 0;
    for (float v : field) {
        // Every sample must be clearly inside or outside, never within 1e-6 of zero.
        ASSERT_TRUE(v >= 1e-6f || v <= -1e-6f) << v;
        inside += v < 0.0f;
    }
    // Both signs must occur, or the grid would hold no surface to extract.
    EXPECT_GT(inside, 0u);
    EXPECT_LT(inside, field.size());

    const Mesh s = surface(field);
    // The exact triangle count is not pinned; only a lower bound.
    EXPECT_GT(s.triangles.size(), 10000u);
    // Surface vertices must stay inside the sampled cube [-1.2, 1.2] on each axis.
    for (const P3& v : s.vertices)
        for (float c : v) {
            EXPECT_GE(c, -1.2f);
            EXPECT_LE(c, 1.2f);
        }
}

// band_of picks one of the BANDS bands from a triangle's three heights. The cases show that the
// mean height decides (-1.2, 0, 1.2 lands where 0, 0, 0 does), that heights beyond either end of
// the grid clamp to band 0 or 59, and that a NaN height gives band 0.
TEST(MandelbulbBands, SliceOfATriangle) {
    struct Case {
        std::string name;
        float za, zb, zc;
        std::size_t band;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"bottom", -1.2f, -1.2f, -1.2f, 0},
        {"middle", 0.0f, 0.0f, 0.0f, 30},
        {"top is clamped", 1.2f, 1.2f, 1.2f, 59},
        {"0.4 rounds below 40 in f32", 0.4f, 0.4f, 0.4f, 39},
        {"mean of mixed heights", -1.2f, 0.0f, 1.2f, 30},
        {"below the grid", -5.0f, -5.0f, -5.0f, 0},
        {"above the grid", 5.0f, 5.0f, 5.0f, 59},
        {"NaN", nan, 0.0f, 0.0f, 0},
    };
    // SCOPED_TRACE tags any failure with the case name, since all cases share one loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(band_of(c.za, c.zb, c.zc), c.band);
    }
}

// banded_mesh must return BANDS meshes that each begin with the same two vertices, the lowest and
// the highest of the whole surface, even when the band holds no triangle. A triangle's vertices
// are copied into its band in the order of first use and renumbered from 2.
TEST(MandelbulbBands, EveryBandCarriesBothExtremesAndItsOwnVertices) {
    // Two triangles in band 0 sharing an edge, one in band 59; the lowest
    // height occurs twice (the first counts) and so does the highest (the
    // last counts).
    Mesh s;
    s.vertices = {
        {0.0f, 0.0f, -1.2f},   // 0: lowest, first
        {1.0f, 0.0f, -1.2f},   // 1: as low
        {0.0f, 1.0f, -1.19f},  // 2
        {1.0f, 1.0f, -1.19f},  // 3
        {0.0f, 0.0f, 1.2f},    // 4: as high
        {1.0f, 0.0f, 1.2f},    // 5
        {0.0f, 1.0f, 1.2f},    // 6: highest, last
    };
    // Heights per triangle: {2,1,0} is -1.19, -1.2, -1.2 and {1,3,2} is -1.2, -1.19, -1.19, both
    // in band 0; {4,5,6} is all 1.2, band 59.
    s.triangles = {{2, 1, 0}, {4, 5, 6}, {1, 3, 2}};
    const std::vector<Mesh> bands = banded_mesh(s);
    ASSERT_EQ(bands.size(), BANDS);
    const P3 lowest = s.vertices[0], highest = s.vertices[6];
    for (std::size_t b = 0; b < BANDS; ++b) {
        SCOPED_TRACE(b);
        ASSERT_GE(bands[b].vertices.size(), 2u);
        EXPECT_EQ(bands[b].vertices[0], lowest);
        EXPECT_EQ(bands[b].vertices[1], highest);
        // Bands other than 0 and 59 got no triangle, so they hold only the two extremes.
        if (b != 0 && b != 59) {
            EXPECT_EQ(bands[b].vertices.size(), 2u);
            EXPECT_TRUE(bands[b].triangles.empty());
        }
    }
    // Band 0: vertices 2, 1, 0, then 3, each appended once at first use.
    EXPECT_EQ(bands[0].vertices,
              (std::vector<P3>{lowest, highest, s.vertices[2], s.vertices[1], s.vertices[0], s.vertices[3]}));
    // Renumbering: 2 → 2, 1 → 3, 0 → 4, 3 → 5, so {2,1,0} becomes {2,3,4} and {1,3,2} becomes
    // {3,5,2}; vertex 1, used twice, is stored once.
    EXPECT_EQ(bands[0].triangles, (std::vector<std::array<std::uint32_t, 3>>{{2, 3, 4}, {3, 5, 2}}));
    // Band 59 maps afresh: its indices start after the extremes again.
    EXPECT_EQ(bands[59].vertices, (std::vector<P3>{lowest, highest, s.vertices[4], s.vertices[5], s.vertices[6]}));
    // In band 59: 4 → 2, 5 → 3, 6 → 4.
    EXPECT_EQ(bands[59].triangles, (std::vector<std::array<std::uint32_t, 3>>{{2, 3, 4}}));
}

// With no vertices there are no extremes, so every band is fully empty; Scene::build still adds
// one trace per band and returns one handle for each.
TEST(MandelbulbBands, EmptySurfaceGivesSixtyEmptyMeshTraces) {
    const std::vector<Mesh> bands = banded_mesh(Mesh{});
    ASSERT_EQ(bands.size(), BANDS);
    for (const Mesh& m : bands) {
        EXPECT_TRUE(m.vertices.empty());
        EXPECT_TRUE(m.triangles.empty());
    }
    vexlor_core::Plot plot;
    const Scene scene = Scene::build(plot, bands);
    EXPECT_EQ(scene.handles.size(), BANDS);
    EXPECT_EQ(plot.traces.size(), BANDS);
}

// The whole path: sampled field, extracted surface, split into bands, then one Mesh3d trace per
// band with a fixed bounding box of ±1.3.
TEST(MandelbulbScene, SixtyPlasmaMeshesBottomBandFirst) {
    vexlor_core::Plot plot;
    const Mesh whole = surface(sample_field());
    const Scene scene = Scene::build(plot, banded_mesh(whole));
    ASSERT_EQ(scene.handles.size(), BANDS);
    ASSERT_TRUE(plot.bounds.has_value());
    EXPECT_EQ(plot.bounds->first, (P3{-1.3f, -1.3f, -1.3f}));
    EXPECT_EQ(plot.bounds->second, (P3{1.3f, 1.3f, 1.3f}));
    std::size_t triangles = 0;
    for (std::size_t b = 0; b < BANDS; ++b) {
        SCOPED_TRACE(b);
        // The handles index plot.traces; as<Mesh3d>() gives null for a trace of another kind,
        // which the next line rejects.
        const auto* mesh = plot.traces.at(scene.handles[b]).as<vexlor_core::Mesh3d>();
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->colormap, vexlor_core::Colormap::Plasma);
        EXPECT_EQ(mesh->color, (vexlor_core::Rgb{230, 120, 60}));
        EXPECT_FALSE(mesh->name.has_value());
        // Only the bottom band starts visible.
        EXPECT_EQ(plot.meta.at(scene.handles[b]).visible, b == 0);
        triangles += mesh->triangles.size();
    }
    // The bands together must hold as many triangles as the whole surface.
    EXPECT_EQ(triangles, whole.triangles.size());
}

}  // namespace
}  // namespace vexlor::mandelbulb
