// A line with many samples to a pixel column is stroked along its column
// path: a subsequence of its samples, runs of them no wider than a quarter
// pixel standing for themselves by their first, lowest, highest and last
// sample. The frame then differs from stroking every sample (the exact
// stroke, the summary dropped) only on the stroke's rim, in a few pixels.
#include "draw2d/column_path.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "draw2d/draw_series.hpp"
#include "model/column_summary.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_testing/render.hpp"

namespace vexlor_core {
namespace {

constexpr float NaNf = std::numeric_limits<float>::quiet_NaN();

// n samples at x = 0, 1, ... of one of a few shapes.
enum class Shape { Walk, NoisyWave, Smooth, Bursts };
std::vector<float> values(Shape shape, std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::vector<float> ys(n);
    float walk = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const auto t = static_cast<float>(i);
        switch (shape) {
            case Shape::Walk:
                walk += noise(rng);
                ys[i] = walk;
                break;
            case Shape::NoisyWave:
                ys[i] = std::sin(t * 2e-4f) + 0.1f * std::sin(t * 0.37f);
                break;
            case Shape::Smooth:
                ys[i] = std::sin(t * 20.0f / static_cast<float>(n));
                break;
            case Shape::Bursts:
                ys[i] = noise(rng) + (i % 50000 < 300 ? 8.0f : 0.0f);
                break;
        }
    }
    return ys;
}

std::vector<float> index_xs(std::size_t n) {
    std::vector<float> xs(n);
    for (std::size_t i = 0; i < n; ++i) xs[i] = static_cast<float>(i);
    return xs;
}

TEST(ColumnPath, IsASubsequenceKeepingEveryBreakAndTheSpansEnds) {
    std::vector<float> xs = index_xs(100000), ys = values(Shape::Walk, 100000, 1);
    for (std::size_t i = 30000; i < 30010; ++i) ys[i] = NaNf;
    xs[70000] = NaNf;
    ColumnSummary c;
    detail::extend_column_summary(c, xs, ys);
    AxisMap map;
    map.sx = 0.02, map.ox = 5.0;  // 50 samples a pixel
    const detail::IndexSpan span{123, 99000};
    std::vector<float> px, py;
    detail::column_path(c, xs, ys, map, span, 0.25, px, py);
    ASSERT_EQ(px.size(), py.size());
    EXPECT_LT(px.size(), (span.last - span.first) / 3);  // 12.5 samples a run, at most 4 kept
    // Walk the samples alongside: every path point is the next sample with
    // the same x and y bits (NaN x: the break sample itself).
    std::size_t i = span.first, breaks = 0;
    for (std::size_t k = 0; k < px.size(); ++k, ++i) {
        const auto same = [&](std::size_t j) {
            return (xs[j] == px[k] || (std::isnan(xs[j]) && std::isnan(px[k]))) &&
                   (ys[j] == py[k] || (std::isnan(ys[j]) && std::isnan(py[k])));
        };
        while (i < span.last && !same(i)) {
            ASSERT_TRUE(std::isfinite(xs[i]) && std::isfinite(ys[i])) << "break at " << i << " left out";
            ++i;
        }
        ASSERT_LT(i, span.last) << "path point " << k << " is no later sample";
        breaks += std::isnan(px[k]) || std::isnan(py[k]) ? 1u : 0u;
    }
    EXPECT_EQ(breaks, 11u);
    EXPECT_EQ(px.front(), xs[span.first]);
    EXPECT_EQ(px.back(), xs[span.last - 1]);
}

TEST(ColumnPath, RunsNarrowerThanTheSamplesKeepEverySample) {
    const std::vector<float> xs = index_xs(5000), ys = values(Shape::Walk, 5000, 2);
    ColumnSummary c;
    detail::extend_column_summary(c, xs, ys);
    AxisMap map;
    map.sx = 0.02;
    std::vector<float> px, py;
    detail::column_path(c, xs, ys, map, {0, 5000}, 0.01, px, py);  // a sample every 0.02 px
    EXPECT_EQ(px, xs);
    EXPECT_EQ(py, ys);
}

// Pixels drawn in `got` but not in `want` or the reverse, and whether each
// lies next to (8-neighbour) a pixel drawn in both.
struct Change {
    std::size_t drawn = 0, changed = 0, off_rim = 0;
};
Change compare(const Framebuffer& got, const Framebuffer& want) {
    Change c;
    const auto both = [&](std::size_t x, std::size_t y) { return got.is_drawn(x, y) && want.is_drawn(x, y); };
    for (std::size_t y = 0; y < want.height(); ++y)
        for (std::size_t x = 0; x < want.width(); ++x) {
            c.drawn += want.is_drawn(x, y) ? 1u : 0u;
            if (got.is_drawn(x, y) == want.is_drawn(x, y)) continue;
            ++c.changed;
            bool rim = false;
            for (std::size_t v = y > 0 ? y - 1 : 0; v <= std::min(y + 1, want.height() - 1); ++v)
                for (std::size_t u = x > 0 ? x - 1 : 0; u <= std::min(x + 1, want.width() - 1); ++u)
                    rim = rim || both(u, v);
            c.off_rim += rim ? 0u : 1u;
        }
    return c;
}

TEST(ColumnPath, DiffersFromTheExactStrokeOnlyOnItsRim) {
    struct Case {
        const char* name;
        Shape shape;
        std::size_t n;
        float width;
        StepMode step;
        bool y_log;
        std::optional<Window> window;
    };
    const Case cases[] = {
        {"random walk", Shape::Walk, 400000, 2.0f, StepMode::Linear, false, std::nullopt},
        {"noisy wave", Shape::NoisyWave, 400000, 2.0f, StepMode::Linear, false, std::nullopt},
        {"smooth", Shape::Smooth, 400000, 2.0f, StepMode::Linear, false, std::nullopt},
        {"bursts", Shape::Bursts, 400000, 2.0f, StepMode::Linear, false, std::nullopt},
        {"thin", Shape::Walk, 400000, 1.0f, StepMode::Linear, false, std::nullopt},
        {"wide", Shape::NoisyWave, 400000, 8.0f, StepMode::Linear, false, std::nullopt},
        {"post steps", Shape::Walk, 400000, 2.0f, StepMode::Post, false, std::nullopt},
        {"mid steps", Shape::Bursts, 400000, 3.0f, StepMode::Mid, false, std::nullopt},
        {"log axis", Shape::Smooth, 400000, 2.0f, StepMode::Linear, true, std::nullopt},
        {"window", Shape::Walk, 400000, 2.0f, StepMode::Linear, false, Window{100000.0, 160000.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> ys = values(c.shape, c.n, 3);
        if (c.y_log)
            for (float& y : ys) y += 1.5f;  // a few samples still below 0
        for (std::size_t i = c.n / 3; i < c.n / 3 + 50; ++i) ys[i] = NaNf;
        Plot p;
        p.add_step2d(index_xs(c.n), std::move(ys), Rgb{200, 30, 60}, c.width, c.step, std::string("s"), YAxis::Y);
        p.y_log = c.y_log;
        p.x_window = c.window;
        const Framebuffer got = vexlor_testing::render(p, 960, 576);
        Plot exact = p.clone();
        drop_column_summaries(exact);
        const Change d = compare(got, vexlor_testing::render(exact, 960, 576));
        EXPECT_EQ(d.off_rim, 0u);
        EXPECT_LT(static_cast<double>(d.changed), 0.01 * static_cast<double>(d.drawn)) << d.changed << " changed";
    }
}

TEST(ColumnPath, FewSamplesToAColumnAreStrokedExactly) {
    // At most 4 samples to a column of the plot: every sample is stroked.
    for (const std::size_t n : {1000u, 3600u}) {
        SCOPED_TRACE(n);
        Plot p;
        p.add_line2d(index_xs(n), values(Shape::Walk, n, 4), Rgb{200, 30, 60}, 2.0f, std::nullopt, YAxis::Y);
        Plot exact = p.clone();
        drop_column_summaries(exact);
        const Change d = compare(vexlor_testing::render(p, 960, 576), vexlor_testing::render(exact, 960, 576));
        EXPECT_EQ(d.changed, 0u);
    }
}

}  // namespace
}  // namespace vexlor_core
