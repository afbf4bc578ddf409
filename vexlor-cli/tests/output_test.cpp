// The one route from a finished plot to the screen or a file, with stand-in
// drivers in place of the viewer, the still frame, the export and the
// terminal probes.
#include "vexlor/output.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/fake_drivers.hpp"
#include "vexlor/app.hpp"
#include "vexlor_core/fatal.hpp"

namespace vexlor::output {
namespace {

using vexlor_term::RenderMode;

using fakes::Call;
using fakes::FakeDrivers;

// Builds a default Request and lets the lambda set only the fields a case cares about, so each
// table row reads as its difference from the defaults.
Request with(auto&& change) {
    Request r;
    change(r);
    return r;
}

// Hooks a caller hands over: picking on and a tick, key and event hook each.
interactive::Hooks every_hook() {
    // Every hook is set so that later checks on the recorded calls can tell which hooks a driver
    // received: the recording driver keeps only tick and pick, and the viewer gets all four.
    interactive::Hooks h;
    h.pick = true;
    h.on_tick = [](vexlor_tui::state::PlotState&, double) {};
    h.on_key = [](vexlor_tui::state::PlotState&, const vexlor_tui::KeyCode&) { return false; };
    h.on_event = [](vexlor_tui::state::PlotState&, const vexlor_tui::PlotEvent&) {};
    return h;
}

// Each row gives a request, the mode the terminal probe reports, whether stdout is a terminal, and
// an optional error the driver returns. It then expects the one driver route picks, the exit
// status and stderr. The statuses traced by the rows are 0 for success, 1 for a failed driver, 2
// for a failed viewer in follow mode or a refused size, and 3 for the unsupported notice (0 in
// follow mode).
TEST(Route, EveryPathRunsOneDriverAndGivesItsStatus) {
    const std::string notice(UNSUPPORTED_NOTICE);
    const std::string too_wide =
        "vexlor: --width 65535 at ";  // the cell size is the terminal's; the message goes on from there
    struct Case {
        std::string name;
        Request request;
        RenderMode detected;
        bool tty;
        std::optional<std::string> fail;
        std::string driver;  // "" when none runs
        int status;
        std::string err;  // stderr, or its beginning for a refusal
        // Export rows set this to false: choosing a file output must not probe the terminal at
        // all, while every other row must probe at least once.
        bool probed = true;
    };
    // Sets an output path and a 64x48 export size; the extension alone does not make route pick a
    // different driver, as the .mp4 row shows.
    const auto out = [](std::string path) {
        return with([&](Request& r) {
            r.out = path;
            r.size = {64, 48};
        });
    };
    const auto follow = with([](Request& r) { r.follow = true; });
    const Case cases[] = {
        {"export needs no terminal", out("a.png"), RenderMode::Unsupported, false, {}, "record_static", 0, "", false},
        {"a chart exports one frame, whatever the extension",
         out("a.mp4"),
         RenderMode::Direct,
         true,
         {},
         "record_static",
         0,
         "",
         false},
        {"a failed export is an I/O error", out("a.png"), RenderMode::Direct, true, "Broken pipe (os error 32)",
         "record_static", 1, "vexlor: Broken pipe (os error 32)\n", false},
        {"no Kitty graphics: the notice and 3", Request{}, RenderMode::Unsupported, true, {}, "", 3, notice},
        {"no Kitty graphics with --static",
         with([](Request& r) { r.static_mode = true; }),
         RenderMode::Unsupported,
         false,
         {},
         "",
         3,
         notice},
        {"follow mode without Kitty graphics: the notice and 0",
         follow,
         RenderMode::Unsupported,
         true,
         {},
         "",
         0,
         notice},
        {"a terminal runs the viewer", Request{}, RenderMode::Direct, true, {}, "run_with", 0, ""},
        {"the viewer takes any -w",
         with([](Request& r) { r.width = 65535; }),
         RenderMode::Direct,
         true,
         {},
         "run_with",
         0,
         ""},
        {"a failed viewer is an I/O error", Request{}, RenderMode::Direct, true, "Input/output error (os error 5)",
         "run_with", 1, "vexlor: Input/output error (os error 5)\n"},
        {"a failed viewer in follow mode is status 2", follow, RenderMode::Placeholder, true,
         "Input/output error (os error 5)", "run_with", 2, "vexlor: Input/output error (os error 5)\n"},
        {"--static draws one frame",
         with([](Request& r) { r.static_mode = true; }),
         RenderMode::Placeholder,
         true,
         {},
         "render_static",
         0,
         ""},
        {"a redirected stdout draws one frame", Request{}, RenderMode::Placeholder, false, {}, "render_static", 0, ""},
        {"a failed still frame is an I/O error", Request{}, RenderMode::Placeholder, false, "Broken pipe (os error 32)",
         "render_static", 1, "vexlor: Broken pipe (os error 32)\n"},
        {"a still frame too wide is refused after the terminal check",
         with([](Request& r) { r.width = 65535; }),
         RenderMode::Placeholder,
         false,
         {},
         "",
         2,
         too_wide},
    };
    // A fresh FakeDrivers per case, so its call list and probe count start empty and only this
    // case's route is counted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDrivers fake;
        fake.detected = c.detected;
        fake.tty = c.tty;
        fake.fail = c.fail;
        const Drivers drivers = fake.drivers();
        // route reports failures and notices on stderr, so it is captured around the single call
        // and compared after.
        testing::internal::CaptureStderr();
        const int status = route(vexlor_core::Plot(), c.request, every_hook(), drivers);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status);
        // For the too-wide refusal only the start of the message is fixed; rfind at position 0
        // returns 0 exactly when err begins with c.err.
        if (c.err == too_wide)
            EXPECT_EQ(err.rfind(c.err, 0), 0u) << err;
        else
            EXPECT_EQ(err, c.err);
        EXPECT_EQ(fake.probes > 0, c.probed);
        // Rows expecting no driver, the notice and the width refusal, must leave the call list
        // empty.
        if (c.driver.empty()) {
            EXPECT_TRUE(fake.calls.empty());
            continue;
        }
        // Every routed request runs exactly one driver.
        ASSERT_EQ(fake.calls.size(), 1u);
        EXPECT_EQ(fake.calls[0].driver, c.driver);
    }
}

// One FakeDrivers serves all three routes, so calls[0], [1] and [2] are the viewer, the still
// frame and the export, in call order.
TEST(Route, OptionsReachTheDriversUnchanged) {
    FakeDrivers fake;
    fake.detected = RenderMode::Direct;
    const Drivers drivers = fake.drivers();
    Request r;
    r.width = 40;
    r.height = 12;
    EXPECT_EQ(route(vexlor_core::Plot(), r, every_hook(), drivers), 0);  // viewer
    r.static_mode = true;
    EXPECT_EQ(route(vexlor_core::Plot(), r, every_hook(), drivers), 0);  // still frame
    // static_mode is still true here, yet setting out sends the third call to the export target
    // checked below.
    r.out = "chart.png";
    r.size = {320, 200};
    EXPECT_EQ(route(vexlor_core::Plot(), r, every_hook(), drivers), 0);  // export
    ASSERT_EQ(fake.calls.size(), 3u);
    // Only the two terminal drivers carry mode, width and height; the export call is checked
    // through its target instead.
    for (std::size_t i : {0u, 1u}) {
        EXPECT_EQ(fake.calls[i].mode, RenderMode::Direct);
        EXPECT_EQ(fake.calls[i].width, 40);
        EXPECT_EQ(fake.calls[i].height, 12);
    }
    // The viewer gets the caller's hooks whole.
    EXPECT_TRUE(fake.calls[0].pick && fake.calls[0].tick && fake.calls[0].key && fake.calls[0].event);
    EXPECT_EQ(fake.calls[2].target.path, "chart.png");
    EXPECT_EQ(fake.calls[2].target.width, 320u);
    EXPECT_EQ(fake.calls[2].target.height, 200u);
}

// show draws a finished picture, play a moving one: they differ only for a
// file that is not a PNG, which play records with the clock alone.
TEST(Route, ShowAndPlayByOutput) {
    struct Case {
        std::string name;
        Output output;
        std::string shown;   // driver show runs
        std::string played;  // driver play runs
    };
    // A File output with path, a 64x48 size, 30 fps and a count of 10 frames, the same field order
    // as RecordTarget.
    const auto file = [](std::string path) { return Output{Output::File{{std::move(path), 64, 48, 30, 10}}}; };
    // "a.PNG" shows that the extension is matched regardless of case; .txt is still played as a
    // recording, because only a PNG gets the still driver from play.
    const Case cases[] = {
        {"viewer", Output{Output::Interactive{RenderMode::Direct}}, "run_with", "run_with"},
        {"still", Output{Output::Still{RenderMode::Direct}}, "render_static", "render_static"},
        {"png", file("a.PNG"), "record_static", "record_static"},
        {"video", file("a.webm"), "record_static", "record"},
        {"unknown extension", file("a.txt"), "record_static", "record"},
    };
    // show runs first and play second on the same fake, so calls[0] belongs to show and calls[1]
    // to play.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDrivers fake;
        const Drivers drivers = fake.drivers();
        ASSERT_TRUE(show(vexlor_core::Plot(), Request{}, c.output, every_hook(), drivers));
        ASSERT_TRUE(play(vexlor_core::Plot(), Request{}, c.output, every_hook(), drivers));
        ASSERT_EQ(fake.calls.size(), 2u);
        EXPECT_EQ(fake.calls[0].driver, c.shown);
        EXPECT_EQ(fake.calls[1].driver, c.played);
        // A recording keeps the tick hook and picking, but it is given no key or event hook.
        if (c.played == "record") {
            const Call& rec = fake.calls[1];
            EXPECT_TRUE(rec.tick && rec.pick);
            EXPECT_FALSE(rec.key || rec.event);  // no keyboard and no pointer in a recording
        }
        // The interactive viewer, by contrast, receives the key and event hooks from play.
        if (c.played == "run_with") {
            EXPECT_TRUE(fake.calls[1].key && fake.calls[1].event);
        }
    }
}

// emit accepts only still outputs. An Interactive output makes it throw FatalError with this exact
// message before any driver runs.
TEST(Route, TheViewerIsNoStillOutput) {
    FakeDrivers fake;
    try {
        (void)emit(vexlor_core::Plot(), Request{}, Output{Output::Interactive{RenderMode::Direct}}, fake.drivers());
        // Reached only if emit returned instead of throwing.
        FAIL() << "no fatal error";
    } catch (const vexlor_core::FatalError& e) {
        EXPECT_STREQ(e.what(), "entered unreachable code: emit is for still outputs");
    }
    // The throw comes before any driver is called.
    EXPECT_TRUE(fake.calls.empty());
}

}  // namespace
}  // namespace vexlor::output
