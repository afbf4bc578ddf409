// The real vexlor binary run in a fresh temporary folder with a clean
// environment, for the end-to-end tests of the example scenes.
#pragma once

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

#include "vexlor_testing/kitty_reader.hpp"

namespace vexlor::testing_support {

namespace fs = std::filesystem;

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Test helper only: runs a shell command and returns its standard output.
inline std::string shell(const std::string& cmd) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
    return out;
}

class BinaryInTempDir : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vexlor-example-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the binary in the test folder with only PATH and `env` set (no
    // terminal variables unless given), stdout and stderr to files.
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

    // A finished scene's still outputs: one PNG at 160x96, and one still
    // frame on a redirected stdout that two runs draw alike.
    void expect_finished_stills(const std::string& scene) {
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
        // Each run draws under an image id of its own.
        EXPECT_TRUE(kitty_reader::renumber_image_ids(a.out) == kitty_reader::renumber_image_ids(b.out))
            << "two runs differ";
    }

    // A 160x96 recording of `frames` frames into `file`, and what it says.
    void expect_recording(const std::string& scene, const std::string& file, const std::string& frames) {
        SCOPED_TRACE(file);
        const Result r = vexlor({"example", scene, "--out", file, "--size", "160x96", "--frames", frames});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "wrote " + file + " (" + frames + " frames, 160x96 @ 30 fps)\n");
        EXPECT_EQ(probe(file), "160,96," + frames + "\n");
    }

    fs::path dir_;
};

}  // namespace vexlor::testing_support
