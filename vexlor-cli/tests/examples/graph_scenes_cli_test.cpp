// `vexlor example` end to end for the deps and pipeline scenes: the real
// binary, a clean environment, real ffmpeg.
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

class GraphScenesCli : public testing_support::BinaryInTempDir {};

TEST_F(GraphScenesCli, StillsOfTheFinishedScenes) {
    for (const std::string scene : {"deps", "pipeline"}) {
        SCOPED_TRACE(scene);
        const Result png = vexlor({"example", scene, "--out", scene + ".png", "--size", "160x96"});
        EXPECT_EQ(png.status, 0);
        EXPECT_EQ(png.err, "wrote " + scene + ".png (160x96)\n");
        EXPECT_EQ(probe(scene + ".png"), "160,96,1\n");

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

TEST_F(GraphScenesCli, RecordingsHaveTheFramesAskedFor) {
    // deps: one package arrives every 75 frames at 30 fps; pipeline: one
    // whole run and its rest take 402 frames.
    struct Case {
        std::string scene;
        std::string file;
        std::string frames;
    };
    const std::vector<Case> cases = {
        {"deps", "deps.mp4", "75"},
        {"pipeline", "pipeline.mp4", "402"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        const Result r = vexlor({"example", c.scene, "--out", c.file, "--size", "160x96", "--frames", c.frames});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "wrote " + c.file + " (" + c.frames + " frames, 160x96 @ 30 fps)\n");
        EXPECT_EQ(probe(c.file), "160,96," + c.frames + "\n");
    }
}

}  // namespace
}  // namespace vexlor
