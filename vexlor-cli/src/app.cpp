/*
 * The program's entry and top-level dispatch. main ignores SIGPIPE, copies argv after the program
 * name into strings, and calls run, turning any escaping exception into an "internal error" line
 * and EXIT_FATAL. run parses the command line and sends dag and example commands to their own
 * runners and every other chart command to run_chart. run_chart checks histogram binning, then
 * takes either the follow path (refusals, stream and terminal checks, the viewer) or the table
 * path (load, build, apply axis options, route the output). A usage failure prints one error line
 * and returns EXIT_USAGE.
 */
#include "vexlor/app.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "vexlor/build.hpp"
#include "vexlor/dag.hpp"
#include "vexlor/error_line.hpp"
#include "vexlor/examples.hpp"
#include "vexlor/follow.hpp"
#include "vexlor/input.hpp"
#include "vexlor/interactive.hpp"
#include "vexlor/output.hpp"
#include "vexlor_bind/trace_args.hpp"
#include "vexlor_core/fatal.hpp"
#include "vexlor_core/numeric.hpp"
#include "vexlor_core/utf8.hpp"

namespace vexlor {

namespace {

// Prints the message as one error line on standard error and returns EXIT_USAGE, so each check can
// end with `return usage_failure(...)`.
int usage_failure(std::string_view message) {
    print_error(message);
    return EXIT_USAGE;
}

// The first follow check that fails, in the order users meet them.
std::optional<std::string_view> follow_refusal(const build::ChartKind& kind, const Args& args) {
    if (args.out) return "--follow draws a live chart; --out writes one frame. Pick one";
    if (args.static_mode) return "--follow and --static are opposites: one keeps reading, one draws once";
    if (std::holds_alternative<build::kind::Box>(kind))
        return "a box plot summarises a whole column at once, so it has nothing to follow; try line, scatter, "
               "step, bar or hist";
    // A window of 0 or 1 samples is refused; 2 is the smallest accepted.
    if (args.window && *args.window < 2) return "--window needs at least 2 samples";
    // Either option alone is enough to refuse a histogram.
    if ((args.window || args.last) && std::holds_alternative<build::kind::Hist>(kind))
        return "a histogram's x is its bins, not the order samples arrived, so there is nothing to slide along; "
               "drop --window/--last, or plot the series with line or scatter";
    return std::nullopt;
}

// Runs one table-driven chart command and returns the process exit status.
int run_chart(const build::ChartKind& kind, const Args& args) {
    // Comes before every other check, follow mode included.
    if (const auto* hist = std::get_if<build::kind::Hist>(&kind)) {
        if (hist->bins && hist->bin_width) return usage_failure("give --bins or --bin-width, not both");
        // No bins, or a width that is not a positive number, would draw one
        // block holding every sample: refused with the binning rule's own
        // check, in the option names of the command line.
        if (!vexlor_bind::parse_bins(hist->bins, hist->bin_width)) {
            // With --bins given, the count is what failed; otherwise the width is reported,
            // printed as a plain number.
            if (hist->bins) return usage_failure("--bins must be at least 1");
            return usage_failure(fmt::format("--bin-width must be a positive number, got {}",
                                             vexlor_core::plain_number(*hist->bin_width)));
        }
    }

    const output::Request request = output::request(args);
    const output::Drivers& drivers = output::Drivers::system();
    if (args.follow) {
        if (auto refusal = follow_refusal(kind, args)) return usage_failure(*refusal);
        if (args.file && *args.file != "-")
            return usage_failure(fmt::format("--follow reads a stream, not a file — pipe one in: tail -f {} | vexlor …",
                                             vexlor_core::quote(*args.file, vexlor_core::QuoteStyle::Typed)));
        // Stdout is checked before stdin, so with both redirected the user hears about stdout
        // first.
        if (!::isatty(STDOUT_FILENO))
            return usage_failure("--follow needs a terminal to draw into; stdout is redirected");
        if (::isatty(STDIN_FILENO))
            return usage_failure("--follow reads its rows from a pipe, and stdin is a terminal");
        const auto chosen = output::choose(request, drivers);
        // A refused output choice already carries its exit status, which is returned as is.
        if (!chosen) return chosen.error();
        // The checks above leave only the viewer: no --out, no --static, a terminal on stdout.
        const auto& viewer = std::get<output::Output::Interactive>(chosen->kind);
        // finish turns the follow run's result into an exit status for this request.
        return output::finish(run_follow(kind, args, viewer.mode, drivers), request);
    }

    // Without --follow these options have nothing to slide over, so they are refused before any
    // input is read.
    if (args.window || args.last) return usage_failure("--window and --last follow a live feed; add --follow");
    // Frame options are checked before loading, so a bad --out or --size fails without reading the
    // table.
    if (auto refusal = output::frame_refusal(std::nullopt, std::nullopt, request.out, request.size))
        return usage_failure(*refusal);

    // The x column to read depends on the chart kind.
    auto table = input::load(args.file, args.delimiter, args.header, build::x_column_of(kind));
    if (!table) return usage_failure(table.error());
    vexlor_core::Plot plot = build::build_plot(kind, std::move(*table));
    plot.range_slider = args.range_slider;
    // Axis options go on after the plot is built, so they override whatever the build set.
    if (auto applied = apply_axes(plot, args); !applied) return usage_failure(applied.error().message);
    return output::route(std::move(plot), request, interactive::Hooks{}, drivers);
}

}  // namespace

void print_unsupported_notice() { (void)write_all(STDERR_FILENO, UNSUPPORTED_NOTICE); }

void print_error(std::string_view message) { (void)write_all(STDERR_FILENO, error_line(message)); }

// Commands that satisfy ChartCommand give their kind; dag, example and other non-chart commands
// give none.
std::optional<build::ChartKind> chart_kind_of(const Chart& chart) {
    return std::visit(
        [](const auto& c) -> std::optional<build::ChartKind> {
            if constexpr (ChartCommand<std::decay_t<decltype(c)>>)
                return c.kind();
            else
                return std::nullopt;
        },
        chart);
}

// Applies the options in a fixed order and stops at the first setter that fails, returning its
// error; settings applied before it stay on the plot.
std::expected<void, vexlor_bind::BindError> apply_axes(vexlor_core::Plot& plot, const Args& args) {
    if (auto r = vexlor_bind::set_log(plot, "x", args.log_x); !r) return std::unexpected(r.error());
    if (auto r = vexlor_bind::set_log(plot, "y", args.log_y); !r) return std::unexpected(r.error());
    if (auto r = vexlor_bind::set_title(plot, "title", args.title); !r) return std::unexpected(r.error());
    if (auto r = vexlor_bind::set_title(plot, "x", args.x_title); !r) return std::unexpected(r.error());
    if (auto r = vexlor_bind::set_title(plot, "y", args.y_title); !r) return std::unexpected(r.error());
    if (auto r = vexlor_bind::set_range(plot, "x", args.x_range); !r) return std::unexpected(r.error());
    if (auto r = vexlor_bind::set_range(plot, "y", args.y_range); !r) return std::unexpected(r.error());
    return {};
}

int run(std::span<const std::string> args) {
    auto cli = parse_cli(args);
    if (!cli) {
        (void)write_all(STDOUT_FILENO, cli.error().out);
        (void)write_all(STDERR_FILENO, cli.error().err);
        // The parser prepared the text for both streams and the status; stdout is written before
        // stderr.
        return cli.error().status;
    }
    return std::visit(
        [](const auto& c) -> int {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, chart::Dag>)
                return dag::run(c.args);
            else if constexpr (std::is_same_v<C, chart::Example>)
                return examples::run(c.args);
            else
                return run_chart(c.kind(), common(c.args));
        },
        cli->chart);
}

int main(int argc, char** argv) {
    // A closed pipe then surfaces as an EPIPE write error (status 1) instead
    // of killing the process silently.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        std::vector<std::string> args;
        // argc may be 0, so the reservation never goes negative.
        args.reserve(argc > 0 ? static_cast<std::size_t>(argc - 1) : 0);
        // argv[0], the program name, is skipped.
        for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
        return run(args);
    } catch (const vexlor_core::FatalError& e) {
        print_error(fmt::format("internal error: {}", e.what()));
    } catch (const std::bad_alloc&) {
        // Out of memory gets a fixed message with nothing to format.
        print_error("internal error: out of memory");
    } catch (const std::exception& e) {
        print_error(fmt::format("internal error: {}", e.what()));
    } catch (...) {
        print_error("internal error");
    }
    // Reached only after one of the handlers above has printed its line.
    return EXIT_FATAL;
}

}  // namespace vexlor
