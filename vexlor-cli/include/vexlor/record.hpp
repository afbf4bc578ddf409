// Export through ffmpeg: charts rendered frame by frame, turned into opaque
// raw RGBA and piped into an `ffmpeg` child found on the search path, whose
// arguments pick the file format. One still PNG (record_static) or an
// animation as MP4, WebM or GIF (record_frames, driven by a viewer state).
//
// Every error is an IoError with one message; the callers print
// "vexlor: {}" and exit with 1. Messages show the output path as typed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vexlor/interactive.hpp"
#include "vexlor/io_error.hpp"
#include "vexlor_core/plot.hpp"

namespace vexlor::record {

// The output format, chosen from the file name's extension.
enum class Container : std::uint8_t {
    Mp4,   // "mp4": H.264
    Webm,  // "webm": VP9
    Gif,   // "gif": animated GIF with a palette generated from the frames
    Png,   // "png": one still image
};

// The fastest frame rate an export takes. ffmpeg reads the "-r" of its raw
// input as a ratio whose terms it keeps at or below 1001000: a larger whole
// rate is silently recorded as 1001000 fps (up to 2^31 + 2), and anything
// larger still is refused.
inline constexpr std::uint32_t MAX_FPS = 1001000;

// An animated export: where, how large (pixels), how fast and how long.
struct RecordTarget {
    std::string path;          // as typed
    std::size_t width = 0;     // pixels
    std::size_t height = 0;    // pixels
    std::uint32_t fps = 30;    // frames per second (1 to MAX_FPS), and the recording clock (1000 / fps ms per frame)
    std::uint32_t frames = 0;  // frames to record
};

// The format of `path` from the extension of its last component, compared
// lower-cased. No extension, a non-UTF-8 one or any other gives
// "can't tell the output format from '{path}' (use .mp4, .webm, .gif, or .png)".
std::expected<Container, IoError> container(std::string_view path);

// The arguments after "ffmpeg" for raw RGBA frames of w x h pixels at `fps`
// on standard input, written to `path` in format `c`. The path is passed as
// "file:" + path so that ffmpeg reads it as a file name, never as an option
// ("-x.png") or a protocol ("pipe:1.png"); a PNG path containing "%" also
// gets "-update 1" so that no image-sequence pattern is expanded in it.
std::vector<std::string> ffmpeg_args(std::string_view path, Container c, std::size_t w, std::size_t h,
                                     std::uint32_t fps);

// How long an ffmpeg whose input broke may take to exit by itself before it
// is killed: an encoder that closed its input but keeps running must not
// hold the export.
inline constexpr std::chrono::milliseconds FFMPEG_GRACE{2000};

// A running ffmpeg with a pipe to its standard input. Move-only; destroying
// it closes the pipe and waits for the process (killing it after
// FFMPEG_GRACE), so no zombie is ever left and nothing hangs.
class FfmpegChild {
public:
    FfmpegChild() = default;
    FfmpegChild(pid_t pid, int stdin_fd) : pid_(pid), stdin_fd_(stdin_fd) {}
    FfmpegChild(FfmpegChild&& o) noexcept;
    FfmpegChild& operator=(FfmpegChild&& o) noexcept;
    FfmpegChild(const FfmpegChild&) = delete;
    FfmpegChild& operator=(const FfmpegChild&) = delete;
    ~FfmpegChild();

    pid_t pid() const { return pid_; }
    // Writes all bytes to the child's standard input (blocking).
    std::expected<void, IoError> write(std::span<const std::uint8_t> bytes);
    // Closes the pipe: the end of the frame stream.
    void close_stdin();
    // Closes the pipe and waits; true when the child exited with status 0.
    std::expected<bool, IoError> wait();
    // Closes the pipe and waits at most `grace` for the child to exit by
    // itself; one still running then is killed (SIGKILL) and reaped. True or
    // false as for wait() when it exited, none when it had to be killed.
    std::expected<std::optional<bool>, IoError> wait_or_kill(std::chrono::milliseconds grace);

private:
    pid_t pid_ = -1;
    int stdin_fd_ = -1;
};

// Starts "ffmpeg" from the search path with ffmpeg_args, standard input a
// pipe, standard output discarded, standard error inherited, SIGPIPE ignored
// here and default in the child. Not found: "exporting needs ffmpeg on your
// PATH (brew install ffmpeg / apt install ffmpeg)"; other failures: the
// system's message.
std::expected<FfmpegChild, IoError> spawn_ffmpeg(std::string_view path, Container c, std::size_t w, std::size_t h,
                                                 std::uint32_t fps);

// One frame of `plot` at w x h pixels as RGBA bytes, every pixel opaque:
// where nothing was drawn it takes the chart's background colour `bg`.
std::vector<std::uint8_t> frame_rgba(const vexlor_core::Plot& plot, std::size_t w, std::size_t h);
// The same bytes written into `px` (resized to fit), rasterised through `fb`:
// an export that writes frame after frame keeps both and reuses their storage.
void frame_rgba_into(const vexlor_core::Plot& plot, std::size_t w, std::size_t h, vexlor_core::Framebuffer& fb,
                     std::vector<std::uint8_t>& px);

// Ends the frame stream and waits for the child; a wait failure is returned,
// an unsuccessful exit (non-zero, or a signal) gives "ffmpeg failed writing {path}".
std::expected<void, IoError> finish(FfmpegChild child, std::string_view path);

// Writes `plot` as one PNG of w x h pixels (each rounded down to even) and
// prints "wrote {path} ({w}x{h})" on standard error. A video extension gives
// "'{path}' is a video format; this plot is a single frame — use .png
// (animated examples can record video)", any other name that is no format
// "can't tell the output format from '{path}' (use .png)".
std::expected<void, IoError> record_static(const vexlor_core::Plot& plot, std::string_view path, std::size_t w,
                                           std::size_t h);

// ---- animations ----------------------------------------------------------------

// Records an animation: plan_animation, then a viewer state without a
// terminal owns the chart (cell size 12 x 24, interaction scale 0.5,
// auto-spin = hooks.spin, picking off, hover readout and node dragging on,
// render path unsupported, the next image id), then record_frames with each
// frame preceded by hooks.on_tick (1000 / fps ms) and, with hooks.spin, the
// state's spin step. on_key, on_event and pick are not used. The chart, the
// state and the hooks are released on every way out.
std::expected<void, IoError> record(vexlor_core::Plot plot, interactive::Hooks hooks, const RecordTarget& target);

// What the frames are drawn from: `advance` runs once before each frame with
// the frame's clock step in milliseconds (the tick hook, then the auto-spin);
// `plot` is then drawn.
struct FrameSource {
    std::function<void(double elapsed_ms)> advance;
    std::function<const vexlor_core::Plot&()> plot;
};

// An animation that passed its checks: format and the even frame size.
struct AnimationPlan {
    Container container = Container::Mp4;
    std::size_t width = 0;
    std::size_t height = 0;
};

// Checks an animation target: its format ("a .png holds one frame; pick
// .mp4/.webm/.gif for animation (or use --static)" for PNG), a frame of at
// least 2 x 2 pixels and a rate from 1 to MAX_FPS fps; rounds the size down to
// even, printing "vexlor: rounding size to {w}x{h} (video encoders need even
// dimensions)" on standard error when it changed.
std::expected<AnimationPlan, IoError> plan_animation(const RecordTarget& target);

// Starts ffmpeg, then for each of target.frames frames advances the source by
// 1000 / fps ms and writes one frame of its plot; finishes and prints
// "wrote {path} ({n} frames, {w}x{h} @ {fps} fps)" on standard error. Only one
// frame's bytes are held at a time.
std::expected<void, IoError> record_frames(const AnimationPlan& plan, const RecordTarget& target,
                                           const FrameSource& source);

}  // namespace vexlor::record
