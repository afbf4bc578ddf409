// The `example` subcommand's body: the listing, the name check, the one
// decision about the output, and the dispatch to the scenes.
#include <fmt/format.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "dispatch_pending.hpp"
#include "vexlor/aizawa.hpp"
#include "vexlor/app.hpp"
#include "vexlor/deps.hpp"
#include "vexlor/examples.hpp"
#include "vexlor/lidar.hpp"
#include "vexlor/mandelbulb.hpp"
#include "vexlor/pipeline.hpp"
#include "vexlor/protein.hpp"
#include "vexlor/record.hpp"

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

std::expected<void, IoError> run_timeseries(const ExampleArgs& args, Output output, const Drivers& drivers) {
    vexlor_core::Plot plot = build_timeseries();
    if (const auto* viewer = std::get_if<Output::Interactive>(&output.kind))
        return drivers.run_with(std::move(plot), viewer->mode, args.width, args.height, interactive::Hooks{});
    return emit(plot, args, output, drivers);
}

// How each scene in this build starts; a catalogued scene missing here is
// answered as not available yet.
using SceneEntry = std::expected<void, IoError> (*)(const ExampleArgs&, Output, const Drivers&);

struct RegisteredScene {
    std::string_view name;
    SceneEntry entry;
    bool records;  // a video output records an animation (else the scene is one still picture)
};

constexpr std::array<RegisteredScene, 10> SCENES = {{
    {"scatter", [](const ExampleArgs& a, Output o, const Drivers& d) { return run_spinning(build_scatter(), a, o, d); },
     true},
    {"graph", [](const ExampleArgs& a, Output o, const Drivers& d) { return run_spinning(build_graph(), a, o, d); },
     true},
    {"stream", &run_stream, true},
    {"timeseries", &run_timeseries, false},
    {"deps", &deps::run, true},
    {"pipeline", &pipeline::run, true},
    {"lidar", &lidar::run, true},
    {"aizawa", &aizawa::run, true},
    {"protein", &protein::run, true},
    {"mandelbulb", &mandelbulb::run, true},
}};

const RegisteredScene* find_scene(std::string_view name) {
    for (const RegisteredScene& s : SCENES)
        if (s.name == name) return &s;
    return nullptr;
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

    if (output->is_still() && !args.out) {
        if (auto refusal = frame_refusal(args.width, args.height, std::nullopt, args.size)) {
            print_error(*refusal);
            return EXIT_USAGE;
        }
    }

    const RegisteredScene* scene = find_scene(name);
    if (!scene) return static_cast<std::uint8_t>(pending_feature(fmt::format("the {} example", name)));
    if (auto refusal = recording_refusal(args, *output, scene->records)) {
        print_error(*refusal);
        return EXIT_USAGE;
    }
    if (auto shown = scene->entry(args, std::move(*output), drivers); !shown) {
        print_error(shown.error().message);
        return EXIT_IO;
    }
    return EXIT_OK;
}

}  // namespace vexlor::examples
