#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <tuple>

#include "scene3d/render3d_detail.hpp"
#include "vexlor_core/draw2d.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/legend.hpp"
#include "vexlor_core/numeric.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/scene3d.hpp"
#include "vexlor_testing/render.hpp"

namespace vexlor_core {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr Rgb RED{200, 100, 50};
constexpr Rgb CANVAS{10, 12, 14};

// A plot looking straight along +y (yaw 0, pitch 0) at the pinned unit cube:
// data x is screen x, data z is screen up, data y is depth.
Plot front_view() {
    Plot p;
    p.camera.yaw = 0.0;
    p.camera.pitch = 0.0;
    p.bounds = Bounds3d{P3{-1, -1, -1}, P3{1, 1, 1}};
    p.show_box = false;
    return p;
}

std::tuple<int, int, int> rgb(Rgb c) { return {c.r, c.g, c.b}; }

// Pixel under a projected point (which must lie in the frame).
Rgb at(const Framebuffer& fb, P3 q) {
    const auto x = static_cast<std::size_t>(q[0]), y = static_cast<std::size_t>(q[1]);
    EXPECT_TRUE(q[0] >= 0 && q[1] >= 0 && x < fb.width() && y < fb.height());
    return x < fb.width() && y < fb.height() ? fb.pixel(x, y) : Rgb{};
}

std::size_t drawn_in_column(const Framebuffer& fb, std::size_t x) {
    std::size_t n = 0;
    for (std::size_t y = 0; y < fb.height(); ++y) n += fb.is_drawn(x, y);
    return n;
}

// The view coordinates rounded to f32 one by one, then placed, with every
// rounding forced through memory: the reference the scene pass and the hit
// tests must both reproduce bit for bit.
P3 reference_project(const Projector& pr, P3 p) {
    const double X = static_cast<double>((p[0] - pr.center[0]) * pr.inv_half);
    const double Y = static_cast<double>((p[1] - pr.center[1]) * pr.inv_half);
    const double Z = static_cast<double>((p[2] - pr.center[2]) * pr.inv_half);
    const double w = Y * pr.cos_yaw - X * pr.sin_yaw;
    const volatile float xv = static_cast<float>(X * pr.cos_yaw + Y * pr.sin_yaw);
    const volatile float yv = static_cast<float>(Z * pr.cos_pitch - w * pr.sin_pitch);
    const volatile float zv = static_cast<float>(w * pr.cos_pitch + Z * pr.sin_pitch);
    return {static_cast<float>(pr.cx + pr.unit_px * static_cast<double>(xv)),
            static_cast<float>(pr.cy - pr.unit_px * static_cast<double>(yv)), zv};
}

TEST(Render3d, ScenePassAndProjectAgreeBitForBitWithTheRoundedViewCoordinates) {
    std::mt19937 rng(20261214);
    std::uniform_real_distribution<float> coord(-3.0f, 3.0f);
    std::uniform_real_distribution<double> angle(-1.5, 1.5);
    std::uniform_real_distribution<double> zoom(0.05, 50.0);
    constexpr int SCENES = 40, POINTS = 100;
    for (int scene = 0; scene < SCENES; ++scene) {
        SCOPED_TRACE(scene);
        Plot p;
        p.camera.yaw = angle(rng) * 2.0;
        p.camera.pitch = angle(rng);
        p.camera.zoom = zoom(rng);
        p.camera.pan_x = angle(rng) * 100.0;
        std::vector<P3> pts(POINTS);
        for (P3& q : pts) q = {coord(rng), coord(rng), coord(rng)};
        pts[7][1] = NaN;  // a missing sample is left out
        p.add_scatter3d(pts, RED, 0.6f, std::nullopt);
        const Projector pr = projector(p, 1600, 1000, 1.0);
        std::vector<P3> scene_q;
        std::vector<std::uint8_t> ok;
        project_points(pr, pts, scene_q, ok);
        ASSERT_EQ(scene_q.size(), pts.size());
        for (std::size_t k = 0; k < pts.size(); ++k) {
            SCOPED_TRACE(k);
            ASSERT_EQ(ok[k] != 0, k != 7);
            if (!ok[k]) continue;
            const P3 want = reference_project(pr, pts[k]);
            const P3 got = pr.project(pts[k]);
            for (std::size_t a = 0; a < 3; ++a) {
                EXPECT_EQ(std::bit_cast<std::uint32_t>(got[a]), std::bit_cast<std::uint32_t>(want[a])) << a;
                EXPECT_EQ(std::bit_cast<std::uint32_t>(scene_q[k][a]), std::bit_cast<std::uint32_t>(want[a])) << a;
            }
        }
    }
}

TEST(Render3d, EmptyPlotShowsTheBoxOfTheUnitCubeOnTheCanvas) {
    Plot p;
    p.canvas = CANVAS;
    const Framebuffer fb = vexlor_testing::render(p, 500, 480);
    const Projector pr = projector(p, 500, 480, 1.0);
    std::set<std::tuple<int, int, int>> colours;
    for (std::size_t y = 0; y < fb.height(); ++y)
        for (std::size_t x = 0; x < fb.width(); ++x) colours.insert(rgb(fb.pixel(x, y)));
    EXPECT_EQ(colours, (std::set<std::tuple<int, int, int>>{rgb(CANVAS), rgb(BOX_COLOR)}));
    // Every corner of the cube that lands in the frame is a box pixel.
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const P3 q = pr.project({(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f});
        const std::int32_t x = round_i32(q[0]), y = round_i32(q[1]);
        if (x < 0 || y < 0 || x >= 500 || y >= 480) continue;
        EXPECT_EQ(fb.pixel(static_cast<std::size_t>(x), static_cast<std::size_t>(y)), BOX_COLOR);
    }
    // The canvas is painted everywhere but leaves the depth free.
    EXPECT_TRUE(fb.is_drawn(250, 240));
    EXPECT_EQ(fb.pixel(250, 240), CANVAS);
    EXPECT_EQ(fb.depth_at(250, 240), std::numeric_limits<float>::infinity());
}

TEST(Render3d, WithoutCanvasUndrawnPixelsStayTransparent) {
    Plot p;
    const Framebuffer fb = vexlor_testing::render(p, 200, 100);
    EXPECT_FALSE(fb.is_drawn(100, 50));
    EXPECT_EQ(fb.rgba()[(50 * 200 + 100) * 4 + 3], 0);
    p.show_box = false;
    const Framebuffer none = vexlor_testing::render(p, 200, 100);
    for (std::size_t y = 0; y < 100; ++y)
        for (std::size_t x = 0; x < 200; ++x) ASSERT_FALSE(none.is_drawn(x, y));
}

TEST(Render3d, FrameEntryRoutesBetweenThe2dAnd3dPasses) {
    enum class Pass { Two, Three };
    struct Case {
        const char* name;
        void (*build)(Plot&);
        Pass pass;
    };
    const Case cases[] = {
        {"no trace at all", [](Plot&) {}, Pass::Three},
        {"only 2D traces",
         [](Plot& p) {
             p.add_scatter2d({1, 2}, {3, 4}, RED, 2.0f, std::nullopt, YAxis::Y);
         },
         Pass::Two},
        {"2D and 3D traces",
         [](Plot& p) {
             p.add_scatter2d({1, 2}, {3, 4}, RED, 2.0f, std::nullopt, YAxis::Y);
             p.add_line3d({{0, 0, 0}, {1, 1, 1}}, RED, 2.0f, std::nullopt);
         },
         Pass::Three},
        {"only a hidden 3D trace",
         [](Plot& p) {
             const std::size_t h = p.add_scatter3d({{0, 0, 0}}, RED, 2.0f, std::nullopt);
             ASSERT_TRUE(p.set_visible(h, false).has_value());
         },
         Pass::Three},
        {"only a muted 3D trace",
         [](Plot& p) {
             const std::size_t h = p.add_mesh3d({{0, 0, 0}}, {}, RED, std::nullopt, std::nullopt);
             ASSERT_TRUE(p.toggle_muted(h).has_value());
         },
         Pass::Three},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p;
        c.build(p);
        for (double scale : {1.0, 0.5}) {
            const auto got = vexlor_testing::render(p, 320, 200, scale).rgba();
            Framebuffer want(320, 200);
            if (c.pass == Pass::Two)
                render_2d_into(p, want, frame_geometry(p, 320, 200), true);
            else
                detail::render_3d_into(p, want, 320, 200, scale);
            EXPECT_EQ(got, want.rgba());
        }
        EXPECT_EQ(vexlor_testing::render(p, 320, 200).rgba(), vexlor_testing::render(p, 320, 200, 1.0).rgba());
    }
}

TEST(Render3d, ZeroSizedFrameIsOnePixel) {
    Plot p;
    const Framebuffer fb = vexlor_testing::render(p, 0, 0);
    EXPECT_EQ(fb.width(), 1u);
    EXPECT_EQ(fb.height(), 1u);
}

TEST(Render3d, MarkScaleFollowsTheActualFrameWidth) {
    struct Case {
        std::size_t w;
        float ms;
    };
    const Case cases[] = {{400, 1.0f}, {1000, 2.0f}, {2000, 3.0f}};
    const Plot p;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        EXPECT_FLOAT_EQ(make_scene3d(p, c.w, 300, 1.0).ms, c.ms);
    }
}

TEST(Render3d, ReducedScaleFramesKeepTheViewAndSizeMarksByTheirOwnWidth) {
    Plot p = front_view();
    p.camera.pan_x = 40.0;
    p.add_scatter3d({{0, 0, 0}}, RED, 3.0f, std::nullopt);
    // Full frame 2000 x 1000: ms 3, radius 9. Half frame 1000 x 500: ms 2,
    // radius 6, centred at 500 + 0.5 * 40.
    const Framebuffer half = vexlor_testing::render(p, 1000, 500, 0.5);
    Framebuffer want(1000, 500);
    want.mark(520.0f, 250.0f, 0.0f, 6.0f, Shape::Disc, RED);
    EXPECT_EQ(half.rgba(), want.rgba());
    const Framebuffer full = vexlor_testing::render(p, 2000, 1000, 1.0);
    Framebuffer want_full(2000, 1000);
    want_full.mark(1040.0f, 500.0f, 0.0f, 9.0f, Shape::Disc, RED);
    EXPECT_EQ(full.rgba(), want_full.rgba());
}

// A point or node too large for the frame draws as the largest size that
// covers it, as 2D marks do: an infinite size too, and one whose product
// with the mark scale passes the largest f32 (scale 2 at 1000 pixels wide).
TEST(Render3d, HugeMarkSizesCoverTheFrame) {
    constexpr float INF = std::numeric_limits<float>::infinity();
    constexpr float MAX = std::numeric_limits<float>::max();
    struct Case {
        const char* name;
        std::size_t w;
        void (*add)(Plot&);
    };
    const Case cases[] = {
        {"scatter, infinite size", 400,
         [](Plot& p) {
             p.add_scatter3d({{0, 0, 0}, {0.5f, 0, 0.5f}}, RED, INF, {});
         }},
        {"scatter, size x scale past f32", 1000,
         [](Plot& p) {
             p.add_scatter3d({{0, 0, 0}, {0.5f, 0, 0.5f}}, RED, MAX, {});
         }},
        {"scatter, selected and infinite", 400,
         [](Plot& p) {
             p.add_scatter3d({{0, 0, 0}}, RED, INF, {});
             p.selected = Element::node(0);
         }},
        {"graph, infinite size", 400,
         [](Plot& p) {
             p.add_graph3d({{0, 0, 0}, {0.5f, 0, 0}}, {}, {{0, 1}}, INF, {}, {}, {}, {});
         }},
        {"graph, node sizes past f32", 1000,
         [](Plot& p) {
             p.add_graph3d({{0, 0, 0}, {0.5f, 0, 0}}, {}, {{0, 1}}, 1.0f, std::vector<float>{MAX, INF}, {}, {}, {});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p = front_view();
        c.add(p);
        const Framebuffer fb = vexlor_testing::render(p, c.w, 120);
        EXPECT_TRUE(std::all_of(fb.drawn().begin(), fb.drawn().end(), [](std::uint8_t d) { return d != 0; }));
    }
}

TEST(Render3d, ColoursFadeWithDepth) {
    Plot p = front_view();
    // Depth is data y here: the first point is nearest, the last farthest.
    p.add_scatter3d({{-0.5f, -1, 0}, {0, 0, 0}, {0.5f, 1, 0}}, RED, 2.0f, std::nullopt);
    const Framebuffer fb = vexlor_testing::render(p, 400, 300);
    const Projector pr = projector(p, 400, 300, 1.0);
    struct Case {
        const char* name;
        P3 point;
        Rgb want;
    };
    const Case cases[] = {
        {"nearest keeps its colour", {-0.5f, -1, 0}, RED},
        // 0.725 * c + 0.275 * (26, 30, 44), truncated
        {"half way", {0, 0, 0}, Rgb{152, 80, 48}},
        // 0.45 * c + 0.55 * (26, 30, 44), truncated
        {"farthest is pulled 55% towards the fade colour", {0.5f, 1, 0}, Rgb{104, 61, 46}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rgb(at(fb, pr.project(c.point))), rgb(c.want));
    }
}

TEST(Render3d, SelectedAndHoveredScatterPoints) {
    // At 400 x 300 (ms 1) a point of size 3 has radius 3; the origin projects
    // to (200, 150), a pixel corner, so pixel x = 200 + k has its centre at
    // distance k + 0.5 (row 150 is at 0.5 too: distance sqrt((k+.5)^2 + .25)).
    Plot p = front_view();
    p.add_scatter3d({{0.5f, -1, 0}, {0, 1, 0}}, RED, 3.0f, std::nullopt);  // the origin point is the far one
    const Rgb faded_far = make_scene3d(p, 400, 300, 1.0).fade(RED, 1.0f);
    ASSERT_NE(faded_far, RED);
    struct Case {
        const char* name;
        std::optional<Element> selected, hovered;
        // colour (or nothing) at distance ~k + 0.5 from the centre, k = 0..6
        std::array<std::optional<Rgb>, 7> ring;
    };
    const std::optional<Rgb> none;
    const Case cases[] = {
        {"plain", std::nullopt, std::nullopt, {faded_far, faded_far, faded_far, none, none, none, none}},
        // unfaded disc to 3.6, white ring to 5.2
        {"selected", Element::node(1), std::nullopt, {RED, RED, RED, RED, HIGHLIGHT_COLOR, none, none}},
        // white disc to 4.2
        {"hovered",
         std::nullopt,
         Element::node(1),
         {HIGHLIGHT_COLOR, HIGHLIGHT_COLOR, HIGHLIGHT_COLOR, HIGHLIGHT_COLOR, none, none, none}},
        {"selection wins over hover",
         Element::node(1),
         Element::node(1),
         {RED, RED, RED, RED, HIGHLIGHT_COLOR, none, none}},
        {"an edge index is no node",
         Element::edge(1),
         Element::edge(1),
         {faded_far, faded_far, faded_far, none, none, none, none}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p.selected = c.selected;
        p.hovered = c.hovered;
        const Framebuffer fb = vexlor_testing::render(p, 400, 300);
        for (std::size_t k = 0; k < c.ring.size(); ++k) {
            SCOPED_TRACE(k);
            ASSERT_EQ(fb.is_drawn(200 + k, 150), c.ring[k].has_value());
            if (c.ring[k]) {
                EXPECT_EQ(rgb(fb.pixel(200 + k, 150)), rgb(*c.ring[k]));
            }
        }
        if (c.selected && c.selected->is_node()) {
            EXPECT_EQ(fb.depth_at(200, 150), FRONT_DEPTH);
        }
    }
}

TEST(Render3d, HiddenTracesAndMissingPointsKeepFlatNodeNumbers) {
    Plot p = front_view();
    const std::size_t hidden = p.add_scatter3d(std::vector<P3>(10, P3{0.9f, 0, 0.9f}), RED, 3.0f, std::nullopt);
    ASSERT_TRUE(p.set_visible(hidden, false).has_value());
    p.add_scatter3d({{NaN, 0, 0}, {0, 0, 0}}, RED, 3.0f, std::nullopt);
    p.selected = Element::node(11);  // 10 hidden points, then the NaN point, then the origin
    const Framebuffer fb = vexlor_testing::render(p, 400, 300);
    EXPECT_EQ(fb.pixel(204, 150), HIGHLIGHT_COLOR);
    EXPECT_EQ(fb.pixel(200, 150), RED);
}

TEST(Render3d, OnlyScatterAndGraphTracesTakeNodeNumbers) {
    Plot p = front_view();
    p.add_line3d({{0.5f, 0, 0.5f}, {0.6f, 0, 0.5f}}, RED, 1.0f, std::nullopt);
    p.add_mesh3d({{0.5f, 0, 0.5f}}, {}, RED, std::nullopt, std::nullopt);
    p.add_surface3d({0.8f, 0.9f}, {0.8f, 0.9f}, {0.8f, 0.8f, 0.8f, 0.8f}, RED, std::nullopt, false, std::nullopt);
    p.add_graph2d({{0, 0}, {1, 1}}, {"a", "b"}, {}, {}, false, std::nullopt, std::nullopt, std::nullopt,
                  std::nullopt);  // 2D graph nodes do not count in a 3D frame
    p.add_scatter3d({{0, 0, 0}}, RED, 3.0f, std::nullopt);
    p.hovered = Element::node(0);
    const Framebuffer fb = vexlor_testing::render(p, 400, 300);
    EXPECT_EQ(fb.pixel(203, 150), HIGHLIGHT_COLOR);
}

TEST(Render3d, LineWidthsAtMarkScale) {
    struct Case {
        const char* name;
        std::size_t w;
        float width;
        std::size_t thickness;  // drawn pixels in the middle column
    };
    const Case cases[] = {
        {"half width 0.75: single-pixel line", 400, 1.5f, 1},
        {"half width 1: discs", 400, 2.0f, 2},
        {"ms 2 doubles the width", 1000, 4.0f, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p = front_view();
        p.add_line3d({{-0.5f, 0, 0}, {0.5f, 0, 0}}, RED, c.width, std::nullopt);
        const Framebuffer fb = vexlor_testing::render(p, c.w, 300);
        EXPECT_EQ(drawn_in_column(fb, c.w / 2 + 3), c.thickness);
    }
}

TEST(Render3d, NonFinitePointBreaksALine) {
    Plot p = front_view();
    p.add_line3d({{-1, 0, 0}, {-0.5f, 0, 0}, {NaN, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}}, RED, 2.0f, std::nullopt);
    const Framebuffer fb = vexlor_testing::render(p, 400, 300);
    const Projector pr = projector(p, 400, 300, 1.0);
    const auto column = [&](float x) { return static_cast<std::size_t>(pr.project({x, 0, 0})[0]); };
    EXPECT_GT(drawn_in_column(fb, column(-0.75f)), 0u);
    EXPECT_EQ(drawn_in_column(fb, column(-0.25f)), 0u);
    EXPECT_EQ(drawn_in_column(fb, column(0.0f)), 0u);
    EXPECT_EQ(drawn_in_column(fb, column(0.25f)), 0u);
    EXPECT_GT(drawn_in_column(fb, column(0.75f)), 0u);
}

TEST(Render3d, LinesCrossingTheFrameFromFarAwayCostOnlyTheirVisiblePart) {
    // With pinned bounds, data 1e30 away projects ~1e32 pixels off screen; the
    // visible part must be drawn exactly like a line ending just off screen.
    for (float width : {1.0f, 2.0f}) {
        SCOPED_TRACE(width);
        Plot far = front_view();
        far.add_line3d({{0, 0, 0}, {1e30f, 0, 0}}, RED, width, std::nullopt);
        far.add_line3d({{0, 0, -0.5f}, {-1e30f, 0, 1e30f}}, RED, width, std::nullopt);
        Plot near = front_view();
        near.add_line3d({{0, 0, 0}, {10, 0, 0}}, RED, width, std::nullopt);
        near.add_line3d({{0, 0, -0.5f}, {-10, 0, 9.5f}}, RED, width, std::nullopt);
        const Framebuffer a = vexlor_testing::render(far, 400, 300);
        const Framebuffer b = vexlor_testing::render(near, 400, 300);
        EXPECT_TRUE(a.is_drawn(399, 150));
        EXPECT_EQ(a.rgba(), b.rgba());
    }
}

// A line far wider than the frame covers all of it, in bounded time, also
// when its far end projects ~1e32 pixels away (every disc near the frame
// covers the frame, so the far part adds nothing). A width that is not a
// number draws the thinnest discs, also along such a line.
TEST(Render3d, ExtremeLineWidthsFromFarAway) {
    struct Case {
        const char* name;
        float width;
        bool covers;
    };
    const Case cases[] = {
        {"1e10", 1e10f, true},
        {"largest f32", std::numeric_limits<float>::max(), true},
        {"infinity", std::numeric_limits<float>::infinity(), true},
        {"NaN", std::numeric_limits<float>::quiet_NaN(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot far = front_view();
        // Off the pixel corners, where the thinnest discs would draw nothing.
        far.add_line3d({{0.0037f, 0, 0.013f}, {1e30f, 0, 0.013f}}, RED, c.width, std::nullopt);
        Plot near = front_view();
        near.add_line3d({{0.0037f, 0, 0.013f}, {10, 0, 0.013f}}, RED, c.width, std::nullopt);
        const Framebuffer a = vexlor_testing::render(far, 160, 120);
        EXPECT_EQ(std::all_of(a.drawn().begin(), a.drawn().end(), [](std::uint8_t d) { return d != 0; }), c.covers);
        EXPECT_GT(drawn_in_column(a, 159), 0u);  // the line reaches the right edge
        // Thin discs show where the cut far line's samples fall; covering ones do not.
        if (c.covers) {
            EXPECT_EQ(a.rgba(), vexlor_testing::render(near, 160, 120).rgba());
        }
    }
}

// Wide discs are worked out row by row, nearest first, writing only what no
// disc of the run took before: the same pixels and depths, also over
// earlier drawing at depths on either side of the run's, in a clip, and for
// runs whose depth rises or falls along them.
TEST(Render3d, DiscRunVisitsOnlyVisibleSamplesButDrawsTheSamePixels) {
    struct Case {
        const char* name;
        P3 a, b;
        float r;
        std::optional<float> fixed;
        bool clipped = false;
    };
    const Case cases[] = {
        {"crossing", {-3000.5f, -2000.25f, 0.0f}, {5000.0f, 900.0f, 1.0f}, 1.5f, std::nullopt},
        {"entering", {50.3f, 60.7f, -1.0f}, {-9000.0f, 20000.0f, 1.0f}, 2.0f, std::nullopt},
        {"inside", {10.0f, 10.0f, 0.0f}, {150.0f, 90.0f, 0.0f}, 1.0f, -5.0f},
        {"passing by", {-1000.0f, -50.0f, 0.0f}, {1000.0f, -48.0f, 0.0f}, 3.0f, std::nullopt},
        {"vertical", {100.0f, -7000.0f, 0.0f}, {100.0f, 7000.0f, 1.0f}, 0.4f, std::nullopt},
        {"wide, depth rising", {-40.3f, 20.7f, 0.0f}, {240.0f, 75.2f, 1.0f}, 30.5f, std::nullopt},
        {"wide, depth falling", {230.1f, -10.4f, 1.0f}, {-25.0f, 110.6f, 0.0f}, 44.0f, std::nullopt},
        {"wide and steep", {97.3f, -60.0f, 0.2f}, {103.9f, 170.0f, 0.9f}, 25.0f, std::nullopt},
        {"wider than the frame", {-300.0f, 40.2f, 0.9f}, {500.0f, 60.8f, 0.1f}, 250.0f, std::nullopt},
        {"wide at a fixed depth", {20.0f, 30.0f, 0.0f}, {180.0f, 70.0f, 1.0f}, 18.0f, 0.5f},
        {"wide in a clip", {-20.0f, 50.5f, 0.0f}, {220.0f, 49.5f, 1.0f}, 35.0f, std::nullopt, true},
        {"wide, one sample", {100.5f, 50.5f, 0.4f}, {100.5f, 50.5f, 0.6f}, 20.0f, std::nullopt},
    };
    // Earlier drawing for the run to go over or behind: discs of another
    // colour at depths around the run's.
    const auto background = [](Framebuffer& fb) {
        constexpr Rgb OTHER{20, 90, 200};
        for (int k = 0; k < 12; ++k) {
            fb.disc(static_cast<float>(17 * k % 200), static_cast<float>(29 * k % 100),
                    -0.2f + 0.12f * static_cast<float>(k), 23.0f, OTHER);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Framebuffer got(200, 100);
        background(got);
        if (c.clipped) got.clip = ClipRect{30, 10, 170, 80};
        disc_run(got, c.a, c.b, c.r, RED, c.fixed);
        // Reference: every sample of the whole segment.
        Framebuffer want(200, 100);
        background(want);
        if (c.clipped) want.clip = ClipRect{30, 10, 170, 80};
        const float dx = c.b[0] - c.a[0], dy = c.b[1] - c.a[1], dz = c.b[2] - c.a[2];
        const float nf = std::max(1.0f, std::ceil(std::max(std::fabs(dx), std::fabs(dy))));
        for (std::int64_t i = 0; i <= static_cast<std::int64_t>(nf); ++i) {
            const float t = static_cast<float>(i) / nf;
            want.disc(c.a[0] + t * dx, c.a[1] + t * dy, c.fixed ? *c.fixed : c.a[2] + t * dz, c.r, RED);
        }
        EXPECT_EQ(got.rgba(), want.rgba());
        EXPECT_TRUE(std::equal(got.depth().begin(), got.depth().end(), want.depth().begin()));
    }
}

// A line's segments drawn disc by disc, every sample of each (the cap of
// the radius aside): the reference for lines wide enough to be drawn by
// rows, and for lines wider than the frame, whose segments become fills.
TEST(Render3d, WideLinesDrawWhatEveryDiscOfEverySegmentDraws) {
    struct Case {
        const char* name;
        std::vector<P3> points;
        float width;
        bool clipped = false;
    };
    const Case cases[] = {
        {"wider than the frame, depth up and down",
         {{-0.5f, 0.2f, 0.1f}, {0.3f, -0.4f, -0.2f}, {0.1f, 0.6f, 0.4f}, {-0.2f, 0.1f, -0.5f}, {0.6f, -0.9f, 0.3f}},
         1e10f},
        {"wider than the frame, entering from outside",
         {{-6.0f, 0.9f, 4.0f}, {0.2f, -0.3f, 0.1f}, {0.3f, 0.8f, 0.2f}},
         1e10f},
        {"wider than the frame, in a clip",
         {{-0.5f, 0.2f, 0.1f}, {0.3f, -0.4f, -0.2f}, {0.1f, 0.6f, 0.4f}},
         1e10f,
         true},
        {"wide", {{-0.9f, 0.2f, -0.8f}, {0.4f, -0.1f, 0.3f}, {0.8f, 0.9f, 0.6f}, {-0.3f, 0.0f, 0.9f}}, 60.0f},
    };
    constexpr Rgb OTHER{20, 90, 200};
    const auto background = [&](Framebuffer& fb) {
        for (int k = 0; k < 12; ++k) {
            fb.disc(static_cast<float>(37 * k % 240), static_cast<float>(29 * k % 160),
                    -2.0f + 0.4f * static_cast<float>(k), 40.0f, OTHER);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p = front_view();
        p.add_line3d(c.points, RED, c.width, std::nullopt);
        for (const unsigned bands : {1u, 3u}) {
            SCOPED_TRACE(bands);
            Scene3d sc = make_scene3d(p, 240, 160, 1.0);
            Framebuffer got(240, 160);
            background(got);
            if (c.clipped) got.clip = ClipRect{20, 30, 200, 120};
            draw_traces3d(got, sc, p, bands);

            Framebuffer want(240, 160);
            background(want);
            if (c.clipped) want.clip = ClipRect{20, 30, 200, 120};
            const float r = std::min(c.width * 0.5f * sc.ms, 2.0f * (240 + 160) + 8.0f);
            for (std::size_t k = 0; k + 1 < c.points.size(); ++k) {
                const P3 a = sc.proj.project(c.points[k]), b = sc.proj.project(c.points[k + 1]);
                const Rgb col = sc.fade(RED, (a[2] + b[2]) * 0.5f);
                const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
                const float nf = std::max(1.0f, std::ceil(std::max(std::fabs(dx), std::fabs(dy))));
                for (std::int64_t i = 0; i <= static_cast<std::int64_t>(nf); ++i) {
                    const float t = static_cast<float>(i) / nf;
                    want.disc(a[0] + t * dx, a[1] + t * dy, a[2] + t * dz, r, col);
                }
            }
            EXPECT_EQ(got.rgba(), want.rgba());
            EXPECT_TRUE(std::equal(got.depth().begin(), got.depth().end(), want.depth().begin()));
        }
    }
}

TEST(Render3d, FloorUnderSurfaces) {
    struct Case {
        const char* name;
        std::vector<float> zs;
        bool show_box;
        bool visible;
        float fz;  // expected floor height; NaN: no floor
    };
    const Case cases[] = {
        {"flat surface: 0.15 x the larger of the x and y extents below", {1, 1, 1, 1}, true, true, 1 - 0.15f * 2},
        {"half the z extent below the lowest point", {0, 1, 1, 2}, true, true, -1.0f},
        {"no box, no floor", {0, 1, 1, 2}, false, true, NaN},
        {"hidden surface, no floor", {0, 1, 1, 2}, true, false, NaN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p;
        p.camera.zoom = 0.5;  // keep the floor inside the frame
        p.show_box = c.show_box;
        const std::size_t h = p.add_surface3d({0, 2}, {0, 1}, c.zs, RED, std::nullopt, false, std::nullopt);
        ASSERT_TRUE(p.set_visible(h, c.visible).has_value());
        const Framebuffer fb = vexlor_testing::render(p, 640, 480);
        const Projector pr = projector(p, 640, 480, 1.0);
        // The floor's two front corners (line ends, so exactly on the rounded projection).
        const float fz = std::isnan(c.fz) ? pr.lo[2] - (pr.hi[2] - pr.lo[2]) * 0.5f : c.fz;
        for (const P3 pt : {P3{pr.lo[0], pr.lo[1], fz}, P3{pr.hi[0], pr.lo[1], fz}}) {
            const P3 q = pr.project(pt);
            const std::int32_t x = round_i32(q[0]), y = round_i32(q[1]);
            ASSERT_TRUE(x >= 0 && y >= 0 && x < 640 && y < 480);
            if (std::isnan(c.fz)) {
                EXPECT_FALSE(fb.is_drawn(static_cast<std::size_t>(x), static_cast<std::size_t>(y)));
            } else {
                EXPECT_EQ(fb.pixel(static_cast<std::size_t>(x), static_cast<std::size_t>(y)), BOX_COLOR);
            }
        }
    }
}

TEST(Render3d, LegendOfTheWholeFrameAtTheFramesTextScale) {
    struct Case {
        const char* name;
        std::size_t w, h;
        double scale;
        std::int32_t s;
    };
    const Case cases[] = {
        {"h 300: scale 1", 400, 300, 1.0, 1},
        {"h 720: scale 3", 1280, 720, 1.0, 3},
        {"the same frame at half resolution: scale 2", 640, 360, 0.5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p = front_view();
        p.add_scatter3d({{0, 0, 0}}, RED, 3.0f, "points");
        p.add_scatter2d({1}, {1}, RED, 3.0f, "2D series", YAxis::Y);  // 2D rows have no place in a 3D legend
        const Framebuffer fb = vexlor_testing::render(p, c.w, c.h, c.scale);
        const auto box = legend_box(p, {.x0 = 0,
                                        .x1 = static_cast<std::int32_t>(c.w) - 1,
                                        .y0 = 0,
                                        .y1 = static_cast<std::int32_t>(c.h) - 1,
                                        .scale = c.s,
                                        .frame_3d = true});
        ASSERT_TRUE(box.has_value());
        ASSERT_EQ(box->rows.size(), 1u);
        // The panel's middle is drawn in front of everything, and nothing of the
        // legend lies outside the panel.
        EXPECT_EQ(fb.depth_at(static_cast<std::size_t>((box->x0 + box->x1) / 2),
                              static_cast<std::size_t>((box->y0 + box->y1) / 2)),
                  FRONT_DEPTH);
        for (std::size_t y = 0; y < fb.height(); ++y) {
            for (std::size_t x = 0; x < fb.width(); ++x) {
                const bool inside = static_cast<std::int32_t>(x) >= box->x0 &&
                                    static_cast<std::int32_t>(x) <= box->x1 &&
                                    static_cast<std::int32_t>(y) >= box->y0 && static_cast<std::int32_t>(y) <= box->y1;
                if (fb.depth_at(x, y) == FRONT_DEPTH) {
                    ASSERT_TRUE(inside) << x << "," << y;
                }
            }
        }
    }
}

}  // namespace
}  // namespace vexlor_core
