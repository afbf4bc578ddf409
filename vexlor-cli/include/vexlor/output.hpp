// Where a finished picture goes: the one route from a chart, a DOT graph or
// an example scene to the screen or a file. The output is chosen once per
// run (export, viewer or still frame; the notice on a terminal without Kitty
// graphics) and then driven through a set of drivers that tests replace, so
// the routing runs without a terminal or ffmpeg.
//
// Consumed by: the entry (chart subcommands and follow mode), the dag
// subcommand and the example scenes (which know these types as
// examples::Output and examples::Drivers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "vexlor/cli.hpp"
#include "vexlor/interactive.hpp"
#include "vexlor/io_error.hpp"
#include "vexlor/record.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_term/detect.hpp"

namespace vexlor::output {

// Where the picture goes, decided once per run and handed on by value.
struct Output {
    struct Interactive {
        vexlor_term::RenderMode mode = vexlor_term::RenderMode::Unsupported;
    };
    struct Still {
        vexlor_term::RenderMode mode = vexlor_term::RenderMode::Unsupported;
    };
    struct File {
        record::RecordTarget target;
    };
    std::variant<Interactive, Still, File> kind;

    // True for Still, and for a File whose path is a PNG (any letter case);
    // an extension the export does not know counts as not still, so that the
    // export itself reports it.
    bool is_still() const;
};

// The output drivers and the terminal probes a run goes through. The real
// ones are the viewer, the still frame, the export and the environment; tests
// put their own in to check the routing without a terminal or ffmpeg.
struct Drivers {
    std::function<std::expected<void, IoError>(vexlor_core::Plot, vexlor_term::RenderMode, std::optional<std::uint16_t>,
                                               std::optional<std::uint16_t>, interactive::Hooks)>
        run_with;
    std::function<std::expected<void, IoError>(const vexlor_core::Plot&, vexlor_term::RenderMode,
                                               std::optional<std::uint16_t>, std::optional<std::uint16_t>)>
        render_static;
    std::function<std::expected<void, IoError>(vexlor_core::Plot, interactive::Hooks, const record::RecordTarget&)>
        record;
    std::function<std::expected<void, IoError>(const vexlor_core::Plot&, std::string_view, std::size_t, std::size_t)>
        record_static;
    std::function<vexlor_term::RenderMode()> detect_render_mode;
    std::function<bool()> stdout_is_terminal;

    // interactive::run_with, render::render_static, record::record,
    // record::record_static, the environment's render path and isatty(1).
    static const Drivers& system();
};

// The options of a subcommand that decide and shape its output.
struct Request {
    std::optional<std::uint16_t> width;   // -w: cells, for the viewer and the still frame
    std::optional<std::uint16_t> height;  // -h: cells
    bool static_mode = false;             // --static
    std::optional<std::string> out;       // --out: export file
    std::pair<std::uint16_t, std::uint16_t> size = DEFAULT_EXPORT_SIZE;  // --size: export pixels
    std::uint32_t fps = 30;                                              // --fps: read by recordings only
    std::uint32_t frames = 0;                                            // --frames: read by recordings only
    // Follow mode reads its input while it draws, so a failure of its output
    // path is an input failure like any other (status 2), and a terminal
    // without graphics is answered with the notice alone (status 0).
    bool follow = false;
};

// The request of a chart subcommand (follow mode when --follow is given),
// of `dag` and of `example`.
Request request(const Args& args);
Request request(const DagArgs& args);
Request request(const ExampleArgs& args);

// The refusal of a frame too large to allocate: the export size when `out`
// is given, else --width/--height cells at the terminal's cell size. The
// export size is an option check that callers make before reading input;
// choose makes the cell check for a still frame (the viewer narrows its
// area to the terminal anyway).
std::optional<std::string> frame_refusal(std::optional<std::uint16_t> width, std::optional<std::uint16_t> height,
                                         const std::optional<std::string>& out,
                                         std::pair<std::uint16_t, std::uint16_t> size);

// Decides the output once: File when --out is given (the terminal is not
// looked at); else the terminal's render path, as Still with --static or a
// redirected stdout, else Interactive. Refusals are printed here and given
// as the exit status: a terminal without Kitty graphics prints the notice
// (3; 0 in follow mode), a still frame too large for -w/-h its message (2).
std::expected<Output, int> choose(const Request& request, const Drivers& drivers);

// One frame of a finished plot on a still output: Still draws it at -w/-h,
// File writes one PNG of the target's pixel size (the export refuses a video
// extension). Interactive is a fatal internal error.
std::expected<void, IoError> emit(const vexlor_core::Plot& plot, const Request& request, const Output& output,
                                  const Drivers& drivers);

// A finished plot on any output: Interactive runs the viewer at -w/-h with
// `hooks`; a still output or any file goes to emit (a chart is one frame).
std::expected<void, IoError> show(vexlor_core::Plot plot, const Request& request, const Output& output,
                                  interactive::Hooks hooks, const Drivers& drivers);

// A moving plot: as show, except that a File that is not a PNG records the
// animation that the tick hook and auto-spin drive (a recording has no
// keyboard and no pointer, so the key and event hooks are dropped).
std::expected<void, IoError> play(vexlor_core::Plot plot, const Request& request, const Output& output,
                                  interactive::Hooks hooks, const Drivers& drivers);

// The exit status of an output path that ended with `result`: 0, or its
// message printed as "vexlor: {}" and 1 (2 in follow mode).
int finish(const std::expected<void, IoError>& result, const Request& request);

// The whole route of a finished plot as an exit status: choose, show, finish.
int route(vexlor_core::Plot plot, const Request& request, interactive::Hooks hooks,
          const Drivers& drivers = Drivers::system());

}  // namespace vexlor::output
