// Bars of the 2D pass: placement under the three bar modes, both
// orientations, missing values, huge bars, the x-window clamp, and the
// per-series geometry checked against Plot::bar_geometry bar by bar.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "fill2d_stage.hpp"
#include "vexlor_core/numeric.hpp"
#include "vexlor_core/stats.hpp"

namespace vexlor_core {
namespace {

using namespace fill2d_test;

constexpr Rgb INK3{40, 90, 250};

std::size_t add_bars(Plot& p, std::vector<float> xs, std::vector<float> hs, Rgb c,
                     Orientation o = Orientation::Vertical, YAxis axis = YAxis::Y) {
    return p.add_bar2d_oriented(std::move(xs), std::move(hs), c, o, std::nullopt, axis);
}

// Maps: x_px = 30 + 10 x, y_px = 80 - 5 y; the clip is (11, 6)-(108, 93).
TEST(Bars2d, OneSeriesPlacement) {
    struct Case {
        const char* name;
        std::vector<float> xs, hs;
        Orientation o;
        Pixels want;
    };
    const Case cases[] = {
        {"vertical", {1}, {2}, Orientation::Vertical, rect(36, 70, 44, 80)},
        {"negative height hangs below zero", {1}, {-2}, Orientation::Vertical, rect(36, 80, 44, 90)},
        // Half width 0.4 of the gap 1 between all finite positions; the NaN
        // height draws nothing and its neighbours keep their width.
        {"NaN height",
         {1, 2, 3},
         {2, NaNf, 4},
         Orientation::Vertical,
         unite(rect(36, 70, 44, 80), rect(56, 60, 64, 80))},
        // The infinite position leaves the gap 2 between 1 and 3: half width 0.8.
        {"infinite position",
         {1, INFf, 3},
         {2, 5, 4},
         Orientation::Vertical,
         unite(rect(32, 70, 48, 80), rect(52, 60, 68, 80))},
        {"horizontal: value along x, position along y", {2}, {5}, Orientation::Horizontal, rect(30, 68, 80, 72)},
        {"horizontal negative", {2}, {-1}, Orientation::Horizontal, rect(20, 68, 30, 72)},
        {"shorter heights list", {1, 2, 3}, {2}, Orientation::Vertical, rect(36, 70, 44, 80)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage st;
        add_bars(st.plot, c.xs, c.hs, INK, c.o);
        st.draw(0);
        EXPECT_EQ(pixels_of(st.fb, INK), c.want);
        EXPECT_EQ(drawn_pixels(st.fb), c.want);
    }
}

TEST(Bars2d, GroupModeSharesTheWidthInSlots) {
    Stage st;
    st.plot.barmode = BarMode::Group;
    add_bars(st.plot, {1}, {2}, INK);
    add_bars(st.plot, {1}, {4}, INK2);
    st.draw_all();
    // (0.6, 1.0) and (1.0, 1.4): the later series covers the shared column 40.
    EXPECT_EQ(pixels_of(st.fb, INK), rect(36, 70, 39, 80));
    EXPECT_EQ(pixels_of(st.fb, INK2), rect(40, 60, 44, 80));
}

TEST(Bars2d, GroupModeIgnoresHiddenAndOtherFamilies) {
    Stage st;
    st.plot.barmode = BarMode::Group;
    add_bars(st.plot, {1}, {2}, INK);
    add_bars(st.plot, {1}, {2}, INK3);
    add_bars(st.plot, {1}, {2}, INK3, Orientation::Horizontal);
    add_bars(st.plot, {1}, {4}, INK2);
    ASSERT_TRUE(st.plot.set_visible(1, false).value());
    st.draw(0);
    st.draw(3);
    EXPECT_EQ(pixels_of(st.fb, INK), rect(36, 70, 39, 80));
    EXPECT_EQ(pixels_of(st.fb, INK2), rect(40, 60, 44, 80));
}

TEST(Bars2d, StackModeGrowsAwayFromZeroPerSign) {
    Stage st;
    st.plot.barmode = BarMode::Stack;
    add_bars(st.plot, {2}, {3}, INK);
    add_bars(st.plot, {2}, {-1}, INK2);
    add_bars(st.plot, {2}, {2}, INK3);
    st.draw_all();
    EXPECT_EQ(pixels_of(st.fb, INK), rect(46, 66, 54, 79));   // (0, 3), row 80 under the next
    EXPECT_EQ(pixels_of(st.fb, INK2), rect(46, 80, 54, 85));  // (-1, 0)
    EXPECT_EQ(pixels_of(st.fb, INK3), rect(46, 55, 54, 65));  // (3, 5)
}

// Without a window a bar is not clamped: the fill is cut to the clip.
TEST(Bars2d, HugeBarIsCutToTheClip) {
    Stage st;
    add_bars(st.plot, {1}, {1e30f}, INK);
    add_bars(st.plot, {1}, {-1e30f}, INK2, Orientation::Horizontal);
    st.draw_all();
    EXPECT_EQ(pixels_of(st.fb, INK), rect(36, 6, 44, 80));
    EXPECT_EQ(pixels_of(st.fb, INK2), rect(11, 73, 30, 77));
}

// With a window, bars are clamped to one pixel beyond the plot rectangle
// (visible here because this frame has no clip) and bars beyond it skipped.
TEST(Bars2d, WindowClampsToTheWidenedRectangle) {
    struct Case {
        const char* name;
        bool windowed;
        Pixels want;
    };
    const Case cases[] = {
        {"window", true, unite(rect(36, 4, 44, 80), rect(9, 71, 30, 75))},
        {"no window: only the frame cuts", false, unite(rect(36, 0, 44, 80), rect(0, 71, 30, 75))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage st;
        st.fb.clip.reset();
        st.windowed = c.windowed;
        add_bars(st.plot, {1, 2, 30}, {1e30f, NaNf, 1}, INK);
        add_bars(st.plot, {1.4f}, {-1e6f}, INK, Orientation::Horizontal);
        st.draw_all();
        EXPECT_EQ(drawn_pixels(st.fb), c.want);
    }
}

// The series geometry must equal Plot::bar_geometry for every bar: mixed
// families (orientation, axis), a hidden series, shared and signed-zero
// positions, NaN and infinite values, all three modes; sparse series, and
// dense ones whose bars are gathered into one union.
TEST(Bars2d, MatchesBarGeometryBarByBar) {
    for (const int bars : {40, 700})
        for (const BarMode mode : {BarMode::Overlay, BarMode::Group, BarMode::Stack}) {
            SCOPED_TRACE(static_cast<int>(mode) + 10 * bars);
            std::mt19937 rng(11);
            const float positions[] = {0.0f, -0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 3.0f, NaNf, INFf};
            std::uniform_int_distribution<int> pick(0, 8);
            std::uniform_real_distribution<float> height(-4.0f, 6.0f);
            Stage st, ref;
            for (Stage* s : {&st, &ref}) s->plot.barmode = mode;
            const std::pair<Orientation, YAxis> families[] = {
                {Orientation::Vertical, YAxis::Y},   {Orientation::Vertical, YAxis::Y},
                {Orientation::Horizontal, YAxis::Y}, {Orientation::Vertical, YAxis::Y2},
                {Orientation::Vertical, YAxis::Y},   {Orientation::Horizontal, YAxis::Y},
            };
            const Rgb colors[] = {INK, INK2, INK3, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
            for (std::size_t t = 0; t < 6; ++t) {
                std::vector<float> xs, hs;
                for (int k = 0; k < bars; ++k) {
                    xs.push_back(positions[pick(rng)]);
                    const int r = pick(rng);
                    hs.push_back(r == 0 ? NaNf : r == 1 ? 0.0f : r == 2 ? -0.0f : height(rng));
                }
                for (Stage* s : {&st, &ref})
                    add_bars(s->plot, xs, hs, colors[t], families[t].first, families[t].second);
            }
            for (Stage* s : {&st, &ref}) ASSERT_TRUE(s->plot.set_visible(1, false).has_value());

            // The pass's shared planner, and each series drawn on its own.
            st.draw_all();
            Stage one;
            one.plot = st.plot.clone();
            for (std::size_t h = 0; h < one.plot.traces.size(); ++h)
                if (one.plot.is_shown(h)) one.draw(h);
            const AxisMap& m = ref.layout.map;
            for (std::size_t h = 0; h < ref.plot.traces.size(); ++h) {
                if (!ref.plot.is_shown(h)) continue;
                const Bar2d& b = *ref.plot.traces[h].as<Bar2d>();
                const double hw = bar_halfwidth(b.xs);
                for (std::size_t i = 0; i < b.xs.size(); ++i) {
                    if (!std::isfinite(b.xs[i]) || !std::isfinite(b.heights[i])) continue;
                    const auto [p0, p1, v0, v1] = ref.plot.bar_geometry(h, b.xs[i], b.heights[i], hw);
                    if (b.orientation == Orientation::Vertical)
                        ref.fb.rect_fill(round_i32(m.x_px(p0)), round_i32(m.y_px(v0)), round_i32(m.x_px(p1)),
                                         round_i32(m.y_px(v1)), b.color, 0.0f);
                    else
                        ref.fb.rect_fill(round_i32(m.x_px(v0)), round_i32(m.y_px(p0)), round_i32(m.x_px(v1)),
                                         round_i32(m.y_px(p1)), b.color, 0.0f);
                }
            }
            for (std::size_t y = 0; y < st.fb.height(); ++y)
                for (std::size_t x = 0; x < st.fb.width(); ++x) {
                    ASSERT_EQ(st.fb.is_drawn(x, y), ref.fb.is_drawn(x, y)) << x << "," << y;
                    ASSERT_EQ(st.fb.pixel(x, y), ref.fb.pixel(x, y)) << x << "," << y;
                    ASSERT_EQ(one.fb.is_drawn(x, y), ref.fb.is_drawn(x, y)) << x << "," << y;
                    ASSERT_EQ(one.fb.pixel(x, y), ref.fb.pixel(x, y)) << x << "," << y;
                }
        }
}

// The half width comes from the cached padding while the metadata is in
// step, and is computed from the positions otherwise.
TEST(Bars2d, HalfWidthFromTheCacheWhenInStep) {
    Stage st;
    add_bars(st.plot, {1}, {2}, INK);
    std::get<ExtentXyPadded>(st.plot.meta[0].extent).pad_x = 0.2;
    st.draw(0);
    EXPECT_EQ(drawn_pixels(st.fb), rect(38, 70, 42, 80));

    Stage computed;
    computed.use_meta = false;
    add_bars(computed.plot, {1}, {2}, INK);
    std::get<ExtentXyPadded>(computed.plot.meta[0].extent).pad_x = 0.2;
    computed.draw(0);
    EXPECT_EQ(drawn_pixels(computed.fb), rect(36, 70, 44, 80));
}

}  // namespace
}  // namespace vexlor_core
