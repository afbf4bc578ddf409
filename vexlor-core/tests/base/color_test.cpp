/*
 * Checks colormap_eval against fixed colors: out-of-range, infinite and NaN inputs clamp to an
 * end, the cases put the stops a quarter apart, and channels between stops are interpolated and
 * then rounded; a second test reads single entries of the stop tables and of the eight-color
 * default colorway.
 */
#include "vexlor_core/color.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vexlor_core {
namespace {

TEST(Colormap, EvaluationTable) {
    struct Case {
        const char* name;
        Colormap cm;
        float t;
        Rgb out;
    };
    // NaN takes the color at 0, the same as any input below the range.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Worked case: 0.625 is halfway from viridis stop 2 (33, 145, 140) to stop 3 (94, 201, 98),
    // which gives (63.5, 173, 119), so the red half must round up to 64.
    const Case cases[] = {
        {"viridis start", Colormap::Viridis, 0.0f, {68, 1, 84}},
        {"viridis middle is stop 2", Colormap::Viridis, 0.5f, {33, 145, 140}},
        {"viridis end is stop 4", Colormap::Viridis, 1.0f, {253, 231, 37}},
        {"viridis 0.625 rounds halves up", Colormap::Viridis, 0.625f, {64, 173, 119}},
        {"viridis quarter is stop 1", Colormap::Viridis, 0.25f, {59, 82, 139}},
        {"below range clamps", Colormap::Viridis, -3.0f, {68, 1, 84}},
        {"above range clamps", Colormap::Viridis, 7.0f, {253, 231, 37}},
        {"NaN counts as 0", Colormap::Viridis, nan, {68, 1, 84}},
        {"infinity clamps", Colormap::Plasma, std::numeric_limits<float>::infinity(), {240, 249, 33}},
        {"plasma start", Colormap::Plasma, 0.0f, {13, 8, 135}},
        {"plasma stop 3", Colormap::Plasma, 0.75f, {248, 149, 64}},
        {"plasma end", Colormap::Plasma, 1.0f, {240, 249, 33}},
        // segment 0, f = 0.5: (69.5, 5.5, 151.5) rounds away from zero
        {"plasma 0.125", Colormap::Plasma, 0.125f, {70, 6, 152}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(colormap_eval(c.cm, c.t), c.out);
    }
}

TEST(Colormap, StopsAndColorway) {
    EXPECT_EQ(colormap_stops(Colormap::Viridis)[3], (Rgb{94, 201, 98}));
    EXPECT_EQ(colormap_stops(Colormap::Plasma)[3], (Rgb{248, 149, 64}));
    // ASSERT here, not EXPECT, so that the indexing below never reads past a shorter colorway.
    const auto way = default_colorway();
    ASSERT_EQ(way.size(), 8u);
    EXPECT_EQ(way.front(), (Rgb{230, 60, 120}));
    EXPECT_EQ(way[3], (Rgb{144, 133, 233}));
    EXPECT_EQ(way.back(), (Rgb{230, 103, 103}));
}

}  // namespace
}  // namespace vexlor_core
