/*
 * Exports plots to image and video files by piping raw RGBA frames into an ffmpeg child process.
 * container reads the format from the extension, ffmpeg_args builds the command line, and
 * spawn_ffmpeg starts the child with its stdin on a pipe. FfmpegChild owns the pid and the pipe's
 * write end. record_static writes one .png frame, while record drives a PlotState through
 * plan_animation and record_frames. Both end in finish, which turns ffmpeg's exit status into
 * success or an error naming the output.
 */
#include "vexlor/record.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#include <utility>

#include "vexlor/error_line.hpp"
#include "vexlor_core/render.hpp"
#include "vexlor_core/utf8.hpp"

// Passed to posix_spawnp so that ffmpeg runs with this process's environment.
extern char** environ;

namespace vexlor::record {
namespace {

// Errors writing to standard error are dropped: there is nowhere left to report them.
void print_stderr(std::string_view text) { (void)write_all(STDERR_FILENO, text); }

// The output path as messages and the confirmation line show it: control
// characters escaped, everything else as given, cut after
// vexlor_core::QUOTED_CHARS_MAX characters.
std::string shown_path(std::string_view path) { return vexlor_core::quote(path, vexlor_core::QuoteStyle::Typed); }

IoError message(std::string text) { return IoError{std::move(text)}; }

IoError failed_writing(std::string_view path) {
    return message(fmt::format("ffmpeg failed writing {}", shown_path(path)));
}

// After a failed frame write: the stream ends and the child is reaped, or
// killed when it lingers past the grace period. When ffmpeg itself failed
// (the usual reason the pipe broke) that is the error the user needs;
// otherwise the write error.
IoError after_write_error(FfmpegChild& child, std::string_view path, IoError write_error) {
    // wait_or_kill closes the pipe first, so an ffmpeg that is still running sees end of input.
    const auto ended = child.wait_or_kill(FFMPEG_GRACE);
    // Only a normal reap with a failing exit status blames ffmpeg. A kill after the grace period,
    // a reap error or a clean exit all keep the write error.
    if (ended && *ended && !**ended) return failed_writing(path);
    return write_error;
}

}  // namespace

// ---- format ---------------------------------------------------------------------------

std::expected<Container, IoError> container(std::string_view path) {
    const auto refuse = [&] {
        return std::unexpected(message(
            fmt::format("can't tell the output format from '{}' (use .mp4, .webm, .gif, or .png)", shown_path(path))));
    };
    // Only the last path component counts, and trailing slashes go first: "out/a.png/" reads as
    // "a.png", while "/" leaves an empty name and is refused.
    std::string_view name = path;
    while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
    if (const auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    const auto dot = name.rfind('.');
    // A leading dot marks a hidden name, not an extension, so ".png" and "." are refused; ".."
    // needs its own test because its last dot is at 1.
    if (dot == std::string_view::npos || dot == 0 || name == "..") return refuse();
    const std::string_view ext = name.substr(dot + 1);
    // Extensions that are not valid UTF-8 are refused outright. Valid ones compare
    // case-insensitively, so "Plot.MP4" is Mp4.
    if (!vexlor_core::is_valid_utf8(ext)) return refuse();
    const std::string lower = vexlor_core::to_ascii_lower(ext);
    if (lower == "mp4") return Container::Mp4;
    if (lower == "webm") return Container::Webm;
    if (lower == "gif") return Container::Gif;
    if (lower == "png") return Container::Png;
    return refuse();
}

// ---- the child ------------------------------------------------------------------------

std::vector<std::string> ffmpeg_args(std::string_view path, Container c, std::size_t w, std::size_t h,
                                     std::uint32_t fps) {
    // ffmpeg reads headerless RGBA frames of w x h at fps from stdin ("-"), overwrites an existing
    // output (-y), and prints only errors.
    std::vector<std::string> args = {"-y",
                                     "-v",
                                     "error",
                                     "-f",
                                     "rawvideo",
                                     "-pix_fmt",
                                     "rgba",
                                     "-s",
                                     fmt::format("{}x{}", w, h),
                                     "-r",
                                     fmt::format("{}", fps),
                                     "-i",
                                     "-"};
    switch (c) {
        case Container::Mp4:
            // Converting to yuv420p is why the callers make both sides even.
            args.insert(args.end(), {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-movflags", "+faststart"});
            break;
        case Container::Webm:
            args.insert(args.end(), {"-c:v", "libvpx-vp9", "-pix_fmt", "yuv420p", "-crf", "32", "-b:v", "0"});
            break;
        case Container::Gif:
            // The input is split in two: one copy builds a palette, and the other is mapped
            // through it.
            args.insert(args.end(), {"-filter_complex", "[0:v]split[a][b];[a]palettegen[p];[b][p]paletteuse"});
            break;
        case Container::Png:
            args.insert(args.end(), {"-frames:v", "1"});
            // The image muxer expands "%d"-style patterns in the name unless
            // told to write one file under exactly that name.
            if (path.find('%') != std::string_view::npos) args.insert(args.end(), {"-update", "1"});
            break;
    }
    // The file: prefix keeps ffmpeg from reading a name that contains a colon as another protocol.
    args.push_back("file:" + std::string(path));
    return args;
}

// The moved-from child holds -1 for both, so its destructor has no process to reap and no pipe to
// close.
FfmpegChild::FfmpegChild(FfmpegChild&& o) noexcept
    : pid_(std::exchange(o.pid_, -1)), stdin_fd_(std::exchange(o.stdin_fd_, -1)) {}

FfmpegChild& FfmpegChild::operator=(FfmpegChild&& o) noexcept {
    // A child already owned is ended first (waited for, or killed after the grace period) so that
    // it is not left unreaped.
    if (this != &o) {
        (void)wait_or_kill(FFMPEG_GRACE);
        pid_ = std::exchange(o.pid_, -1);
        stdin_fd_ = std::exchange(o.stdin_fd_, -1);
    }
    return *this;
}

FfmpegChild::~FfmpegChild() { (void)wait_or_kill(FFMPEG_GRACE); }

std::expected<void, IoError> FfmpegChild::write(std::span<const std::uint8_t> bytes) {
    if (stdin_fd_ < 0) return std::unexpected(io_error_from_errno(EBADF));
    return write_all(stdin_fd_, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Closing the write end gives ffmpeg end of input so it can finish the file. Repeated calls do
// nothing.
void FfmpegChild::close_stdin() {
    if (stdin_fd_ >= 0) ::close(std::exchange(stdin_fd_, -1));
}

// stdin is closed first because ffmpeg, still reading the pipe, would otherwise never exit, and
// waitpid would block.
std::expected<bool, IoError> FfmpegChild::wait() {
    close_stdin();
    if (pid_ <= 0) return std::unexpected(io_error_from_errno(ECHILD));
    int status = 0;
    pid_t r;
    do r = ::waitpid(pid_, &status, 0);
    while (r < 0 && errno == EINTR);
    pid_ = -1;
    if (r < 0) return std::unexpected(io_error_from_errno(errno));
    // True only for a normal exit with status 0. Death by a signal counts as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Yields the exit result if the child ends within grace, std::nullopt if it had to be killed, and
// an error if it was already reaped or could not be waited for.
std::expected<std::optional<bool>, IoError> FfmpegChild::wait_or_kill(std::chrono::milliseconds grace) {
    close_stdin();
    if (pid_ <= 0) return std::unexpected(io_error_from_errno(ECHILD));
    const auto deadline = std::chrono::steady_clock::now() + grace;
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            pid_ = -1;
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        if (r < 0 && errno != EINTR) {
            pid_ = -1;
            return std::unexpected(io_error_from_errno(errno));
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    // The killed child is reaped with a blocking wait, so no zombie is left.
    if (auto reaped = wait(); !reaped) return std::unexpected(reaped.error());
    return std::nullopt;
}

std::expected<FfmpegChild, IoError> spawn_ffmpeg(std::string_view path, Container c, std::size_t w, std::size_t h,
                                                 std::uint32_t fps) {
    // A child that quits early must surface as a write error, not kill us.
    std::signal(SIGPIPE, SIG_IGN);

    const std::vector<std::string> args = ffmpeg_args(path, c, w, h, fps);
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>("ffmpeg"));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int fds[2];
    // Both ends are close-on-exec, so the child holds no stray copy of the write end that would
    // keep its input from ever ending. The dup2 onto fd 0 gives the child a descriptor without
    // that flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(io_error_from_errno(errno));

    posix_spawn_file_actions_t fa;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&fa);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_adddup2(&fa, fds[0], STDIN_FILENO);
    // Standard output goes to /dev/null. Standard error stays shared, so ffmpeg's error lines
    // reach the user.
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // The child gets default signal handling and an empty mask, whatever ours are.
    sigset_t defaults, empty;
    sigemptyset(&defaults);
    // SIGPIPE is reset to default because the ignore set above would otherwise carry over to
    // ffmpeg through exec.
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&empty);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &empty);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    const int err = ::posix_spawnp(&pid, "ffmpeg", &fa, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    ::close(fds[0]);
    // The read end is already closed either way. On failure the write end is closed too, and
    // ENOENT means ffmpeg was not found on PATH.
    if (err != 0) {
        ::close(fds[1]);
        if (err == ENOENT)
            return std::unexpected(
                message("exporting needs ffmpeg on your PATH (brew install ffmpeg / apt install ffmpeg)"));
        return std::unexpected(io_error_from_errno(err));
    }
    return FfmpegChild(pid, fds[1]);
}

// Takes the child by value so it is consumed. A failing exit status becomes an error naming the
// output path.
std::expected<void, IoError> finish(FfmpegChild child, std::string_view path) {
    const auto ok = child.wait();
    if (!ok) return std::unexpected(ok.error());
    if (!*ok) return std::unexpected(failed_writing(path));
    return {};
}

// ---- frames ---------------------------------------------------------------------------

std::vector<std::uint8_t> frame_rgba(const vexlor_core::Plot& plot, std::size_t w, std::size_t h) {
    // The 1x1 framebuffer is only a start: frame_rgba_into sizes the pixel buffer from the
    // framebuffer after render_at has drawn into it.
    vexlor_core::Framebuffer fb(1, 1);
    std::vector<std::uint8_t> px;
    frame_rgba_into(plot, w, h, fb, px);
    return px;
}

void frame_rgba_into(const vexlor_core::Plot& plot, std::size_t w, std::size_t h, vexlor_core::Framebuffer& fb,
                     std::vector<std::uint8_t>& px) {
    vexlor_core::render_at(plot, fb, w, h, 1.0);
    px.resize(fb.width() * fb.height() * 4);
    fb.rgba_into(px);
    const vexlor_core::Rgb bg = plot.bg;
    // Pixels with zero alpha take the plot background, and every pixel is made opaque. On a white
    // background, (0,0,0,0) becomes (255,255,255,255) and (10,20,30,128) becomes (10,20,30,255).
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
        if (px[i + 3] == 0) {
            px[i] = bg.r;
            px[i + 1] = bg.g;
            px[i + 2] = bg.b;
        }
        px[i + 3] = 255;
    }
}

// ---- still ----------------------------------------------------------------------------

std::expected<void, IoError> record_static(const vexlor_core::Plot& plot, std::string_view path, std::size_t w,
                                           std::size_t h) {
    const auto c = container(path);
    if (!c)
        return std::unexpected(
            message(fmt::format("can't tell the output format from '{}' (use .png)", shown_path(path))));
    if (*c != Container::Png)
        return std::unexpected(message(fmt::format(
            "'{}' is a video format; this plot is a single frame \u2014 use .png (animated examples can record video)",
            shown_path(path))));
    if (w < 2 || h < 2)
        return std::unexpected(message(fmt::format("the export frame must be at least 2x2 pixels, got {}x{}", w, h)));
    // Odd sides round down, so 1001x601 becomes 1000x600. The 2x2 minimum keeps a side from
    // reaching 0.
    w &= ~std::size_t{1};
    h &= ~std::size_t{1};

    auto child = spawn_ffmpeg(path, Container::Png, w, h, 1);
    if (!child) return std::unexpected(child.error());
    const std::vector<std::uint8_t> frame = frame_rgba(plot, w, h);
    // On a broken pipe, ffmpeg's own failure is reported in preference to the write error.
    if (auto written = child->write(frame); !written)
        return std::unexpected(after_write_error(*child, path, written.error()));
    if (auto done = finish(std::move(*child), path); !done) return done;
    print_stderr(fmt::format("wrote {} ({}x{})\n", shown_path(path), w, h));
    return {};
}

// ---- animation ------------------------------------------------------------------------

std::expected<AnimationPlan, IoError> plan_animation(const RecordTarget& target) {
    const auto c = container(target.path);
    if (!c) return std::unexpected(c.error());
    if (*c == Container::Png)
        return std::unexpected(message("a .png holds one frame; pick .mp4/.webm/.gif for animation (or use --static)"));
    if (target.width < 2 || target.height < 2)
        return std::unexpected(message(
            fmt::format("the export frame must be at least 2x2 pixels, got {}x{}", target.width, target.height)));
    if (target.fps == 0) return std::unexpected(message("the frame rate must be at least 1 fps, got 0"));
    if (target.fps > MAX_FPS)
        return std::unexpected(
            message(fmt::format("the frame rate must be at most {} fps, got {}", MAX_FPS, target.fps)));
    // Rounded down to even sides: a 641x361 target becomes 640x360, and a notice is printed.
    AnimationPlan plan{*c, target.width & ~std::size_t{1}, target.height & ~std::size_t{1}};
    if (plan.width != target.width || plan.height != target.height)
        print_stderr(error_line(
            fmt::format("rounding size to {}x{} (video encoders need even dimensions)", plan.width, plan.height)));
    return plan;
}

std::expected<void, IoError> record_frames(const AnimationPlan& plan, const RecordTarget& target,
                                           const FrameSource& source) {
    auto child = spawn_ffmpeg(target.path, plan.container, plan.width, plan.height, target.fps);
    if (!child) return std::unexpected(child.error());
    // Time advanced per frame; 30 fps gives 33.33 ms.
    const double step_ms = 1000.0 / static_cast<double>(target.fps);
    // One framebuffer and one byte buffer serve every frame of the export.
    vexlor_core::Framebuffer fb(1, 1);
    std::vector<std::uint8_t> frame;
    // advance runs before each frame is drawn, so even the first frame shows one step. A target of
    // 0 frames writes none and just finishes ffmpeg.
    for (std::uint32_t i = 0; i < target.frames; ++i) {
        if (source.advance) source.advance(step_ms);
        frame_rgba_into(source.plot(), plan.width, plan.height, fb, frame);
        // The first failed write stops the export, and the remaining frames are not drawn.
        if (auto written = child->write(frame); !written)
            return std::unexpected(after_write_error(*child, target.path, written.error()));
    }
    if (auto done = finish(std::move(*child), target.path); !done) return done;
    print_stderr(fmt::format("wrote {} ({} frames, {}x{} @ {} fps)\n", shown_path(target.path), target.frames,
                             plan.width, plan.height, target.fps));
    return {};
}

}  // namespace vexlor::record

namespace vexlor::record {

std::expected<void, IoError> record(vexlor_core::Plot plot, interactive::Hooks hooks, const RecordTarget& target) {
    const auto plan = plan_animation(target);
    if (!plan) return std::unexpected(plan.error());
    // The state renders off-screen: it has no image id, uses the fallback cell size instead of a
    // measured one, and spins only when the hooks ask for it.
    vexlor_tui::state::PlotStateOptions options;
    options.image_id = std::nullopt;
    options.scale = 0.5;
    options.cell_px =
        std::pair{vexlor_term::detect::FALLBACK_CELL_PX.width, vexlor_term::detect::FALLBACK_CELL_PX.height};
    options.auto_spin = hooks.spin;
    options.pick_elements = false;
    options.hover_readout = true;
    options.drag_nodes = true;
    options.mode = vexlor_term::RenderMode::Unsupported;  // the state never writes to a terminal
    vexlor_tui::state::PlotState state(std::move(plot), options);
    // Both lambdas capture state and hooks by reference, which stays valid because record_frames
    // runs to completion within this call.
    const FrameSource source{[&](double ms) {
                                 // Each step runs the caller's tick hook, then the automatic spin
                                 // if enabled, before the frame is drawn.
                                 if (hooks.on_tick) hooks.on_tick(state, ms);
                                 if (hooks.spin) state.tick();
                             },
                             [&]() -> const vexlor_core::Plot& { return state.plot(); }};
    return record_frames(*plan, target, source);
}

}  // namespace vexlor::record
