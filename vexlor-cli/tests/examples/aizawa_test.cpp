// The aizawa scene: the flow and its RK4 step against worked values, the
// speed bands, how points land in the band traces, and the tick hook.
#include "vexlor/aizawa.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scene_state.hpp"

namespace vexlor::aizawa {
namespace {

using vexlor_core::P3;
using vexlor_tui::state::PlotState;

using testing_support::state_of;

const std::vector<P3>& points_of(const vexlor_core::Plot& plot, std::size_t h) {
    const auto* line = plot.traces.at(h).as<vexlor_core::Line3d>();
    // Throws rather than dereferencing null, so a trace of another kind fails the test with an
    // exception.
    if (!line) throw std::runtime_error("not a 3D line");
    return line->points;
}

// All three coordinates NaN marks a break, which separates runs within one band's line.
bool is_break(const P3& p) { return std::isnan(p[0]) && std::isnan(p[1]) && std::isnan(p[2]); }

TEST(AizawaScene, FirstStepFromTheStartPoint) {
    const V3 f = flow({0.1, 0.0, 0.0});
    EXPECT_NEAR(f[0], -0.07, 1e-12);
    EXPECT_NEAR(f[1], 0.35, 1e-12);
    EXPECT_NEAR(f[2], 0.59, 1e-12);

    const RkStep step = rk4_step({0.1, 0.0, 0.0});
    // 0.68957 lies below the first band limit, 0.85, so this step belongs to band 0.
    EXPECT_NEAR(step.speed, 0.68957, 1e-5);
    EXPECT_NEAR(step.next[0], 0.09924, 1e-5);
    EXPECT_NEAR(step.next[1], 0.00347, 1e-5);
    EXPECT_NEAR(step.next[2], 0.00593, 1e-5);

    vexlor_core::Plot plot;
    Scene scene = Scene::build(plot);
    // One feed of 1.0 yields exactly one point: band 0 gets a break, then the start point, then
    // the step's result narrowed to float.
    ASSERT_TRUE(scene.feed(plot, 1.0));
    const std::vector<P3>& band0 = points_of(plot, scene.handles[0]);
    ASSERT_EQ(band0.size(), 3u);
    EXPECT_TRUE(is_break(band0[0]));
    EXPECT_EQ(band0[1], (P3{0.1f, 0.0f, 0.0f}));
    EXPECT_EQ(band0[2], (P3{static_cast<float>(step.next[0]), static_cast<float>(step.next[1]),
                            static_cast<float>(step.next[2])}));
    for (std::size_t b = 1; b < BANDS.size(); ++b) EXPECT_TRUE(points_of(plot, scene.handles[b]).empty()) << b;
    EXPECT_EQ(scene.runs[0], 1u);
    EXPECT_EQ(scene.count, 1u);
}

TEST(AizawaScene, SpeedBandsHaveExclusiveLimits) {
    struct Case {
        std::string name;
        double speed;
        std::size_t band;
    };
    // A speed on a limit goes to the higher band, so each limit is the exclusive top of the band
    // below. NaN lands in the last band, 5.
    const Case cases[] = {
        {"still", 0.0, 0},
        {"just below the first limit", 0.8499, 0},
        {"on the first limit", 0.85, 1},
        {"on the second limit", 1.4, 2},
        {"inside band 2", 2.19, 2},
        {"on the fourth limit", 3.15, 4},
        {"on the last limit", 4.3, 5},
        {"very fast", 1e9, 5},
        {"NaN", std::nan(""), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(band_of(c.speed), c.band);
    }
}

TEST(AizawaScene, BuildPinsTheFrameAndAddsSixUnnamedLines) {
    vexlor_core::Plot plot;
    const Scene scene = Scene::build(plot);
    ASSERT_TRUE(plot.bounds.has_value());
    // The bounds are set by build before any point exists, so the frame does not follow the
    // trajectory.
    EXPECT_EQ(plot.bounds->first, (P3{-1.6f, -1.6f, -0.6f}));
    EXPECT_EQ(plot.bounds->second, (P3{1.6f, 1.6f, 1.9f}));
    ASSERT_EQ(plot.traces.size(), 6u);
    for (std::size_t b = 0; b < 6; ++b) {
        SCOPED_TRACE(b);
        const auto* line = plot.traces.at(scene.handles[b]).as<vexlor_core::Line3d>();
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->color, BANDS[b].color);
        EXPECT_EQ(line->width, 1.4f);
        EXPECT_FALSE(line->name.has_value());
        EXPECT_TRUE(line->points.empty());
    }
}

// The whole run: every computed point lands in exactly one band, each band
// change costs its band a break and the previous point, and the curve stays
// inside the pinned frame.
TEST(AizawaScene, WholeTrajectoryAccountsForEveryPoint) {
    vexlor_core::Plot plot;
    Scene scene = Scene::build(plot);
    std::size_t calls = 0;
    while (scene.count < POINTS) {
        scene.feed(plot, 50.0);
        ++calls;
    }
    EXPECT_EQ(calls, 240u);
    std::size_t computed = 0, stored = 0;
    std::size_t used_bands = 0;
    for (std::size_t b = 0; b < BANDS.size(); ++b) {
        const std::vector<P3>& pts = points_of(plot, scene.handles[b]);
        stored += pts.size();
        std::size_t breaks = 0;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            if (is_break(pts[i])) {
                ++breaks;
                continue;
            }
            EXPECT_GE(pts[i][0], -1.6f);
            EXPECT_LE(pts[i][0], 1.6f);
            EXPECT_GE(pts[i][1], -1.6f);
            EXPECT_LE(pts[i][1], 1.6f);
            EXPECT_GE(pts[i][2], -0.6f);
            EXPECT_LE(pts[i][2], 1.9f);
        }
        if (!pts.empty()) {
            ++used_bands;
            EXPECT_TRUE(is_break(pts[0])) << "band " << b << " starts with a break";
        }
        // Each break brings one stored point that was not computed: the start point or the
        // repeated previous point. So computed equals stored minus twice the breaks. After one
        // feed, band 0 holds 3 points and 1 break: 3 - 2 = 1.
        computed += pts.size() - 2 * breaks;
    }
    EXPECT_EQ(computed, POINTS);
    // Stored exceeds POINTS by the breaks and their extra points.
    EXPECT_GT(stored, POINTS);
    EXPECT_GE(used_bands, 5u);
    EXPECT_FALSE(scene.feed(plot, 50.0)) << "a finished trajectory appends nothing";
}

TEST(AizawaScene, TickMarksChangesUntilTheTrajectoryIsComplete) {
    vexlor_core::Plot plot;
    Scene scene = Scene::build(plot);
    PlotState state = state_of(std::move(plot));
    std::uint64_t before = state.generation();
    // Too short for a point. The second tick of the same length does yield one, so the unused time
    // is carried over.
    scene.tick(state, 0.6);  // computes nothing: no change
    EXPECT_EQ(state.generation() - before, 0u);
    before = state.generation();
    scene.tick(state, 0.6);  // one point: one change
    EXPECT_EQ(state.generation() - before, 1u);
    EXPECT_EQ(scene.count, 1u);
    while (scene.count < POINTS) scene.tick(state, 250.0);
    before = state.generation();
    scene.tick(state, 250.0);
    // Once count reaches POINTS, a tick changes nothing and the generation stays put.
    EXPECT_EQ(state.generation(), before);
}

}  // namespace
}  // namespace vexlor::aizawa
