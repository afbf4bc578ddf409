// Tick labels, titles and the range-slider strip of the 2D frame. Labels are
// placed at text scale 1, where the bitmap face makes every glyph's extent
// exact: "8" fills its 5 x 7 cell.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "draw2d/render2d_detail.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/numeric.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/stats.hpp"
#include "vexlor_testing/render.hpp"

namespace vexlor_core {
namespace {

struct BBox {
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    bool empty() const { return x0 > x1; }
};

// Scans the whole frame and keeps only pixels that are both drawn and exactly `c`, so an undrawn
// pixel that happens to hold the same colour is ignored. Each hit widens the box on both axes, so
// a single match gives a 1 x 1 box; with no match the box stays inverted and reports empty.
BBox bbox_of(const Framebuffer& fb, Rgb c) {
    BBox b;
    for (std::size_t y = 0; y < fb.height(); ++y)
        for (std::size_t x = 0; x < fb.width(); ++x)
            if (fb.is_drawn(x, y) && fb.pixel(x, y) == c) {
                b.x0 = std::min(b.x0, static_cast<int>(x)), b.x1 = std::max(b.x1, static_cast<int>(x));
                b.y0 = std::min(b.y0, static_cast<int>(y)), b.y1 = std::max(b.y1, static_cast<int>(y));
            }
    return b;
}

// A 200 x 140 frame at scale 1 whose maps are the identity in x and
// y = 100 - value, with the plot rectangle 40..179 x 10..100.
Layout2d plain_layout() {
    Layout2d l;
    l.scale = 1;
    l.x0 = 40, l.x1 = 179, l.y0 = 10, l.y1 = 100;
    // With sy = -1 and oy = 100, value 50 maps to row 50 and value 0 to row 100, the rectangle's
    // bottom edge. The secondary maps are copies of this one, so ticks on any axis land on the
    // same rows.
    l.map.sx = 1.0, l.map.ox = 0.0, l.map.sy = -1.0, l.map.oy = 100.0;
    l.map_y2 = l.map_y3 = l.map;
    return l;
}

// "88" is 12 px wide at scale 1. A tick at 100 centres it at 100 - 6 = 94. In a frame 182 wide, a
// tick at 178 would span columns 172..183 and overrun the last column, 181, so the label is pushed
// back to end there and starts at 170. Ticks at 39 and 180 lie outside the columns 40..179 and
// draw nothing.
TEST(AxisLabels, XLabelsCentreOnTheirTicksInsideTheFrame) {
    struct Case {
        const char* name;
        std::size_t frame_w;
        double tick;
        int left;  // expected left edge of "88" (12 px wide)
        bool drawn;
    };
    const Case cases[] = {
        {"centred", 200, 100.0, 100 - 6, true},
        {"pushed back to end at the frame's right edge", 182, 178.0, 182 - 12, true},
        {"left of the rectangle", 200, 39.0, 0, false},
        {"right of the rectangle", 200, 180.0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p;
        Layout2d l = plain_layout();
        l.x_ticks = {c.tick};
        l.x_labels = {"88"};
        Framebuffer fb(c.frame_w, 140);
        detail::draw_axis_labels(p, fb, l);
        const BBox b = bbox_of(fb, p.ink);
        // ASSERT ends the whole test, so a missing or unexpected label stops before the INT_MAX
        // fields of an empty box are compared.
        ASSERT_EQ(!b.empty(), c.drawn);
        if (!c.drawn) continue;
        EXPECT_EQ(b.x0, c.left);
        EXPECT_EQ(b.y0, 100 + 5);  // y1 + 5s
    }
}

// "8888" is 24 px wide, so centring it on tick 2 would start at 2 - 12 = -10. The label is clamped
// to begin at column 0 instead.
TEST(AxisLabels, XLabelAtTheLeftEdgeStartsAtZero) {
    Plot p;
    Layout2d l = plain_layout();
    l.x0 = 0;
    l.x_ticks = {2.0};
    l.x_labels = {"8888"};
    Framebuffer fb(200, 140);
    detail::draw_axis_labels(p, fb, l);
    EXPECT_EQ(bbox_of(fb, p.ink).x0, 0);
}

// Y labels end 5 px left of x0 = 40, so "88" starts at 40 - 5 - 12 = 23. Ten eights (60 px) would
// start at -25 and are clamped to 0. Tick 0 maps to row 100, still inside the rectangle; ticks -1
// and 91 map to rows 101 and 9, just outside rows 10..100.
TEST(AxisLabels, YLabelsSitLeftOfTheRectangle) {
    struct Case {
        const char* name;
        std::string text;
        double tick;
        int left;
        bool drawn;
    };
    const Case cases[] = {
        {"beside the axis", "88", 50.0, 40 - 5 - 12, true},
        {"too wide starts at zero", std::string(10, '8'), 50.0, 0, true},
        {"on the bottom edge", "8", 0.0, 40 - 5 - 6, true},
        {"below the rectangle", "8", -1.0, 0, false},
        {"above the rectangle", "8", 91.0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p;
        Layout2d l = plain_layout();
        l.y_ticks = {c.tick};
        l.y_labels = {c.text};
        Framebuffer fb(200, 140);
        detail::draw_axis_labels(p, fb, l);
        const BBox b = bbox_of(fb, p.ink);
        ASSERT_EQ(!b.empty(), c.drawn);
        if (!c.drawn) continue;
        EXPECT_EQ(b.x0, c.left);
        // Labels are centred on their tick row: for tick 50 the row is 50, and the 7-row glyph's
        // top is 50 - 3 = 47.
        EXPECT_EQ(b.y0, round_i32(100.0 - c.tick) - 3);  // p - floor(7s / 2)
    }
}

// The y2 labels take the colour of the first unmuted trace on Y2. Trace 0 is on Y and is passed
// over even though it is shown; with both Y2 traces muted the labels fall back to plain ink.
TEST(AxisLabels, SecondaryLabelsTakeTheirAxisColour) {
    constexpr Rgb FIRST{200, 10, 10}, SECOND{10, 200, 10};
    struct Case {
        const char* name;
        bool mute_first, mute_second;
        Rgb want;
    };
    for (const Case& c : {Case{"first shown trace on y2", false, false, FIRST},
                          Case{"the next one when the first is muted", true, false, SECOND},
                          Case{"ink when none is shown", true, true, Plot{}.ink}}) {
        SCOPED_TRACE(c.name);
        Plot p;
        p.add_line2d({0.0f}, {0.0f}, Rgb{1, 1, 1}, 1.0f, std::nullopt, YAxis::Y);
        p.add_line2d({0.0f}, {0.0f}, FIRST, 1.0f, std::nullopt, YAxis::Y2);
        p.add_line2d({0.0f}, {0.0f}, SECOND, 1.0f, std::nullopt, YAxis::Y2);
        // `meta` follows trace order, so indices 1 and 2 are the FIRST and SECOND traces on Y2.
        if (c.mute_first) p.meta[1].muted = true;
        if (c.mute_second) p.meta[2].muted = true;
        Layout2d l = plain_layout();
        l.has_y2 = true;
        l.y2_label_dx = 5;
        l.y2_ticks = {50.0};
        l.y2_labels = {"8"};
        Framebuffer fb(200, 140);
        detail::draw_secondary_labels(p, fb, l);
        const BBox b = bbox_of(fb, c.want);
        ASSERT_FALSE(b.empty());
        // y2 labels start y2_label_dx past the rectangle's right edge: 179 + 5.
        EXPECT_EQ(b.x0, 179 + 5);
    }
}

// Titles draw in ink_bright. "88" is centred over the rectangle's middle column, (40 + 179) / 2 =
// 109, so it starts at 103. Its top sits at 3s below the frame top.
TEST(Titles, PlacesTitlesAndTheRotatedYTitle) {
    Plot p;
    Layout2d l = plain_layout();
    l.title = "88";
    Framebuffer fb(200, 140);
    detail::draw_titles(p, fb, l);
    BBox b = bbox_of(fb, p.ink_bright);
    EXPECT_EQ(b.x0, (40 + 179) / 2 - 6);
    EXPECT_EQ(b.y0, 3);  // 3s

    l.title.reset();
    // 40 eights are 240 px, wider than the 200 px frame, so the x title is clamped to start at
    // column 0.
    l.x_title = std::string(40, '8');  // wider than the frame: starts at 0
    Framebuffer fb2(200, 140);
    detail::draw_titles(p, fb2, l);
    b = bbox_of(fb2, p.ink_bright);
    EXPECT_EQ(b.x0, 0);
    EXPECT_EQ(b.y0, 100 + 15);  // y1 + 15s

    l.x_title.reset();
    // Rotated, glyph heights become widths, so the ink spans columns 3..9. The 12 px length
    // includes the gap after the last glyph, leaving 11 inked rows: from 61 up to 51 around the
    // centre row 55.
    l.y_title = "88";  // 12 px long, reading upwards from row (10 + 100) / 2 + 6
    Framebuffer fb3(200, 140);
    detail::draw_titles(p, fb3, l);
    b = bbox_of(fb3, p.ink_bright);
    EXPECT_EQ(b.x0, 3);
    EXPECT_EQ(b.x1, 3 + 6);
    EXPECT_EQ(b.y1, 55 + 6);
    EXPECT_EQ(b.y0, 55 + 6 - 10);
}

// ---- range-slider strip --------------------------------------------------------------

constexpr Rgb LINE{200, 100, 50};

// Integer arithmetic: each channel is multiplied by 2 before the truncating divide by 5, so LINE
// (200, 100, 50) dims to (80, 40, 20).
Rgb dim(Rgb c) {
    return Rgb{static_cast<std::uint8_t>(c.r * 2 / 5), static_cast<std::uint8_t>(c.g * 2 / 5),
               static_cast<std::uint8_t>(c.b * 2 / 5)};
}

// A flat line at value 5 across x 0..100, with fixed ranges, so the strip's map puts every sample
// on one row and a single pixel per column shows whether it is dimmed.
Plot strip_plot() {
    Plot p;
    p.range_slider = true;
    p.x_range = Window{0.0, 100.0};
    p.y_range = Window{0.0, 10.0};
    std::vector<float> xs, ys;
    for (int i = 0; i <= 100; ++i) xs.push_back(static_cast<float>(i)), ys.push_back(5.0f);
    p.add_line2d(xs, ys, LINE, 2.0f, std::nullopt, YAxis::Y);
    return p;
}

// With the window at 25..75, columns 20 px inside each strip end lie outside the window and must
// be dim, while the window's middle column is in full colour.
TEST(RangeSlider, DimOverviewFullColourWindowAndHandles) {
    Plot p = strip_plot();
    p.x_window = Window{25.0, 75.0};
    const Framebuffer fb = vexlor_testing::render(p, 800, 480);
    const Layout2d l = layout_2d(p, 800, 480);
    ASSERT_TRUE(l.slider);
    const SliderLayout& sl = *l.slider;
    const auto row = static_cast<std::size_t>(round_i32(sl.map.y_px(5.0)));
    const std::int32_t wl = round_i32(sl.handle_x0), wr = round_i32(sl.handle_x1);
    EXPECT_EQ(fb.pixel(static_cast<std::size_t>(sl.x0 + 20), row), dim(LINE));
    EXPECT_EQ(fb.pixel(static_cast<std::size_t>((wl + wr) / 2), row), LINE);
    EXPECT_EQ(fb.pixel(static_cast<std::size_t>(sl.x1 - 20), row), dim(LINE));
    // Handles: 2s wide, centred on each window edge, full strip height.
    for (const std::int32_t e : {wl, wr})
        for (const std::int32_t x : {e - 2, e + 1})
            for (const std::int32_t y : {sl.y0, sl.y1})
                EXPECT_EQ(fb.pixel(static_cast<std::size_t>(x), static_cast<std::size_t>(y)), p.ink_bright);
    // Column wl - 3 lies just past the handle's outer column wl - 2, so it must not be handle ink.
    EXPECT_NE(fb.pixel(static_cast<std::size_t>(wl - 3), static_cast<std::size_t>(sl.y0)), p.ink_bright);
    // Outline.
    EXPECT_EQ(fb.pixel(static_cast<std::size_t>(sl.x0), static_cast<std::size_t>((sl.y0 + sl.y1) / 2)), p.frame);
}

// With no window, the handles sit on the strip's ends and are cut to the half inside the strip:
// columns x0 and x0 + 1 carry ink, and x0 + 2 does not.
TEST(RangeSlider, WithoutWindowAllInColourAndHalfHandlesAtTheEnds) {
    const Plot p = strip_plot();
    const Framebuffer fb = vexlor_testing::render(p, 800, 480);
    const SliderLayout sl = *layout_2d(p, 800, 480).slider;
    const auto row = static_cast<std::size_t>(round_i32(sl.map.y_px(5.0)));
    EXPECT_EQ(fb.pixel(static_cast<std::size_t>(sl.x0 + 20), row), LINE);
    EXPECT_EQ(fb.pixel(static_cast<std::size_t>(sl.x1 - 20), row), LINE);
    // At the left end only the right half of the handle remains: s pixels.
    const auto mid = static_cast<std::size_t>((sl.y0 + sl.y1) / 2);
    EXPECT_EQ(fb.pixel(static_cast<std::size_t>(sl.x0), mid), p.ink_bright);
    EXPECT_EQ(fb.pixel(static_cast<std::size_t>(sl.x0 + 1), mid), p.ink_bright);
    EXPECT_NE(fb.pixel(static_cast<std::size_t>(sl.x0 + 2), mid), p.ink_bright);
}

// The only trace is muted, and the loops scan the interior without the outline. Neither the full
// nor the dimmed line colour may appear there.
TEST(RangeSlider, MutedSeriesAreAbsent) {
    Plot p = strip_plot();
    p.x_window = Window{25.0, 75.0};
    ASSERT_TRUE(p.toggle_muted(0).has_value());
    const Framebuffer fb = vexlor_testing::render(p, 800, 480);
    const SliderLayout sl = *layout_2d(p, 800, 480).slider;
    for (std::int32_t y = sl.y0 + 1; y < sl.y1; ++y)
        for (std::int32_t x = sl.x0 + 1; x < sl.x1; ++x) {
            const Rgb c = fb.pixel(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
            ASSERT_TRUE(c != LINE && c != dim(LINE)) << x << ", " << y;
        }
}

// The overview's bars are the rectangles of Plot::bar_geometry under every
// bar mode, with a muted series left out of the slots and stacks.
TEST(RangeSlider, OverviewBarsMatchBarGeometry) {
    // Four distinct colours, so any colour found outside the reference rectangles betrays a stray
    // bar. The bars mix negative heights with x positions that some traces skip, which exercises
    // stacking below zero and uneven slots; trace 1 is then muted.
    const Rgb colors[] = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {200, 200, 40}};
    for (const BarMode mode : {BarMode::Overlay, BarMode::Group, BarMode::Stack}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Plot p;
        p.range_slider = true;
        p.barmode = mode;
        p.add_bar2d_oriented({0, 1, 2, 3}, {1, -2, 3, 0.5f}, colors[0], Orientation::Vertical, {}, YAxis::Y);
        p.add_bar2d_oriented({0, 1, 2, 3}, {2, 2, -1, 1}, colors[1], Orientation::Vertical, {}, YAxis::Y);
        p.add_bar2d_oriented({0, 1, 3}, {1.5f, -1, 2}, colors[2], Orientation::Vertical, {}, YAxis::Y);
        p.add_bar2d_oriented({1, 2}, {4, 1}, colors[3], Orientation::Vertical, {}, YAxis::Y);
        ASSERT_TRUE(p.toggle_muted(1).has_value());
        const Framebuffer fb = vexlor_testing::render(p, 800, 480);
        const SliderLayout sl = *layout_2d(p, 800, 480).slider;

        Framebuffer ref(800, 480);
        // The reference is clipped to the strip's interior, so its rectangles are cut at the
        // outline.
        ref.clip = ClipRect{sl.x0 + 1, sl.y0 + 1, sl.x1 - 1, sl.y1 - 1};
        for (std::size_t h = 0; h < p.traces.size(); ++h) {
            if (!p.is_shown(h)) continue;
            const Bar2d& b = *p.traces[h].as<Bar2d>();
            // The half width comes from each trace's own xs. bar_geometry then places every bar
            // for the current bar mode, including slots and stacks.
            const double hw = bar_halfwidth(b.xs);
            for (std::size_t i = 0; i < b.xs.size(); ++i) {
                const auto [p0, p1, v0, v1] = p.bar_geometry(h, b.xs[i], b.heights[i], hw);
                // Reference rectangles go through the strip's own map, sl.map, not the plot's.
                ref.rect_fill(round_i32(sl.map.x_px(p0)), round_i32(sl.map.y_px(v0)), round_i32(sl.map.x_px(p1)),
                              round_i32(sl.map.y_px(v1)), b.color, 0.0f);
            }
        }
        // Inside the strip, clear of the window handles at its ends.
        const auto s = static_cast<std::int32_t>(layout_2d(p, 800, 480).scale);
        // The scan skips s + 1 columns at the left and s at the right, where the clamped half
        // handles are drawn.
        for (std::int32_t y = sl.y0 + 1; y < sl.y1; ++y)
            for (std::int32_t x = sl.x0 + s + 1; x < sl.x1 - s; ++x) {
                const auto ux = static_cast<std::size_t>(x), uy = static_cast<std::size_t>(y);
                // Inside a reference bar the colour must match exactly. Elsewhere none of the four
                // colours may show, including the muted trace's.
                if (ref.is_drawn(ux, uy)) {
                    ASSERT_EQ(fb.pixel(ux, uy), ref.pixel(ux, uy)) << x << ", " << y;
                } else {
                    for (const Rgb c : colors) ASSERT_NE(fb.pixel(ux, uy), c) << x << ", " << y;
                }
            }
    }
}

// A frame 159 px tall gets no slider. Drawing with the absent slider must leave no ink_bright
// pixel behind.
TEST(RangeSlider, NoStripInShortFrames) {
    const Plot p = strip_plot();
    EXPECT_FALSE(layout_2d(p, 400, 159).slider);
    Framebuffer fb(400, 159);
    detail::draw_range_slider(p, fb, layout_2d(p, 400, 159));  // nothing to draw
    EXPECT_TRUE(bbox_of(fb, p.ink_bright).empty());
}

}  // namespace
}  // namespace vexlor_core
