// Heatmaps and the colorbar of the 2D pass: cell placement and colours,
// missing rows and values, the half-size rules, the x-window clamp, and the
// colorbar's ramp, ticks and label placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "fill2d_stage.hpp"
#include "vexlor_core/color.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/numeric.hpp"
#include "vexlor_testing/render.hpp"

namespace vexlor_core {
namespace {

using namespace fill2d_test;

std::size_t add_heat(Plot& p, std::vector<float> xs, std::vector<float> ys, std::vector<float> zs,
                     Colormap cm = Colormap::Viridis) {
    return p.add_heatmap2d(std::move(xs), std::move(ys), std::move(zs), cm, std::nullopt);
}

Rgb viridis(float t) { return colormap_eval(Colormap::Viridis, t); }

// x_px = 30 + 10 x, y_px = 80 - 5 y.
TEST(Heatmap2d, OneCellIsOneDataUnitInTheMiddleOfTheRamp) {
    for (const Colormap cm : {Colormap::Viridis, Colormap::Plasma}) {
        SCOPED_TRACE(static_cast<int>(cm));
        Stage st;
        add_heat(st.plot, {1}, {2}, {7}, cm);
        st.draw(0);
        // x 0.5..1.5 -> 35..45; y 1.5..2.5 -> 72.5..67.5 -> rows 68..73.
        EXPECT_EQ(pixels_of(st.fb, colormap_eval(cm, 0.5f)), rect(35, 68, 45, 73));
        EXPECT_EQ(drawn_pixels(st.fb), rect(35, 68, 45, 73));
    }
}

TEST(Heatmap2d, GridColoursAndSharedEdges) {
    Stage st;
    add_heat(st.plot, {0, 1}, {0, 1}, {0, 1, 2, 3});
    st.draw(0);
    // Columns 25..35 and 35..45, rows 78..83 and 73..78: the later cell
    // (next column, next row) takes the shared column 35 and row 78.
    EXPECT_EQ(pixels_of(st.fb, viridis(0.0f)), rect(25, 79, 34, 83));
    EXPECT_EQ(pixels_of(st.fb, viridis(1.0f / 3.0f)), rect(35, 79, 45, 83));
    EXPECT_EQ(pixels_of(st.fb, viridis(2.0f / 3.0f)), rect(25, 73, 34, 78));
    EXPECT_EQ(pixels_of(st.fb, viridis(1.0f)), rect(35, 73, 45, 78));
}

TEST(Heatmap2d, MissingRowsAndValues) {
    struct Case {
        const char* name;
        std::vector<float> xs, ys, zs;
        std::vector<std::pair<Rgb, Pixels>> want;
    };
    const Case cases[] = {
        // The NaN row is missing; row 3 keeps its place and its values.
        {"NaN row",
         {0},
         {0, 1, NaNf, 3},
         {0, 1, 2, 3},
         {{viridis(0.0f), rect(25, 79, 35, 83)},
          {viridis(1.0f / 3.0f), rect(25, 73, 35, 78)},
          {viridis(1.0f), rect(25, 63, 35, 68)}}},
        {"NaN value is a hole", {0, 1}, {0}, {4, NaNf}, {{viridis(0.5f), rect(25, 78, 35, 83)}}},
        {"infinite column",
         {0, INFf, 2},
         {0},
         {1, 1, 1},
         {{viridis(0.5f), unite(rect(25, 78, 35, 83), rect(45, 78, 55, 83))}}},
        {"values short of the grid",
         {0, 1},
         {0, 1},
         {0, 1, 2},
         {{viridis(0.0f), rect(25, 79, 34, 83)},
          {viridis(0.5f), unite(rect(36, 78, 45, 83), rect(35, 79, 35, 83))},
          {viridis(1.0f), rect(25, 73, 35, 78)}}},
        {"equal values take the middle", {0, 1}, {0}, {3, 3}, {{viridis(0.5f), rect(25, 78, 45, 83)}}},
        {"no finite value", {0, 1}, {0}, {NaNf, INFf}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage st;
        add_heat(st.plot, c.xs, c.ys, c.zs);
        st.draw(0);
        Pixels all;
        for (const auto& [color, px] : c.want) {
            EXPECT_EQ(pixels_of(st.fb, color), px);
            all = unite(all, px);
        }
        EXPECT_EQ(drawn_pixels(st.fb), all);
    }
}

// Half sizes come from the cached padding when in step; otherwise half the
// smallest non-zero finite step, or 0.5 when there is none.
TEST(Heatmap2d, HalfSizes) {
    struct Case {
        const char* name;
        bool in_step;
        std::vector<float> xs;
        Pixels want;
    };
    const Case cases[] = {
        {"cached padding", true, {0, 4}, unite(rect(20, 78, 40, 83), rect(60, 78, 80, 83))},
        {"computed: half the smallest step", false, {0, 4}, unite(rect(11, 78, 50, 83), rect(50, 78, 90, 83))},
        // The only non-zero step is infinite: not a finite step, so 0.5.
        {"computed: an infinite step does not count", false, {0, INFf}, rect(25, 78, 35, 83)},
        {"computed: equal centres", false, {1, 1}, rect(35, 78, 45, 83)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage st;
        st.use_meta = c.in_step;
        add_heat(st.plot, c.xs, {0}, std::vector<float>(c.xs.size(), 1.0f));
        auto& e = std::get<ExtentXyPadded>(st.plot.meta[0].extent);
        e.pad_x = c.in_step ? 1.0 : 9.0;  // computed would be 2; out of step the cache is not read
        st.draw(0);
        EXPECT_EQ(drawn_pixels(st.fb), c.want);
    }
}

TEST(Heatmap2d, WindowCullsAndClampsCells) {
    struct Case {
        const char* name;
        bool windowed;
        Pixels want;
    };
    const Case cases[] = {
        // Column -5 (x -45..5) lies left of x0 - 1 = 9: skipped; column 0
        // (x 5..55) is clamped to 9; rows are clamped to 4..95.
        {"window", true, rect(9, 4, 55, 95)},
        {"no window", false, rect(0, 0, 55, 99)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage st;
        st.fb.clip.reset();
        st.windowed = c.windowed;
        add_heat(st.plot, {-5, 0}, {0, 40}, {1, 1, 1, 1});
        st.draw(0);
        EXPECT_EQ(drawn_pixels(st.fb), c.want);
    }
}

// The cell-by-cell painting the per-pixel resolve must reproduce: each
// drawable cell, in row-major order, as one inclusive rectangle fill.
void paint_cells(const Heatmap2d& t, const AxisMap& m, const Layout2d& l, bool windowed, Framebuffer& fb) {
    float zmin = INFf, zmax = -INFf;
    for (const float z : t.zs)
        if (std::isfinite(z)) zmin = std::min(zmin, z), zmax = std::max(zmax, z);
    const double span = static_cast<double>(zmax) - zmin;
    const double hx = heatmap_half_step(t.xs), hy = heatmap_half_step(t.ys);
    for (std::size_t j = 0; j < t.ys.size(); ++j)
        for (std::size_t i = 0; i < t.xs.size(); ++i) {
            const std::size_t idx = j * t.xs.size() + i;
            if (!std::isfinite(t.ys[j]) || !std::isfinite(t.xs[i]) || idx >= t.zs.size() || !std::isfinite(t.zs[idx]))
                continue;
            double xa = m.x_px(t.xs[i] - hx), xb = m.x_px(t.xs[i] + hx);
            double ya = m.y_px(t.ys[j] - hy), yb = m.y_px(t.ys[j] + hy);
            if (windowed) {
                if (std::min(xa, xb) > l.x1 + 1.0 || std::max(xa, xb) < l.x0 - 1.0) continue;
                xa = std::clamp(xa, l.x0 - 1.0, l.x1 + 1.0), xb = std::clamp(xb, l.x0 - 1.0, l.x1 + 1.0);
                ya = std::clamp(ya, l.y0 - 1.0, l.y1 + 1.0), yb = std::clamp(yb, l.y0 - 1.0, l.y1 + 1.0);
            }
            const float u = span > 0.0 ? static_cast<float>((t.zs[idx] - static_cast<double>(zmin)) / span) : 0.5f;
            fb.rect_fill(round_i32(xa), round_i32(ya), round_i32(xb), round_i32(yb), colormap_eval(t.colormap, u),
                         0.0f);
        }
}

TEST(Heatmap2d, MatchesCellByCellPainting) {
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const std::size_t nx = 1 + rng() % 40, ny = 1 + rng() % 40;
        const int kind = round % 4;  // 0 sorted, 1 unsorted with repeats, 2 dense, 3 sparse with holes
        std::vector<float> xs(nx), ys(ny), zs;
        for (std::size_t i = 0; i < nx; ++i)
            xs[i] = kind == 1   ? static_cast<float>(rng() % 12) * 0.5f - 1.0f
                    : kind == 2 ? static_cast<float>(i) * 0.13f - 2.0f
                                : static_cast<float>(i) * 0.7f - 1.0f;
        for (std::size_t j = 0; j < ny; ++j)
            ys[j] =
                kind == 1 ? static_cast<float>(rng() % 9) * 1.5f : static_cast<float>(j) * (kind == 2 ? 0.4f : 1.3f);
        for (std::size_t k = 0; k < nx * ny; ++k) zs.push_back(u(rng) * 10.0f);
        if (kind >= 1) {
            for (int k = 0; k < 5; ++k) zs[rng() % zs.size()] = NaNf;
            xs[rng() % nx] = NaNf;
            ys[rng() % ny] = INFf;
        }
        if (kind == 3) zs.resize(zs.size() * 2 / 3);
        Stage st, ref;
        st.windowed = ref.windowed = round % 3 == 0;
        st.use_meta = false;
        if (round % 5 == 0) st.fb.clip.reset(), ref.fb.clip.reset();
        if (round % 7 == 0) {
            for (Stage* s : {&st, &ref}) s->layout.map.y_log = true, s->layout.map.y_floor = -1.0;
        }
        // Something under the heatmap that its cells cover or leave.
        for (Stage* s : {&st, &ref}) s->fb.rect_fill(0, 40, 119, 50, INK2, 0.0f);
        Heatmap2d t;
        t.xs = xs, t.ys = ys, t.zs = zs, t.colormap = round % 2 ? Colormap::Plasma : Colormap::Viridis;
        st.plot.push_trace(t);
        st.draw(0);
        paint_cells(t, ref.layout.map, ref.layout, ref.windowed, ref.fb);
        for (std::size_t y = 0; y < st.fb.height(); ++y)
            for (std::size_t x = 0; x < st.fb.width(); ++x) {
                ASSERT_EQ(st.fb.is_drawn(x, y), ref.fb.is_drawn(x, y)) << x << "," << y;
                ASSERT_EQ(st.fb.pixel(x, y), ref.fb.pixel(x, y)) << x << "," << y;
            }
    }
}

// ---- colorbar ---------------------------------------------------------------------

constexpr Rgb FRAME{70, 78, 96};

struct BarStage {
    Plot plot;
    Layout2d layout;
    Framebuffer fb{200, 150};

    explicit BarStage(std::pair<double, double> range, std::optional<std::string> label = std::nullopt) {
        plot.colorbar = Colorbar{std::move(label), range, Colormap::Viridis};
        ColorbarLayout cb;
        cb.ticks = {0, 5, 10, 12, -1};
        cb.labels = {"0", "5", "10", "12", "-1"};
        cb.x0 = 150;
        cb.y0 = 20;
        cb.x1 = 153;
        cb.y1 = 120;
        layout.colorbar = cb;
        layout.scale = 1;
    }
    void draw() { detail::draw_colorbar(plot, fb, layout); }

    // Rows of column x drawn in the frame colour.
    std::vector<int> frame_rows(int x) const {
        std::vector<int> out;
        for (std::size_t y = 0; y < fb.height(); ++y)
            if (fb.is_drawn(static_cast<std::size_t>(x), y) && fb.pixel(static_cast<std::size_t>(x), y) == FRAME)
                out.push_back(static_cast<int>(y));
        return out;
    }
};

TEST(Colorbar, RampOutlineAndTicks) {
    BarStage st({0.0, 10.0});
    st.draw();
    // The ramp runs from the last stop at the top to the first at the bottom.
    EXPECT_EQ(st.fb.pixel(151, 21), viridis(99.0f / 100.0f));
    EXPECT_EQ(st.fb.pixel(152, 119), viridis(1.0f / 100.0f));
    EXPECT_EQ(st.fb.pixel(151, 70), viridis(0.5f));
    // Outline.
    for (const auto& [x, y] : {std::pair{150u, 20u}, {153u, 20u}, {151u, 20u}, {151u, 120u}, {150u, 70u}, {153u, 70u}})
        EXPECT_EQ(st.fb.pixel(x, y), FRAME) << x << "," << y;
    // Ticks at lo (bottom row), 5 (middle) and hi (top row); 12 and -1 lie
    // outside the range and are not drawn.
    EXPECT_EQ(st.frame_rows(154), (std::vector<int>{20, 70, 120}));
    EXPECT_EQ(st.frame_rows(155), (std::vector<int>{20, 70, 120}));
    EXPECT_TRUE(st.frame_rows(156).empty());
    // Labels start at cx1 + 5s.
    bool label_at_158 = false;
    for (std::size_t y = 0; y < st.fb.height(); ++y) label_at_158 |= st.fb.is_drawn(158, y) || st.fb.is_drawn(159, y);
    EXPECT_TRUE(label_at_158);
}

TEST(Colorbar, EmptyRangeHasNoTicks) {
    BarStage st({3.0, 3.0}, std::string("Hz"));
    st.draw();
    EXPECT_EQ(st.fb.pixel(151, 70), viridis(0.5f));
    for (std::size_t y = 17; y < st.fb.height(); ++y)  // below the label
        for (std::size_t x = 154; x < st.fb.width(); ++x) EXPECT_FALSE(st.fb.is_drawn(x, y)) << x << "," << y;
    // The label is still drawn.
    bool label = false;
    for (std::size_t x = 0; x < st.fb.width(); ++x) label |= st.fb.is_drawn(x, 12);
    EXPECT_TRUE(label);
}

TEST(Colorbar, LabelPlacement) {
    struct Case {
        const char* name;
        std::size_t chars;
        int x;  // left edge of the label
    };
    const Case cases[] = {
        {"short: at the bar's left edge", 2, 150},
        {"too long for that: ends 3s before the frame's edge", 10, 200 - 3 - 60},
        {"longer than the frame: at 0", 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BarStage st({0.0, 10.0}, std::string(c.chars, 'H'));
        st.draw();
        // The label rows are cy0 - 10s .. + 6; 'H' fills its first glyph column.
        int lo = 1000, hi = -1;
        for (std::size_t y = 10; y <= 16; ++y)
            for (std::size_t x = 0; x < st.fb.width(); ++x)
                if (st.fb.is_drawn(x, y)) {
                    lo = std::min(lo, static_cast<int>(x));
                    hi = std::max(hi, static_cast<int>(x));
                }
        EXPECT_EQ(lo, c.x);
        EXPECT_LT(hi, std::min<int>(200, c.x + static_cast<int>(c.chars) * 6));
    }
}

// Through the whole pass: a heatmap with the colour bar fed by its range.
TEST(Colorbar, RenderedBesideAHeatmap) {
    Plot p;
    const std::size_t h = add_heat(p, {0, 1, 2}, {0, 1}, {1, 2, 3, 4, 5, 6});
    const auto range = p.heatmap_range(h);
    ASSERT_TRUE(range.has_value());
    p.colorbar = Colorbar{std::string("level"), *range, Colormap::Viridis};
    const Framebuffer fb = vexlor_testing::render(p, 480, 240);
    const Layout2d layout = layout_2d(p, 480, 240);
    ASSERT_TRUE(layout.colorbar.has_value());
    const ColorbarLayout& cb = *layout.colorbar;
    const int mid = (cb.y0 + cb.y1) / 2;
    const float t = static_cast<float>(cb.y1 - mid) / static_cast<float>(std::max(cb.y1 - cb.y0, 1));
    EXPECT_EQ(fb.pixel(static_cast<std::size_t>(cb.x0 + 1), static_cast<std::size_t>(mid)), viridis(t));
    // The cell (2, 1) holds the largest value.
    const auto cx = static_cast<std::size_t>(round_i32(layout.map.x_px(2.0)));
    const auto cy = static_cast<std::size_t>(round_i32(layout.map.y_px(1.0)));
    EXPECT_EQ(fb.pixel(cx, cy), viridis(1.0f));
}

}  // namespace
}  // namespace vexlor_core
