// The `example` subcommand's body: the catalogue, the listing, the name
// check and the start of the chosen scene.
#include <fmt/format.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "vexlor/aizawa.hpp"
#include "vexlor/app.hpp"
#include "vexlor/deps.hpp"
#include "vexlor/examples.hpp"
#include "vexlor/lidar.hpp"
#include "vexlor/mandelbulb.hpp"
#include "vexlor/pipeline.hpp"
#include "vexlor/protein.hpp"
#include "vexlor/record.hpp"
#include "vexlor_core/utf8.hpp"

namespace vexlor::examples {

namespace {

std::expected<void, IoError> run_scatter(const ExampleArgs& args, Output output, const Drivers& drivers) {
    return run_spinning(build_scatter(), args, output, drivers);
}

std::expected<void, IoError> run_graph(const ExampleArgs& args, Output output, const Drivers& drivers) {
    return run_spinning(build_graph(), args, output, drivers);
}

// This scene is not spun, so it goes straight to output::show with empty hooks.
std::expected<void, IoError> run_timeseries(const ExampleArgs& args, Output output, const Drivers& drivers) {
    return output::show(build_timeseries(), output::request(args), output, interactive::Hooks{}, drivers);
}

// Linear search by exact name; returns nullptr when nothing matches, which run reports as a usage
// error.
const Example* find_example(std::string_view name) {
    for (const Example& e : EXAMPLES)
        if (e.name == name) return &e;
    return nullptr;
}

// The rate and the frame count of a recording, checked only where one is
// made: a video file from a scene that records. The listing, the viewer, a
// still frame (a .png included) and a file whose format is unknown (refused
// by the export itself) never read them.
std::optional<std::string> recording_refusal(const ExampleArgs& args, const Output& output, bool records) {
    const auto* file = std::get_if<Output::File>(&output.kind);
    if (!records || file == nullptr) return std::nullopt;
    const auto format = record::container(file->target.path);
    if (!format || *format == record::Container::Png) return std::nullopt;
    // A rate of 0 would never advance an animated frame.
    if (args.fps == 0) return "--fps must be at least 1";
    if (args.fps > record::MAX_FPS) return fmt::format("--fps must be at most {}", record::MAX_FPS);
    if (args.frames == 0) return "--frames must be at least 1";
    return std::nullopt;
}

}  // namespace

// Table order is listing order. The last field says whether the scene records, which decides
// whether recording_refusal checks the rate and the frame count.
constinit const std::array<Example, 10> EXAMPLES = {{
    {"scatter", "Rotating 3D scatter \u2014 three clusters (the website hero)", &run_scatter, true},
    {"graph", "Interactive 3D graph \u2014 hover nodes and edges, click to inspect", &run_graph, true},
    {"stream", "Live streaming plot \u2014 three series appended at 20 Hz", &run_stream, true},
    {"timeseries", "A year of daily data with a range slider \u2014 drag it to zoom the x axis", &run_timeseries,
     false},
    {"deps", "vexlor's own dependency graph, laid out live by a force simulation", &deps::run, true},
    {"pipeline", "A nightly forecasting DAG running live \u2014 tasks turn green, one fails", &pipeline::run, true},
    {"lidar", "Streaming LiDAR sweep \u2014 a scanned room arriving beam by beam, height-colored", &lidar::run, true},
    {"aizawa", "The Aizawa attractor drawing itself \u2014 an RK4 trajectory, colored by speed", &aizawa::run, true},
    {"protein", "A protein cartoon folding itself in \u2014 ubiquitin, ribbons from its own PDB file", &protein::run,
     true},
    {"mandelbulb", "The 3D cousin of the Mandelbrot set \u2014 a marching-cubes mesh, revealed slice by slice",
     &mandelbulb::run, true},
}};

std::string listing() {
    std::string text = "Built-in examples (no input data needed):\n\n";
    // Names are left-aligned in 12 columns, so a longer name pushes its description right instead
    // of being cut.
    for (const Example& e : EXAMPLES) text += fmt::format("  {:<12} {}\n", e.name, e.description);
    text += "\nRun one with `vexlor example <name>`.\n";
    return text;
}

// Returns the process exit status. With --list or no name, it prints the listing and succeeds
// unless the write fails. Otherwise the name, the frame request, the output choice and the
// recording options are checked in that order, and a failed check ends the run before the scene
// starts.
std::uint8_t run(const ExampleArgs& args, const Drivers& drivers) {
    if (args.list || !args.name) {
        if (auto written = write_all(STDOUT_FILENO, listing()); !written) {
            print_error(written.error().message);
            return EXIT_IO;
        }
        return EXIT_OK;
    }
    const Example* scene = find_example(*args.name);
    if (!scene) {
        print_error(fmt::format("unknown example '{}' (run `vexlor example` to list them)",
                                vexlor_core::quote(*args.name, vexlor_core::QuoteStyle::Typed)));
        return EXIT_USAGE;
    }
    const output::Request request = output::request(args);
    if (auto refusal = output::frame_refusal(std::nullopt, std::nullopt, request.out, request.size)) {
        print_error(*refusal);
        return EXIT_USAGE;
    }
    std::expected<Output, int> chosen = output::choose(request, drivers);
    // The error code of choose becomes the exit status unchanged.
    if (!chosen) return static_cast<std::uint8_t>(chosen.error());
    if (auto refusal = recording_refusal(args, *chosen, scene->records)) {
        print_error(*refusal);
        return EXIT_USAGE;
    }
    // finish turns the scene's result into the exit status for this request.
    return static_cast<std::uint8_t>(output::finish(scene->entry(args, std::move(*chosen), drivers), request));
}

}  // namespace vexlor::examples
