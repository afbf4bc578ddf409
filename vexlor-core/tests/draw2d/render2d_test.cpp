// The 2D pass as a whole: canvas, grid, the clipped traces in handle order,
// axis lines, and what hidden and muted series leave behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/numeric.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_testing/render.hpp"

namespace vexlor_core {
namespace {

constexpr Rgb INK_A{200, 10, 90};
constexpr Rgb INK_B{10, 200, 90};

// Fixes both axes to 0..10 so data coordinates map to predictable pixels whatever the series hold;
// with these bounds the tick tests below expect the first and last y ticks at 0 and 10, exactly on
// the rectangle's edges.
Plot ranged_plot() {
    Plot p;
    p.x_range = Window{0.0, 10.0};
    p.y_range = Window{0.0, 10.0};
    return p;
}

// Counts only the interior of the data rectangle (x0 and x1, y0 and y1 excluded) so frame and axis
// lines never add to the total; the is_drawn check keeps untouched pixels out even if their stored
// colour happens to equal c.
std::size_t count_colour(const Framebuffer& fb, Rgb c, const Layout2d& l) {
    std::size_t n = 0;
    for (std::int32_t y = l.y0 + 1; y < l.y1; ++y)
        for (std::int32_t x = l.x0 + 1; x < l.x1; ++x)
            if (fb.is_drawn(static_cast<std::size_t>(x), static_cast<std::size_t>(y)) &&
                fb.pixel(static_cast<std::size_t>(x), static_cast<std::size_t>(y)) == c)
                ++n;
    return n;
}

// Layout coordinates are signed, so callers must keep x and y non-negative before the cast to
// size_t.
Rgb at(const Framebuffer& fb, std::int32_t x, std::int32_t y) {
    return fb.pixel(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
}
bool drawn(const Framebuffer& fb, std::int32_t x, std::int32_t y) {
    return fb.is_drawn(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
}

// Without a canvas colour, untouched pixels stay undrawn; once canvas is set, every pixel must
// come out opaque and take the canvas colour where nothing else paints.
TEST(Render2d, CanvasDecidesTransparency) {
    Plot p = ranged_plot();
    p.add_line2d({1.0f, 9.0f}, {1.0f, 9.0f}, INK_A, 1.0f, std::nullopt, YAxis::Y);
    const Layout2d l = layout_2d(p, 400, 300);
    {
        const Framebuffer fb = vexlor_testing::render(p, 400, 300);
        EXPECT_FALSE(drawn(fb, l.x1 - 3, l.y0 + 3));  // an empty corner of the data area
        EXPECT_FALSE(drawn(fb, 399, 0));
    }
    p.canvas = Rgb{1, 2, 3};
    const Framebuffer fb = vexlor_testing::render(p, 400, 300);
    const auto rgba = fb.rgba();
    // The rgba buffer holds four bytes per pixel, so starting at index 3 and stepping by 4 visits
    // every alpha byte; i / 4 recovers the pixel index for the message.
    for (std::size_t i = 3; i < rgba.size(); i += 4) ASSERT_EQ(rgba[i], 255) << "pixel " << i / 4;
    EXPECT_EQ(at(fb, l.x1 - 3, l.y0 + 3), (Rgb{1, 2, 3}));
}

// An empty line series gives the plot something to render while leaving the grid and frame alone
// in the data area.
TEST(Render2d, GridRowsOnlyStrictlyInsideTheRectangle) {
    Plot p = ranged_plot();  // ticks 0..10 land exactly on the bottom and top edges
    p.add_line2d({}, {}, INK_A, 1.0f, std::nullopt, YAxis::Y);
    const Framebuffer fb = vexlor_testing::render(p, 400, 300);
    const Layout2d l = layout_2d(p, 400, 300);
    ASSERT_GE(l.y_ticks.size(), 3u);
    EXPECT_EQ(l.y_ticks.front(), 0.0);
    EXPECT_EQ(l.y_ticks.back(), 10.0);
    EXPECT_FALSE(drawn(fb, l.x0 + 5, l.y0));     // no grid on the top edge
    EXPECT_EQ(at(fb, l.x0 + 5, l.y1), p.frame);  // the bottom edge is the axis line
    // Index 0 and the last index are skipped because those ticks fall on the bottom and top edges,
    // where the axis line or nothing is drawn instead of grid.
    for (std::size_t i = 1; i + 1 < l.y_ticks.size(); ++i) {
        const std::int32_t py = round_i32(l.map.y_px(l.y_ticks[i]));
        EXPECT_EQ(at(fb, l.x0 + 1, py), p.grid);
        EXPECT_EQ(at(fb, l.x1, py), p.grid);  // grid runs to x1 (no right axis here)
        // The row just below stays undrawn, so each grid line is one pixel tall.
        EXPECT_FALSE(drawn(fb, l.x0 + 5, py + 1));
    }
}

TEST(Render2d, HiddenAndMutedSeriesLeaveNoPixelButTheFrameStays) {
    Plot p = ranged_plot();
    p.add_line2d({0.0f, 10.0f}, {5.0f, 5.0f}, INK_A, 3.0f, std::nullopt, YAxis::Y);
    p.add_scatter2d({5.0f}, {5.0f}, INK_B, 4.0f, std::nullopt, YAxis::Y);
    const Layout2d l = layout_2d(p, 400, 300);
    {
        const Framebuffer fb = vexlor_testing::render(p, 400, 300);
        EXPECT_GT(count_colour(fb, INK_A, l), 0u);
        EXPECT_GT(count_colour(fb, INK_B, l), 0u);
    }
    // Handles 0 and 1 follow insertion order: the line is hidden and the scatter muted, and both
    // calls must report success.
    ASSERT_TRUE(p.set_visible(0, false).has_value());
    ASSERT_TRUE(p.toggle_muted(1).has_value());
    const Framebuffer fb = vexlor_testing::render(p, 400, 300);
    EXPECT_EQ(count_colour(fb, INK_A, l), 0u);
    EXPECT_EQ(count_colour(fb, INK_B, l), 0u);
    // Frame and interior grid survive after both series stop painting.
    EXPECT_EQ(at(fb, l.x0, (l.y0 + l.y1) / 2), p.frame);
    EXPECT_EQ(at(fb, l.x0 + 1, round_i32(l.map.y_px(l.y_ticks[1]))), p.grid);
}

TEST(Render2d, AxisLines) {
    // axes is the expected left and bottom frame lines; right is the expected right frame line,
    // set only in the y2 case.
    struct Case {
        const char* name;
        std::optional<bool> show_axes;
        bool graph_only, mute_line, y2;
        bool axes, right;
    };
    const Case cases[] = {
        {"automatic with a line", std::nullopt, false, false, false, true, false},
        {"automatic with graphs only", std::nullopt, true, false, false, false, false},
        {"graph and a line", std::nullopt, false, false, false, true, false},
        {"graph and a muted line", std::nullopt, false, true, false, false, false},
        {"forced off", false, false, false, false, false, false},
        {"forced on over graphs", true, true, false, false, true, false},
        {"a y2 series adds the right axis", std::nullopt, false, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p = ranged_plot();
        p.show_axes = c.show_axes;
        // A graph is added in every case, and the line only when graph_only is false, so the cases
        // separate what graphs and lines alone decide.
        p.add_graph2d({{2.0f, 2.0f}}, {"n"}, {}, {}, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        if (!c.graph_only) {
            const auto h =
                p.add_line2d({1.0f, 2.0f}, {1.0f, 2.0f}, INK_A, 1.0f, std::nullopt, c.y2 ? YAxis::Y2 : YAxis::Y);
            if (c.mute_line) {
                ASSERT_TRUE(p.toggle_muted(h).has_value());
            }
        }
        const Framebuffer fb = vexlor_testing::render(p, 400, 300);
        const Layout2d l = layout_2d(p, 400, 300);
        const std::int32_t my = (l.y0 + l.y1) / 2, mx = (l.x0 + l.x1) / 2;
        // Requiring drawn as well as the frame colour stops an undrawn pixel from passing the
        // check.
        EXPECT_EQ(drawn(fb, l.x0, my) && at(fb, l.x0, my) == p.frame, c.axes);
        EXPECT_EQ(drawn(fb, mx, l.y1) && at(fb, mx, l.y1) == p.frame, c.axes);
        EXPECT_EQ(drawn(fb, l.x1, my) && at(fb, l.x1, my) == p.frame, c.right);
    }
}

TEST(Render2d, LaterSeriesDrawOnTop) {
    Plot p = ranged_plot();
    p.add_scatter2d({5.0f}, {5.0f}, INK_A, 6.0f, std::nullopt, YAxis::Y);
    p.add_scatter2d({5.0f}, {5.0f}, INK_B, 3.0f, std::nullopt, YAxis::Y);
    const Framebuffer fb = vexlor_testing::render(p, 400, 300);
    const Layout2d l = layout_2d(p, 400, 300);
    const std::int32_t cx = static_cast<std::int32_t>(l.map.x_px(5.0)), cy = static_cast<std::int32_t>(l.map.y_px(5.0));
    // The scatter added second paints over the centre of the first.
    EXPECT_EQ(at(fb, cx, cy), INK_B);
    EXPECT_EQ(at(fb, cx + 4, cy), INK_A);  // beyond the small disc, inside the big one
}

// A 0 by 0 request with a title, a named series and a range slider still yields a 1 by 1
// framebuffer.
TEST(Render2d, ZeroSizedFrameIsOnePixel) {
    Plot p = ranged_plot();
    p.add_line2d({0.0f, 10.0f}, {0.0f, 10.0f}, INK_A, 1.0f, std::string("a"), YAxis::Y);
    p.title = "t";
    p.range_slider = true;
    const Framebuffer fb = vexlor_testing::render(p, 0, 0);
    EXPECT_EQ(fb.width(), 1u);
    EXPECT_EQ(fb.height(), 1u);
}

}  // namespace
}  // namespace vexlor_core
