// `vexlor example` end to end for the attractor, the protein and the
// mandelbulb: the real binary, a clean environment, real ffmpeg.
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
#include "vexlor_testing/kitty_reader.hpp"

namespace vexlor {
namespace {

using testing_support::Result;
using testing_support::shell;
using testing_support::slurp;
namespace fs = std::filesystem;

class Example3dCli : public testing_support::BinaryInTempDir {};

const std::vector<std::string> SCENES = {"aizawa", "protein", "mandelbulb"};

TEST_F(Example3dCli, StillsOfTheFinishedScenes) {
    for (const std::string& scene : SCENES) {
        SCOPED_TRACE(scene);
        const Result png = vexlor({"example", scene, "--out", scene + ".png", "--size", "160x96"});
        EXPECT_EQ(png.status, 0);
        EXPECT_EQ(png.err, "wrote " + scene + ".png (160x96)\n");
        EXPECT_EQ(probe(scene + ".png"), "160,96,1\n");

        // Standard output redirected: one still frame, the same on every run.
        const Result a = vexlor({"example", scene, "-w", "40", "-h", "12"}, "KITTY_WINDOW_ID=1");
        EXPECT_EQ(a.status, 0);
        EXPECT_EQ(a.err, "");
        EXPECT_EQ(a.out.substr(0, 3), "\x1b_G");
        const Result b = vexlor({"example", scene, "--static", "-w", "40", "-h", "12"}, "KITTY_WINDOW_ID=1");
        // Each run draws its own image id.
        EXPECT_TRUE(kitty_reader::renumber_image_ids(a.out) == kitty_reader::renumber_image_ids(b.out))
            << "two runs differ";
    }
}

TEST_F(Example3dCli, RecordingsHaveTheFramesAskedFor) {
    struct Case {
        std::string scene;
        std::string file;
        std::string frames;
    };
    const Case cases[] = {
        {"aizawa", "a.mp4", "6"},
        {"protein", "p.webm", "5"},
        {"mandelbulb", "m.gif", "4"},
        {"mandelbulb", "m.mp4", "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Result r = vexlor({"example", c.scene, "--out", c.file, "--size", "160x96", "--frames", c.frames});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "wrote " + c.file + " (" + c.frames + " frames, 160x96 @ 30 fps)\n");
        EXPECT_EQ(probe(c.file), "160,96," + c.frames + "\n");
    }
}

TEST_F(Example3dCli, RecordingsRepeatExactly) {
    for (const std::string& scene : SCENES) {
        SCOPED_TRACE(scene);
        ASSERT_EQ(vexlor({"example", scene, "--out", "a.gif", "--size", "64x48", "--frames", "3"}).status, 0);
        ASSERT_EQ(vexlor({"example", scene, "--out", "b.gif", "--size", "64x48", "--frames", "3"}).status, 0);
        const std::string a = slurp(dir_ / "a.gif");
        EXPECT_GT(a.size(), 100u);
        EXPECT_TRUE(a == slurp(dir_ / "b.gif")) << "two recordings differ";
    }
}

TEST_F(Example3dCli, AnUnknownExtensionReachesTheExport) {
    for (const std::string& scene : SCENES) {
        SCOPED_TRACE(scene);
        const Result r = vexlor({"example", scene, "--out", "a.txt"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "vexlor: can't tell the output format from 'a.txt' (use .mp4, .webm, .gif, or .png)\n");
        EXPECT_FALSE(fs::exists(dir_ / "a.txt"));
    }
}

}  // namespace
}  // namespace vexlor
