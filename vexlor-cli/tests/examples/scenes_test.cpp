// The scenes' data: the generator, the worked values of each scene, and the
// clocks that turn elapsed time into samples and columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "scene_state.hpp"
#include "vexlor/examples.hpp"
#include "vexlor/lidar.hpp"

namespace vexlor::examples {
namespace {

using vexlor_core::P3;
using vexlor_core::Rgb;
using vexlor_tui::state::PlotState;

using testing_support::state_of;

// trace_as looks up the trace by handle with at(), then asks for the kind K. A null from as<K>()
// becomes an exception, so a wrong kind fails the test instead of being dereferenced.
template <class K>
const K& trace_as(const vexlor_core::Plot& plot, std::size_t h) {
    const K* k = plot.traces.at(h).as<K>();
    if (!k) throw std::runtime_error("wrong trace kind");
    return *k;
}

void expect_near3(const P3& got, const P3& want, float tol) {
    // The check runs per axis with its own tolerance, and each failure names the axis.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tol) << "axis " << i;
}

// ---- generator ---------------------------------------------------------------------------

TEST(SceneRng, DrawsStayInRangeAndRepeatPerSeed) {
    // a and b share a seed and must match draw for draw. c uses the next seed and only has to
    // differ somewhere.
    Rng a(20260830), b(20260830), c(20260831);
    bool differs = false;
    for (int i = 0; i < 10000; ++i) {
        const float u = a.uniform();
        EXPECT_GE(u, 0.0f);
        EXPECT_LE(u, 1.0f);
        const float v = b.uniform();
        EXPECT_EQ(u, v);
        differs = differs || c.uniform() != u;
        // a also draws a bell each round, so b and c draw one too. This keeps all three at the
        // same point in their sequences, which the next round's u == v check needs.
        const float bell = a.bell();
        EXPECT_GE(bell, -1.0f);
        EXPECT_LE(bell, 1.0f);
        b.bell();
        c.bell();
    }
    EXPECT_TRUE(differs);
}

TEST(SceneRng, StateAdvancesByTheWeylIncrementPerDraw) {
    // The state is a plain counter: a bell draw advances it by four steps.
    Rng r(7);
    r.bell();
    // The expected value is computed in 32-bit unsigned arithmetic, so it wraps exactly like the
    // generator's state.
    EXPECT_EQ(r.state(), 7u + 4u * 0x6D2B79F5u);
    Rng wrap(0xFFFFFFFFu);
    wrap.next_u32();
    // 0xFFFFFFFF plus the increment wraps around to one less than the increment.
    EXPECT_EQ(wrap.state(), 0x6D2B79F4u);
}

TEST(SceneRng, BellDrawsAreCentred) {
    Rng r(1);
    double sum = 0.0, sq = 0.0;
    constexpr int n = 100000;
    for (int i = 0; i < n; ++i) {
        const double b = r.bell();
        sum += b;
        sq += b * b;
    }
    // The tolerances assume 100000 draws.
    EXPECT_NEAR(sum / n, 0.0, 0.01);
    // Four uniforms halved: variance 4 / 12 / 4 = 1 / 12.
    EXPECT_NEAR(sq / n, 1.0 / 12.0, 0.003);
}

// ---- scatter ---------------------------------------------------------------------------

TEST(ScatterScene, ThreeClustersOfEightyFive) {
    const vexlor_core::Plot plot = build_scatter();
    ASSERT_EQ(plot.traces.size(), 3u);
    const Rgb colors[] = {{230, 60, 120}, {69, 200, 209}, {240, 161, 60}};
    const P3 centres[] = {{-0.45f, -0.2f, 0.35f}, {0.4f, 0.3f, -0.25f}, {0.05f, -0.45f, -0.45f}};
    const float spreads[] = {0.34f, 0.30f, 0.26f};
    const char* names[] = {"Cluster A", "Cluster B", "Cluster C"};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        const auto& s = trace_as<vexlor_core::Scatter3d>(plot, i);
        ASSERT_EQ(s.points.size(), 85u);
        EXPECT_EQ(s.color, colors[i]);
        EXPECT_EQ(s.size, 2.5f);
        EXPECT_EQ(s.name, names[i]);
        for (const P3& p : s.points)
            for (std::size_t a = 0; a < 3; ++a) EXPECT_LE(std::fabs(p[a] - centres[i][a]), spreads[i]);
    }
    // Pinning the first point of cluster A catches any change to the seed or to the order of
    // draws.
    expect_near3(trace_as<vexlor_core::Scatter3d>(plot, 0).points[0], {-0.4356f, -0.3258f, 0.4016f}, 5e-5f);
}

// ---- graph -----------------------------------------------------------------------------

TEST(GraphScene, GeometricGraphColouredByDegree) {
    const vexlor_core::Plot plot = build_graph();
    ASSERT_EQ(plot.traces.size(), 1u);
    const auto& g = trace_as<vexlor_core::Graph3d>(plot, 0);
    ASSERT_EQ(g.positions.size(), 44u);
    ASSERT_EQ(g.node_colors.size(), 44u);
    EXPECT_EQ(g.edges.size(), 148u);
    EXPECT_EQ(g.size, 4.0f);
    EXPECT_FALSE(g.name.has_value());
    EXPECT_FALSE(g.node_sizes.has_value());
    EXPECT_FALSE(g.edge_colors.has_value());
    expect_near3(g.positions[0], {0.3981f, 0.0429f, -0.1890f}, 5e-5f);
    // All node positions lie inside the unit ball.
    for (const P3& p : g.positions) EXPECT_LE(p[2] * p[2] + (p[1] * p[1] + p[0] * p[0]), 1.0f);

    std::vector<int> degree(44, 0);
    for (const auto& [a, b] : g.edges) {
        // Each edge is stored once, with the smaller index first, so counting both ends gives each
        // node's degree.
        EXPECT_LT(a, b);
        ++degree[a];
        ++degree[b];
    }
    EXPECT_EQ(*std::max_element(degree.begin(), degree.end()), 13);
    EXPECT_EQ(*std::min_element(degree.begin(), degree.end()), 2);
    for (std::size_t i = 0; i < 44; ++i) {
        SCOPED_TRACE(i);
        // Nodes with the top degree get exactly {70, 190, 120}. Every node keeps blue at 120, with
        // red in the range 70 to 230.
        if (degree[i] == 13) {
            EXPECT_EQ(g.node_colors[i], (Rgb{70, 190, 120}));
        }
        EXPECT_EQ(g.node_colors[i].b, 120);
        EXPECT_GE(g.node_colors[i].r, 70);
        EXPECT_LE(g.node_colors[i].r, 230);
    }
}

// ---- timeseries ----------------------------------------------------------------------------

TEST(TimeseriesScene, AYearOfDailyDemand) {
    const vexlor_core::Plot plot = build_timeseries();
    ASSERT_EQ(plot.traces.size(), 1u);
    const auto& line = trace_as<vexlor_core::Line2d>(plot, 0);
    ASSERT_EQ(line.xs.size(), 365u);
    ASSERT_EQ(line.ys.size(), 365u);
    EXPECT_EQ(line.name, "demand");
    EXPECT_EQ(line.color, (Rgb{230, 60, 120}));
    EXPECT_EQ(line.width, 2.0f);
    EXPECT_EQ(line.xs.front(), 0.0f);
    // x is in seconds: 364 × 86400 = 31449600 is the last of the 365 daily samples, starting from
    // 0.
    EXPECT_EQ(line.xs.back(), 31449600.0f);
    EXPECT_NEAR(line.ys[0], 42.03f, 0.005f);
    EXPECT_NEAR(line.ys[1], 44.42f, 0.005f);
    EXPECT_NEAR(line.ys[2], 47.53f, 0.005f);
    const auto [lo, hi] = std::minmax_element(line.ys.begin(), line.ys.end());
    EXPECT_NEAR(*lo, 10.7f, 0.05f);
    EXPECT_NEAR(*hi, 58.8f, 0.05f);
    // 2025-09-01 at midnight UTC.
    EXPECT_EQ(plot.x_epoch, 1756684800.0);
    EXPECT_TRUE(plot.range_slider);
    // 23760000 s is day 275 and 31536000 s is day 365, so the slider window opens on the last 90
    // days.
    EXPECT_EQ(plot.x_window, (vexlor_core::Window{23760000.0, 31536000.0}));
}

// ---- stream ------------------------------------------------------------------------------

TEST(StreamScene, SamplesFollowTheirCurves) {
    vexlor_core::Plot plot;
    // build adds the three traces and records their handles. Each trace is read back through its
    // handle, not its position.
    StreamSampler s = StreamSampler::build(plot);
    ASSERT_EQ(plot.traces.size(), 3u);
    const auto& forecast = trace_as<vexlor_core::Line2d>(plot, s.handles[0]);
    const auto& observed = trace_as<vexlor_core::Scatter2d>(plot, s.handles[1]);
    const auto& load = trace_as<vexlor_core::Line2d>(plot, s.handles[2]);
    EXPECT_EQ(forecast.name, "forecast");
    EXPECT_EQ(observed.name, "observed");
    EXPECT_EQ(load.name, "load");
    EXPECT_EQ(forecast.color, (Rgb{230, 60, 120}));
    EXPECT_EQ(observed.color, (Rgb{69, 200, 209}));
    EXPECT_EQ(load.color, (Rgb{240, 161, 60}));
    EXPECT_EQ(forecast.axis, vexlor_core::YAxis::Y);
    EXPECT_EQ(observed.axis, vexlor_core::YAxis::Y);
    EXPECT_EQ(load.axis, vexlor_core::YAxis::Y2);
    EXPECT_EQ(forecast.width, 2.0f);
    EXPECT_EQ(observed.size, 1.8f);
    EXPECT_EQ(load.width, 1.0f);

    // Each sample appends one point to every series, and x steps by 0.25.
    s.sample(plot);
    // The traces are fetched again after sampling rather than reusing the references taken before
    // it.
    const auto& f = trace_as<vexlor_core::Line2d>(plot, s.handles[0]);
    const auto& o = trace_as<vexlor_core::Scatter2d>(plot, s.handles[1]);
    const auto& l = trace_as<vexlor_core::Line2d>(plot, s.handles[2]);
    EXPECT_EQ(f.xs, std::vector<float>{0.25f});
    EXPECT_NEAR(f.ys[0], 0.2897f, 5e-5f);
    EXPECT_NEAR(o.ys[0], 0.2560f, 5e-5f);
    EXPECT_NEAR(l.ys[0], 50.303f, 5e-4f);
    // 179 more samples make 180 in all, so the last x is 180 × 0.25 = 45.
    for (int i = 1; i < 180; ++i) s.sample(plot);
    EXPECT_EQ(f.xs.size(), 180u);
    EXPECT_EQ(o.xs.back(), 45.0f);
    EXPECT_EQ(l.xs.back(), 45.0f);
}

TEST(StreamScene, KeysOneToThreeToggleTheirSeries) {
    vexlor_core::Plot plot;
    const StreamSampler s = StreamSampler::build(plot);
    // The stream scene sets only on_key, leaving the pick, spin and generic event hooks empty.
    interactive::Hooks hooks = stream_hooks(s);
    ASSERT_TRUE(hooks.on_key);
    EXPECT_FALSE(hooks.on_event);
    EXPECT_FALSE(hooks.pick);
    EXPECT_FALSE(hooks.spin);
    PlotState state = state_of(std::move(plot));
    using vexlor_tui::KeyCode;
    struct Case {
        KeyCode key;
        bool consumed;
        std::array<bool, 3> shown_after;
    };
    // All three series start shown. Pressing '2' twice hides series 2 and then shows it again.
    // Digits outside 1 to 3 and non-character keys are not consumed and change nothing.
    const Case cases[] = {
        {KeyCode::character(U'2'), true, {true, false, true}},
        {KeyCode::character(U'2'), true, {true, true, true}},
        {KeyCode::character(U'3'), true, {true, true, false}},
        {KeyCode::character(U'1'), true, {false, true, false}},
        {KeyCode::character(U'4'), false, {false, true, false}},
        {KeyCode::character(U'0'), false, {false, true, false}},
        {KeyCode::named(KeyCode::Kind::Enter), false, {false, true, false}},
        {KeyCode::function(1), false, {false, true, false}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n++);
        EXPECT_EQ(hooks.on_key(state, c.key), c.consumed);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(state.plot().is_shown(s.handles[i]), c.shown_after[i]);
    }
}

// ---- lidar -------------------------------------------------------------------------------

TEST(LidarScene, BuildPinsTheRoomAndAddsSixEmptyBands) {
    vexlor_core::Plot plot;
    const lidar::Scene scene = lidar::Scene::build(plot);
    // There is one empty Scatter3d per height band. Points arrive only through feed or tick.
    ASSERT_EQ(plot.traces.size(), 6u);
    ASSERT_TRUE(plot.bounds.has_value());
    // The bounds are fixed at build time, before any point exists.
    EXPECT_EQ(plot.bounds->first, (P3{-8.5f, -8.5f, -0.4f}));
    EXPECT_EQ(plot.bounds->second, (P3{8.5f, 8.5f, 3.6f}));
    for (std::size_t i = 0; i < 6; ++i) {
        const auto& s = trace_as<vexlor_core::Scatter3d>(plot, scene.handles[i]);
        EXPECT_TRUE(s.points.empty());
        EXPECT_EQ(s.color, lidar::BANDS[i].color);
        EXPECT_EQ(s.size, 1.8f);
        EXPECT_FALSE(s.name.has_value());
    }
    EXPECT_EQ(scene.step, 0u);
    EXPECT_EQ(scene.elapsed, 0.0);
}

TEST(LidarScene, BeamsMeetTheRoom) {
    struct Case {
        std::string name;
        std::uint32_t column;
        std::size_t beam;
        std::optional<float> distance;  // before the range noise
        float tol;
    };
    // The helper gives the distance along column 0 to the wall at x = 7.9. It divides by the
    // cosine of the beam's elevation, which rises linearly with the beam index across the 16
    // beams.
    const auto wall = [](std::size_t beam) {
        const float el = static_cast<float>(beam) * 0.5934119f / 15.0f - 0.38397244f;
        return 7.9f / std::cos(el);
    };
    const Case cases[] = {
        {"lowest beam meets the floor", 0, 0, 2.136f, 0.001f},
        {"beam 7 still reaches the floor", 0, 7, 7.49f, 0.01f},
        {"beam 8 along +x meets wall 0", 0, 8, wall(8), 1e-4f},
        {"top beam along +x meets wall 0", 0, 15, wall(15), 1e-4f},
        {"diagonal beam 10 meets the furniture", 50, 10, 2.83f, 0.01f},
        {"diagonal top beam passes over it, walls out of range", 50, 15, std::nullopt, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // trace_beam returns nothing when a beam hits no surface within range.
        const std::optional<float> t = lidar::trace_beam(lidar::beam_direction(c.column, c.beam));
        ASSERT_EQ(t.has_value(), c.distance.has_value());
        if (t) {
            EXPECT_NEAR(*t, *c.distance, c.tol);
        }
    }
    // Only beams 0 to 7 can reach the floor; 10 to 15 rise.
    for (std::size_t beam = 0; beam < 16; ++beam) {
        const P3 d = lidar::beam_direction(0, beam);
        // Beams 8 and 9 also point down, but as the cases above show, beam 8 meets the wall before
        // the floor.
        EXPECT_EQ(d[2] < 0.0f, beam <= 9) << beam;
    }
}

TEST(LidarScene, HeightBands) {
    struct Case {
        float z;
        std::size_t band;
    };
    const Case cases[] = {
        {-0.1f, 0},         {0.0f, 0}, {0.1499f, 0}, {0.15f, 1},  {0.6f, 2},
        {1.0f, 2},          {1.6f, 4}, {2.1f, 5},    {100.0f, 5}, {std::numeric_limits<float>::infinity(), 5},
        {std::nanf(""), 5},
    };
    // Each band's lower edge is inclusive, so 0.15 falls in band 1. Heights below 0 land in band
    // 0, while infinity and NaN land in the top band, 5.
    for (const Case& c : cases) EXPECT_EQ(lidar::band_of(c.z), c.band) << c.z;
}

TEST(LidarScene, FeedKeepsEveryPointInItsBandAndDrawsOneBellPerBeam) {
    vexlor_core::Plot plot;
    lidar::Scene scene = lidar::Scene::build(plot);
    // At 15 ms per column, this call scans exactly column 0. feed returns true while the scan
    // still has columns to go.
    EXPECT_TRUE(scene.feed(plot, 15.0));
    // Column 0: beams 0 to 7 on the floor, 8 to 15 on wall 0; every beam hit.
    std::size_t total = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        const auto& pts = trace_as<vexlor_core::Scatter3d>(plot, scene.handles[i]).points;
        total += pts.size();
        // Every stored point sits in the band that its own height selects.
        for (const P3& p : pts) EXPECT_EQ(lidar::band_of(p[2]), i);
    }
    EXPECT_EQ(total, 16u);
    // There are 16 beams with one bell draw each, and each bell advances the state four steps,
    // giving 64 increments from the seed.
    EXPECT_EQ(scene.rng.state(), 20260830u + 64u * 0x6D2B79F5u);

    // Column 50 has a beam without a hit: it adds no point but still draws.
    lidar::Scene diag = lidar::Scene::build(plot);
    // Setting step jumps straight to column 50 without scanning the columns before it.
    diag.step = 50;
    diag.feed(plot, 15.0);
    // The state matches column 0 even though one beam misses. A missed beam still takes its bell
    // draw, so the random sequence does not depend on hits.
    EXPECT_EQ(diag.rng.state(), 20260830u + 64u * 0x6D2B79F5u);
}

TEST(LidarScene, AFullScanStaysInTheRoom) {
    vexlor_core::Plot plot;
    lidar::Scene scene = lidar::Scene::build(plot);
    while (scene.step < lidar::COLUMNS) scene.feed(plot, 50.0);
    EXPECT_EQ(scene.step, 800u);
    std::size_t total = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        for (const P3& p : trace_as<vexlor_core::Scatter3d>(plot, scene.handles[i]).points) {
            ++total;
            EXPECT_LE(std::fabs(p[0]), 8.2f);
            EXPECT_LE(std::fabs(p[1]), 8.2f);
            EXPECT_GE(p[2], -0.1f);
            EXPECT_LE(p[2], 2.6f);
        }
    }
    // 800 columns × 16 beams is 12800, the most points possible. Missed beams are why the total
    // can fall below that.
    EXPECT_GT(total, 8000u);
    EXPECT_LE(total, 12800u);
    // Once the scan is complete, feed returns false however much time is added.
    EXPECT_FALSE(scene.feed(plot, 1000.0));
}

TEST(LidarScene, TickStopsTouchingThePlotOnceTheScanIsComplete) {
    vexlor_core::Plot plot;
    lidar::Scene scene = lidar::Scene::build(plot);
    PlotState state = state_of(std::move(plot));
    scene.tick(state, 15.0);
    EXPECT_EQ(state.generation(), 1u);  // points appended: one change
    scene.tick(state, 10.0);
    // 10 ms is less than one 15 ms column, so nothing is appended and the counter stays put.
    EXPECT_EQ(state.generation(), 1u);  // nothing scanned yet: no change
    while (scene.step < lidar::COLUMNS) scene.tick(state, 250.0);
    const std::uint64_t done = state.generation();
    // After the last column, ticks must not bump the change counter.
    for (int i = 0; i < 5; ++i) scene.tick(state, 250.0);
    EXPECT_EQ(state.generation(), done);
}

// ---- clocks ------------------------------------------------------------------------------

// Each scene works its clock off in fixed steps and carries the remainder.
TEST(SceneClocks, ElapsedTimeBecomesWholeStepsAndARemainder) {
    struct Case {
        std::string name;
        std::string scene;  // "stream" (50 ms per sample) or "lidar" (15 ms per column)
        std::vector<double> dts;
        std::size_t count;  // samples or columns
        double remainder;
    };
    // 300 frames are 10000 ms, which is 666 lidar columns with 10 ms left over. 360 frames are
    // 12000 ms, exactly 800 columns.
    const std::vector<double> recording(300, 1000.0 / 30.0);
    const std::vector<double> long_recording(360, 1000.0 / 30.0);
    const Case cases[] = {
        {"stream: 120 ms makes two samples", "stream", {120.0}, 2, 20.0},
        {"stream: 30 ms makes none", "stream", {30.0}, 0, 30.0},
        {"stream: the remainder carries over", "stream", {30.0, 30.0}, 1, 10.0},
        {"stream: exactly one step", "stream", {50.0}, 1, 0.0},
        {"stream: a long pause catches up at once", "stream", {250.0}, 5, 0.0},
        {"stream: three frames at 30 fps", "stream", {1000.0 / 30, 1000.0 / 30, 1000.0 / 30}, 2, 0.0},
        {"lidar: 10 ms scans nothing", "lidar", {10.0}, 0, 10.0},
        {"lidar: then 5 ms scans column 0", "lidar", {10.0, 5.0}, 1, 0.0},
        {"lidar: 50 ms scans three columns", "lidar", {50.0}, 3, 5.0},
        {"lidar: a stalled viewer pass", "lidar", {250.0}, 16, 10.0},
        {"lidar: 300 frames at 30 fps", "lidar", recording, 666, 10.0},
        {"lidar: the scan completes by frame 360", "lidar", long_recording, 800, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vexlor_core::Plot plot;
        std::size_t count = 0;
        double remainder = 0.0;
        if (c.scene == "stream") {
            // StreamClock wraps the sampler, and tick reports how many samples the elapsed time
            // produced.
            StreamClock clock{StreamSampler::build(plot)};
            PlotState state = state_of(std::move(plot));
            for (double dt : c.dts) {
                const std::uint64_t before = state.generation();
                const std::size_t added = clock.tick(state, dt);
                // One change for the batch; none when idle.
                EXPECT_EQ(state.generation() - before, added == 0 ? 0u : 1u);
                count += added;
            }
            // The first trace's x count must match the samples that the ticks reported.
            EXPECT_EQ(trace_as<vexlor_core::Line2d>(state.plot(), 0).xs.size(), count);
            remainder = clock.elapsed_ms;
        } else {
            lidar::Scene scene = lidar::Scene::build(plot);
            // lidar is fed straight on the plot with no viewer state, so only its step and carried
            // time are checked here.
            for (double dt : c.dts) scene.feed(plot, dt);
            count = scene.step;
            remainder = scene.elapsed;
        }
        EXPECT_EQ(count, c.count);
        // The tight tolerance checks that the carried time is exact up to floating-point rounding.
        EXPECT_NEAR(remainder, c.remainder, 1e-6);
    }
}

}  // namespace
}  // namespace vexlor::examples
