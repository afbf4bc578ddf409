// The range-slider overview of a long series whose x never decreases comes
// from its overview summary: small series keep their exact drawing (the
// strip tests elsewhere pin it), and a long one must look as the sample by
// sample drawing does within what a one-pixel-wide overview shows: the same
// columns painted, each over the same rows give or take a pixel or two.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "vexlor_core/framebuffer.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_testing/render.hpp"

namespace vexlor_core {
namespace {

constexpr Rgb C{230, 80, 120};

// Per strip column, the first and last row painted in colour c or its dimmed
// tone (none: first > last).
std::vector<std::pair<int, int>> column_extents(const Framebuffer& fb, const SliderLayout& sl, Rgb c) {
    const auto dim = [](std::uint8_t v) { return static_cast<std::uint8_t>(std::floor(static_cast<float>(v) * 0.4f)); };
    const Rgb dimmed{dim(c.r), dim(c.g), dim(c.b)};
    std::vector<std::pair<int, int>> out;
    for (int x = sl.x0 + 1; x < sl.x1; ++x) {
        int first = std::numeric_limits<int>::max(), last = -1;
        for (int y = sl.y0 + 1; y < sl.y1; ++y) {
            const Rgb p = fb.pixel(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
            if (p == c || p == dimmed) first = std::min(first, y), last = std::max(last, y);
        }
        out.emplace_back(first, last);
    }
    return out;
}

TEST(RangeSliderOverview, LongOrderedSeriesLookAsTheirSamplesDo) {
    struct Case {
        const char* name;
        std::size_t n;
        std::size_t (*add)(Plot&, std::vector<float>, std::vector<float>);
    };
    const Case cases[] = {
        {"line", 300000,
         [](Plot& p, std::vector<float> x, std::vector<float> y) {
             return p.add_line2d(std::move(x), std::move(y), C, 2.0f, std::nullopt, YAxis::Y);
         }},
        {"post steps", 200000,
         [](Plot& p, std::vector<float> x, std::vector<float> y) {
             return p.add_step2d(std::move(x), std::move(y), C, 1.0f, StepMode::Post, std::nullopt, YAxis::Y);
         }},
        {"scatter", 200000,
         [](Plot& p, std::vector<float> x, std::vector<float> y) {
             return p.add_scatter2d(std::move(x), std::move(y), C, 1.0f, std::nullopt, YAxis::Y);
         }},
        {"bars", 200000,
         [](Plot& p, std::vector<float> x, std::vector<float> y) {
             return p.add_bar2d_oriented(std::move(x), std::move(y), C, Orientation::Vertical, std::nullopt, YAxis::Y);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> xs(c.n), ys(c.n);
        std::uint32_t s = 7;
        for (std::size_t i = 0; i < c.n; ++i) {
            s = s * 1664525u + 1013904223u;
            const float t = static_cast<float>(i) / static_cast<float>(c.n);
            xs[i] = static_cast<float>(i);
            // A wave with noise, two bands apart (a gap the scatter keeps),
            // spikes, and a stretch of missing samples.
            ys[i] =
                std::sin(t * 20.0f) + 0.2f * static_cast<float>(s >> 8) / 16777216.0f + ((s >> 20) & 1 ? 3.0f : 0.0f);
            if (i % 4999 == 7) ys[i] = 8.0f;
            if (i > c.n / 3 && i < c.n / 3 + 3000) ys[i] = std::numeric_limits<float>::quiet_NaN();
        }
        Plot p;
        p.range_slider = true;
        c.add(p, std::move(xs), std::move(ys));
        p.x_window = Window{static_cast<double>(c.n) * 0.8, static_cast<double>(c.n) * 0.9};
        Plot walked = p.clone();
        walked.meta[0].x_order.rising = false;  // the sample by sample drawing
        const SliderLayout sl = *layout_2d(p, 1200, 720).slider;
        const auto got = column_extents(vexlor_testing::render(p, 1200, 720), sl, C);
        const auto want = column_extents(vexlor_testing::render(walked, 1200, 720), sl, C);
        // Each column's rows lie within the walk's rows of that column, 2
        // pixels wider; the walk's rows lie within those of the column or
        // its neighbours (the walk's steep edges next to an extreme may
        // cross into the next column); and about as many pixels are painted.
        const auto within = [](const auto& a, const auto& b, std::size_t x, std::size_t spread) {
            if (a[x].first > a[x].second) return true;
            int lo = std::numeric_limits<int>::max(), hi = -1;
            for (std::size_t k = x > spread ? x - spread : 0; k <= std::min(x + spread, b.size() - 1); ++k)
                if (b[k].first <= b[k].second) lo = std::min(lo, b[k].first), hi = std::max(hi, b[k].second);
            return a[x].first >= lo - 2 && a[x].second <= hi + 2;
        };
        long painted_got = 0, painted_want = 0;
        for (std::size_t x = 0; x < want.size(); ++x) {
            EXPECT_TRUE(within(got, want, x, 0)) << "column " << x << " rows " << got[x].first << ".." << got[x].second;
            EXPECT_TRUE(within(want, got, x, 1))
                << "column " << x << " rows " << want[x].first << ".." << want[x].second;
            painted_got += std::max(0, got[x].second - got[x].first + 1);
            painted_want += std::max(0, want[x].second - want[x].first + 1);
        }
        EXPECT_GT(painted_want, 0);
        EXPECT_LE(std::abs(painted_got - painted_want), painted_want / 20);
    }
}

}  // namespace
}  // namespace vexlor_core
