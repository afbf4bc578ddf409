/*
 * Checks the export path from a plot to a file. It picks the container from the last path
 * component's extension, builds the exact ffmpeg argument list and turns a plot into opaque RGBA
 * bytes. It also validates an animation's format, size and rate before any frame is made. The
 * Export fixture gives each test its own temporary working directory and can put a shell-script
 * ffmpeg first on PATH. That script logs its arguments and standard input to files, which the
 * tests compare against ffmpeg_args and frame_rgba. The last tests run the real ffmpeg and
 * ffprobe, and every recording test checks that no child process is left unreaped.
 */
#include "vexlor/record.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vexlor/build.hpp"
#include "vexlor_core/interact.hpp"
#include "vexlor_testing/render.hpp"

namespace vexlor::record {
namespace {

namespace fs = std::filesystem;

// ---- pure parts -------------------------------------------------------------------

TEST(Container, FromTheLastComponentsExtension) {
    struct Case {
        std::string path;
        std::optional<Container> c;
        std::string shown = "";  // the path as the message quotes it, when not as typed
    };
    // The extension comes only from the last component, ignoring case. A name that is a dot plus
    // extension (".png", "dir/.png"), a dot in a directory name, or a trailing dot yields no
    // container. A leading dash or "pipe:" still maps to Png; ffmpeg_args is what keeps such names
    // as files.
    const Case cases[] = {
        {"chart.PNG", Container::Png},
        {"chart.Mp4", Container::Mp4},
        {"out/clip.webm", Container::Webm},
        {"a.b.gif", Container::Gif},
        {"-evil.png", Container::Png},
        {"pipe:1.png", Container::Png},
        {"chart", {}},
        {"chart.jpg", {}},
        {".png", {}},
        {"dir/.png", {}},
        {"dir.png/chart", {}},
        {"chart.", {}},
        {"chart.p\xFFng", {}, "chart.p\\xffng"},
        {"", {}},
        {"..", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto got = container(c.path);
        if (c.c) {
            ASSERT_TRUE(got.has_value()) << got.error().message;
            EXPECT_EQ(*got, *c.c);
        } else {
            ASSERT_FALSE(got.has_value());
            // The message quotes the path as typed, or in the escaped form given in shown when the
            // path holds a byte that is not plain text.
            EXPECT_EQ(got.error().message, "can't tell the output format from '" +
                                               (c.shown.empty() ? c.path : c.shown) +
                                               "' (use .mp4, .webm, .gif, or .png)");
        }
    }
}

TEST(FfmpegArgs, ExactListsPerFormat) {
    using V = std::vector<std::string>;
    // Input side shared by every format: overwrite, log errors only, and read raw RGBA frames of
    // 640x360 at 24 fps from standard input ("-"), as passed at the call below.
    const V head = {"-y", "-v", "error", "-f", "rawvideo", "-pix_fmt", "rgba", "-s", "640x360", "-r", "24", "-i", "-"};
    const auto with = [&](V tail) {
        V v = head;
        v.insert(v.end(), tail.begin(), tail.end());
        return v;
    };
    struct Case {
        const char* name;
        std::string path;
        Container c;
        V args;
    };
    // Every output path gets a "file:" prefix, so a leading dash or a "pipe:" name stays a file.
    // Of these rows, only the PNG whose name holds % also gets "-update 1"; a GIF name with % is
    // passed unchanged. The GIF palette graph must stay a single argv entry.
    const Case cases[] = {
        {"mp4", "a.mp4", Container::Mp4,
         with({"-c:v", "libx264", "-pix_fmt", "yuv420p", "-movflags", "+faststart", "file:a.mp4"})},
        {"webm", "a.webm", Container::Webm,
         with({"-c:v", "libvpx-vp9", "-pix_fmt", "yuv420p", "-crf", "32", "-b:v", "0", "file:a.webm"})},
        {"gif filter is one argument", "a.gif", Container::Gif,
         with({"-filter_complex", "[0:v]split[a][b];[a]palettegen[p];[b][p]paletteuse", "file:a.gif"})},
        {"png", "a.png", Container::Png, with({"-frames:v", "1", "file:a.png"})},
        {"a leading dash stays a file name", "-evil.png", Container::Png, with({"-frames:v", "1", "file:-evil.png"})},
        {"a protocol stays a file name", "pipe:1.png", Container::Png, with({"-frames:v", "1", "file:pipe:1.png"})},
        {"no pattern expansion in a png name", "a%d.png", Container::Png,
         with({"-frames:v", "1", "-update", "1", "file:a%d.png"})},
        {"video names may hold %", "a%d.gif", Container::Gif,
         with({"-filter_complex", "[0:v]split[a][b];[a]palettegen[p];[b][p]paletteuse", "file:a%d.gif"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ffmpeg_args(c.path, c.c, 640, 360, 24), c.args);
    }
}

// A three-point scatter parsed from inline CSV; the parse result is dereferenced directly, so
// parsing must succeed.
vexlor_core::Plot small_plot() {
    return build::build_plot(build::kind::Scatter{}, *input::parse("1,2\n2,3\n3,1", std::nullopt, false));
}

// Pixels the test renderer marks as drawn are copied, undrawn ones take plot.bg, and alpha is 255
// everywhere. For example, pixel (x=1, y=2) starts at byte (2*40+1)*4 = 324.
TEST(FrameRgba, OpaqueWithTheBackgroundWhereNothingWasDrawn) {
    vexlor_core::Plot plot = small_plot();
    plot.bg = {1, 2, 3};
    const auto fb = vexlor_testing::render(plot, 40, 30);
    const auto px = frame_rgba(plot, 40, 30);
    ASSERT_EQ(px.size(), 40u * 30u * 4u);
    for (std::size_t y = 0; y < 30; ++y)
        for (std::size_t x = 0; x < 40; ++x) {
            const std::size_t i = (y * 40 + x) * 4;
            const vexlor_core::Rgb want = fb.is_drawn(x, y) ? fb.pixel(x, y) : plot.bg;
            ASSERT_EQ((vexlor_core::Rgb{px[i], px[i + 1], px[i + 2]}), want) << x << "," << y;
            ASSERT_EQ(px[i + 3], 255);
        }
}

// Every row must be refused with its exact message: PNG and unknown extensions, a side below 2
// pixels, and a rate outside 1 to 1001000 fps.
TEST(PlanAnimation, ChecksFormatSizeAndRate) {
    // Literals, not std::string: GCC 12 at -O3 takes the clean-up of a table of
    // strings for a read of uninitialised memory.
    struct Case {
        const char* name;
        const char* path;
        std::size_t width, height;
        std::uint32_t fps;
        const char* error;
    };
    const Case cases[] = {
        {"png", "a.png", 64, 48, 30, "a .png holds one frame; pick .mp4/.webm/.gif for animation (or use --static)"},
        {"unknown", "a.jpg", 64, 48, 30, "can't tell the output format from 'a.jpg' (use .mp4, .webm, .gif, or .png)"},
        {"tiny", "a.mp4", 1, 48, 30, "the export frame must be at least 2x2 pixels, got 1x48"},
        {"zero rate", "a.mp4", 64, 48, 0, "the frame rate must be at least 1 fps, got 0"},
        {"too fast for ffmpeg", "a.webm", 64, 48, 1001001, "the frame rate must be at most 1001000 fps, got 1001001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Field order is path, width, height, fps and frame count (10 here).
        const auto plan = plan_animation(RecordTarget{c.path, c.width, c.height, c.fps, 10});
        ASSERT_FALSE(plan.has_value());
        EXPECT_EQ(plan.error().message, c.error);
    }
}

// ---- with a child process -----------------------------------------------------------

// Runs `fn` with standard error sent to a temporary file; returns its bytes.
template <class Fn>
std::string capture_stderr(Fn fn) {
    // Redirects file descriptor 2 itself, not just a C++ stream, so anything written to stderr in
    // this process is captured. The saved duplicate restores the original after fn returns,
    // including when an ASSERT inside fn returns early from the lambda.
    FILE* tmp = std::tmpfile();
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(::fileno(tmp), STDERR_FILENO);
    fn();
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::rewind(tmp);
    std::string out;
    char buf[4096];
    // fread returns 0 at end of file, which ends the loop; the file is rewound first because
    // writes left its position at the end.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, tmp)) > 0;) out.append(buf, n);
    std::fclose(tmp);
    return out;
}

// Reads the whole file as bytes; a missing file yields an empty string.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// True when this process has no child left, reaped or not.
bool no_children() {
    int status;
    // waitpid(-1, WNOHANG) returns the pid of a finished but unreaped child, and fails with ECHILD
    // only when no child exists. So this is false if a recording left its ffmpeg as a zombie.
    return ::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

// A temporary directory, made the working directory, with PATH pointing at
// a fake "ffmpeg" that logs its arguments and standard input and exits with
// $FAKE_STATUS (after reading its input, or at once with FAKE_EARLY set).
class Export : public ::testing::Test {
protected:
    // mkdtemp fills in the XXXXXX. Relative output names then land in dir_ because it becomes the
    // working directory, and PATH is saved for TearDown.
    void SetUp() override {
        char tmpl[] = "/tmp/vexlor-record-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        old_cwd_ = fs::current_path();
        fs::current_path(dir_);
        if (const char* p = std::getenv("PATH")) old_path_ = p;
    }
    // FAKE_STATUS and FAKE_EARLY are cleared so a later test's script exits normally; the working
    // directory is restored before dir_ is deleted.
    void TearDown() override {
        ::setenv("PATH", old_path_.c_str(), 1);
        ::unsetenv("FAKE_STATUS");
        ::unsetenv("FAKE_EARLY");
        fs::current_path(old_cwd_);
        fs::remove_all(dir_);
    }
    // The script writes one argument per line to args. With FAKE_EARLY it exits 1 without reading;
    // otherwise it copies stdin to a file and exits with FAKE_STATUS, defaulting to 0. PATH is
    // replaced by bin alone, which is why cat is called by absolute path.
    void use_fake_ffmpeg() {
        fs::create_directory(dir_ / "bin");
        const fs::path script = dir_ / "bin" / "ffmpeg";
        std::ofstream(script) << "#!/bin/sh\n"
                                 "printf '%s\\n' \"$@\" > "
                              << (dir_ / "args").string()
                              << "\n"
                                 "[ -n \"$FAKE_EARLY\" ] && exit 1\n"
                                 "/bin/cat > "
                              << (dir_ / "stdin").string()
                              << "\n"
                                 "exit ${FAKE_STATUS:-0}\n";
        // owner_all includes execute permission, so the script can be run as ffmpeg.
        fs::permissions(script, fs::perms::owner_all);
        ::setenv("PATH", (dir_ / "bin").c_str(), 1);
    }
    std::vector<std::string> fake_args() {
        std::vector<std::string> out;
        std::istringstream in(slurp(dir_ / "args"));
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    fs::path dir_, old_cwd_;
    std::string old_path_;
};

// 81x61 is rounded down to the even 80x60, and a still is given a rate of 1. The bytes ffmpeg read
// must equal frame_rgba at 80x60, i.e. 80*60*4 = 19200 bytes.
TEST_F(Export, StillWritesOneEvenFrameAndConfirms) {
    use_fake_ffmpeg();
    const vexlor_core::Plot plot = small_plot();
    std::expected<void, IoError> r;
    const std::string err = capture_stderr([&] { r = record_static(plot, "chart.png", 81, 61); });
    ASSERT_TRUE(r.has_value()) << r.error().message;
    EXPECT_EQ(err, "wrote chart.png (80x60)\n");  // no rounding notice for a still
    EXPECT_EQ(fake_args(), ffmpeg_args("chart.png", Container::Png, 80, 60, 1));
    const std::string sent = slurp(dir_ / "stdin");
    const auto want = frame_rgba(plot, 80, 60);
    EXPECT_EQ(sent, std::string(want.begin(), want.end()));
    EXPECT_TRUE(no_children());
}

TEST_F(Export, StillRefusesVideoAndUnknownFormats) {
    use_fake_ffmpeg();
    const vexlor_core::Plot plot = small_plot();
    EXPECT_EQ(record_static(plot, "chart.mp4", 64, 48).error().message,
              "'chart.mp4' is a video format; this plot is a single frame \u2014 use .png (animated examples can "
              "record video)");
    // Unlike container(), the still exporter's message offers only .png.
    EXPECT_EQ(record_static(plot, "chart.jpg", 64, 48).error().message,
              "can't tell the output format from 'chart.jpg' (use .png)");
    EXPECT_FALSE(fs::exists(dir_ / "args"));  // refused before ffmpeg starts
}

// PATH is set to an empty directory, so no ffmpeg can be found.
TEST_F(Export, MissingFfmpegIsToldBeforeAnyFrame) {
    fs::create_directory(dir_ / "empty");
    ::setenv("PATH", (dir_ / "empty").c_str(), 1);
    const std::string missing = "exporting needs ffmpeg on your PATH (brew install ffmpeg / apt install ffmpeg)";
    EXPECT_EQ(record_static(small_plot(), "chart.png", 64, 48).error().message, missing);

    const vexlor_core::Plot plot = small_plot();
    int ticks = 0;
    // A FrameSource pairs a per-frame tick, given milliseconds, with a getter for the plot to
    // draw.
    const FrameSource source{[&](double) { ++ticks; }, [&]() -> const vexlor_core::Plot& { return plot; }};
    // The width of 65 is odd, so the size rounds to 64x48. The notice is still printed, but the
    // missing ffmpeg is reported before any tick runs.
    const RecordTarget target{"clip.mp4", 65, 48, 30, 10};
    std::expected<void, IoError> r;
    const std::string err = capture_stderr([&] {
        const auto plan = plan_animation(target);
        ASSERT_TRUE(plan.has_value());
        r = record_frames(*plan, target, source);
    });
    EXPECT_EQ(err, "vexlor: rounding size to 64x48 (video encoders need even dimensions)\n");
    EXPECT_EQ(r.error().message, missing);
    EXPECT_EQ(ticks, 0);
}

TEST_F(Export, FailingFfmpegIsReportedAndReaped) {
    use_fake_ffmpeg();
    struct Case {
        const char* name;
        bool early;  // quits without reading: the frame write breaks the pipe
    };
    // In the second case the fake exits without reading, so the 640*480*4 = 1228800-byte frame
    // write fails. Both cases must give the same error, print no "wrote" line and leave no child.
    for (const Case c : {Case{"fails after reading", false}, Case{"quits at once", true}}) {
        SCOPED_TRACE(c.name);
        ::setenv("FAKE_STATUS", "1", 1);
        // FAKE_EARLY stays set until TearDown, so the early case has to come last in this loop.
        if (c.early) ::setenv("FAKE_EARLY", "1", 1);
        std::expected<void, IoError> r;
        const std::string err = capture_stderr([&] { r = record_static(small_plot(), "-evil.png", 640, 480); });
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().message, "ffmpeg failed writing -evil.png");
        EXPECT_EQ(err, "");  // no "wrote" line on failure
        EXPECT_TRUE(no_children());
    }
}

// 33x21 rounds to 32x20. Seven frames at 30 fps give seven ticks of 1000/30 ms each, and 7*32*20*4
// = 17920 bytes sent.
TEST_F(Export, AnimationTicksOncePerFrameAtTheRecordingClock) {
    use_fake_ffmpeg();
    vexlor_core::Plot plot = small_plot();
    std::vector<double> steps;
    // Each tick also turns the camera, so the recorded frames differ.
    const FrameSource source{[&](double ms) {
                                 steps.push_back(ms);
                                 plot.camera.yaw += 0.02;
                             },
                             [&]() -> const vexlor_core::Plot& { return plot; }};
    const RecordTarget target{"clip.gif", 33, 21, 30, 7};
    std::expected<void, IoError> r;
    const std::string err = capture_stderr([&] {
        const auto plan = plan_animation(target);
        ASSERT_TRUE(plan.has_value());
        r = record_frames(*plan, target, source);
    });
    ASSERT_TRUE(r.has_value()) << r.error().message;
    EXPECT_EQ(err,
              "vexlor: rounding size to 32x20 (video encoders need even dimensions)\n"
              "wrote clip.gif (7 frames, 32x20 @ 30 fps)\n");
    EXPECT_EQ(steps, std::vector<double>(7, 1000.0 / 30.0));
    EXPECT_EQ(fake_args(), ffmpeg_args("clip.gif", Container::Gif, 32, 20, 30));
    EXPECT_EQ(slurp(dir_ / "stdin").size(), 7u * 32u * 20u * 4u);
    EXPECT_TRUE(no_children());
}

// record builds a viewer state from the plot and, for each frame, runs on_tick, then the spin
// step, then writes the frame. Hence the first yaw seen is the starting one and the first frame
// matches after_one. The key hook must never be called during recording.
TEST_F(Export, RecordDrivesAViewerStateThroughTheHooks) {
    use_fake_ffmpeg();
    vexlor_core::Plot plot;
    plot.add_scatter3d({{0, 0, 0}, {1, 1, 1}}, {230, 60, 120}, 4.0f, std::nullopt);
    const double yaw0 = plot.camera.yaw;
    // A copy is taken before the plot is moved into record, then given one spin(…, 0.02) step for
    // comparison with the first frame.
    vexlor_core::Plot after_one = plot.clone();
    vexlor_core::spin(after_one, 0.02);

    std::vector<double> steps, yaws;
    interactive::Hooks hooks;
    hooks.on_tick = [&](vexlor_tui::state::PlotState& s, double ms) {
        steps.push_back(ms);
        yaws.push_back(s.plot().camera.yaw);
    };
    hooks.on_key = [](vexlor_tui::state::PlotState&, const vexlor_tui::KeyCode&) -> bool {
        ADD_FAILURE() << "on_key is not used";
        return false;
    };
    hooks.spin = true;
    const RecordTarget target{"spin.webm", 32, 24, 30, 4};
    std::expected<void, IoError> r;
    const std::string err = capture_stderr([&] { r = record(std::move(plot), std::move(hooks), target); });
    ASSERT_TRUE(r.has_value()) << r.error().message;
    EXPECT_EQ(err, "wrote spin.webm (4 frames, 32x24 @ 30 fps)\n");
    EXPECT_EQ(steps, std::vector<double>(4, 1000.0 / 30.0));
    ASSERT_EQ(yaws.size(), 4u);
    EXPECT_EQ(yaws[0], yaw0);  // on_tick runs before the spin step
    // Each later tick sees a smaller yaw, so spinning turns the camera toward lower yaw.
    for (std::size_t i = 1; i < yaws.size(); ++i) EXPECT_LT(yaws[i], yaws[i - 1]);
    // The first frame already shows one step of the animation.
    const std::string sent = slurp(dir_ / "stdin");
    // 4 frames of 32*24 pixels at 4 bytes each is 12288 bytes.
    ASSERT_EQ(sent.size(), 4u * 32u * 24u * 4u);
    const auto first = frame_rgba(after_one, 32, 24);
    EXPECT_EQ(sent.substr(0, first.size()), std::string(first.begin(), first.end()));
    EXPECT_EQ(fake_args(), ffmpeg_args("spin.webm", Container::Webm, 32, 24, 30));
    EXPECT_TRUE(no_children());

    // A .png is refused before any tick.
    interactive::Hooks counting;
    int ticks = 0;
    counting.on_tick = [&](vexlor_tui::state::PlotState&, double) { ++ticks; };
    // A .png target is refused by the plan check, so on_tick never runs.
    EXPECT_EQ(record(vexlor_core::Plot(), std::move(counting), {"a.png", 32, 24, 30, 4}).error().message,
              "a .png holds one frame; pick .mp4/.webm/.gif for animation (or use --static)");
    EXPECT_EQ(ticks, 0);
}

// ---- with the real ffmpeg ---------------------------------------------------------------

// Runs a shell command (test helper only) and returns its standard output.
std::string run(const std::string& cmd) {
    // Runs the command through popen and returns all of its standard output, or an empty string if
    // popen fails.
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
    return out;
}

// Reads 4 bytes as a big-endian unsigned value; the cast to unsigned char keeps bytes of 0x80 and
// above from sign-extending before the shift.
std::uint32_t be32(const std::string& s, std::size_t at) {
    return (std::uint32_t{static_cast<unsigned char>(s[at])} << 24) |
           (std::uint32_t{static_cast<unsigned char>(s[at + 1])} << 16) |
           (std::uint32_t{static_cast<unsigned char>(s[at + 2])} << 8) | static_cast<unsigned char>(s[at + 3]);
}

// With the real ffmpeg, 97x64 becomes 96x64. Width and height are read from the PNG header at byte
// offsets 16 and 20, after the 8-byte signature and the first chunk's length and type.
TEST_F(Export, RealFfmpegWritesTheExactPng) {
    const vexlor_core::Plot plot = small_plot();
    std::expected<void, IoError> r;
    const std::string err = capture_stderr([&] { r = record_static(plot, "chart.png", 97, 64); });
    ASSERT_TRUE(r.has_value()) << r.error().message;
    EXPECT_EQ(err, "wrote chart.png (96x64)\n");
    const std::string png = slurp(dir_ / "chart.png");
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(be32(png, 16), 96u);
    EXPECT_EQ(be32(png, 20), 64u);
    // PNG is lossless: decoding gives back exactly the opaque frame sent.
    const std::string decoded = run("ffmpeg -v error -i chart.png -f rawvideo -pix_fmt rgba -");
    const auto sent = frame_rgba(plot, 96, 64);
    EXPECT_EQ(decoded, std::string(sent.begin(), sent.end()));
    EXPECT_TRUE(no_children());
}

// Each name must come out as a file of exactly that name. The fixture's bin directory is not made
// here, so the directory should then hold exactly these four files.
TEST_F(Export, RealFfmpegWritesHostileNamesAsFiles) {
    for (const std::string name : {"-evil.png", "pipe:1.png", "a%d.png", "file:x.png"}) {
        SCOPED_TRACE(name);
        std::expected<void, IoError> r;
        const std::string err = capture_stderr([&] { r = record_static(small_plot(), name, 16, 16); });
        ASSERT_TRUE(r.has_value()) << r.error().message;
        EXPECT_EQ(err, "wrote " + name + " (16x16)\n");
        const std::string png = slurp(dir_ / name);
        EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    }
    // Nothing else appeared: no "a1.png", no "x.png".
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++files;
    EXPECT_EQ(files, 4u);
}

TEST_F(Export, RealFfmpegRecordsVideos) {
    vexlor_core::Plot plot = small_plot();
    // Each tick turns the camera by 0.1, and the same source is reused for all three containers.
    const FrameSource source{[&](double) { plot.camera.yaw += 0.1; },
                             [&]() -> const vexlor_core::Plot& { return plot; }};
    for (const std::string name : {"clip.mp4", "clip.webm", "clip.gif"}) {
        SCOPED_TRACE(name);
        const RecordTarget target{name, 64, 48, 10, 6};
        const auto plan = plan_animation(target);
        ASSERT_TRUE(plan.has_value());
        std::expected<void, IoError> r;
        const std::string err = capture_stderr([&] { r = record_frames(*plan, target, source); });
        ASSERT_TRUE(r.has_value()) << r.error().message;
        EXPECT_EQ(err, "wrote " + name + " (6 frames, 64x48 @ 10 fps)\n");
        // ffprobe decodes the stream to count its frames and prints width, height and frame count
        // as bare CSV, so six 64x48 frames give "64,48,6".
        const std::string probe =
            run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                "stream=width,height,nb_read_frames -of csv=p=0 " +
                name);
        EXPECT_EQ(probe, "64,48,6\n");
    }
    EXPECT_TRUE(no_children());
}

}  // namespace
}  // namespace vexlor::record
