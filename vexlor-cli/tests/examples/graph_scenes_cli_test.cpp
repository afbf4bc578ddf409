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

namespace vexlor {
namespace {

namespace fs = std::filesystem;

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Test helper only: runs a shell command and returns its standard output.
std::string shell(const std::string& cmd) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
    return out;
}

class GraphScenesCli : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vexlor-graph-scenes-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the binary in the test folder with only PATH and `env` set.
    Result vexlor(const std::vector<std::string>& args, const std::string& env = "") {
        std::string cmd = "cd '" + dir_.string() + "' && env -i PATH=\"$PATH\" " + env + " '" VEXLOR_BIN "'";
        for (const auto& a : args) cmd += " '" + a + "'";
        cmd += " >out 2>err </dev/null";
        const int raw = std::system(cmd.c_str());
        Result r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = slurp(dir_ / "out");
        r.err = slurp(dir_ / "err");
        return r;
    }

    // "width,height,frames" of the first video stream.
    std::string probe(const std::string& name) {
        return shell(
            "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
            "stream=width,height,nb_read_frames -of csv=p=0 '" +
            (dir_ / name).string() + "'");
    }

    fs::path dir_;
};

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
        EXPECT_TRUE(a.out == b.out) << "two runs differ";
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
