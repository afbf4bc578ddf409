// A line with many samples to a pixel column is stroked along its column
// path: a subsequence of its samples, each run of them whose stamps reach
// the same columns standing for itself by a few. The frame then differs
// from stroking every sample (the exact stroke, the summary dropped) only on
// the stroke's rim, in a few pixels, and never in a whole column.
#include "draw2d/column_path.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "draw2d/draw_series.hpp"
#include "model/column_summary.hpp"
#include "vexlor_core/parallel.hpp"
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
    detail::ColumnPath path;
    detail::column_path(c, xs, ys, map, span, detail::StrokeCells(1.0f), path);
    const std::vector<float>& px = path.xs;
    const std::vector<float>& py = path.ys;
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

TEST(ColumnPath, SamplesInCellsOfTheirOwnAreAllKept) {
    // A sample every pixel: no two stamps reach the same columns, thin or
    // wide, so no run holds more than one sample.
    const std::vector<float> xs = index_xs(5000), ys = values(Shape::Walk, 5000, 2);
    ColumnSummary c;
    detail::extend_column_summary(c, xs, ys);
    AxisMap map;
    map.sx = 1.0, map.ox = 0.25;
    for (const float r : {0.5f, 1.0f, 2.5f}) {
        SCOPED_TRACE(r);
        detail::ColumnPath path;
        detail::column_path(c, xs, ys, map, {0, 5000}, detail::StrokeCells(r), path);
        EXPECT_EQ(path.xs, xs);
        EXPECT_EQ(path.ys, ys);
    }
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
    // At most 8 samples to a column of the plot: every sample is stroked.
    for (const std::size_t n : {1000u, 3600u, 6800u}) {
        SCOPED_TRACE(n);
        Plot p;
        p.add_line2d(index_xs(n), values(Shape::Walk, n, 4), Rgb{200, 30, 60}, 2.0f, std::nullopt, YAxis::Y);
        Plot exact = p.clone();
        drop_column_summaries(exact);
        const Change d = compare(vexlor_testing::render(p, 960, 576), vexlor_testing::render(exact, 960, 576));
        EXPECT_EQ(d.changed, 0u);
    }
}

// Per pixel column, against the exact stroke: pixels that differ, pixels
// only the path draws, and whether the exact stroke inks a column where the
// path inks none (pixels of the stroke's colour: an axis or tick in the
// column must not hide a lost one); `drawn` counts the exact stroke's
// pixels.
struct ColumnChange {
    std::size_t drawn = 0, changed = 0, lost_columns = 0, worst_column = 0, worst_extra = 0;
};
constexpr Rgb DENSE_COLOR{200, 30, 60};
ColumnChange column_change(const Framebuffer& got, const Framebuffer& want) {
    ColumnChange s;
    for (std::size_t x = 0; x < want.width(); ++x) {
        std::size_t g = 0, w = 0, diff = 0, extra = 0;
        for (std::size_t y = 0; y < want.height(); ++y) {
            const bool a = got.is_drawn(x, y), b = want.is_drawn(x, y);
            const bool ink_a = a && got.pixel(x, y) == DENSE_COLOR, ink_b = b && want.pixel(x, y) == DENSE_COLOR;
            g += ink_a ? 1u : 0u, w += ink_b ? 1u : 0u, diff += a != b ? 1u : 0u, extra += a && !b ? 1u : 0u;
        }
        s.drawn += w;
        s.changed += diff;
        s.lost_columns += w > 0 && g == 0 ? 1u : 0u;
        s.worst_column = std::max(s.worst_column, diff);
        s.worst_extra = std::max(s.worst_extra, extra);
    }
    return s;
}

// Dense data of the kinds that stroke unevenly: x rising by uneven steps
// with jumps, rare spikes over low noise, a random walk, a noisy wave, each
// x repeated a few times, and a smooth curve (whose thin stroke has the
// fewest pixels to spare).
enum class Dense { UnevenX, Spikes, Walk, Wave, RepeatedX, Smooth };
void dense_data(Dense kind, std::size_t n, std::mt19937& rng, std::vector<float>& xs, std::vector<float>& ys) {
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::normal_distribution<float> g(0.0f, 1.0f);
    xs.resize(n), ys.resize(n);
    double x = 0.0;
    float walk = 0.0f;
    const std::size_t repeat = 2 + rng() % 20;
    for (std::size_t i = 0; i < n; ++i) {
        switch (kind) {
            case Dense::UnevenX:
                x += u(rng);
                if (u(rng) < 0.02f) x += 1000.0 * u(rng);
                ys[i] = g(rng);
                break;
            case Dense::Spikes:
                x = static_cast<double>(i);
                ys[i] = 0.1f * g(rng) + (u(rng) < 0.0005f ? 5.0f + 5.0f * u(rng) : 0.0f);
                break;
            case Dense::Walk:
                x = static_cast<double>(i);
                walk += g(rng);
                ys[i] = walk;
                break;
            case Dense::Wave:
                x = static_cast<double>(i);
                ys[i] = std::sin(static_cast<float>(i) * 3e-4f) + 0.3f * g(rng);
                break;
            case Dense::RepeatedX:
                x = static_cast<double>(i / repeat);
                ys[i] = std::sin(static_cast<float>(i) * 1e-3f) + 0.2f * g(rng);
                break;
            case Dense::Smooth:
                x = static_cast<double>(i);
                ys[i] = std::sin(static_cast<float>(i) * 20.0f / static_cast<float>(n));
                break;
        }
        xs[i] = static_cast<float>(x);
    }
}

TEST(ColumnPath, RandomDenseViewsLoseNoColumn) {
    // Random views of dense data in every step mode and a few widths and
    // frame sizes (small ones too), whole or zoomed: no column the exact
    // stroke inks is left empty, every pixel that differs lies on the rim of
    // what both draw, and few differ: in the worst of 2,400 such views
    // 2.1% of the stroke's pixels for noisy data and 6.6% for a smooth
    // curve in a small frame (the README gives 2.5% and 7%).
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const StepMode modes[] = {StepMode::Linear, StepMode::Post, StepMode::Pre, StepMode::Mid};
    const float widths[] = {1.0f, 1.5f, 2.0f, 3.0f, 5.0f};
    const std::size_t sizes[][2] = {{1280, 720}, {200, 120}, {960, 576}, {320, 720},
                                    {301, 43},   {127, 104}, {268, 147}, {1500, 60}};
    for (int k = 0; k < 120; ++k) {
        const std::size_t n = 20000 + rng() % 400000;
        const auto kind = static_cast<Dense>(k % 6);
        std::vector<float> xs, ys;
        dense_data(kind, n, rng, xs, ys);
        const StepMode step = modes[rng() % 4];
        const float width = widths[rng() % 5];
        const auto* size = sizes[rng() % 8];
        Plot p;
        const double x0 = xs.front(), x1 = xs.back();
        if (rng() % 2) {
            const double a = x0 + (x1 - x0) * u(rng) * 0.9, w = (x1 - x0) * (0.01 + 0.2 * u(rng));
            p.x_window = Window{a, a + w};
        }
        p.add_step2d(std::move(xs), std::move(ys), DENSE_COLOR, width, step, std::string("s"), YAxis::Y);
        SCOPED_TRACE(testing::Message() << "view " << k << ", kind " << static_cast<int>(kind) << ", step "
                                        << static_cast<int>(step) << ", width " << width << ", " << size[0] << "x"
                                        << size[1] << (p.x_window ? ", zoomed" : ""));
        const Framebuffer got = vexlor_testing::render(p, size[0], size[1]);
        Plot exact = p.clone();
        drop_column_summaries(exact);
        const Framebuffer want = vexlor_testing::render(exact, size[0], size[1]);
        const ColumnChange d = column_change(got, want);
        EXPECT_EQ(d.lost_columns, 0u);
        EXPECT_EQ(compare(got, want).off_rim, 0u);
        const double bound = kind == Dense::Smooth ? 0.07 : 0.025;
        EXPECT_LE(static_cast<double>(d.changed), bound * static_cast<double>(d.drawn)) << d.changed << " changed";
    }
}

TEST(ColumnPath, RepeatedXKeepsTheColumnsAtItsEnds) {
    // x = 0 (2,000 times), 1 (2,000 times), ...: in a 627x426 frame the
    // line's ends fall on pixel edges (89.0 and 589.0), where its stroke of
    // radius 1.5 reaches columns 87 and 590 by its very rim. The exact
    // stroke inks a pixel there wherever one of its thousands of stamps at
    // the end sits on a row's centre (27 and 36 pixels); the column path
    // must ink those columns too.
    constexpr std::size_t REPEAT = 2000, DISTINCT = 200;
    std::mt19937 rng(5);
    std::normal_distribution<float> g(0.0f, 0.2f);
    std::vector<float> xs(REPEAT * DISTINCT), ys(REPEAT * DISTINCT);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        xs[i] = static_cast<float>(i / REPEAT);
        ys[i] = std::sin(static_cast<float>(i) * 1e-5f) + g(rng);
    }
    Plot p;
    p.add_line2d(std::move(xs), std::move(ys), DENSE_COLOR, 1.5f, std::nullopt, YAxis::Y);
    Plot exact = p.clone();
    drop_column_summaries(exact);
    const ColumnChange d = column_change(vexlor_testing::render(p, 627, 426), vexlor_testing::render(exact, 627, 426));
    EXPECT_EQ(d.lost_columns, 0u);
}

TEST(ColumnPath, KeepsThePiecesAtEachExtremeWhereItsStampsGraze) {
    // A run of samples in one cell stands for itself by its first, lowest,
    // highest and last samples; where its stamps graze a column, the pieces
    // that climb to and fall from each extreme are kept as well (whether a
    // grazed pixel is inked depends on exactly where they stand): on each
    // side of the lowest and the highest sample, the sample next to it and
    // the first piece that crosses the run's middle y, within 16 samples.
    // The runs and what each must keep are worked out here sample by sample
    // (the path walks the summary's groups): spikes whose ramps climb over 2
    // to 24 samples, 300 samples to a pixel, on the pool and on one thread.
    const std::size_t n = 600000;
    std::mt19937 rng(8);
    std::normal_distribution<float> g(0.0f, 0.05f);
    const std::vector<float> xs = index_xs(n);
    std::vector<float> ys(n);
    for (float& y : ys) y = g(rng);
    std::size_t ramp = 2;
    for (std::size_t i = 500; i + 60 < n; i += 1009, ramp = ramp % 23 + 2)
        for (std::size_t j = 0; j < 2 * ramp; ++j) {
            const std::size_t up = j < ramp ? j + 1 : 2 * ramp - j;
            ys[i + j] = 10.0f * static_cast<float>(up) / static_cast<float>(ramp) + g(rng);
        }
    ColumnSummary summary;
    detail::extend_column_summary(summary, xs, ys);
    AxisMap map;
    map.sx = 1.0 / 300.0, map.ox = 3.37;
    const detail::StrokeCells cells(1.5f);

    std::vector<std::size_t> want;  // sample indices, in order
    std::size_t grazing = 0;
    for (std::size_t first = 0; first < n;) {
        const detail::StrokeCells::Cell cell = cells.cell(map.x_px(xs[first]));
        std::size_t last = first;
        while (last + 1 < n && cells.cell(map.x_px(xs[last + 1])) == cell) ++last;
        std::size_t low = first, high = first;
        for (std::size_t i = first; i <= last; ++i) {
            if (ys[i] < ys[low]) low = i;
            if (ys[i] > ys[high]) high = i;
        }
        std::vector<std::size_t> keep = {first, low, high, last};
        // The ends of the line keep every sample of a grazing run.
        if (cell.grazes() && (first == 0 || last + 1 == n)) {
            keep.clear();
            for (std::size_t i = first; i <= last; ++i) keep.push_back(i);
        } else if (cell.grazes()) {
            ++grazing;
            const float mid = 0.5f * (ys[low] + ys[high]);
            for (const auto& [e, above] : {std::pair{low, false}, std::pair{high, true}}) {
                const auto beyond = [&](std::size_t i) { return above ? ys[i] <= mid : ys[i] >= mid; };
                if (e > first) keep.push_back(e - 1);
                if (e < last) keep.push_back(e + 1);
                for (std::size_t i = e; i > first && e - i < 16; --i)
                    if (beyond(i - 1)) {
                        keep.insert(keep.end(), {i - 1, i});
                        break;
                    }
                for (std::size_t i = e; i < last && i - e < 16; ++i)
                    if (beyond(i + 1)) {
                        keep.insert(keep.end(), {i, i + 1});
                        break;
                    }
            }
        }
        std::sort(keep.begin(), keep.end());
        keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
        want.insert(want.end(), keep.begin(), keep.end());
        first = last + 1;
    }
    ASSERT_GT(grazing, 1000u);

    const unsigned before = worker_threads();
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        set_worker_threads(threads);
        detail::ColumnPath path;
        detail::column_path(summary, xs, ys, map, {0, n}, cells, path);
        // x is the sample's index.
        std::vector<std::size_t> got(path.xs.size());
        for (std::size_t k = 0; k < got.size(); ++k) got[k] = static_cast<std::size_t>(path.xs[k]);
        EXPECT_EQ(got, want);
    }
    set_worker_threads(before);
}

TEST(ColumnPath, SamePixelsOnAnyNumberOfThreads) {
    // A long span is walked in pieces on the pool, as many as the threads
    // allow; each piece starts where a cell does, so the runs, and the
    // frame, are those of one walk.
    struct Case {
        const char* name;
        Dense kind;
        std::size_t n;
        float width;
        StepMode step;
        bool zoomed;
    };
    const Case cases[] = {
        {"walk", Dense::Walk, 2000000, 2.0f, StepMode::Linear, false},
        {"uneven x, zoomed", Dense::UnevenX, 3000000, 3.0f, StepMode::Post, true},
        {"spikes, thin", Dense::Spikes, 1500000, 1.0f, StepMode::Linear, false},
        {"wave, wide", Dense::Wave, 2500000, 5.0f, StepMode::Mid, false},
    };
    const unsigned before = worker_threads();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(13);
        std::vector<float> xs, ys;
        dense_data(c.kind, c.n, rng, xs, ys);
        Plot p;
        if (c.zoomed) p.x_window = Window{xs[c.n / 5], xs[c.n / 2]};
        p.add_step2d(std::move(xs), std::move(ys), DENSE_COLOR, c.width, c.step, std::string("s"), YAxis::Y);
        set_worker_threads(1);
        const Framebuffer one = vexlor_testing::render(p, 700, 300);
        for (const unsigned threads : {2u, 3u, 5u, 8u, 13u}) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            set_worker_threads(threads);
            const Framebuffer many = vexlor_testing::render(p, 700, 300);
            EXPECT_EQ(compare(many, one).changed, 0u);
        }
    }
    set_worker_threads(before);
}

TEST(ColumnPath, SpikesKeepTheirWidth) {
    // A baseline of low noise with spikes one to three samples wide, 400
    // samples to a column, in post steps: the stroke of each spike stays
    // as wide as the exact one along its whole height.
    for (const auto& [w, h] : {std::pair<std::size_t, std::size_t>{1280, 720}, {200, 120}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        const std::size_t n = 400 * w;
        std::mt19937 rng(3);
        std::normal_distribution<float> g(0.0f, 0.05f);
        std::vector<float> ys(n);
        for (float& y : ys) y = g(rng);
        for (std::size_t i = 1000; i + 3 < n; i += 37717)
            for (std::size_t j = 0; j <= i % 3; ++j) ys[i + j] = 10.0f;
        Plot p;
        p.add_step2d(index_xs(n), std::move(ys), DENSE_COLOR, 2.0f, StepMode::Post, std::string("s"), YAxis::Y);
        p.y_range = {-1.0, 11.0};
        const Framebuffer got = vexlor_testing::render(p, w, h);
        Plot exact = p.clone();
        drop_column_summaries(exact);
        const ColumnChange d = column_change(got, vexlor_testing::render(exact, w, h));
        EXPECT_EQ(d.lost_columns, 0u);
        EXPECT_LE(d.worst_extra, 2u);
    }
}

}  // namespace
}  // namespace vexlor_core
