// Box plots of the 2D pass: body, whiskers and caps, the median's thickness
// and direction, collapsed single-sample boxes, empty groups and outliers.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "fill2d_stage.hpp"

namespace vexlor_core {
namespace {

using namespace fill2d_test;

constexpr Rgb BODY{110, 5, 49};  // INK x 0.55, truncated

std::size_t add_box(Plot& p, std::vector<float> samples, std::vector<std::uint32_t> starts,
                    Orientation o = Orientation::Vertical) {
    return p.add_box2d(std::move(samples), std::move(starts), INK, o, std::nullopt, YAxis::Y);
}

Pixels minus(Pixels a, const Pixels& b) {
    for (const auto& p : b) a.erase(p);
    return a;
}

// Samples 1..5: q1 2, median 3, q3 4, whiskers 1 and 5. Group 0 sits at
// x_px 30 (body 27..33); values map to y_px = 80 - 5 v.
TEST(Boxes2d, VerticalBoxParts) {
    struct Case {
        const char* name;
        std::int32_t s;
        Pixels median;
    };
    const Case cases[] = {
        {"scale 1: median one row", 1, rect(27, 65, 33, 65)},
        {"scale 4: median four rows, downwards", 4, rect(27, 65, 33, 68)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage st;
        st.s = c.s;
        add_box(st.plot, {5, 1, 4, 2, 3}, {0});
        st.draw(0);
        const Pixels whiskers =
            unite(unite(rect(30, 70, 30, 75), rect(29, 75, 32, 75)), unite(rect(30, 55, 30, 60), rect(29, 55, 32, 55)));
        const Pixels ink = unite(whiskers, c.median);
        EXPECT_EQ(pixels_of(st.fb, INK), ink);
        EXPECT_EQ(pixels_of(st.fb, BODY), minus(rect(27, 60, 33, 70), ink));
        EXPECT_EQ(drawn_pixels(st.fb), unite(rect(27, 60, 33, 70), whiskers));
    }
}

TEST(Boxes2d, HorizontalMedianGrowsRight) {
    Stage st;
    st.s = 4;
    add_box(st.plot, {5, 1, 4, 2, 3}, {0}, Orientation::Horizontal);
    st.draw(0);
    // Position 0 along y: 0.3 either side is rows 79..82 (78.5 and 81.5
    // rounded away from zero); values along x: q1 50, median 60, q3 70.
    const Pixels whiskers =
        unite(unite(rect(40, 80, 50, 80), rect(40, 79, 40, 81)), unite(rect(70, 80, 80, 80), rect(80, 79, 80, 81)));
    const Pixels median = rect(60, 79, 63, 82);
    EXPECT_EQ(pixels_of(st.fb, INK), unite(whiskers, median));
    EXPECT_EQ(drawn_pixels(st.fb), unite(rect(50, 79, 70, 82), whiskers));
}

TEST(Boxes2d, SingleSampleCollapsesToItsRow) {
    Stage st;
    add_box(st.plot, {5}, {0});
    st.draw(0);
    // Body, whiskers and caps all sit on row 55; the median covers the body.
    EXPECT_EQ(drawn_pixels(st.fb), rect(27, 55, 33, 55));
    EXPECT_EQ(pixels_of(st.fb, INK), rect(27, 55, 33, 55));
}

TEST(Boxes2d, GroupsSitAtTheirIndexAndEmptyOnesAreSkipped) {
    struct Case {
        const char* name;
        std::vector<float> samples;
        std::vector<std::uint32_t> starts;
        std::vector<int> drawn_groups;
    };
    const Case cases[] = {
        {"empty middle group", {1, 2, 3, 4, 5, 1, 2, 3, 4, 5}, {0, 5, 5}, {0, 2}},
        // Group 0 would end at 9, past the 5 samples: both groups are empty.
        {"end past the samples", {1, 2, 3, 4, 5}, {0, 9}, {}},
        {"end before start", {1, 2, 3, 4, 5, 1, 2, 3, 4, 5}, {0, 7, 5}, {0, 2}},
        {"only NaN samples", {NaNf, NaNf, 1, 2, 3, 4, 5}, {0, 2}, {1}},
        {"no groups", {1, 2, 3}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage st;
        add_box(st.plot, c.samples, c.starts);
        st.draw(0);
        // Which of the positions 0..3 (columns 27..33 + 10 g) hold pixels.
        std::vector<int> got;
        for (int g = 0; g < 4; ++g) {
            bool any = false;
            for (const auto& p : drawn_pixels(st.fb)) any |= p.first >= 27 + 10 * g && p.first <= 33 + 10 * g;
            if (any) got.push_back(g);
        }
        EXPECT_EQ(got, c.drawn_groups);
    }
}

// Outliers are Framebuffer::disc discs of radius 1.6 s at their unrounded
// pixel, also when many of them are gathered in one coverage mask.
TEST(Boxes2d, OutliersAreDiscs) {
    struct Case {
        const char* name;
        std::int32_t s;
        std::vector<float> outliers;
    };
    std::vector<float> many;
    for (int k = 0; k < 60; ++k) many.push_back(10.0f + 0.07f * static_cast<float>(k));
    const Case cases[] = {
        {"one at scale 1", 1, {12.0f}},
        {"one at scale 3", 3, {12.3f}},
        {"many overlapping at scale 2", 2, many},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage st, ref;
        st.s = c.s;
        std::vector<float> samples;
        for (int k = 0; k < 400; ++k) samples.push_back(static_cast<float>(k % 5) + 1.0f);  // 1..5
        samples.insert(samples.end(), c.outliers.begin(), c.outliers.end());
        add_box(st.plot, samples, {0});
        st.draw(0);
        for (const float v : c.outliers)
            ref.fb.disc(30.0f, static_cast<float>(80.0 - 5.0 * v), 0.0f, 1.6f * static_cast<float>(c.s), INK);
        // Above row 50 there is nothing but the outliers (the upper cap is row 55).
        Pixels got;
        for (const auto& p : drawn_pixels(st.fb))
            if (p.second < 50) got.insert(p);
        EXPECT_EQ(got, drawn_pixels(ref.fb));
        EXPECT_FALSE(got.empty());
    }
}

// The cache changes no pixel: boxes and histograms drawn from their metadata
// equal the ones drawn with every statistic computed on the spot.
TEST(Boxes2d, DrawnFromTheCacheAsWithoutIt) {
    std::mt19937 rng(3);
    std::normal_distribution<float> d(3.0f, 1.2f);
    std::vector<float> samples(3'000);
    for (auto& x : samples) x = d(rng);
    samples[17] = 15.0f;  // outliers on both sides
    samples[2'500] = -6.0f;
    const std::vector<std::uint32_t> starts = {0, 1'000, 1'001, 2'000};
    for (const Orientation o : {Orientation::Vertical, Orientation::Horizontal}) {
        Stage cached, computed;
        computed.use_meta = false;
        for (Stage* st : {&cached, &computed}) {
            st->s = 2;
            st->plot.add_box2d(samples, starts, INK, o, {}, YAxis::Y);
            st->plot.add_histogram2d(samples, Bins::automatic(), INK2, {}, YAxis::Y);
            st->draw_all();
        }
        EXPECT_EQ(cached.fb.rgba(), computed.fb.rgba());
    }
}

}  // namespace
}  // namespace vexlor_core
