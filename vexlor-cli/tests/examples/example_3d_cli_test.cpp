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

namespace vexlor {
namespace {

using testing_support::Result;
using testing_support::shell;
using testing_support::slurp;
namespace fs = std::filesystem;

class Example3dCli : public testing_support::BinaryInTempDir {};

// The three 3D scenes that every loop below runs; SCOPED_TRACE tags each failure inside a loop
// with its scene.
const std::vector<std::string> SCENES = {"aizawa", "protein", "mandelbulb"};

TEST_F(Example3dCli, StillsOfTheFinishedScenes) {
    for (const std::string& scene : SCENES) expect_finished_stills(scene);
}

TEST_F(Example3dCli, RecordingsHaveTheFramesAskedFor) {
    // Each call gives a scene, an output file whose extension picks the container, and the
    // expected frame count as text.
    expect_recording("aizawa", "a.mp4", "6");
    expect_recording("protein", "p.webm", "5");
    expect_recording("mandelbulb", "m.gif", "4");
    expect_recording("mandelbulb", "m.mp4", "7");
}

TEST_F(Example3dCli, RecordingsRepeatExactly) {
    for (const std::string& scene : SCENES) {
        SCOPED_TRACE(scene);
        // Both runs use the same arguments apart from the output name, so any byte difference
        // comes from the rendering. ASSERT stops before comparing files that were never written.
        ASSERT_EQ(vexlor({"example", scene, "--out", "a.gif", "--size", "64x48", "--frames", "3"}).status, 0);
        ASSERT_EQ(vexlor({"example", scene, "--out", "b.gif", "--size", "64x48", "--frames", "3"}).status, 0);
        const std::string a = slurp(dir_ / "a.gif");
        // Requiring more than 100 bytes keeps two empty or truncated outputs from passing the
        // comparison as equal.
        EXPECT_GT(a.size(), 100u);
        // EXPECT_TRUE on == instead of EXPECT_EQ keeps gtest from printing both binary files when
        // they differ.
        EXPECT_TRUE(a == slurp(dir_ / "b.gif")) << "two recordings differ";
    }
}

TEST_F(Example3dCli, AnUnknownExtensionReachesTheExport) {
    for (const std::string& scene : SCENES) {
        SCOPED_TRACE(scene);
        const Result r = vexlor({"example", scene, "--out", "a.txt"});
        // An extension the exporter cannot place gives status 1, not the 2 that argument errors
        // get, and the message lists the accepted extensions.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "vexlor: can't tell the output format from 'a.txt' (use .mp4, .webm, .gif, or .png)\n");
        // The refused export must not leave a file behind.
        EXPECT_FALSE(fs::exists(dir_ / "a.txt"));
    }
}

}  // namespace
}  // namespace vexlor
