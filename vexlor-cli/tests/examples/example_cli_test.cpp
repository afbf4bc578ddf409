// `vexlor example` end to end: the real binary, a clean environment, real
// ffmpeg for the recordings.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "binary_fixture.hpp"
#include "vexlor/app.hpp"
#include "vexlor/record.hpp"
#include "vexlor_testing/kitty_reader.hpp"

namespace vexlor {
namespace {

using testing_support::Result;
using testing_support::shell;
using testing_support::slurp;
namespace fs = std::filesystem;

class ExampleCli : public testing_support::BinaryInTempDir {};

// The environment entry for runs that take the kitty graphics path; runs given TERM=xterm instead
// get status 3 and the unsupported notice.
constexpr const char* KITTY = "KITTY_WINDOW_ID=1";
const std::vector<std::string> BUILT = {"scatter", "graph", "stream", "timeseries", "lidar"};
// ANIMATED leaves out timeseries, which the still-only case below shows is a single frame and
// cannot be recorded.
const std::vector<std::string> ANIMATED = {"scatter", "graph", "stream", "lidar"};

TEST_F(ExampleCli, ListingIsExactAndWinsOverTheName) {
    // Four argument forms, including a bad name after --list and a name before it, must all print
    // the same listing. Hashing the bytes pins the text exactly without embedding it in the test.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"example"}, {"example", "--list"}, {"example", "--list", "Nope"}, {"example", "scatter", "--list"}}) {
        SCOPED_TRACE(args.size());
        const Result r = vexlor(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        // The listing is written to a file so sha256sum can read it through the shell; binary mode
        // keeps line endings byte for byte.
        std::ofstream(dir_ / "listing", std::ios::binary) << r.out;
        EXPECT_EQ(shell("sha256sum < '" + (dir_ / "listing").string() + "'"),
                  "8767b691993c5033f07ce08eba213d322569cf4aa9f8c13c81160db4afc83b82  -\n");
    }
}

TEST_F(ExampleCli, AListingThatCannotBeWrittenIsAFailure) {
    const std::string err = (dir_ / "err").string();
    // env -i clears the environment and >&- closes stdout, so printing the listing fails; echo $?
    // turns the exit status into the captured text.
    const std::string status = shell("env -i '" VEXLOR_BIN "' example >&- 2>'" + err + "'; echo $?");
    EXPECT_EQ(status, "1\n");
    // The failed write must surface as an error message and status 1, not as a silent success.
    EXPECT_EQ(slurp(err), "vexlor: Bad file descriptor (os error 9)\n");
}

TEST_F(ExampleCli, StatusesAndMessages) {
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::string env;
        int status;
        std::string err;
    };
    // The exact text the binary prints when the terminal cannot show kitty graphics; it is
    // expected whether or not --static is given.
    const std::string notice(UNSUPPORTED_NOTICE);
    // Statuses: 2 for bad arguments, 3 for no graphics support, 1 for output formats the export
    // refuses. Several cases pin precedence: an unknown name wins over a bad extension, an
    // oversized frame or zero frames, and an oversized frame is reported before --fps 0.
    const Case cases[] = {
        {"unknown name",
         {"example", "Scatter"},
         KITTY,
         2,
         "vexlor: unknown example 'Scatter' (run `vexlor example` to list them)\n"},
        {"unknown name before a bad output",
         {"example", "nope", "--out", "x.txt"},
         "",
         2,
         "vexlor: unknown example 'nope' (run `vexlor example` to list them)\n"},
        {"unknown name before an export frame too large",
         {"example", "nope", "--out", "x.mp4", "--size", "65535x65535"},
         "",
         2,
         "vexlor: unknown example 'nope' (run `vexlor example` to list them)\n"},
        {"an export frame too large",
         {"example", "stream", "--out", "x.mp4", "--size", "65535x65535", "--fps", "0"},
         "",
         2,
         "vexlor: --size 65535x65535 is too large; the largest frame is 16384 pixels a side and 67108864 pixels "
         "in all\n"},
        {"no kitty graphics", {"example", "scatter"}, "TERM=xterm", 3, notice},
        {"no kitty graphics with --static", {"example", "scatter", "--static"}, "TERM=xterm", 3, notice},
        {"a zero rate",
         {"example", "stream", "--out", "a.mp4", "--fps", "0"},
         "",
         2,
         "vexlor: --fps must be at least 1\n"},
        {"zero frames",
         {"example", "stream", "--out", "a.mp4", "--frames", "0"},
         "",
         2,
         "vexlor: --frames must be at least 1\n"},
        {"a rate ffmpeg would not take",
         {"example", "stream", "--out", "a.mp4", "--fps", "4294967295"},
         "",
         2,
         "vexlor: --fps must be at most 1001000\n"},
        {"an unknown name before a zero frame count",
         {"example", "nope", "--frames", "0"},
         KITTY,
         2,
         "vexlor: unknown example 'nope' (run `vexlor example` to list them)\n"},
        {"a still-only scene as video",
         {"example", "timeseries", "--out", "a.gif"},
         "",
         1,
         "vexlor: 'a.gif' is a video format; this plot is a single frame \u2014 use .png (animated examples can "
         "record video)\n"},
        {"an unknown extension",
         {"example", "stream", "--out", "a.txt"},
         "",
         1,
         "vexlor: can't tell the output format from 'a.txt' (use .mp4, .webm, .gif, or .png)\n"},
        {"an unknown extension on a spinning scene",
         {"example", "graph", "--out", "a.txt"},
         "",
         1,
         "vexlor: can't tell the output format from 'a.txt' (use .mp4, .webm, .gif, or .png)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = vexlor(c.args, c.env);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        // Every failing run must leave stdout empty.
        EXPECT_EQ(r.out, "");
    }
    // None of the refused runs may create its output file, including the --fps and --frames
    // rejections that named a.mp4.
    EXPECT_FALSE(fs::exists(dir_ / "a.mp4"));
    EXPECT_FALSE(fs::exists(dir_ / "a.txt"));
    EXPECT_FALSE(fs::exists(dir_ / "x.txt"));
}

// The rate and the frame count belong to recordings: a listing and a still
// frame never look at them (nor does a listing look at the export size).
TEST_F(ExampleCli, OnlyARecordingReadsTheRateAndTheFrameCount) {
    // A listing ignores a zero rate, an output file and an oversized --size alike; the 41
    // characters compared are the listing's heading.
    const Result listed = vexlor({"example", "--list", "--fps", "0", "--out", "x.mp4", "--size", "65535x65535"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.err, "");
    EXPECT_EQ(listed.out.substr(0, 41), "Built-in examples (no input data needed):");
    // Still frames get --frames 0, and for stream also --fps 0, yet must succeed, because only a
    // recording reads these values.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"example", "lidar", "--static", "--frames", "0", "-w", "40", "-h", "12"},
             {"example", "stream", "--fps", "0", "--frames", "0", "-w", "40", "-h", "12"}}) {
        SCOPED_TRACE(args[1]);
        const Result still = vexlor(args, KITTY);
        EXPECT_EQ(still.status, 0);
        EXPECT_EQ(still.err, "");
        // Output that starts with the kitty graphics escape "\x1b_G" is an image, not an error
        // message.
        EXPECT_EQ(still.out.substr(0, 3), "\x1b_G");
    }
}

TEST_F(ExampleCli, RedirectedStdoutGetsOneStillFrameAndRunsRepeatExactly) {
    for (const std::string& scene : BUILT) {
        SCOPED_TRACE(scene);
        // Stdout is captured here, not a terminal, so even an animated scene gives one still
        // frame. The --static run b must then match it.
        const Result a = vexlor({"example", scene, "-w", "40", "-h", "12"}, KITTY);
        EXPECT_EQ(a.status, 0);
        EXPECT_EQ(a.err, "");
        EXPECT_EQ(a.out.substr(0, 3), "\x1b_G");
        const Result b = vexlor({"example", scene, "--static", "-w", "40", "-h", "12"}, KITTY);
        EXPECT_EQ(b.status, 0);
        // Each run draws its own image id.
        EXPECT_TRUE(kitty_reader::renumber_image_ids(a.out) == kitty_reader::renumber_image_ids(b.out))
            << "two runs differ";
    }
}

TEST_F(ExampleCli, PngStillsOfTheFinishedScenes) {
    for (const std::string& scene : BUILT) {
        SCOPED_TRACE(scene);
        // The upper-case .PNG extension must still be taken as PNG, and the stderr message keeps
        // the name exactly as given.
        const Result r = vexlor({"example", scene, "--out", scene + ".PNG", "--size", "160x96"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "wrote " + scene + ".PNG (160x96)\n");
        EXPECT_EQ(probe(scene + ".PNG"), "160,96,1\n");
    }
}

TEST_F(ExampleCli, AnimatedScenesRecordVideo) {
    struct Case {
        std::string scene;
        std::string file;
    };
    std::vector<Case> cases;
    // All four animated scenes go to mp4, and the extra cases cover webm and gif, each with two
    // scenes.
    for (const std::string& scene : ANIMATED) cases.push_back({scene, scene + ".mp4"});
    cases.push_back({"lidar", "lidar.webm"});
    cases.push_back({"stream", "stream.gif"});
    cases.push_back({"scatter", "scatter.webm"});
    cases.push_back({"graph", "graph.gif"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Result r =
            vexlor({"example", c.scene, "--out", c.file, "--size", "65x48", "--frames", "6", "--fps", "12"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "vexlor: rounding size to 64x48 (video encoders need even dimensions)\nwrote " + c.file +
                             " (6 frames, 64x48 @ 12 fps)\n");
        // The probed file must carry the rounded 64x48 size and exactly the 6 frames requested.
        EXPECT_EQ(probe(c.file), "64,48,6\n");
    }
}

// The fastest rate the export takes is one ffmpeg records as given.
TEST_F(ExampleCli, TheFastestRateIsRecordedAsGiven) {
    // record::MAX_FPS is the highest rate the export takes; the case list above rejects 4294967295
    // against this same limit of 1001000.
    const Result r = vexlor({"example", "stream", "--out", "fast.mp4", "--size", "64x48", "--frames", "2", "--fps",
                             std::to_string(record::MAX_FPS)});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "wrote fast.mp4 (2 frames, 64x48 @ 1001000 fps)\n");
    // ffprobe must report r_frame_rate as 1001000/1, the rate exactly as requested.
    EXPECT_EQ(shell("ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate -of csv=p=0 '" +
                    (dir_ / "fast.mp4").string() + "'"),
              "1001000/1\n");
}

TEST_F(ExampleCli, RecordingsRepeatExactly) {
    for (const std::string& scene : ANIMATED) {
        SCOPED_TRACE(scene);
        // Same arguments, different file names: the two GIFs must be byte-identical, and ASSERT
        // skips the comparison when a run fails.
        ASSERT_EQ(vexlor({"example", scene, "--out", "a.gif", "--size", "64x48", "--frames", "3"}).status, 0);
        ASSERT_EQ(vexlor({"example", scene, "--out", "b.gif", "--size", "64x48", "--frames", "3"}).status, 0);
        const std::string a = slurp(dir_ / "a.gif");
        EXPECT_GT(a.size(), 100u);
        EXPECT_TRUE(a == slurp(dir_ / "b.gif")) << "two recordings differ";
    }
}

}  // namespace
}  // namespace vexlor
