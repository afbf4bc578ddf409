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

    fs::path dir_;
};

}  // namespace vexlor::testing_support
