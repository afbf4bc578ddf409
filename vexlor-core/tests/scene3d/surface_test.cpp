/*
 * Tests the 3D surface and mesh paths. `shade_surface` and `shade_mesh` turn a trace into one
 * optional `ShadedVertex` per input point, holding screen x, screen y, depth and colour.
 * `draw_surface3d` and `draw_mesh3d` then rasterise those vertices into a `Framebuffer`. Most
 * tests build a `Plot` with a fixed camera, make a `Scene3d` from it, shade, and compare against
 * hand-drawn reference framebuffers or whole renders. They cover worked numbers, skipping of bad
 * triangles and NaN points, the colour range, two-sided lighting, wireframe, too-small input,
 * argument storage and index validation.
 */
#include "vexlor_core/surface.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <tuple>

#include "vexlor_core/numeric.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/scene3d.hpp"
#include "vexlor_testing/render.hpp"

namespace vexlor_core {
namespace {

// Used as a missing coordinate or height; points with it are expected to shade to no value.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
// Base colour of the traces; where a colormap is also passed, shaded colours come from the map's
// stops instead, as the flat-surface test shows.
constexpr Rgb ORANGE{200, 100, 0};

// Turns a colour into a tuple so equality checks compare and report the three channels together.
std::tuple<int, int, int> rgb(Rgb c) { return {c.r, c.g, c.b}; }

// `std::get` throws `bad_variant_access` if trace h is of another kind, so a wrong handle fails
// the test instead of reading the wrong trace.
const Surface3d& surface(const Plot& p, std::size_t h) { return std::get<Surface3d>(p.traces[h].kind); }
const Mesh3d& mesh(const Plot& p, std::size_t h) { return std::get<Mesh3d>(p.traces[h].kind); }

// The worked camera: yaw 0.3, pitch 0.4, zoom 1, 500 x 500.
Plot worked_plot() {
    // Only yaw and pitch are set; each test passes the 500 x 500 size and zoom 1 to `make_scene3d`
    // itself.
    Plot p;
    p.camera.yaw = 0.3;
    p.camera.pitch = 0.4;
    return p;
}

struct WantVertex {
    float x, y, depth;
    Rgb color;
};

// Positions are checked to a hundredth of a pixel, depth to 1e-4 since it stays near [-1, 1] here,
// and colour exactly. An `ASSERT` failure returns only from this helper, so the caller keeps
// going.
void expect_vertex(const std::optional<ShadedVertex>& v, const WantVertex& w) {
    ASSERT_TRUE(v.has_value());
    EXPECT_NEAR(v->x, w.x, 0.01f);
    EXPECT_NEAR(v->y, w.y, 0.01f);
    EXPECT_NEAR(v->z, w.depth, 1e-4f);
    EXPECT_EQ(rgb(v->color), rgb(w.color));
}

TEST(Surface, WorkedExample) {
    Plot p = worked_plot();
    // A 2 x 2 grid with heights in row order, x varying fastest, so z = x + y: 0, 1, 1, 2.
    const std::size_t h = p.add_surface3d({0, 1}, {0, 1}, {0, 1, 1, 2}, ORANGE, std::nullopt, false, std::nullopt);
    const Scene3d sc = make_scene3d(p, 500, 500, 1.0);
    // `hi` is the upper corner of the data bounds: largest x 1, largest y 1, largest z 2.
    EXPECT_EQ(sc.proj.hi, (P3{1, 1, 2}));
    const auto v = shade_surface(sc, surface(p, h));
    ASSERT_EQ(v.size(), 4u);
    // Depths come in opposite pairs, (0,0) against (1,1) and (1,0) against (0,1), and the colours
    // drift further from lit orange as depth grows.
    const WantVertex want[] = {
        {118.66f, 416.44f, -0.6933f, {172, 86, 0}},  // (0, 0)
        {319.28f, 198.85f, -0.5761f, {165, 83, 2}},  // (1, 0)
        {180.72f, 301.15f, 0.5761f, {98, 57, 22}},   // (0, 1)
        {381.34f, 83.56f, 0.6933f, {91, 55, 24}},    // (1, 1)
    };
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        expect_vertex(v[k], want[k]);
    }
    // The cell is the triangles (0,0)-(1,0)-(1,1) and (0,0)-(1,1)-(0,1).
    Framebuffer fb(500, 500);
    draw_surface3d(fb, sc, surface(p, h));
    Framebuffer ref(500, 500);
    // Comparing whole RGBA buffers proves `draw_surface3d` splits the cell along the (0,0)-(1,1)
    // diagonal in this triangle order.
    ref.tri_shaded(*v[0], *v[1], *v[3]);
    ref.tri_shaded(*v[0], *v[3], *v[2]);
    EXPECT_EQ(fb.rgba(), ref.rgba());
}

TEST(Mesh, WorkedExample) {
    Plot p = worked_plot();
    const std::size_t h =
        p.add_mesh3d({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2}, {0, 1, 3}, {0, 2, 9}, {1, 2, 3}}, ORANGE,
                     Colormap::Plasma, std::nullopt);
    const Scene3d sc = make_scene3d(p, 500, 500, 1.0);
    // `hi` (1, 1, 1) comes from the vertex positions alone; the bad triangle adds nothing.
    EXPECT_EQ(sc.proj.hi, (P3{1, 1, 1}));
    const auto v = shade_mesh(sc, mesh(p, h));
    ASSERT_EQ(v.size(), 4u);
    // Vertex 3 is the only one at z = 1, so it takes the top of the Plasma ramp; the others share
    // the bottom stop and differ only by lighting and fade.
    const Rgb want[] = {{12, 9, 112}, {7, 4, 80}, {17, 18, 65}, {102, 107, 26}};
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(v[k].has_value());
        EXPECT_EQ(rgb(v[k]->color), rgb(want[k]));
    }
    // Three triangles drawn; the one naming vertex 9 is skipped.
    Framebuffer fb(500, 500);
    draw_mesh3d(fb, sc, mesh(p, h));
    Framebuffer ref(500, 500);
    ref.tri_shaded(*v[0], *v[1], *v[2]);
    ref.tri_shaded(*v[0], *v[1], *v[3]);
    ref.tri_shaded(*v[1], *v[2], *v[3]);
    EXPECT_EQ(fb.rgba(), ref.rgba());
}

TEST(Mesh, BadTrianglesAreNeitherDrawnNorUsedForNormals) {
    // Vertex 4 has a NaN x, so any triangle using it is bad.
    const std::vector<P3> verts{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {NaN, 0, 0}};
    const std::vector<std::array<std::uint32_t, 3>> good{{0, 1, 2}, {1, 2, 3}};
    struct Case {
        const char* name;
        std::array<std::uint32_t, 3> bad;
    };
    // Index 5 equals the vertex count of 5, and 4000000000 is far past it, both in range of
    // uint32.
    const Case cases[] = {
        {"index equal to the vertex count", {0, 1, 5}},
        {"index far beyond", {4000000000u, 2, 3}},
        {"a vertex with a NaN coordinate", {0, 3, 4}},
    };
    Plot ref_plot = worked_plot();
    ref_plot.add_mesh3d(verts, good, ORANGE, Colormap::Viridis, std::nullopt);
    const Scene3d ref_sc = make_scene3d(ref_plot, 500, 500, 1.0);
    const auto ref_v = shade_mesh(ref_sc, mesh(ref_plot, 0));
    // The NaN vertex is not shaded even when no triangle uses it.
    EXPECT_FALSE(ref_v[4].has_value());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p = worked_plot();
        auto tris = good;
        // The bad triangle goes between the good ones, so skipping it must not disturb those after
        // it.
        tris.insert(tris.begin() + 1, c.bad);
        p.add_mesh3d(verts, tris, ORANGE, Colormap::Viridis, std::nullopt);
        const Scene3d sc = make_scene3d(p, 500, 500, 1.0);
        const auto v = shade_mesh(sc, mesh(p, 0));
        // Equal colours for vertices 0 to 3 show the bad triangle added nothing to their normals.
        for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(v[k]->color, ref_v[k]->color);
        EXPECT_EQ(vexlor_testing::render(p, 500, 500).rgba(), vexlor_testing::render(ref_plot, 500, 500).rgba());
    }
}

TEST(Mesh, ColourRangeSpansTheFiniteZOfEveryVertex) {
    // A fifth vertex that is never drawn (x missing) still widens the range
    // when its z is finite: vertex 3 (z = 1) then sits a third up the ramp
    // instead of at its top. Vertex 0 (z = 0) is at the bottom either way.
    struct Case {
        const char* name;
        float extra_z;
        bool top_changes;
    };
    const Case cases[] = {
        {"finite z beyond the drawn vertices", 3.0f, true},
        {"finite z inside the range", 0.5f, false},
        {"infinite z", std::numeric_limits<float>::infinity(), false},
        {"missing z", NaN, false},
    };
    const std::vector<std::array<std::uint32_t, 3>> tris{{0, 1, 2}, {0, 1, 3}, {1, 2, 3}};
    // Each call builds a fresh plot, so only the fifth vertex's z differs between runs.
    auto shade = [&](float extra_z) {
        Plot p = worked_plot();
        p.add_mesh3d({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {NaN, 0, extra_z}}, tris, ORANGE, Colormap::Viridis,
                     std::nullopt);
        const Scene3d sc = make_scene3d(p, 500, 500, 1.0);
        return shade_mesh(sc, mesh(p, 0));
    };
    // With a NaN extra z, the range is the drawn vertices' 0 to 1, the baseline for every case.
    const auto ref = shade(NaN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto v = shade(c.extra_z);
        ASSERT_EQ(v.size(), 5u);
        // Vertex 4 has a NaN x, so it is never shaded whatever its z.
        EXPECT_FALSE(v[4].has_value());
        EXPECT_EQ(v[0]->color, ref[0]->color);
        EXPECT_EQ(v[3]->color != ref[3]->color, c.top_changes);
    }
}

TEST(Shading, TwoSidedLightAndUnlitZeroNormals) {
    Plot p = worked_plot();
    // The same triangle in both windings, plus a vertex only used by a
    // degenerate triangle (zero normal: shade 1, still faded).
    p.add_mesh3d({{0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {0.5f, 0.5f, 0.5f}}, {{0, 1, 2}, {3, 3, 3}}, ORANGE, std::nullopt,
                 std::nullopt);
    p.add_mesh3d({{0, 0, 0}, {1, 0, 0}, {0, 1, 1}}, {{0, 2, 1}}, ORANGE, std::nullopt, std::nullopt);
    const Scene3d sc = make_scene3d(p, 500, 500, 1.0);
    const auto a = shade_mesh(sc, mesh(p, 0));
    const auto b = shade_mesh(sc, mesh(p, 1));
    // The second mesh reverses the winding and so flips the normal; equal colours show lighting
    // uses the normal's absolute alignment with the light.
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(a[k]->color, b[k]->color);
    // Vertex 3 appears only in the degenerate {3, 3, 3} triangle, so its normal is zero and it
    // gets only the fade.
    EXPECT_EQ(a[3]->color, sc.fade(ORANGE, a[3]->z));
    EXPECT_NE(a[0]->color, sc.fade(ORANGE, a[0]->z));  // a lit vertex is darker than its base
}

TEST(Surface, FlatSurfaceTakesTheFirstStopAndIsLitByPitch) {
    // All heights equal: zr = 1e-6, every point gets the first colormap stop;
    // the normal is the view image of the z axis, (0, cos p, sin p) at yaw 0.
    const Rgb stop0 = colormap_stops(Colormap::Viridis)[0];
    for (double pitch : {0.0, 0.4, 1.0, 1.55}) {
        SCOPED_TRACE(pitch);
        Plot p;
        p.camera.yaw = 0.0;
        p.camera.pitch = pitch;
        p.add_surface3d({0, 1, 2}, {0, 1}, {3, 3, 3, 3, 3, 3}, ORANGE, Colormap::Viridis, false, std::nullopt);
        const Scene3d sc = make_scene3d(p, 400, 400, 1.0);
        const auto v = shade_surface(sc, surface(p, 0));
        // For example, at pitch 0 this is 0.55 + 0.45 * 0.5 = 0.775. At pitch 1.55, |0.0104 -
        // 0.7898| gives about 0.90.
        const float shade =
            static_cast<float>(0.55f + 0.45f * std::fabs(0.5f * std::cos(pitch) - 0.79f * std::sin(pitch)));
        // Each channel of the first stop is scaled by the shade and passed through `trunc_channel`
        // before the depth fade.
        const Rgb lit{trunc_channel(stop0.r * shade), trunc_channel(stop0.g * shade), trunc_channel(stop0.b * shade)};
        for (const auto& vert : v) {
            ASSERT_TRUE(vert.has_value());
            EXPECT_EQ(rgb(vert->color), rgb(sc.fade(lit, vert->z)));
        }
    }
}

TEST(Surface, MissingNeighboursGiveAZeroNormalAndShadeOne) {
    Plot p = worked_plot();
    // 3 x 3 grid; the middle row's left and right heights are NaN, so the
    // centre point has no neighbour along x.
    p.add_surface3d({0, 1, 2}, {0, 1, 2}, {0, 1, 0, NaN, 2, NaN, 0, 1, 0}, ORANGE, std::nullopt, false, std::nullopt);
    const Scene3d sc = make_scene3d(p, 500, 500, 1.0);
    const auto v = shade_surface(sc, surface(p, 0));
    EXPECT_FALSE(v[3].has_value());
    EXPECT_FALSE(v[5].has_value());
    ASSERT_TRUE(v[4].has_value());
    // With no x neighbour the centre's normal is zero, so its colour is the base faded by depth,
    // unlit.
    EXPECT_EQ(v[4]->color, sc.fade(ORANGE, v[4]->z));
}

// Looking straight down at the grid (pitch pi/2, beyond the camera's clamp but
// valid for the projector): grid x is screen x, grid y screen y, z the depth.
Plot top_down() {
    Plot p;
    p.camera.yaw = 0.0;
    p.camera.pitch = std::numbers::pi / 2;
    // Hiding the box leaves only the surface in the drawn mask, so the probes see just the trace.
    p.show_box = false;
    return p;
}

TEST(Surface, NanHeightLeavesAHoleAndTheWireframeSkipsItsEdges) {
    // 5 x 5 flat grid from 0 to 4 with a NaN at (2, 2).
    std::vector<float> zs(25, 0.0f);
    // Index 12 is grid point (2, 2).
    zs[2 * 5 + 2] = NaN;
    for (const bool wire : {false, true}) {
        SCOPED_TRACE(wire ? "wireframe" : "plain");
        Plot p = top_down();
        p.add_surface3d({0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, zs, ORANGE, Colormap::Plasma, wire, std::nullopt);
        const Framebuffer fb = vexlor_testing::render(p, 400, 400);
        const Projector pr = projector(p, 400, 400, 1.0);
        const auto px = [&](float x, float y) {
            const P3 q = pr.project({x, y, 0});
            return std::pair{round_i32(q[0]), round_i32(q[1])};
        };
        struct Probe {
            const char* name;
            float x, y;
            bool drawn;
        };
        // The four cells touching (2, 2) are probed at their centres. The edges from it to (3, 2)
        // and (2, 1) are probed at their midpoints, and two far cells must still be drawn.
        const Probe probes[] = {
            {"the NaN point", 2, 2, false}, {"cells around it", 1.5f, 1.5f, false},
            {"", 2.5f, 1.5f, false},        {"", 1.5f, 2.5f, false},
            {"", 2.5f, 2.5f, false},        {"grid edges meeting there", 2.5f, 2, false},
            {"", 2, 1.5f, false},           {"other cells", 0.5f, 0.5f, true},
            {"", 3.5f, 2.5f, true},
        };
        for (const Probe& pb : probes) {
            SCOPED_TRACE(pb.name);
            const auto [x, y] = px(pb.x, pb.y);
            // The same probes must hold with and without the wireframe, so the wire draws no edge
            // that ends at the NaN point.
            EXPECT_EQ(fb.is_drawn(static_cast<std::size_t>(x), static_cast<std::size_t>(y)), pb.drawn);
        }
    }
}

TEST(Surface, WireframeLinesAreDimmedAndWinAtEqualDepth) {
    Plot p = top_down();
    // Flat: every point has the same depth, colour the first stop.
    p.add_surface3d({0, 1, 2}, {0, 1, 2}, std::vector<float>(9, 1.0f), ORANGE, Colormap::Plasma, true, std::nullopt);
    const Framebuffer fb = vexlor_testing::render(p, 400, 400);
    const Projector pr = projector(p, 400, 400, 1.0);
    const Rgb stop0 = colormap_stops(Colormap::Plasma)[0];
    // Wire colour is the surface colour with each channel scaled by 0.4.
    const Rgb wire{trunc_channel(stop0.r * 0.4f), trunc_channel(stop0.g * 0.4f), trunc_channel(stop0.b * 0.4f)};
    const P3 q = pr.project({1, 1, 1});  // an inner grid point: four edges start or end here
    // Surface and lines share one depth here, so seeing the wire colour means lines win depth
    // ties.
    EXPECT_EQ(rgb(fb.pixel(static_cast<std::size_t>(round_i32(q[0])), static_cast<std::size_t>(round_i32(q[1])))),
              rgb(wire));
    const P3 c = pr.project({0.5f, 0.5f, 1});  // a cell centre: the surface itself
    EXPECT_NE(rgb(fb.pixel(static_cast<std::size_t>(round_i32(c[0])), static_cast<std::size_t>(round_i32(c[1])))),
              rgb(wire));
    EXPECT_TRUE(fb.is_drawn(static_cast<std::size_t>(round_i32(c[0])), static_cast<std::size_t>(round_i32(c[1]))));
}

TEST(Surface, TooFewGridPointsOrHeightsDrawNothing) {
    struct Case {
        const char* name;
        std::vector<float> xs, ys, zs;
    };
    // Each case lacks something needed for one cell: two columns, two rows, or nx * ny heights (3
    // and 0 fall short of 4).
    const Case cases[] = {
        {"one column", {0}, {0, 1}, {0, 1}},
        {"one row", {0, 1}, {0}, {0, 1}},
        {"heights missing", {0, 1}, {0, 1}, {0, 1, 2}},
        {"no heights", {0, 1}, {0, 1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p = worked_plot();
        p.show_box = false;
        p.add_surface3d(c.xs, c.ys, c.zs, ORANGE, std::nullopt, true, std::nullopt);
        EXPECT_TRUE(shade_surface(make_scene3d(p, 100, 100, 1.0), surface(p, 0)).empty());
        const Framebuffer fb = vexlor_testing::render(p, 100, 100);
        // Nothing is drawn even with the wireframe on, because the box is hidden and the surface
        // yields no vertices.
        for (std::size_t k = 0; k < fb.drawn().size(); ++k) ASSERT_EQ(fb.drawn()[k], 0);
    }
}

TEST(Surface, AddSurface3dStoresItsArgumentsUnchanged) {
    Plot p;
    p.add_scatter3d({{0, 0, 0}}, ORANGE, 1.0f, std::nullopt);
    const std::size_t h = p.add_surface3d({0, 1}, {5, 6, 7}, {1, 2, 3}, ORANGE, Colormap::Plasma, true, "hill");
    // The handle is the trace index; the scatter took 0, so the surface gets 1 and `meta` gains
    // one entry per trace.
    EXPECT_EQ(h, 1u);
    ASSERT_EQ(p.meta.size(), 2u);
    const Surface3d& s = surface(p, h);
    EXPECT_EQ(s.xs, (std::vector<float>{0, 1}));
    EXPECT_EQ(s.ys, (std::vector<float>{5, 6, 7}));
    EXPECT_EQ(s.zs, (std::vector<float>{1, 2, 3}));  // not checked against the grid
    EXPECT_EQ(s.colormap, Colormap::Plasma);
    EXPECT_TRUE(s.wireframe);
    EXPECT_EQ(s.name, "hill");
    EXPECT_EQ(s.color, ORANGE);
}

TEST(Mesh, CheckMeshIndices) {
    struct Case {
        const char* name;
        // Vertex count; every index must be below it.
        std::size_t n;
        std::vector<std::uint32_t> indices;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {"no triangles", 0, {}, std::nullopt},
        {"all below the count", 3, {0, 1, 2, 2, 1, 0}, std::nullopt},
        {"index equal to the count", 3, {0, 1, 3}, "triangle index 3 names no vertex; the mesh has 3"},
        {"the first bad index is named", 4, {0, 9, 7}, "triangle index 9 names no vertex; the mesh has 4"},
        {"no vertices", 0, {0, 0, 0}, "triangle index 0 names no vertex; the mesh has 0"},
        {"largest index", 5, {4294967295u}, "triangle index 4294967295 names no vertex; the mesh has 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Returns an expected-style value: empty on success, a message naming the first bad index
        // otherwise.
        const auto r = check_mesh_indices(c.n, c.indices);
        if (c.error) {
            ASSERT_FALSE(r.has_value());
            EXPECT_EQ(r.error(), *c.error);
        } else {
            EXPECT_TRUE(r.has_value());
        }
    }
}

}  // namespace
}  // namespace vexlor_core
