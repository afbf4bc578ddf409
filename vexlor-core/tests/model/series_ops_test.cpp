// Band and heatmap builders, the heatmap value range and the dash setter.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "vexlor_core/plot.hpp"

namespace vexlor_core {
namespace {

// NaN and infinity feed both the band's lo values and the heatmap_range cases, where neither may
// count toward a range.
const float NaNf = std::numeric_limits<float>::quiet_NaN();
const float INFf = std::numeric_limits<float>::infinity();

// Each builder returns the next free handle, 0 then 1 here, and adds one metadata entry beside its
// trace.
TEST(SeriesOps, BuildersStoreAsGivenAndTakeTheNextHandle) {
    Plot p;
    // The three vectors have lengths 3, 2 and 4 on purpose; the builder stores them unchanged and
    // does not trim them to a common length.
    const std::size_t b =
        p.add_band2d({0, 1, 2}, {1, NaNf}, {3, 4, 5, 6}, Rgb{1, 2, 3}, std::string("band"), YAxis::Y2);
    // Three z values on a 2 x 1 grid are kept as given.
    const std::size_t h = p.add_heatmap2d({0, 1}, {0}, {5, 6, 7}, Colormap::Plasma, std::nullopt);
    EXPECT_EQ(b, 0u);
    EXPECT_EQ(h, 1u);
    ASSERT_EQ(p.meta.size(), 2u);
    const Band2d& band = *p.traces[0].as<Band2d>();
    EXPECT_EQ(band.lo.size(), 2u);
    EXPECT_TRUE(std::isnan(band.lo[1]));
    EXPECT_EQ(band.hi.size(), 4u);
    EXPECT_EQ(band.axis, YAxis::Y2);
    EXPECT_EQ(*band.name, "band");
    const Heatmap2d& heat = *p.traces[1].as<Heatmap2d>();
    EXPECT_EQ(heat.zs.size(), 3u);  // not checked against the grid
    EXPECT_EQ(heat.colormap, Colormap::Plasma);
    // Metadata: the band's extent skips the NaN pair; the heatmap is padded.
    const auto& be = std::get<ExtentXy>(p.meta[0].extent);
    EXPECT_EQ(be.x.lo, 0.0);
    EXPECT_EQ(be.x.hi, 2.0);
    // The y range 1..5 leaves out hi's fourth value 6, which has no x beside it, while x = 2 still
    // counts through its hi value 5.
    EXPECT_EQ(be.y.lo, 1.0);
    EXPECT_EQ(be.y.hi, 5.0);
    const auto& he = std::get<ExtentXyPadded>(p.meta[1].extent);
    // The x values 0 and 1 widened by pad_x 0.5 on each side give -0.5..1.5.
    EXPECT_EQ(he.pad_x, 0.5);
    EXPECT_EQ(he.x.lo, -0.5);
    EXPECT_EQ(he.x.hi, 1.5);
}

// The range is the lowest and highest finite z, with NaN and both infinities skipped; with no
// finite value it is nullopt.
TEST(SeriesOps, HeatmapRange) {
    struct Case {
        const char* name;
        std::vector<float> zs;
        std::optional<std::pair<double, double>> want;
    };
    const Case cases[] = {
        {"finite values in any order", {3, -1.5f, NaNf, 8, INFf, -INFf}, std::pair{-1.5, 8.0}},
        {"all equal", {3, 3, NaNf}, std::pair{3.0, 3.0}},
        {"no finite value", {NaNf, INFf}, std::nullopt},
        {"no values", {}, std::nullopt},
        {"values beyond the grid count too", {1, 2, 3, 40}, std::pair{1.0, 40.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p;
        // Each case gets a fresh plot, so the heatmap's handle is always 0.
        const std::size_t h = p.add_heatmap2d({0, 1}, {0}, c.zs, Colormap::Viridis, std::nullopt);
        // Comparing optionals checks presence and both ends in one step.
        EXPECT_EQ(p.heatmap_range(h), c.want);
    }
    Plot p;
    p.add_line2d({0}, {0}, Rgb{}, 1.0f, std::nullopt, YAxis::Y);
    EXPECT_EQ(p.heatmap_range(0), std::nullopt);  // not a heatmap
    EXPECT_EQ(p.heatmap_range(7), std::nullopt);  // no such trace
}

TEST(SeriesOps, SetLineDash) {
    Plot p;
    const std::size_t line = p.add_line2d({0, 1}, {0, 1}, Rgb{}, 1.0f, std::nullopt, YAxis::Y);
    // The step trace is read back through as<Line2d> below, so step traces take the same dash as
    // lines.
    const std::size_t step = p.add_step2d({0, 1}, {0, 1}, Rgb{}, 1.0f, StepMode::Post, std::nullopt, YAxis::Y);
    const std::size_t dots = p.add_scatter2d({0}, {0}, Rgb{}, 1.0f, std::nullopt, YAxis::Y);

    ASSERT_TRUE(p.set_line_dash(line, std::pair{4.0f, 2.0f}).has_value());
    EXPECT_EQ(p.traces[line].as<Line2d>()->dash, (std::pair{4.0f, 2.0f}));
    // Values are stored unchecked; none makes the line solid again.
    ASSERT_TRUE(p.set_line_dash(step, std::pair{-1.0f, NaNf}).has_value());
    EXPECT_EQ(p.traces[step].as<Line2d>()->dash->first, -1.0f);
    ASSERT_TRUE(p.set_line_dash(line, std::nullopt).has_value());
    EXPECT_FALSE(p.traces[line].as<Line2d>()->dash.has_value());

    // A scatter has no dash, and an index past the three traces is unknown; the two give different
    // errors.
    EXPECT_EQ(p.set_line_dash(dots, std::pair{1.0f, 1.0f}).error(), TraceError::WrongKind);
    EXPECT_EQ(p.set_line_dash(3, std::pair{1.0f, 1.0f}).error(), TraceError::UnknownTrace);

    // The dash changes no metadata.
    ASSERT_TRUE(p.set_line_dash(line, std::pair{1.0f, 1.0f}).has_value());
    // The metadata stays one entry per trace after every dash change.
    EXPECT_EQ(p.meta.size(), p.traces.size());
}

}  // namespace
}  // namespace vexlor_core
