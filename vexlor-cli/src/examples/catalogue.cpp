// The `example` subcommand's body: the listing, the name check, the one
// decision about the output, and the dispatch to the scenes.
#include <fmt/format.h>
#include <unistd.h>

#include <string>

#include "dispatch_pending.hpp"
#include "vexlor/app.hpp"
#include "vexlor/examples.hpp"
#include "vexlor/lidar.hpp"

namespace vexlor::examples {

namespace {

bool is_catalogued(std::string_view name) {
    for (const Example& e : EXAMPLES)
        if (e.name == name) return true;
    return false;
}

// The output of this run, decided once: the file when --out is given (the
// terminal is not looked at), else the terminal's render path, as a still
// frame with --static or a redirected stdout, else the viewer. None when the
// terminal cannot show Kitty graphics.
std::optional<Output> choose_output(const ExampleArgs& args, const Drivers& drivers) {
    if (args.out)
        return Output{
            Output::File{record::RecordTarget{*args.out, args.size.first, args.size.second, args.fps, args.frames}}};
    const vexlor_term::RenderMode mode = drivers.detect_render_mode();
    if (mode == vexlor_term::RenderMode::Unsupported) return std::nullopt;
    if (args.static_mode || !drivers.stdout_is_terminal()) return Output{Output::Still{mode}};
    return Output{Output::Interactive{mode}};
}

std::expected<void, IoError> run_timeseries(const ExampleArgs& args, const Output& output, const Drivers& drivers) {
    vexlor_core::Plot plot = build_timeseries();
    if (const auto* viewer = std::get_if<Output::Interactive>(&output.kind))
        return drivers.run_with(std::move(plot), viewer->mode, args.width, args.height, interactive::Hooks{});
    return emit(plot, args, output, drivers);
}

}  // namespace

std::string listing() {
    std::string text = "Built-in examples (no input data needed):\n\n";
    for (const Example& e : EXAMPLES) text += fmt::format("  {:<12} {}\n", e.name, e.description);
    text += "\nRun one with `vexlor example <name>`.\n";
    return text;
}

std::uint8_t run(const ExampleArgs& args, const Drivers& drivers) {
    if (args.list || !args.name) {
        if (auto written = write_all(STDOUT_FILENO, listing()); !written) {
            print_error(written.error().message);
            return EXIT_IO;
        }
        return EXIT_OK;
    }
    const std::string& name = *args.name;
    if (!is_catalogued(name)) {
        print_error(fmt::format("unknown example '{}' (run `vexlor example` to list them)", name));
        return EXIT_USAGE;
    }
    std::optional<Output> output = choose_output(args, drivers);
    if (!output) {
        print_unsupported_notice();
        return EXIT_NO_GRAPHICS;
    }

    std::expected<void, IoError> result;
    if (name == "scatter")
        result = run_spinning(build_scatter(), args, *output, drivers);
    else if (name == "graph")
        result = run_spinning(build_graph(), args, *output, drivers);
    else if (name == "timeseries")
        result = run_timeseries(args, *output, drivers);
    else if (name == "stream")
        result = run_stream(args, std::move(*output), drivers);
    else if (name == "lidar")
        result = lidar::run(args, std::move(*output), drivers);
    else
        return static_cast<std::uint8_t>(pending_feature(fmt::format("the {} example", name)));

    if (!result) {
        print_error(result.error().message);
        return EXIT_IO;
    }
    return EXIT_OK;
}

}  // namespace vexlor::examples
