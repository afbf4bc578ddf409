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

namespace vexlor {
namespace {

class GraphScenesCli : public testing_support::BinaryInTempDir {};

TEST_F(GraphScenesCli, StillsOfTheFinishedScenes) {
    for (const std::string scene : {"deps", "pipeline"}) expect_finished_stills(scene);
}

TEST_F(GraphScenesCli, RecordingsHaveTheFramesAskedFor) {
    // deps: one package arrives every 75 frames at 30 fps; pipeline: one
    // whole run and its rest take 402 frames.
    expect_recording("deps", "deps.mp4", "75");
    expect_recording("pipeline", "pipeline.mp4", "402");
}

}  // namespace
}  // namespace vexlor
