// Frames drawn into caller-owned storage, and the frame geometry that
// drawing, picking and the view operations share: each must give exactly
// what the self-contained forms (render_at, the operations taking a frame
// size) give.
#include "vexlor_core/frame_geometry.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vexlor_core/draw2d.hpp"
#include "vexlor_core/framebuffer.hpp"
#include "vexlor_core/interact.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/render.hpp"
#include "vexlor_testing/render.hpp"

namespace vexlor_core {
namespace {

constexpr std::size_t W = 640, H = 400;

// Two 201-point lines share x 0..200 (the first cycles 0..8, the second 5..8); the range slider is
// on and the x window narrowed to 50..120, so the layout carries a slider and the window has room
// to pan, zoom and drag either way.
Plot lines_with_slider() {
    Plot p;
    std::vector<float> xs, a, b;
    for (int i = 0; i <= 200; ++i) {
        xs.push_back(static_cast<float>(i));
        a.push_back(static_cast<float>(i % 9));
        b.push_back(static_cast<float>(i % 4) + 5.0f);
    }
    p.add_line2d(xs, a, Rgb{200, 80, 40}, 2.0f, std::string("alpha"), YAxis::Y);
    p.add_line2d(xs, b, Rgb{40, 80, 200}, 2.0f, std::string("beta"), YAxis::Y);
    p.range_slider = true;
    p.x_window = Window{50.0, 120.0};
    return p;
}

// Four nodes on the corners of a 10 by 10 square joined as the path 0-1-2-3; node 2 exists, so the
// drag-node operation below has a node to move.
Plot graph() {
    Plot p;
    p.add_graph2d({{0.0f, 0.0f}, {10.0f, 0.0f}, {10.0f, 10.0f}, {0.0f, 10.0f}}, {"a", "bb", "ccc", "d"},
                  {Rgb{200, 0, 0}, Rgb{0, 200, 0}, Rgb{0, 0, 200}, Rgb{90, 90, 90}}, {{0, 1}, {1, 2}, {2, 3}}, true,
                  std::nullopt, std::nullopt, std::nullopt, std::string("g"));
    return p;
}

// Fifty points with x cycling 0..6, y cycling 0..4 and z rising by 0.1; the only 3D fixture, so
// its geometry reports frame_3d and a 3D legend.
Plot cloud() {
    Plot p;
    std::vector<P3> pts;
    for (int i = 0; i < 50; ++i)
        pts.push_back({static_cast<float>(i % 7), static_cast<float>(i % 5), static_cast<float>(i) * 0.1f});
    p.add_scatter3d(std::move(pts), Rgb{250, 250, 250}, 3.0f, std::string("cloud"));
    return p;
}

// The sizes are asserted first because each std::equal reads want over got's length; colour, depth
// and the drawn mask must all match, and got must carry no clip rectangle.
void expect_same_pixels(const Framebuffer& got, const Framebuffer& want) {
    ASSERT_EQ(got.width(), want.width());
    ASSERT_EQ(got.height(), want.height());
    EXPECT_TRUE(std::equal(got.color().begin(), got.color().end(), want.color().begin()));
    EXPECT_TRUE(std::equal(got.depth().begin(), got.depth().end(), want.depth().begin()));
    EXPECT_TRUE(std::equal(got.drawn().begin(), got.drawn().end(), want.drawn().begin()));
    EXPECT_FALSE(got.clip);
}

// The frame is dirtied with a fill at depth -5 and a clip; each reset, to the same size, smaller,
// larger or 0x0, must equal a newly constructed frame, clip included.
TEST(FrameStorage, ResetGivesAFreshFrame) {
    Framebuffer fb(30, 20);
    fb.rect_fill(0, 0, 29, 19, Rgb{9, 9, 9}, -5.0f);
    fb.clip = ClipRect{1, 1, 2, 2};
    for (const auto& [w, h] : std::vector<std::pair<std::size_t, std::size_t>>{{30, 20}, {8, 3}, {50, 40}, {0, 0}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        fb.reset(w, h);
        expect_same_pixels(fb, Framebuffer(w, h));
    }
}

// A frame that outlives everything else in the process (sanitizer builds
// check that dropping it at exit is clean).
const Framebuffer& static_frame() {
    // Built once, on the first call, by the lambda; the disc of radius 6 centred at (20, 20) makes
    // that pixel drawn.
    static const Framebuffer kept = [] {
        Framebuffer fb(64, 48);
        fb.disc(20.0f, 20.0f, 0.0f, 6.0f, Rgb{1, 2, 3});
        return fb;
    }();
    return kept;
}

TEST(FrameStorage, AStaticFrameStaysUsable) {
    EXPECT_TRUE(static_frame().is_drawn(20, 20));
    // Four bytes per pixel: 64 x 48 x 4 = 12288.
    EXPECT_EQ(static_frame().rgba().size(), 64u * 48u * 4u);
}

TEST(FrameStorage, RenderIntoAReusedFrameMatchesRenderAt) {
    struct Case {
        std::string name;
        std::function<Plot()> make;
        double scale;
    };
    const std::vector<Case> cases = {
        {"2D lines with slider and crosshair",
         [] {
             Plot p = lines_with_slider();
             // A crosshair at x 300 makes the render_at pass draw it over the frame.
             p.hover2d = 300.0f;
             return p;
         },
         1.0},
        {"2D graph", graph, 1.0},
        {"3D cloud at a reduced scale", cloud, 0.5},
        {"no trace at all", [] { return Plot{}; }, 1.0},
    };
    // One framebuffer through every case and size, larger and smaller in turn,
    // dirty from the frame before.
    Framebuffer fb(1, 1);
    for (const Case& c : cases) {
        const Plot p = c.make();
        for (const auto& [w, h] :
             std::vector<std::pair<std::size_t, std::size_t>>{{W, H}, {200, 120}, {W + 7, H + 3}}) {
            SCOPED_TRACE(c.name + " " + std::to_string(w) + "x" + std::to_string(h));
            render_at(p, fb, w, h, c.scale);
            // The reused frame must equal a render into fresh storage at the same size and scale.
            expect_same_pixels(fb, vexlor_testing::render(p, w, h, c.scale));
        }
    }
}

// The base frame is drawn once from the geometry; each crosshair is then layered onto a copy of
// it, and must equal a full render with that hover, so hovering needs no redraw of the plot.
TEST(FrameStorage, CrosshairOverTheBaseFrameMatchesTheFullPass) {
    Plot p = lines_with_slider();
    const FrameGeometry g = frame_geometry(p, W, H);
    Framebuffer base(1, 1);
    render_2d_into(p, base, g, false);
    // The reference render must see no hover, matching the base pass.
    p.hover2d.reset();
    expect_same_pixels(base, vexlor_testing::render(p, W, H));
    for (const float x : {100.0f, 320.5f, 600.0f}) {
        SCOPED_TRACE(x);
        p.hover2d = x;
        // A copy per crosshair, so each one starts from the uncrossed base and earlier crosshairs
        // do not pile up.
        Framebuffer fb = base;
        draw_crosshair(p, fb, g);
        expect_same_pixels(fb, vexlor_testing::render(p, W, H));
    }
}

// The geometry must hold exactly what layout_2d, legend_box and legend_box_3d give when called on
// their own.
TEST(FrameGeometry, HoldsTheLayoutAndTheLegendOfTheFrame) {
    const Plot flat = lines_with_slider();
    const FrameGeometry g = frame_geometry(flat, W, H);
    const Layout2d l = layout_2d(flat, W, H);
    EXPECT_FALSE(g.frame_3d);
    EXPECT_EQ(g.layout.x0, l.x0);
    EXPECT_EQ(g.layout.y1, l.y1);
    EXPECT_EQ(g.layout.map.sx, l.map.sx);
    EXPECT_EQ(g.layout.x_labels, l.x_labels);
    ASSERT_TRUE(g.layout.slider);
    EXPECT_EQ(g.layout.slider->handle_x0, l.slider->handle_x0);
    const auto legend =
        legend_box(flat, {.x0 = l.x0, .x1 = l.x1, .y0 = l.y0, .y1 = l.y1, .scale = static_cast<std::int32_t>(l.scale)});
    ASSERT_TRUE(g.legend && legend);
    EXPECT_EQ(g.legend->x0, legend->x0);
    EXPECT_EQ(g.legend->y1, legend->y1);

    const Plot deep = cloud();
    const FrameGeometry g3 = frame_geometry(deep, W, H);
    EXPECT_TRUE(g3.frame_3d);
    const auto legend3 = legend_box_3d(deep, W, H);
    ASSERT_TRUE(g3.legend && legend3);
    EXPECT_EQ(g3.legend->x1, legend3->x1);
    // The cloud plot has one trace, so one legend row.
    EXPECT_EQ(g3.legend->rows.size(), 1u);
}

// Every pixel operation answers the same from the geometry as from the size.
TEST(FrameGeometry, OperationsMatchTheirFrameSizeForms) {
    const std::vector<std::pair<std::string, std::function<Plot()>>> plots = {
        {"lines with slider", lines_with_slider}, {"graph", graph}, {"cloud", cloud}};
    for (const auto& [name, make] : plots) {
        const Plot p = make();
        const FrameGeometry g = frame_geometry(p, W, H);
        // Strides 37 and 41 from (3, 5) give 16 columns by 11 rows, 176 probe points per plot,
        // spread over the plot area, the legend and the slider.
        for (float y = 5.0f; y < H; y += 37.0f) {
            for (float x = 3.0f; x < W; x += 41.0f) {
                SCOPED_TRACE(name + " at " + std::to_string(x) + "," + std::to_string(y));
                // The geometry computed once is compared against one made fresh for each call, so
                // reusing a geometry must not change any answer.
                EXPECT_EQ(pick(p, g, x, y, 20.0f), pick(p, frame_geometry(p, W, H), x, y, 20.0f));
                EXPECT_EQ(pick_edge(p, g, x, y, 15.0f), pick_edge(p, frame_geometry(p, W, H), x, y, 15.0f));
                EXPECT_EQ(pick_element(p, g, x, y, 20.0f, 15.0f),
                          pick_element(p, frame_geometry(p, W, H), x, y, 20.0f, 15.0f));
                EXPECT_EQ(legend_hit(p, g, x, y), legend_hit(p, frame_geometry(p, W, H), x, y));
                EXPECT_EQ(range_slider_hit(p, g, x, y, 6.0f), range_slider_hit(p, frame_geometry(p, W, H), x, y, 6.0f));
            }
        }
        // The changing operations, each on two copies of the plot.
        const std::vector<std::pair<std::string, std::function<bool(Plot&, const FrameGeometry*)>>> ops = {
            {"pan",
             [](Plot& q, const FrameGeometry* fg) {
                 // Without a geometry, the operation gets one built from the plot it is about to
                 // change.
                 return fg ? pan_x_window(q, *fg, 30.0f) : pan_x_window(q, frame_geometry(q, W, H), 30.0f);
             }},
            {"zoom",
             [](Plot& q, const FrameGeometry* fg) {
                 return fg ? zoom_x_window(q, *fg, 200.0f, 1.5)
                           : zoom_x_window(q, frame_geometry(q, W, H), 200.0f, 1.5);
             }},
            {"jump",
             [](Plot& q, const FrameGeometry* fg) {
                 return fg ? jump_x_window(q, *fg, 100.0f) : jump_x_window(q, frame_geometry(q, W, H), 100.0f);
             }},
            {"drag handle",
             [](Plot& q, const FrameGeometry* fg) {
                 return fg ? drag_x_window(q, *fg, SliderPart::Left, -12.0f)
                           : drag_x_window(q, frame_geometry(q, W, H), SliderPart::Left, -12.0f);
             }},
            {"drag node",
             [](Plot& q, const FrameGeometry* fg) {
                 const auto moved =
                     fg ? drag_node(q, *fg, 2, 25.0f, -10.0f) : drag_node(q, frame_geometry(q, W, H), 2, 25.0f, -10.0f);
                 return moved.has_value();
             }},
        };
        for (const auto& [op, run] : ops) {
            SCOPED_TRACE(name + " " + op);
            // Each form gets its own clone, so the two changes cannot see each other; every plot
            // gets every operation, and the two forms must agree even where an operation does not
            // apply to that plot.
            Plot a = p.clone(), b = p.clone();
            // The geometry is taken before a changes, as a caller holding the frame's geometry
            // would have it.
            const FrameGeometry ga = frame_geometry(a, W, H);
            EXPECT_EQ(run(a, &ga), run(b, nullptr));
            EXPECT_EQ(a.x_window, b.x_window);
            EXPECT_EQ(a.camera, b.camera);
            // Both results are rendered, so any change that the window or camera checks miss still
            // shows in the pixels.
            expect_same_pixels(vexlor_testing::render(a, W, H), vexlor_testing::render(b, W, H));
        }
    }
}

}  // namespace
}  // namespace vexlor_core
