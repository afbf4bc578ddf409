// Bands of the 2D pass: the filled area between the two boundaries, missing
// values passed through to the fill, and long bands drawn in chunks.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "fill2d_stage.hpp"

namespace vexlor_core {
namespace {

using namespace fill2d_test;

std::size_t add_band(Plot& p, std::vector<float> xs, std::vector<float> lo, std::vector<float> hi) {
    return p.add_band2d(std::move(xs), std::move(lo), std::move(hi), INK, std::nullopt, YAxis::Y);
}

// x_px = 30 + 10 x, y_px = 80 - 5 y.
TEST(Bands2d, FillsBetweenTheBoundaries) {
    struct Case {
        const char* name;
        std::vector<float> xs, lo, hi;
        Pixels want;
    };
    const Case cases[] = {
        {"flat band", {0, 1, 2}, {1, 1, 1}, {3, 3, 3}, rect(30, 65, 50, 75)},
        {"boundaries in either order", {0, 2}, {3, 3}, {1, 1}, rect(30, 65, 50, 75)},
        // A NaN in lo reaches the fill, which skips the two pairs around it.
        {"NaN in lo", {0, 1, 2, 3}, {1, NaNf, 1, 1}, {3, 3, 3, 3}, rect(50, 65, 60, 75)},
        {"lists of different lengths pair up to the shortest", {0, 1, 2}, {1, 1}, {3, 3, 3, 3}, rect(30, 65, 40, 75)},
        {"one sample", {0}, {1}, {3}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage st;
        add_band(st.plot, c.xs, c.lo, c.hi);
        st.draw(0);
        EXPECT_EQ(drawn_pixels(st.fb), c.want);
        EXPECT_EQ(pixels_of(st.fb, INK), c.want);
    }
}

TEST(Bands2d, LogAxisBoundaryAtTheFloor) {
    Stage st;
    st.layout.map.y_log = true;
    st.layout.map.y_floor = -1.0;                 // pixel 85
    add_band(st.plot, {0, 2}, {0, 0}, {10, 10});  // lo has no logarithm: the floor
    st.draw(0);
    EXPECT_EQ(drawn_pixels(st.fb), rect(30, 75, 50, 85));
}

// A long band goes to the fill in chunks; the pixels must be those of one
// fill over all samples, with the clip in force.
TEST(Bands2d, LongBandMatchesOneFill) {
    Stage st, ref;
    std::mt19937 rng(5);
    std::normal_distribution<float> d(0.0f, 1.0f);
    std::vector<float> xs, lo, hi;
    float y = 5.0f;
    for (int i = 0; i < 10'000; ++i) {
        xs.push_back(-3.0f + 0.0011f * static_cast<float>(i));
        y += 0.3f * d(rng);
        lo.push_back(i % 997 == 0 ? NaNf : y - 1.0f);
        hi.push_back(y + std::fabs(d(rng)));
    }
    add_band(st.plot, xs, lo, hi);
    st.draw(0);
    std::vector<BandSample> samples;
    const AxisMap m = linear_map();
    for (std::size_t i = 0; i < xs.size(); ++i) samples.push_back({m.x_px(xs[i]), m.y_px(lo[i]), m.y_px(hi[i])});
    ref.fb.fill_between(samples, INK, 0.0f);
    EXPECT_EQ(drawn_pixels(st.fb), drawn_pixels(ref.fb));
    EXPECT_GT(drawn_pixels(st.fb).size(), 500u);
}

}  // namespace
}  // namespace vexlor_core
