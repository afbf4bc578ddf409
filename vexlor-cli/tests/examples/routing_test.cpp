// The `example` subcommand's checks and routing, with stand-in drivers in
// place of the viewer, the still frame, the export and the terminal probes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../support/fake_drivers.hpp"
#include "vexlor/app.hpp"
#include "vexlor/examples.hpp"
#include "vexlor/lidar.hpp"
#include "vexlor_core/fatal.hpp"

namespace vexlor::examples {
namespace {

using vexlor_term::RenderMode;

using fakes::Call;
using fakes::count_points;
using fakes::FakeDrivers;

// Ran holds the exit status and everything run wrote to stdout and stderr.
struct Ran {
    std::uint8_t status;
    std::string out;
    std::string err;
};

// Capture has to begin before run so that its messages land in the captured text. The Drivers come
// from the fake, so each driver call is recorded in fake.calls.
Ran run_captured(const ExampleArgs& args, FakeDrivers& fake) {
    const Drivers drivers = fake.drivers();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const std::uint8_t status = run(args, drivers);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    return {status, std::move(out), std::move(err)};
}

// Builds arguments that set only the scene name; every other option keeps its default.
ExampleArgs named(std::string name) {
    ExampleArgs a;
    a.name = std::move(name);
    return a;
}

// ---- the listing -------------------------------------------------------------------------

TEST(ExampleListing, IsTheCatalogueInOrder) {
    // The listing is a header, a blank line, one line per EXAMPLES entry in catalogue order, a
    // blank line and the hint on how to run one.
    const std::string text = listing();
    // 45 bytes: the 41-character header, "\n\n" and the two spaces that indent the first entry.
    EXPECT_EQ(text.substr(0, 45), "Built-in examples (no input data needed):\n\n  ");
    EXPECT_NE(text.find("\n  scatter      Rotating 3D scatter \u2014 three clusters (the website hero)\n"),
              std::string::npos);
    EXPECT_NE(text.find("\n  timeseries   A year of daily data"), std::string::npos);
    EXPECT_NE(text.find("\n  mandelbulb   The 3D cousin of the Mandelbrot set \u2014 a marching-cubes mesh, revealed "
                        "slice by slice\n\nRun one with `vexlor example <name>`.\n"),
              std::string::npos);
    // Exactly one line per scene between the blank lines, in catalogue order.
    std::size_t at = text.find("\n\n") + 2;
    // at starts just after the first blank line.
    for (const Example& e : EXAMPLES) {
        const std::size_t end = text.find('\n', at);
        EXPECT_EQ(text.substr(at, end - at),
                  "  " + std::string(e.name) + std::string(12 - e.name.size(), ' ') + " " + std::string(e.description));
        at = end + 1;
    }
    // Only the blank line and the hint remain after the last entry.
    EXPECT_EQ(text.substr(at), "\nRun one with `vexlor example <name>`.\n");
}

// ---- checks and the choice of output ---------------------------------------------------------

TEST(ExampleRun, ChecksInOrderAndChoosesTheOutputOnce) {
    // Each case gives the render mode and tty answer the fake reports, then the expected status,
    // driver, stderr, whether the listing is printed, and whether the terminal was probed.
    struct Case {
        std::string name;
        ExampleArgs args;
        RenderMode detected;
        bool tty;
        std::uint8_t status;
        std::string driver;  // "" when no driver runs
        std::string err;
        bool listing = false;
        bool probed = true;  // the terminal was looked at
    };
    // with copies the arguments, applies one change and returns the copy, so each case states only
    // what differs from the default.
    const auto with = [](ExampleArgs a, auto&& change) {
        change(a);
        return a;
    };
    const std::string notice(UNSUPPORTED_NOTICE);
    // Checks run in this order: no name or --list prints the listing (status 0, no probe); then
    // the name must match exactly, case included (status 2); then, unless --out is given, the
    // terminal is probed and unsupported graphics give status 3 with the notice. Without --static,
    // a tty runs the viewer and a redirected stdout draws one frame. --fps and --frames are
    // checked last, and only for a recording.
    const Case cases[] = {
        {"no name lists", {}, RenderMode::Unsupported, false, 0, "", "", true, false},
        {"--list lists", with(ExampleArgs{}, [](auto& a) { a.list = true; }), RenderMode::Placeholder, true, 0, "", "",
         true, false},
        {"--list wins over a valid name", with(named("scatter"), [](auto& a) { a.list = true; }),
         RenderMode::Placeholder, true, 0, "", "", true, false},
        {"--list wins over an invalid name", with(named("nope"), [](auto& a) { a.list = true; }),
         RenderMode::Placeholder, true, 0, "", "", true, false},
        {"a name in another case is unknown", named("Scatter"), RenderMode::Placeholder, true, 2, "",
         "vexlor: unknown example 'Scatter' (run `vexlor example` to list them)\n", false, false},
        {"an unknown name comes before --out", with(named("sc atter"), [](auto& a) { a.out = "x.mp4"; }),
         RenderMode::Placeholder, true, 2, "",
         "vexlor: unknown example 'sc atter' (run `vexlor example` to list them)\n", false, false},
        {"the empty name is unknown", named(""), RenderMode::Placeholder, true, 2, "",
         "vexlor: unknown example '' (run `vexlor example` to list them)\n", false, false},
        {"no kitty graphics", named("scatter"), RenderMode::Unsupported, true, 3, "", notice},
        {"no kitty graphics, --static too", with(named("scatter"), [](auto& a) { a.static_mode = true; }),
         RenderMode::Unsupported, false, 3, "", notice},
        {"--out needs no terminal", with(named("scatter"), [](auto& a) { a.out = "spin.mp4"; }),
         RenderMode::Unsupported, false, 0, "record", "", false, false},
        {"--out wins over --static",
         with(named("scatter"),
              [](auto& a) {
                  a.out = "spin.mp4";
                  a.static_mode = true;
              }),
         RenderMode::Placeholder, true, 0, "record", "", false, false},
        {"a terminal runs the viewer", named("scatter"), RenderMode::Direct, true, 0, "run_with", ""},
        {"--static draws one frame", with(named("scatter"), [](auto& a) { a.static_mode = true; }), RenderMode::Direct,
         true, 0, "render_static", ""},
        {"a redirected stdout draws one frame", named("scatter"), RenderMode::Placeholder, false, 0, "render_static",
         ""},
        {"the deps scene runs in the viewer", named("deps"), RenderMode::Direct, true, 0, "run_with", ""},
        {"the pipeline scene records", with(named("pipeline"), [](auto& a) { a.out = "m.mp4"; }),
         RenderMode::Placeholder, true, 0, "record", "", false, false},
        // The rate and the frame count are read by a recording only, and
        // checked after the listing, the name and the terminal.
        {"a zero rate does not stop the listing", with(ExampleArgs{}, [](auto& a) { a.fps = 0; }),
         RenderMode::Unsupported, false, 0, "", "", true, false},
        {"an unknown name comes before a zero frame count", with(named("nope"), [](auto& a) { a.frames = 0; }),
         RenderMode::Placeholder, true, 2, "", "vexlor: unknown example 'nope' (run `vexlor example` to list them)\n",
         false, false},
        {"no kitty graphics comes before a zero rate", with(named("lidar"), [](auto& a) { a.fps = 0; }),
         RenderMode::Unsupported, true, 3, "", notice},
        {"a still frame takes no rate and no frame count",
         with(named("lidar"),
              [](auto& a) {
                  a.static_mode = true;
                  a.fps = 0;
                  a.frames = 0;
              }),
         RenderMode::Direct, true, 0, "render_static", ""},
        {"the viewer takes no frame count", with(named("deps"), [](auto& a) { a.frames = 0; }), RenderMode::Direct,
         true, 0, "run_with", ""},
        {"a .png export is a still",
         with(named("stream"),
              [](auto& a) {
                  a.out = "s.png";
                  a.fps = 0;
                  a.frames = 0;
              }),
         RenderMode::Placeholder, true, 0, "record_static", "", false, false},
        {"a still-only scene records nothing",
         with(named("timeseries"),
              [](auto& a) {
                  a.out = "t.gif";
                  a.fps = 0;
              }),
         RenderMode::Placeholder, true, 0, "record_static", "", false, false},
        {"an unknown format goes to the export, which refuses it",
         with(named("aizawa"),
              [](auto& a) {
                  a.out = "a.txt";
                  a.frames = 0;
              }),
         RenderMode::Placeholder, true, 0, "record", "", false, false},
        {"a recording needs a rate",
         with(named("scatter"),
              [](auto& a) {
                  a.out = "s.mp4";
                  a.fps = 0;
              }),
         RenderMode::Placeholder, true, 2, "", "vexlor: --fps must be at least 1\n", false, false},
        {"a recording's rate must be one ffmpeg takes",
         with(named("protein"),
              [](auto& a) {
                  a.out = "p.webm";
                  a.fps = 1001001;
              }),
         RenderMode::Placeholder, true, 2, "", "vexlor: --fps must be at most 1001000\n", false, false},
        {"the fastest rate ffmpeg takes",
         with(named("stream"),
              [](auto& a) {
                  a.out = "p.webm";
                  a.fps = 1001000;
                  a.frames = 1;
              }),
         RenderMode::Placeholder, true, 0, "record", "", false, false},
        {"a recording needs frames",
         with(named("mandelbulb"),
              [](auto& a) {
                  a.out = "m.GIF";
                  a.frames = 0;
              }),
         RenderMode::Placeholder, true, 2, "", "vexlor: --frames must be at least 1\n", false, false},
    };
    // A fresh fake per case, so calls and probes do not carry over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDrivers fake;
        fake.detected = c.detected;
        fake.tty = c.tty;
        const Ran r = run_captured(c.args, fake);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, c.listing ? listing() : "");
        // probes counts terminal queries; --out and the early exits must make none.
        EXPECT_EQ(fake.probes > 0, c.probed);
        if (c.driver.empty()) {
            EXPECT_TRUE(fake.calls.empty());
        } else {
            ASSERT_EQ(fake.calls.size(), 1u);
            EXPECT_EQ(fake.calls[0].driver, c.driver);
        }
    }
}

// One fake over four runs, so its calls pile up in order: viewer, still frame, video recording,
// .png export.
TEST(ExampleRun, OptionsReachTheDriversUnchanged) {
    FakeDrivers fake;
    ExampleArgs a = named("scatter");
    a.width = 40;
    a.height = 12;
    fake.detected = RenderMode::Direct;
    run_captured(a, fake);
    a.static_mode = true;
    run_captured(a, fake);
    a.out = "clip.webm";
    // size, fps and frames must reach the RecordTarget unchanged, and width and height must reach
    // the terminal drivers.
    a.size = {320, 200};
    a.fps = 12;
    a.frames = 7;
    run_captured(a, fake);
    a.out = "still.png";
    run_captured(a, fake);
    ASSERT_EQ(fake.calls.size(), 4u);
    for (std::size_t i : {0u, 1u}) {
        EXPECT_EQ(fake.calls[i].mode, RenderMode::Direct);
        EXPECT_EQ(fake.calls[i].width, 40);
        EXPECT_EQ(fake.calls[i].height, 12);
    }
    const record::RecordTarget& t = fake.calls[2].target;
    EXPECT_EQ(t.path, "clip.webm");
    EXPECT_EQ(t.width, 320u);
    EXPECT_EQ(t.height, 200u);
    EXPECT_EQ(t.fps, 12u);
    EXPECT_EQ(t.frames, 7u);
    // The .png export keeps the size given for the video.
    EXPECT_EQ(fake.calls[3].target.path, "still.png");
    EXPECT_EQ(fake.calls[3].target.width, 320u);
    EXPECT_EQ(fake.calls[3].target.height, 200u);
}

// Setting fail makes the driver report that error; run must then print it after "vexlor: " and
// return status 1, for each scene listed.
TEST(ExampleRun, AFailedOutputIsStatusOneWithItsMessage) {
    for (const char* scene : {"scatter", "graph", "timeseries", "stream", "lidar"}) {
        SCOPED_TRACE(scene);
        FakeDrivers fake;
        fake.fail = "Broken pipe (os error 32)";
        const Ran r = run_captured(named(scene), fake);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "vexlor: Broken pipe (os error 32)\n");
    }
}

// ---- the routing table -----------------------------------------------------------------------

TEST(ExampleRouting, OutputKindExtensionAndSceneChooseTheDriver) {
    // Literals, not std::string: GCC 12 at -O3 takes the clean-up of a table of
    // strings for a read of uninitialised memory.
    struct Route {
        // Route gives the driver a scene should reach and which hooks it should carry.
        std::string_view driver;
        bool tick = false, key = false, pick = false, spin = false;
    };
    struct Scene {
        std::string_view name;
        Route viewer;               // Interactive
        Route animation;            // File with a video or unknown extension
        bool animated_file = true;  // false: every file is one still frame
    };
    // A still frame and a .png export get no hooks.
    const Route still{"render_static"}, png{"record_static"};
    // timeseries has no hooks in the viewer, and because animated_file is false every file output
    // of it goes to record_static.
    const Scene scenes[] = {
        {"scatter", {"run_with", false, false, true, true}, {"record", false, false, true, true}},
        {"graph", {"run_with", false, false, true, true}, {"record", false, false, true, true}},
        {"timeseries", {"run_with"}, png, false},
        {"stream", {"run_with", true, true, false, false}, {"record", true, false, false, false}},
        {"lidar", {"run_with", true, false, false, true}, {"record", true, false, false, true}},
    };
    struct Out {
        std::string name;
        std::optional<std::string> path;  // none: the terminal
        bool static_mode = false;
        bool png_file = false;
    };
    // The .png test ignores case and looks only at the file name's own extension: the dot in
    // "out.d" does not count. "a.txt" and "movie" go to the animation route like a video.
    const Out outs[] = {
        {"viewer", std::nullopt, false},
        {"still", std::nullopt, true},
        {"png", "a.png", false, true},
        {"PNG in capitals", "g.PNG", false, true},
        {"png in a dotted folder", "out.d/x.Png", false, true},
        {"mp4", "a.mp4"},
        {"webm", "a.webm"},
        {"gif", "a.gif"},
        {"unknown extension", "a.txt"},
        {"no extension", "movie"},
    };
    for (const Scene& s : scenes) {
        for (const Out& o : outs) {
            SCOPED_TRACE(std::string(s.name) + " / " + o.name);
            FakeDrivers fake;
            ExampleArgs a = named(std::string(s.name));
            a.out = o.path;
            a.static_mode = o.static_mode;
            // frames is set to 3 so that a recording passes the frame-count check.
            a.frames = 3;
            run_captured(a, fake);
            ASSERT_EQ(fake.calls.size(), 1u);
            const Call& c = fake.calls[0];
            // With no path, --static picks the still frame and otherwise the viewer; a .png file
            // is an export; any other file follows the scene's animation route, or becomes a .png
            // export for a scene that is not animated.
            const Route want = !o.path           ? (o.static_mode ? still : s.viewer)
                               : o.png_file      ? png
                               : s.animated_file ? s.animation
                                                 : png;
            EXPECT_EQ(c.driver, want.driver);
            EXPECT_EQ(c.tick, want.tick);
            EXPECT_EQ(c.key, want.key);
            // No route hands over an event hook.
            EXPECT_FALSE(c.event);
            EXPECT_EQ(c.pick, want.pick);
            EXPECT_EQ(c.spin, want.spin);
        }
    }
}

// The picture each route hands over: finished for a still output, at its
// start for the viewer, advanced by the recording clock for a video.
TEST(ExampleRouting, StillOutputsShowTheFinishedScene) {
    vexlor_core::Plot scan;
    // The full scan is built by feeding 50 ms steps until step reaches COLUMNS; the partial one
    // gets 300 frames at 30 fps, 10000 ms in all, which leaves step at 666.
    lidar::Scene scene = lidar::Scene::build(scan);
    while (scene.step < lidar::COLUMNS) scene.feed(scan, 50.0);
    const std::size_t full_scan = count_points(scan);

    vexlor_core::Plot part;
    lidar::Scene partial = lidar::Scene::build(part);
    for (int i = 0; i < 300; ++i) partial.feed(part, 1000.0 / 30.0);
    ASSERT_EQ(partial.step, 666u);
    const std::size_t recorded_scan = count_points(part);

    struct Case {
        std::string scene;
        std::optional<std::string> out;
        bool static_mode;
        std::uint32_t frames;
        std::size_t points;
    };
    // Still outputs show the finished scene and the viewer its start (0 lidar points, 30 stream
    // points). A video shows the state after its frames: 300 lidar frames give the partial scan
    // and 400 reach the full one.
    const Case cases[] = {
        {"stream", std::nullopt, true, 300, 3 * 180},
        {"stream", "s.png", false, 300, 3 * 180},
        {"stream", std::nullopt, false, 300, 3 * 10},
        {"stream", "s.mp4", false, 3, 3 * 12},  // two samples per three frames at 30 fps
        {"stream", "s.mp4", false, 300, 3 * 210},
        {"lidar", std::nullopt, true, 300, full_scan},
        {"lidar", "l.PNG", false, 300, full_scan},
        {"lidar", std::nullopt, false, 300, 0},
        {"lidar", "l.gif", false, 300, recorded_scan},
        {"lidar", "l.gif", false, 400, full_scan},
        {"scatter", std::nullopt, true, 300, 255},
        {"graph", "g.png", false, 300, 44},
        {"timeseries", "t.png", false, 300, 365},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene + " " + c.out.value_or(c.static_mode ? "--static" : "viewer") + " " +
                     std::to_string(c.frames));
        FakeDrivers fake;
        ExampleArgs a = named(c.scene);
        a.out = c.out;
        a.static_mode = c.static_mode;
        a.frames = c.frames;
        run_captured(a, fake);
        ASSERT_EQ(fake.calls.size(), 1u);
        // points is counted by the fake from the plot as it is handed to the driver.
        EXPECT_EQ(fake.calls[0].points, c.points);
    }
}

// emit must refuse an interactive output with a FatalError carrying this exact message, before any
// driver is called.
TEST(ExampleRouting, EmitRefusesTheViewer) {
    const Output viewer{Output::Interactive{RenderMode::Direct}};
    FakeDrivers fake;
    try {
        (void)emit(vexlor_core::Plot(), ExampleArgs{}, viewer, fake.drivers());
        // Reached only if emit returns normally.
        FAIL() << "no fatal error";
    } catch (const vexlor_core::FatalError& e) {
        EXPECT_STREQ(e.what(), "entered unreachable code: emit is for still outputs");
    }
    EXPECT_TRUE(fake.calls.empty());
}

// is_still holds for the Still output and for a file whose name ends in ".png" in any case; "png"
// with no dot and a name ending in "png." do not count.
TEST(ExampleRouting, IsStill) {
    struct Case {
        std::string name;
        Output output;
        bool still;
    };
    const auto file = [](std::string path) { return Output{Output::File{{std::move(path), 64, 48, 30, 10}}}; };
    const Case cases[] = {
        {"viewer", Output{Output::Interactive{RenderMode::Placeholder}}, false},
        {"still frame", Output{Output::Still{RenderMode::Direct}}, true},
        {"png", file("a.png"), true},
        {"PNG", file("A.PNG"), true},
        {"mp4", file("a.mp4"), false},
        {"gif", file("a.gif"), false},
        {"unknown", file("a.jpeg"), false},
        {"no extension", file("png"), false},
        {"trailing dot", file("a.png."), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.output.is_still(), c.still);
    }
}

}  // namespace
}  // namespace vexlor::examples
