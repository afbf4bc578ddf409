// The program entry: dispatch on the subcommand, the option checks, and the
// exit-status convention shared by every path (the output path itself is
// chosen and driven by vexlor/output.hpp).
//
// Consumed by: main.cpp; the output route, the dag subcommand and the
// example scenes reuse the statuses, the error line and the
// unsupported-terminal notice.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vexlor/chart_kind.hpp"
#include "vexlor/cli.hpp"
#include "vexlor_bind/helpers.hpp"
#include "vexlor_core/frame_limits.hpp"
#include "vexlor_core/plot.hpp"

namespace vexlor {

// Process exit statuses.
inline constexpr int EXIT_OK = 0;           // success, --help, --version
inline constexpr int EXIT_IO = 1;           // an I/O error ended the output
inline constexpr int EXIT_USAGE = 2;        // usage or input error
inline constexpr int EXIT_NO_GRAPHICS = 3;  // terminal cannot show Kitty graphics
inline constexpr int EXIT_FATAL = 101;      // fatal internal error

// The four lines (second empty) written when the terminal cannot show Kitty
// graphics, each ending in a newline, without the "vexlor: " prefix.
inline constexpr std::string_view UNSUPPORTED_NOTICE =
    "Plotting requires a terminal that supports the Kitty graphics protocol.\n"
    "\n"
    "Supported terminals include Kitty, Ghostty, iTerm2 (3.5+), WezTerm, and Konsole.\n"
    "If yours does support it, force a path with VEXLOR_RENDER=placeholder|direct.\n";

// Writes UNSUPPORTED_NOTICE to stderr.
void print_unsupported_notice();
// Writes error_line(message) ("vexlor: {message}\n", escaped to one line;
// vexlor/error_line.hpp) to stderr in one write.
void print_error(std::string_view message);

// The engine's frame limit: anything larger is refused as a usage error
// (output::frame_refusal).
using vexlor_core::frame_fits;
using vexlor_core::MAX_FRAME_PIXELS;
using vexlor_core::MAX_FRAME_SIDE;

// The chart kind a chart subcommand asks for (its kind() in vexlor/cli.hpp);
// none for dag and example.
std::optional<build::ChartKind> chart_kind_of(const Chart& chart);

// Applies the axis options in order: log flags (x, y), titles (title, x, y),
// then ranges (x, y), so the ranges are checked against the log flags just
// set. Stops at the first error; the plot keeps what was applied before it.
std::expected<void, vexlor_bind::BindError> apply_axes(vexlor_core::Plot& plot, const Args& args);

// The whole program: parses `args` (without the program name), runs one
// output path and returns the exit status. Fatal errors are thrown as
// vexlor_core::FatalError (or std::exception) and handled by main().
int run(std::span<const std::string> args);

// Entry of the program: reads the process arguments, ignores SIGPIPE, runs,
// turns a fatal internal error into its message and status 101.
int main(int argc, char** argv);

}  // namespace vexlor
