// The parsed command line of `vexlor` and the parser that produces it.
//
// Consumed by: the entry (app.cpp), table reading (input), chart building
// (build), the still frame (render), export (record), follow mode, the dag
// subcommand and the example scenes. The chart kind handed to the builder is
// in vexlor/chart_kind.hpp; I/O errors of the output paths in
// vexlor/io_error.hpp; exit statuses, the error line and the
// unsupported-terminal notice in vexlor/app.hpp.
//
// Paths are kept exactly as typed (std::string), so that messages can quote
// them back unchanged; "-" means standard input where a FILE is read.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "vexlor/chart_kind.hpp"
#include "vexlor/values.hpp"

namespace vexlor {

// Version printed by -V / --version ("vexlor 0.6.0"): the file VERSION, through CMake.
inline constexpr std::string_view VERSION = VEXLOR_VERSION;

// Options common to the six chart subcommands (line, scatter, bar, step,
// hist, box). Absent options are none; flags are false unless given.
struct Args {
    std::optional<std::string> file;                   // positional FILE; "-" or none reads stdin
    std::optional<std::string> delimiter;              // -d: one character, "tab" or "space"
    bool header = false;                               // -H: first row holds series names
    std::optional<std::uint16_t> width;                // -w: plot width in terminal cells
    std::optional<std::uint16_t> height;               // -h: plot height in terminal cells
    bool static_mode = false;                          // --static: one frame, no viewer
    bool range_slider = false;                         // --range-slider
    bool follow = false;                               // -f: live rows from a pipe
    std::optional<std::size_t> window;                 // --window N: last N samples (follow)
    std::optional<double> last;                        // --last SPAN: last span of x (follow), x units
    std::optional<std::string> title;                  // --title
    std::optional<std::string> x_title;                // --x-title
    std::optional<std::string> y_title;                // --y-title
    std::optional<std::pair<double, double>> x_range;  // --x-range LO:HI, unvalidated order
    std::optional<std::pair<double, double>> y_range;  // --y-range LO:HI
    bool log_x = false;                                // --log-x
    bool log_y = false;                                // --log-y
    std::optional<std::string> out;                    // --out: export file
    std::pair<std::uint16_t, std::uint16_t> size = DEFAULT_EXPORT_SIZE;  // --size WxH pixels, always present
};

// `bar`: the common options plus its layout flags (--stack and --group never both).
struct BarArgs {
    Args args;
    bool horizontal = false;
    bool stack = false;
    bool group = false;
};

// `hist`: the common options plus the binning; the parser lets both through,
// the entry refuses the pair.
struct HistArgs {
    Args args;
    std::optional<std::size_t> bins;
    std::optional<double> bin_width;
};

// `dag`: a DOT file shown as a laid-out graph.
struct DagArgs {
    std::optional<std::string> file;     // "-" or none reads stdin
    std::optional<std::string> rankdir;  // validated by the dag subcommand
    std::optional<std::uint16_t> width;
    std::optional<std::uint16_t> height;
    bool static_mode = false;
    std::optional<std::string> out;
    std::pair<std::uint16_t, std::uint16_t> size = DEFAULT_EXPORT_SIZE;
};

// `example`: a built-in scene, or the list of them.
struct ExampleArgs {
    std::optional<std::string> name;
    bool list = false;
    std::optional<std::uint16_t> width;
    std::optional<std::uint16_t> height;
    bool static_mode = false;
    std::optional<std::string> out;
    std::pair<std::uint16_t, std::uint16_t> size = DEFAULT_EXPORT_SIZE;
    std::uint32_t frames = 300;
    std::uint32_t fps = 30;
};

// The common options of a chart subcommand's own.
inline const Args& common(const Args& args) { return args; }
inline const Args& common(const BarArgs& args) { return args.args; }
inline const Args& common(const HistArgs& args) { return args.args; }

// The subcommands, in the order the help lists them. Each is the whole
// description of one: its name and about text, the options it reads, and for
// a chart subcommand the chart kind it asks the builder for. The parser and
// the dispatch both walk this list (the alternatives of Chart).
namespace chart {
struct Line {
    static constexpr std::string_view name = "line", about = "Line chart";
    Args args;
    build::ChartKind kind() const { return build::kind::Line{}; }
};
struct Scatter {
    static constexpr std::string_view name = "scatter", about = "Scatter plot";
    Args args;
    build::ChartKind kind() const { return build::kind::Scatter{}; }
};
struct Bar {
    static constexpr std::string_view name = "bar", about = "Bar chart";
    BarArgs args;
    build::ChartKind kind() const {
        const auto mode = args.stack   ? vexlor_core::BarMode::Stack
                          : args.group ? vexlor_core::BarMode::Group
                                       : vexlor_core::BarMode::Overlay;
        return build::kind::Bar{args.horizontal, mode};
    }
};
struct Step {
    static constexpr std::string_view name = "step";
    static constexpr std::string_view about =
        "Step chart — the right-angle path between samples, for series that hold their value (counters, states, "
        "prices)";
    Args args;
    build::ChartKind kind() const { return build::kind::Step{}; }
};
struct Hist {
    static constexpr std::string_view name = "hist", about = "Histogram of a column of numbers";
    HistArgs args;
    build::ChartKind kind() const { return build::kind::Hist{args.bins, args.bin_width}; }
};
struct Box {
    static constexpr std::string_view name = "box",
                                      about = "Box plot — one box per column, showing quartiles, whiskers and outliers";
    Args args;
    build::ChartKind kind() const { return build::kind::Box{}; }
};
struct Dag {
    static constexpr std::string_view name = "dag",
                                      about = "Directed graph from a DOT file — a pipeline, a DAG, a dependency tree";
    DagArgs args;
};
struct Example {
    static constexpr std::string_view name = "example",
                                      about = "Run a built-in example scene (no input data; lists them when run bare)";
    ExampleArgs args;
};
}  // namespace chart

using Chart = std::variant<chart::Line, chart::Scatter, chart::Bar, chart::Step, chart::Hist, chart::Box, chart::Dag,
                           chart::Example>;

// A chart subcommand: one that names a chart kind (dag and example do not).
template <class C>
concept ChartCommand = requires(const C& c) {
    { c.kind() } -> std::same_as<build::ChartKind>;
};

// The whole parsed command line.
struct Cli {
    Chart chart;
    bool help = false;  // the own --help flag: false in every parsed line (the parser answers --help itself)
};

// The common options of a chart subcommand; nullptr for dag and example.
const Args* common_args(const Chart& chart);

// The parser's answer when it ends the process itself: --help, --version, a
// usage error or an empty command line. `out` goes to stdout, `err` to
// stderr, then the process exits with `status` (0 for help and version, 2
// otherwise).
struct ParseExit {
    int status = 0;
    std::string out;
    std::string err;
};

// Parses the arguments after the program name with CLI11, which reads the
// line (subcommand, "--name=value", short clusters such as "-Hf" and "-Hw80",
// "--") and owns the help layout; the usage errors are worded in the words
// the user typed, each as one "vexlor: " line (vexlor/error_line.hpp) and
// CLI11's pointer to --help. Pure: reads no environment, writes nothing; the
// caller prints a ParseExit and exits with its status. A separate value may
// not begin with "-" (attach it: --x-range=-5:5), "--title=" is the empty
// value, a flag takes no value ("--header=1", "-H=1" and "-Vx" are refused),
// and a typed text is quoted with at most its first
// vexlor_core::QUOTED_CHARS_MAX characters. The values are read by
// vexlor/values.hpp.
std::expected<Cli, ParseExit> parse_cli(std::span<const std::string> args);

}  // namespace vexlor
