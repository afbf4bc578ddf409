// Lines and scatter marks drawn in horizontal bands on the worker threads
// against the same series drawn in one go: every pixel's colour, depth and
// drawn flag must match, whatever the band count the draw call is given.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "draw2d/draw_series.hpp"
#include "draw2d/render2d_detail.hpp"
#include "raster/row_bands.hpp"
#include "raster/same_frame.hpp"
#include "vexlor_core/frame_geometry.hpp"
#include "vexlor_core/framebuffer.hpp"
#include "vexlor_core/plot.hpp"

namespace vexlor_core {
namespace {

constexpr float NaNf = std::numeric_limits<float>::quiet_NaN();

// The series drawn in one band, then in each band count: every banded frame
// must be the one-band frame.
void expect_same_in_bands(const Plot& p, std::size_t w, std::size_t h) {
    const Framebuffer want = draw_series(p, w, h, 1);
    for (unsigned bands : {2u, 3u, 7u, 16u, 61u}) {
        SCOPED_TRACE(std::to_string(bands) + " bands");
        expect_same_frame(draw_series(p, w, h, bands), want);
    }
}

// A random polyline of n points: a walk with jumps (steep segments crossing
// many bands), flat stretches (horizontal segments), missing samples and
// stretches far outside the plotted range.
std::pair<std::vector<float>, std::vector<float>> rough_series(std::uint32_t seed, std::size_t n) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> step(0.0f, 1.0f);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<float> xs(n), ys(n);
    float x = -5.0f, y = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const float roll = u(rng);
        if (roll < 0.01f)
            y = (u(rng) - 0.5f) * 200.0f;  // a jump, often out of range
        else if (roll < 0.2f)
            ;  // flat
        else
            y += step(rng) * 2.0f;
        x += u(rng) < 0.05f ? 0.0f : 110.0f / static_cast<float>(n);  // some vertical segments
        xs[i] = x;
        ys[i] = u(rng) < 0.003f ? NaNf : y;
    }
    xs[n / 3] = NaNf;
    return {std::move(xs), std::move(ys)};
}

// A dense line: a fast wave sweeping up and down, dozens of samples per
// pixel column at these sizes, with a gap.
std::pair<std::vector<float>, std::vector<float>> dense_series(std::size_t n) {
    std::vector<float> xs(n), ys(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto v = static_cast<float>(i);
        xs[i] = 100.0f * v / static_cast<float>(n);
        ys[i] = 20.0f * std::sin(v * 0.0003f) + 6.0f * std::sin(v * 0.37f);
    }
    for (std::size_t i = n / 2; i < n / 2 + 25; ++i) ys[i] = NaNf;
    return {std::move(xs), std::move(ys)};
}

TEST(Banded, LinesMatchTheOneBandFrame) {
    struct Case {
        const char* name;
        std::size_t n;
        float width;  // 1 draws one-pixel lines at scale 1
        StepMode step;
        std::optional<std::pair<float, float>> dash;
        bool window;  // an x window: pieces are cut to the plot rectangle
        std::size_t w, h;
        bool dense = false;  // dense_series instead of rough_series
    };
    const Case cases[] = {
        {"thick", 3000, 2.0f, StepMode::Linear, std::nullopt, false, 400, 300},
        {"very thick", 1500, 9.0f, StepMode::Linear, std::nullopt, false, 400, 300},
        {"thin", 3000, 1.0f, StepMode::Linear, std::nullopt, false, 400, 300},
        {"thick at scale 2", 4000, 3.0f, StepMode::Linear, std::nullopt, false, 800, 480},
        {"dashed thick", 2000, 2.0f, StepMode::Linear, std::pair{5.0f, 3.0f}, false, 400, 300},
        {"dashed thin", 2000, 1.0f, StepMode::Linear, std::pair{2.0f, 1.5f}, false, 400, 300},
        {"pre steps", 2000, 2.0f, StepMode::Pre, std::nullopt, false, 400, 300},
        {"mid steps, thin", 2000, 1.0f, StepMode::Mid, std::nullopt, false, 400, 300},
        {"post steps in a window", 2000, 2.0f, StepMode::Post, std::nullopt, true, 400, 300},
        {"thick in a window", 20000, 2.0f, StepMode::Linear, std::nullopt, true, 500, 300},
        {"thin in a window", 5000, 1.0f, StepMode::Linear, std::nullopt, true, 400, 300},
        {"many points", 60000, 2.0f, StepMode::Linear, std::nullopt, false, 640, 400},
        {"NaN width", 2000, NaNf, StepMode::Linear, std::nullopt, false, 400, 300},
        {"dense thick", 40000, 2.0f, StepMode::Linear, std::nullopt, false, 500, 300, true},
        {"dense hairline", 40000, 0.5f, StepMode::Linear, std::nullopt, false, 500, 300, true},
        {"dense wide in a window", 40000, 13.0f, StepMode::Linear, std::nullopt, true, 500, 300, true},
        {"dense dashed", 40000, 3.0f, StepMode::Linear, std::pair{4.0f, 2.5f}, false, 500, 300, true},
        {"dense width 20 at scale 2", 40000, 20.0f, StepMode::Linear, std::nullopt, false, 800, 480, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p;
        p.x_range = {0.0, 100.0};
        p.y_range = {-40.0, 40.0};
        if (c.window) p.x_window = Window{20.0, 60.0};
        auto [xs, ys] = c.dense ? dense_series(c.n) : rough_series(static_cast<std::uint32_t>(c.n), c.n);
        const auto h =
            p.add_step2d(std::move(xs), std::move(ys), Rgb{200, 10, 90}, c.width, c.step, std::string("s"), YAxis::Y);
        if (c.dash) {
            ASSERT_TRUE(p.set_line_dash(h, c.dash).has_value());
        }
        expect_same_in_bands(p, c.w, c.h);
    }
}

TEST(Banded, OverlappingSeriesKeepTheirStackingOrder) {
    // Two lines and a scatter over the same ground: later series cover
    // earlier ones in every band alike.
    Plot p;
    p.y_range = {-30.0, 30.0};
    for (std::uint32_t k = 0; k < 2; ++k) {
        auto [xs, ys] = rough_series(100 + k, 8000);
        p.add_line2d(std::move(xs), std::move(ys), Rgb{static_cast<std::uint8_t>(50 + 100 * k), 200, 30},
                     2.0f + static_cast<float>(k), std::nullopt, YAxis::Y);
    }
    auto [xs, ys] = rough_series(7, 4000);
    p.add_scatter2d(std::move(xs), std::move(ys), Rgb{10, 20, 250}, 1.5f, std::nullopt, YAxis::Y);
    expect_same_in_bands(p, 600, 400);
}

TEST(Banded, ScatterMarksMatchTheOneBandFrame) {
    struct Case {
        const char* name;
        bool colours, sizes, shapes, window;
        float size = 2.0f;
    };
    const Case cases[] = {
        {"one colour discs", false, false, false, false},
        {"one colour, sizes and shapes", false, true, true, false},
        {"per-point colours", true, false, false, false},
        {"per-point colours, sizes and shapes", true, true, true, false},
        {"per-point colours in a window", true, true, false, true},
        {"NaN series size", false, false, false, false, NaNf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p;
        p.x_range = {-3.0, 3.0};
        p.y_range = {-3.0, 3.0};
        if (c.window) p.x_window = Window{-1.0, 2.0};
        std::mt19937 rng(5);
        std::normal_distribution<float> g(0.0f, 1.2f);
        std::uniform_int_distribution<int> pick(0, 7);
        const std::size_t n = 6000;
        std::vector<float> xs(n), ys(n), sizes(n);
        std::vector<Rgb> colours(n);
        std::vector<Shape> shapes(n);
        for (std::size_t i = 0; i < n; ++i) {
            xs[i] = g(rng), ys[i] = g(rng);
            sizes[i] = static_cast<float>(pick(rng)) * 1.5f;  // 0 draws the smallest mark
            colours[i] = Rgb{static_cast<std::uint8_t>(pick(rng) * 30), 90, static_cast<std::uint8_t>(i % 251)};
            shapes[i] = static_cast<Shape>(pick(rng));
        }
        ys[10] = NaNf;
        sizes[20] = NaNf;
        const auto h = p.add_scatter2d(std::move(xs), std::move(ys), Rgb{240, 120, 0}, c.size, std::nullopt, YAxis::Y);
        auto& s = *p.traces[h].as<Scatter2d>();
        if (c.colours) s.point_colors = std::move(colours);
        if (c.sizes) s.point_sizes = std::move(sizes);
        if (c.shapes) s.point_shapes = std::move(shapes);
        expect_same_in_bands(p, 500, 360);
    }
}

TEST(RowBands, SplitsCoverTheBoxInOrder) {
    const detail::WriteBox box{3, 10, 90, 209};
    detail::PointChunks chunks;
    // Work bunched near the top rows, one chunk far outside, one empty.
    chunks.lo = {12.0, 14.0, 15.0, 1e9, std::numeric_limits<double>::infinity(), 100.0};
    chunks.hi = {20.0, 18.0, 16.0, 2e9, -std::numeric_limits<double>::infinity(), 205.0};
    for (unsigned bands : {1u, 2u, 5u, 64u, 200u, 1000u}) {
        SCOPED_TRACE(bands);
        const auto parts = detail::split_rows(chunks, box, 3.0, bands);
        ASSERT_FALSE(parts.empty());
        EXPECT_LE(parts.size(), std::min<std::size_t>(bands, 200));
        EXPECT_EQ(parts.front().y0, box.y0);
        EXPECT_EQ(parts.back().y1, box.y1);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            EXPECT_LE(parts[i].y0, parts[i].y1);
            if (i > 0) {
                EXPECT_EQ(parts[i].y0, parts[i - 1].y1 + 1);
            }
        }
    }
    // Busy rows get thinner bands than empty ones.
    const auto four = detail::split_rows(chunks, box, 0.0, 4);
    ASSERT_EQ(four.size(), 4u);
    EXPECT_LT(four[0].y1 - four[0].y0, four[3].y1 - four[3].y0);
}

// The union of a primitive drawn band by band is the primitive.
TEST(RowBands, LinesAndMarksByRowsMakeTheWhole) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(-40.0f, 240.0f);
    const Framebuffer blank(200, 150);
    const std::int32_t cuts[] = {-1000, 0, 7, 8, 60, 61, 149, 1000};
    for (int k = 0; k < 200; ++k) {
        std::array<float, 3> a{u(rng), u(rng), 0.0f}, b{u(rng), u(rng), 0.0f};
        if (k % 10 == 0) b = {3e17f, -2e17f, 0.0f};  // cut to the view first
        if (k % 10 == 1) b = {a[0] + 0.3f, a[1] + 500.0f, 0.0f};
        const float s = 0.5f + static_cast<float>(k % 13);
        const auto shape = static_cast<Shape>(k % 8);
        Framebuffer whole = blank, parts = blank;
        whole.clip = parts.clip = ClipRect{5, 3, 190, 140};
        whole.line(a, b, Rgb{1, 2, 3});
        whole.mark(a[0], a[1], 0.0f, s, shape, Rgb{4, 5, 6});
        for (std::size_t i = 0; i + 1 < std::size(cuts); ++i) {
            parts.line_rows(a, b, Rgb{1, 2, 3}, cuts[i], cuts[i + 1] - 1);
        }
        for (std::size_t i = 0; i + 1 < std::size(cuts); ++i)
            parts.mark_rows(a[0], a[1], 0.0f, s, shape, Rgb{4, 5, 6}, cuts[i], cuts[i + 1] - 1);
        SCOPED_TRACE(k);
        expect_same_frame(parts, whole);
    }
}

}  // namespace
}  // namespace vexlor_core
