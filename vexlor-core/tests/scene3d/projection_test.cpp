/*
 * Tests for the 3D projector. Each test builds a Plot, asks `projector` for a frame size and
 * resolution factor, and checks the unit length, the centre, the chosen data frame or projected
 * points. A projected P3 holds screen x, screen y (growing downward) and depth. The last tests
 * check `visible_extent_points`, which lists the finite samples of shown 3D traces, and
 * `mark_scale`.
 */
#include "vexlor_core/projection.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vexlor_core/plot.hpp"
#include "vexlor_core/scene3d.hpp"

namespace vexlor_core {
namespace {

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Pinning [-1, 1] on every axis puts the frame centre at the origin with half extent 1, so view
// coordinates equal data coordinates.
Plot cube_plot() {
    Plot p;
    p.bounds = Bounds3d{P3{-1, -1, -1}, P3{1, 1, 1}};
    return p;
}

// Absolute tolerance per coordinate; a tolerance of 0 demands exact equality.
void expect_p3(P3 got, P3 want, float tol) {
    EXPECT_NEAR(got[0], want[0], tol);
    EXPECT_NEAR(got[1], want[1], tol);
    EXPECT_NEAR(got[2], want[2], tol);
}

TEST(Projection, DefaultCameraCornerOfUnitCube) {
    const Plot p = cube_plot();
    const Projector pr = projector(p, 500, 480, 1.0);
    // The unit follows frame height at zoom 1: 480 * 0.42 = 201.6, and 600 * 0.42 = 252 below.
    EXPECT_DOUBLE_EQ(pr.unit_px, 201.6);
    EXPECT_DOUBLE_EQ(pr.cx, 250.0);
    EXPECT_DOUBLE_EQ(pr.cy, 240.0);
    expect_p3(pr.project({-1, -1, -1}), {-30.22f, 391.72f, -0.7082f}, 0.01f);
}

TEST(Projection, FrameSizeZoomAndScaledPan) {
    Plot p = cube_plot();
    Projector pr = projector(p, 800, 600, 1.0);
    EXPECT_DOUBLE_EQ(pr.unit_px, 252.0);
    EXPECT_DOUBLE_EQ(pr.cx, 400.0);
    EXPECT_DOUBLE_EQ(pr.cy, 300.0);
    p.camera.pan_x = 20.0;
    p.camera.pan_y = -8.0;
    // Pan is given in full-resolution pixels and scaled by the factor: cx = 200 + 20 * 0.5 = 210
    // and cy = 150 - 8 * 0.5 = 146, while the unit is 300 * 0.42 = 126.
    pr = projector(p, 400, 300, 0.5);  // the same view at half resolution
    EXPECT_DOUBLE_EQ(pr.unit_px, 126.0);
    EXPECT_DOUBLE_EQ(pr.cx, 210.0);
    EXPECT_DOUBLE_EQ(pr.cy, 146.0);
    // Zoom at both ends of its range scales the unit uniformly.
    p.camera.zoom = 50.0;
    EXPECT_DOUBLE_EQ(projector(p, 800, 600, 1.0).unit_px, 600 * 0.42 * 50.0);
    p.camera.zoom = 0.05;
    EXPECT_DOUBLE_EQ(projector(p, 800, 600, 1.0).unit_px, 600 * 0.42 * 0.05);
}

TEST(Projection, AxesAtYawZeroAndPitchZero) {
    Plot p = cube_plot();
    p.camera.yaw = 0.0;
    p.camera.pitch = 0.0;
    const Projector pr = projector(p, 800, 600, 1.0);
    struct Case {
        const char* name;
        P3 point;
        P3 want;
    };
    // With a unit of 252, a step of 1 along x moves 252 pixels right. A step along z moves 252
    // pixels up, which subtracts from screen y. A step along y only adds depth.
    const Case cases[] = {
        {"x is to the right", {1, 0, 0}, {400 + 252, 300, 0}},
        {"z is up", {0, 0, 1}, {400, 300 - 252, 0}},
        {"larger y is farther", {0, 1, 0}, {400, 300, 1}},
        {"centre", {0, 0, 0}, {400, 300, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_p3(pr.project(c.point), c.want, 1e-4f);
    }
}

TEST(Projection, PitchTiltsTheNearBottomEdgeDown) {
    Plot p = cube_plot();
    p.camera.yaw = 0.0;
    p.camera.pitch = 0.5;
    const Projector pr = projector(p, 800, 600, 1.0);
    // `view` returns the rotated coordinates before placement: x, up, depth. At pitch 0.5 the
    // point (0, -1, -1) gets up = -cos 0.5 + sin 0.5 ≈ -0.398 and depth = -cos 0.5 - sin 0.5 ≈
    // -1.357.
    const P3 near_edge = pr.view({0, -1, -1});
    const P3 far_edge = pr.view({0, 1, 1});
    EXPECT_NEAR(near_edge[2], -std::cos(0.5) - std::sin(0.5), 1e-5);
    EXPECT_NEAR(near_edge[1], -0.398f, 1e-3);
    EXPECT_NEAR(far_edge[2], 1.357f, 1e-3);
    EXPECT_NEAR(far_edge[1], 0.398f, 1e-3);
}

TEST(Projection, PitchAtItsLimitSeesTheZAxisEndOnWithoutFlipping) {
    Plot p = cube_plot();
    p.camera.yaw = 0.0;
    // Near a quarter turn the z axis shrinks to 252 * cos 1.55 ≈ 5.2 pixels but keeps its sign for
    // both signs of pitch.
    for (double pitch : {1.55, -1.55}) {
        SCOPED_TRACE(pitch);
        p.camera.pitch = pitch;
        const Projector pr = projector(p, 800, 600, 1.0);
        const P3 up = pr.project({0, 0, 1});
        // The z axis is foreshortened to cos(1.55) of its length but still points up.
        EXPECT_NEAR(300.0 - up[1], 252.0 * std::cos(1.55), 1e-3);
        EXPECT_GT(300.0f - up[1], 0.0f);
        // The y axis takes the screen's vertical instead: down for a positive pitch.
        EXPECT_NEAR(pr.project({0, 1, 0})[1] - 300.0, 252.0 * std::sin(pitch), 1e-3);
    }
}

TEST(Projection, DataFrame) {
    struct Case {
        const char* name;
        std::optional<Bounds3d> pinned;
        std::vector<P3> points;
        P3 lo, hi;
        float inv_half;
    };
    // The expected inv_half is 1 over half the widest axis: an extent of 4 gives 0.5 and 10 gives
    // 0.2. An inverted frame or a zero-width frame expects 1. Non-finite points do not widen the
    // frame.
    const Case cases[] = {
        {"no data: unit cube", std::nullopt, {}, {-1, -1, -1}, {1, 1, 1}, 1.0f},
        {"fits the data", std::nullopt, {{0, 0, 0}, {4, 2, 1}}, {0, 0, 0}, {4, 2, 1}, 0.5f},
        {"pinned bounds win over the data",
         Bounds3d{P3{0, 0, 0}, P3{10, 10, 10}},
         {{0, 0, 0}, {1, 1, 1}},
         {0, 0, 0},
         {10, 10, 10},
         0.2f},
        {"pinned bounds upside down: kept, inv_half 1",
         Bounds3d{P3{1, 1, 1}, P3{-1, -1, -1}},
         {},
         {1, 1, 1},
         {-1, -1, -1},
         1.0f},
        {"a single point", std::nullopt, {{3, 4, 5}}, {3, 4, 5}, {3, 4, 5}, 1.0f},
        {"non-finite points are missing samples",
         std::nullopt,
         {{0, 0, 0}, {INF, 0, 0}, {1, NaN, 1}, {2, 2, -INF}, {2, 2, 2}},
         {0, 0, 0},
         {2, 2, 2},
         1.0f},
        {"only non-finite points: unit cube",
         std::nullopt,
         {{INF, 1, 1}, {NaN, NaN, NaN}},
         {-1, -1, -1},
         {1, 1, 1},
         1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p;
        p.bounds = c.pinned;
        // A trace is added only when there are points, so the "no data" case has no trace at all.
        if (!c.points.empty()) p.add_scatter3d(c.points, Rgb{1, 2, 3}, 1.0f, std::nullopt);
        const Projector pr = projector(p, 100, 100, 1.0);
        expect_p3(pr.lo, c.lo, 0.0f);
        expect_p3(pr.hi, c.hi, 0.0f);
        EXPECT_FLOAT_EQ(pr.inv_half, c.inv_half);
    }
}

TEST(Projection, SinglePointFrameProjectsToTheCentre) {
    Plot p;
    p.add_scatter3d({{3, 4, 5}}, Rgb{}, 1.0f, std::nullopt);
    const Projector pr = projector(p, 300, 200, 1.0);
    // The lone point is the frame centre, so it lands at (w / 2, h / 2) with depth 0.
    expect_p3(pr.project({3, 4, 5}), {150, 100, 0}, 0.0f);
}

TEST(Projection, MutedTracesKeepTheirPlaceHiddenOnesDoNot) {
    Plot p;
    p.add_scatter3d({{0, 0, 0}, {1, 1, 1}}, Rgb{}, 1.0f, std::nullopt);
    const std::size_t far = p.add_scatter3d({{9, 9, 9}}, Rgb{}, 1.0f, std::nullopt);
    // A muted trace still widens the frame to 9; a hidden one is left out of it.
    ASSERT_TRUE(p.toggle_muted(far).has_value());
    EXPECT_EQ(projector(p, 100, 100, 1.0).hi, (P3{9, 9, 9}));
    ASSERT_TRUE(p.set_visible(far, false).has_value());
    EXPECT_EQ(projector(p, 100, 100, 1.0).hi, (P3{1, 1, 1}));
}

TEST(Projection, VisibleExtentPoints) {
    Plot p;
    p.add_line3d({{0, 0, 0}, {NaN, 1, 1}, {2, 2, 2}}, Rgb{}, 1.0f, std::nullopt);
    // 3 x 2 grid with one column at a non-finite x, one NaN height and one
    // height missing from zs altogether.
    p.add_surface3d({0, INF, 2}, {0, 1}, {1, 2, NaN, 4, 5}, Rgb{}, std::nullopt, false, std::nullopt);
    // A 2D trace adds no point to the 3D extent, and neither does the hidden scatter below.
    p.add_scatter2d({5}, {5}, Rgb{}, 1.0f, std::nullopt, YAxis::Y);
    const std::size_t hidden = p.add_scatter3d({{7, 7, 7}}, Rgb{}, 1.0f, std::nullopt);
    ASSERT_TRUE(p.set_visible(hidden, false).has_value());
    // The line's NaN sample is dropped. Surface heights are read row by row in y, so node (0, 0)
    // takes zs[0] = 1 and node (0, 1) takes zs[3] = 4. The INF column, the NaN at zs[2] and the
    // absent zs[5] add nothing.
    const std::vector<P3> want{{0, 0, 0}, {2, 2, 2}, {0, 0, 1}, {0, 1, 4}};
    EXPECT_EQ(visible_extent_points(p), want);
}

TEST(Projection, MarkScale) {
    struct Case {
        std::size_t w;
        float ms;
    };
    // Each expected scale is width / 500 held within [1, 3]: 750 gives 1.5 and 1300 gives 2.6,
    // while 0 and 400 give 1 and 4000 gives 3.
    const Case cases[] = {{0, 1.0f},    {400, 1.0f},  {500, 1.0f},  {750, 1.5f},
                          {1000, 2.0f}, {1300, 2.6f}, {2000, 3.0f}, {4000, 3.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        EXPECT_FLOAT_EQ(mark_scale(c.w), c.ms);
    }
}

}  // namespace
}  // namespace vexlor_core
