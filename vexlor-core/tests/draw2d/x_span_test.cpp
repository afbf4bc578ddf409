// Series whose x never decreases are drawn from the samples a bisection finds
// for the visible columns; the frame must be exactly the frame of walking
// every sample, for every kind of line, mark, bar and view.
#include "draw2d/x_span.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "draw2d/draw_series.hpp"
#include "draw2d/render2d_detail.hpp"
#include "model/bar_series.hpp"
#include "raster/same_frame.hpp"
#include "vexlor_core/frame_geometry.hpp"
#include "vexlor_core/framebuffer.hpp"
#include "vexlor_core/plot.hpp"

namespace vexlor_core {
namespace {

constexpr float NaNf = std::numeric_limits<float>::quiet_NaN();
constexpr float INFf = std::numeric_limits<float>::infinity();

// The series drawn walking every sample, then from the bisection, in one
// band and in several. Lines are stroked through every sample both ways
// (the column path has tests of its own).
void expect_same_as_walk(const Plot& plot, std::size_t w, std::size_t h) {
    Plot p = plot.clone();
    drop_column_summaries(p);
    for (unsigned bands : {1u, 3u}) {
        SCOPED_TRACE(std::to_string(bands) + " bands");
        expect_same_frame(draw_series(p, w, h, bands, true), draw_series(p, w, h, bands, false));
    }
}

// n samples with x in order (unless `shuffled`): steps with repeats
// (duplicate x), NaN x alone and in a run longer than a probe looks back,
// NaN and infinite y, jumps far out of range; x from `x0` on.
std::pair<std::vector<float>, std::vector<float>> series(std::uint32_t seed, std::size_t n, float x0, bool shuffled) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<float> xs(n), ys(n);
    float x = x0, y = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        x += u(rng) < 0.1f ? 0.0f : u(rng) * 2.0f;
        const float roll = u(rng);
        y = roll < 0.01f ? (u(rng) - 0.5f) * 400.0f : y + (u(rng) - 0.5f) * 6.0f;
        xs[i] = u(rng) < 0.01f ? NaNf : x;
        ys[i] = roll > 0.995f ? NaNf : roll > 0.993f ? INFf : y;
    }
    for (std::size_t i = n / 2; i < n / 2 + 100 && i < n; ++i) xs[i] = NaNf;  // a long gap
    if (shuffled) std::shuffle(xs.begin(), xs.end(), rng);
    return {std::move(xs), std::move(ys)};
}

// Views of the series: the whole, windows inside, at the end (a follow
// window), beyond the data and very narrow; a camera zoom without a window;
// log axes.
struct View {
    const char* name;
    std::function<void(Plot&)> apply;
};
const View VIEWS[] = {
    {"whole", [](Plot&) {}},
    {"window inside",
     [](Plot& p) {
         p.x_window = Window{2000.0, 2600.0};
     }},
    {"window at the end",
     [](Plot& p) {
         p.x_window = Window{4200.0, 4600.0};
     }},
    {"window beyond the data",
     [](Plot& p) {
         p.x_window = Window{9000.0, 9100.0};
     }},
    {"narrow window",
     [](Plot& p) {
         p.x_window = Window{1234.0, 1236.5};
     }},
    {"camera zoom", [](Plot& p) { p.camera.zoom = 9.0, p.camera.pan_x = 0.2; }},
    {"log axes",
     [](Plot& p) {
         p.x_log = true, p.y_log = true, p.x_window = Window{300.0, 700.0};
     }},
};

TEST(XSpan, LinesAndStepsMatchTheWalk) {
    struct Case {
        const char* name;
        float width;
        StepMode step;
        std::optional<std::pair<float, float>> dash;
        bool shuffled = false;
        bool errors = false;
    };
    const Case cases[] = {
        {"thin", 1.0f, StepMode::Linear, std::nullopt},
        {"thick", 3.0f, StepMode::Linear, std::nullopt},
        {"huge width", 1e30f, StepMode::Linear, std::nullopt},
        {"NaN width", NaNf, StepMode::Linear, std::nullopt},
        {"pre steps", 2.0f, StepMode::Pre, std::nullopt},
        {"post steps", 1.0f, StepMode::Post, std::nullopt},
        {"mid steps", 4.0f, StepMode::Mid, std::nullopt},
        {"dashed", 2.0f, StepMode::Linear, std::pair{5.0f, 3.0f}},
        {"dashed thin steps", 1.0f, StepMode::Post, std::pair{1.5f, 2.5f}},
        {"out of order", 2.0f, StepMode::Linear, std::nullopt, true},
        {"y error bars", 2.0f, StepMode::Linear, std::nullopt, false, true},
    };
    for (const Case& c : cases) {
        for (const View& v : VIEWS) {
            SCOPED_TRACE(std::string(c.name) + ", " + v.name);
            Plot p;
            auto [xs, ys] = series(11, 5000, 1.0f, c.shuffled);
            const auto h = p.add_step2d(std::move(xs), std::move(ys), Rgb{200, 10, 90}, c.width, c.step,
                                        std::string("s"), YAxis::Y);
            if (c.dash) {
                ASSERT_TRUE(p.set_line_dash(h, c.dash).has_value());
            }
            if (c.errors) {
                ErrBars bars{std::vector<float>(5000, 3.0f), std::nullopt};
                bars.plus[7] = NaNf;
                ASSERT_TRUE(p.set_error_bars(h, std::nullopt, bars).has_value());
            }
            v.apply(p);
            expect_same_as_walk(p, 480, 300);
        }
    }
}

TEST(XSpan, ScattersMatchTheWalk) {
    struct Case {
        const char* name;
        bool colours, sizes, shapes, errors;
    };
    const Case cases[] = {
        {"one colour", false, false, false, false},
        {"per-point colours, sizes and shapes", true, true, true, false},
        {"per-point sizes with a huge one", false, true, false, false},
        {"x and y error bars", true, false, false, true},
    };
    for (const Case& c : cases) {
        for (const View& v : VIEWS) {
            SCOPED_TRACE(std::string(c.name) + ", " + v.name);
            Plot p;
            auto [xs, ys] = series(23, 4000, 1.0f, false);
            const std::size_t n = xs.size();
            const auto h =
                p.add_scatter2d(std::move(xs), std::move(ys), Rgb{240, 120, 0}, 1.5f, std::nullopt, YAxis::Y);
            std::mt19937 rng(3);
            std::uniform_int_distribution<int> pick(0, 7);
            std::vector<Rgb> colours(n);
            std::vector<float> sizes(n);
            std::vector<Shape> shapes(n);
            for (std::size_t i = 0; i < n; ++i) {
                colours[i] = Rgb{static_cast<std::uint8_t>(pick(rng) * 30), 90, static_cast<std::uint8_t>(i % 251)};
                sizes[i] = static_cast<float>(pick(rng)) * 1.5f;
                shapes[i] = static_cast<Shape>(pick(rng));
            }
            sizes[3] = NaNf;
            if (std::string(c.name).find("huge") != std::string::npos) sizes[40] = 400.0f;
            ASSERT_TRUE(p.set_point_styles(h, c.colours ? std::optional(colours) : std::nullopt,
                                           c.sizes ? std::optional(sizes) : std::nullopt,
                                           c.shapes ? std::optional(shapes) : std::nullopt)
                            .has_value());
            if (c.errors) {
                ErrBars bars{std::vector<float>(n, 2.0f), std::vector<float>(n, 9.0f)};
                ASSERT_TRUE(p.set_error_bars(h, bars, bars).has_value());
            }
            v.apply(p);
            expect_same_as_walk(p, 480, 300);
        }
    }
}

TEST(XSpan, BarsMatchTheWalk) {
    for (const BarMode mode : {BarMode::Overlay, BarMode::Group, BarMode::Stack}) {
        for (const Orientation o : {Orientation::Vertical, Orientation::Horizontal}) {
            for (const View& v : VIEWS) {
                SCOPED_TRACE(std::to_string(static_cast<int>(mode)) + "/" + std::to_string(static_cast<int>(o)) + ", " +
                             v.name);
                Plot p;
                p.barmode = mode;
                for (std::uint32_t k = 0; k < 2; ++k) {
                    auto [xs, ys] = series(40 + k, 3000, 1.0f, false);
                    p.add_bar2d_oriented(std::move(xs), std::move(ys), Rgb{30, static_cast<std::uint8_t>(90 * k), 200},
                                         o, std::nullopt, YAxis::Y);
                }
                v.apply(p);
                expect_same_as_walk(p, 480, 300);
            }
        }
    }
}

TEST(XSpan, SeriesGrownByAppendsMatchTheWalk) {
    // A follow-mode series: appended in pieces, with a window on its end;
    // the order facts and spans must follow every append.
    Plot p;
    auto [xs, ys] = series(77, 6000, 1.0f, false);
    const auto line = p.add_line2d({}, {}, Rgb{1, 200, 3}, 2.0f, std::nullopt, YAxis::Y);
    const auto dots = p.add_scatter2d({}, {}, Rgb{200, 2, 3}, 1.0f, std::nullopt, YAxis::Y);
    for (std::size_t at = 0; at < xs.size(); at += 700) {
        const std::size_t k = std::min<std::size_t>(700, xs.size() - at);
        const std::span<const float> x(xs.data() + at, k), y(ys.data() + at, k);
        ASSERT_TRUE(p.extend_xy(line, x, y).has_value());
        ASSERT_TRUE(p.extend_xy(dots, x, y).has_value());
        p.x_window = Window{static_cast<double>(xs[at]) - 300.0, static_cast<double>(xs[at])};
        SCOPED_TRACE(at);
        expect_same_as_walk(p, 400, 240);
    }
    // An x that goes back ends the order: the rest is walked.
    const float back[] = {5.0f}, y[] = {1.0f};
    ASSERT_TRUE(p.extend_xy(line, back, y).has_value());
    EXPECT_FALSE(p.meta[line].x_order.rising);
    expect_same_as_walk(p, 400, 240);
}

TEST(RisingSpan, KeepsEverySampleThatCanReachTheColumns) {
    // Pixel x = data x on this map; NaN x counts where the last real x lies.
    AxisMap map;
    map.sx = 1.0;
    map.sy = 1.0;
    struct Case {
        const char* name;
        std::vector<float> xs;
        double left, right;
        std::optional<std::pair<std::size_t, std::size_t>> want;
    };
    const std::vector<float> long_gap = [] {
        std::vector<float> v(200, NaNf);
        v.front() = 0.0f, v.back() = 10.0f;
        return v;
    }();
    const Case cases[] = {
        {"inside", {0, 1, 2, 3, 4, 5, 6}, 2.5, 4.5, std::pair{2, 6}},
        {"edges on samples", {0, 1, 2, 3, 4, 5, 6}, 2.0, 4.0, std::pair{1, 6}},
        {"duplicates", {0, 1, 1, 1, 2, 2, 3}, 1.0, 1.0, std::pair{0, 5}},
        {"all left", {0, 1, 2}, 5.0, 9.0, std::pair{2, 3}},
        {"all right", {0, 1, 2}, -9.0, -5.0, std::pair{0, 1}},
        {"NaN before the range", {0, 1, NaNf, NaNf, 4, 5}, 3.5, 4.5, std::pair{3, 6}},
        {"NaN first", {NaNf, NaNf, 2, 3}, 2.5, 9.0, std::pair{2, 4}},
        {"infinite ends", {-INFf, 1, 2, INFf}, 1.5, 9.0, std::pair{1, 4}},
        {"a probe meets a long NaN run", long_gap, 4.0, 5.0, std::nullopt},
        {"NaN edge", {0, 1, 2}, NaNf, 4.0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = detail::rising_span(c.xs, c.xs.size(), map, c.left, c.right);
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) {
            EXPECT_EQ(got->first, c.want->first);
            EXPECT_EQ(got->last, c.want->second);
        }
    }
    // A mirrored or broken x scale keeps no order.
    map.sx = -1.0;
    EXPECT_FALSE(detail::rising_span(cases[0].xs, 7, map, 0.0, 1.0).has_value());
    map.sx = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(detail::rising_span(cases[0].xs, 7, map, 0.0, 1.0).has_value());
}

}  // namespace
}  // namespace vexlor_core
