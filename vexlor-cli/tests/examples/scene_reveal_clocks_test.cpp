// The clocks of the aizawa, protein and mandelbulb scenes: elapsed time
// becomes whole steps (a point per millisecond, a part per its delay, a band
// per 150 ms) and a carried remainder; the tick hook marks one change for
// taking the plot and one more when something appeared.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene_state.hpp"
#include "vexlor/aizawa.hpp"
#include "vexlor/mandelbulb.hpp"
#include "vexlor/protein.hpp"

namespace vexlor {
namespace {

using vexlor_tui::state::PlotState;

using testing_support::state_of;

// What a run of ticks leaves behind.
struct Outcome {
    std::size_t count = 0;               // points, or the next part or band
    double remainder = 0.0;              // pending or elapsed milliseconds
    std::optional<std::size_t> done_at;  // 1-based tick on which the last part or band showed
};

// drive is the one loop behind all three scenes: it ticks the scene once per dt and checks the
// plot's change counter after each tick. The Count and Remainder accessors let it read differently
// named fields, such as count and pending or next and elapsed. finished is the count at which the
// scene has nothing left to show.
template <class S, class Count, class Remainder>
Outcome drive(S& scene, PlotState& state, const std::vector<double>& dts, Count count, Remainder remainder,
              std::size_t finished) {
    Outcome out;
    for (std::size_t i = 0; i < dts.size(); ++i) {
        const std::uint64_t before = state.generation();
        // Count is read before and after the tick, so a change can be tied to this tick alone.
        const std::size_t was = count(scene);
        // A scene already at finished must leave the change counter alone, even if the tick adds
        // time.
        const bool idle = was >= finished;
        scene.tick(state, dts[i]);
        const std::size_t now = count(scene);
        const std::uint64_t changes = state.generation() - before;
        // generation is unsigned, so the subtraction gives the number of changes made during this
        // tick. Exactly one is expected when an unfinished scene showed something new, and zero
        // otherwise.
        EXPECT_EQ(changes, !idle && now > was ? 1u : 0u) << "tick " << i + 1;
        // Only the first tick that reaches finished is recorded, and i + 1 makes it 1-based. A run
        // that never gets there keeps done_at empty.
        if (!out.done_at && now >= finished) out.done_at = i + 1;
    }
    out.count = count(scene);
    out.remainder = remainder(scene);
    return out;
}

TEST(SceneRevealClocks, ElapsedTimeBecomesWholeStepsAndARemainder) {
    struct Case {
        std::string name;
        std::string scene;
        std::vector<double> dts;
        std::size_t count;
        double remainder;
        std::optional<std::size_t> done_at;
    };
    // One 30 fps frame is 33.333 ms, so 300 frames add up to 10000 ms. At one point per
    // millisecond, aizawa ends that run at 10000 points with nothing pending.
    const double frame30 = 1000.0 / 30.0;
    const std::vector<double> recording(300, frame30);
    // Some worked cases. For aizawa, 0.6 + 0.6 ms gives one point with 0.2 ms carried. Forty-nine
    // 250 ms ticks reach 12,000 points on tick 48 (48 × 250). For mandelbulb, next starts at 1, so
    // 320 ms adds two 150 ms bands and leaves 20 ms. The last of the 59 remaining bands needs 8850
    // ms, which is frame 266.
    const Case cases[] = {
        {"aizawa: 0.6 ms computes nothing", "aizawa", {0.6}, 0, 0.6, std::nullopt},
        {"aizawa: a second 0.6 ms computes one point", "aizawa", {0.6, 0.6}, 1, 0.2, std::nullopt},
        {"aizawa: a stalled viewer pass", "aizawa", {250.0}, 250, 0.0, std::nullopt},
        {"aizawa: 300 frames at 30 fps", "aizawa", recording, 10000, 0.0, std::nullopt},
        {"aizawa: stops at 12,000 points", "aizawa", std::vector<double>(49, 250.0), 12000, 0.0, 48},
        {"protein: part 2 on the third 100 ms tick", "protein", {100.0, 100.0, 100.0}, 2, 63.158, std::nullopt},
        {"protein: 1 fps, first frame", "protein", {1000.0}, 2, 763.158, std::nullopt},
        {"protein: 1 fps, parts 3 and 4 together", "protein", {1000.0, 1000.0}, 4, 223.684, std::nullopt},
        {"protein: 30 fps shows the last part on frame 246", "protein", recording, 14, 0.0, 246},
        {"mandelbulb: 320 ms reveals two bands", "mandelbulb", {320.0}, 3, 20.0, std::nullopt},
        {"mandelbulb: 149 ms reveals nothing", "mandelbulb", {149.0}, 1, 149.0, std::nullopt},
        {"mandelbulb: 30 fps shows the last band on frame 266", "mandelbulb", recording, 60, 0.0, 266},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vexlor_core::Plot plot;
        Outcome got;
        bool check_remainder = true;
        if (c.scene == "aizawa") {
            // build adds the scene's traces to plot before plot is moved into the state, and the
            // scene keeps only the handles it needs.
            aizawa::Scene scene = aizawa::Scene::build(plot);
            PlotState state = state_of(std::move(plot));
            got = drive(
                scene, state, c.dts, [](const aizawa::Scene& s) { return s.count; },
                [](const aizawa::Scene& s) { return s.pending; }, aizawa::POINTS);
        } else if (c.scene == "protein") {
            protein::Scene scene = protein::Scene::build(plot);
            PlotState state = state_of(std::move(plot));
            got = drive(
                scene, state, c.dts, [](const protein::Scene& s) { return s.next; },
                [](const protein::Scene& s) { return s.elapsed; }, scene.handles.size());
            // The remainder after the last reveal keeps growing no further.
            check_remainder = !c.done_at;
            // Counting visible meta entries checks that each reveal turned exactly one trace
            // visible. It also checks that no other trace was visible from the start.
            std::size_t shown = 0;
            for (const auto& m : state.plot().meta) shown += m.visible;
            EXPECT_EQ(shown, got.count);
        } else {
            // The mesh is built from default options, and its bands become the traces that
            // mandelbulb reveals.
            mandelbulb::Scene scene = mandelbulb::Scene::build(plot, mandelbulb::banded_mesh({}));
            PlotState state = state_of(std::move(plot));
            got = drive(
                scene, state, c.dts, [](const mandelbulb::Scene& s) { return s.next; },
                [](const mandelbulb::Scene& s) { return s.elapsed; }, mandelbulb::BANDS);
            check_remainder = !c.done_at;
            std::size_t shown = 0;
            for (const auto& m : state.plot().meta) shown += m.visible;
            EXPECT_EQ(shown, got.count);
        }
        EXPECT_EQ(got.count, c.count);
        if (check_remainder) {
            // The tolerance fits the protein remainders, which are written to three decimals.
            EXPECT_NEAR(got.remainder, c.remainder, 5e-4);
        }
        EXPECT_EQ(got.done_at, c.done_at);
    }
}

}  // namespace
}  // namespace vexlor
