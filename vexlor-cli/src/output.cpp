/*
 * Turns each subcommand's options into a Request, picks where a plot goes (a file, an interactive
 * viewer, or a still image printed to the terminal), and sends it there through a Drivers set of
 * callables. choose decides the Output from the request and from what the terminal reports. emit,
 * show and play then dispatch on that variant, and finish maps the outcome to an exit code. route
 * runs choose, show and finish in that order.
 */
#include "vexlor/output.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include "vexlor/app.hpp"
#include "vexlor/render.hpp"
#include "vexlor_core/fatal.hpp"
#include "vexlor_term/probe.hpp"

namespace vexlor::output {

namespace {

// False also when the extension is not recognised, since container then returns an error.
bool is_png(std::string_view path) {
    const auto c = record::container(path);
    return c && *c == record::Container::Png;
}

// The output options every subcommand has.
template <class A>
Request common_request(const A& args) {
    // Fields not copied here keep Request's default values; each request overload adds the fields
    // its own subcommand has.
    Request r;
    r.width = args.width;
    r.height = args.height;
    r.static_mode = args.static_mode;
    r.out = args.out;
    r.size = args.size;
    return r;
}

}  // namespace

// Interactive outputs and video files are not still. A File counts as still only when its
// extension is png, in any letter case.
bool Output::is_still() const {
    if (std::holds_alternative<Still>(kind)) return true;
    if (const auto* file = std::get_if<File>(&kind)) return is_png(file->target.path);
    return false;
}

const Drivers& Drivers::system() {
    static const Drivers drivers{
        &interactive::run_with,
        &render::render_static,
        &record::record,
        &record::record_static,
        [] { return vexlor_term::probe::detect_render_mode_asking_terminal(); },
        [] { return ::isatty(STDOUT_FILENO) != 0; },
    };
    return drivers;
}

Request request(const Args& args) {
    Request r = common_request(args);
    r.follow = args.follow;
    return r;
}

Request request(const DagArgs& args) { return common_request(args); }

Request request(const ExampleArgs& args) {
    Request r = common_request(args);
    r.fps = args.fps;
    r.frames = args.frames;
    return r;
}

// With --out, only the --size pixel frame is checked and --width/--height are ignored. Otherwise
// the cell counts are multiplied by the detected cell size (or the fallback) and checked.
std::optional<std::string> frame_refusal(std::optional<std::uint16_t> width, std::optional<std::uint16_t> height,
                                         const std::optional<std::string>& out,
                                         std::pair<std::uint16_t, std::uint16_t> size) {
    const std::string limit =
        fmt::format("the largest frame is {} pixels a side and {} pixels in all", MAX_FRAME_SIDE, MAX_FRAME_PIXELS);
    if (out) {
        if (frame_fits(size.first, size.second)) return std::nullopt;
        return fmt::format("--size {}x{} is too large; {}", size.first, size.second, limit);
    }
    if (!width && !height) return std::nullopt;
    const auto cell = vexlor_term::detect::detect_cell_px(vexlor_term::detect::FALLBACK_CELL_PX.width,
                                                          vexlor_term::detect::FALLBACK_CELL_PX.height);
    const std::uint64_t cell_w = cell.width, cell_h = cell.height;
    // Widened to 64 bits before multiplying. value_or(0) only fills a side that is unset, and that
    // side is then never checked.
    const std::uint64_t w = std::uint64_t{width.value_or(0)} * cell_w;
    const std::uint64_t h = std::uint64_t{height.value_or(0)} * cell_h;
    // With both sides given, the whole frame is checked: --width 100 --height 50 at 10x20-pixel
    // cells is a 1000x1000 frame. With one side given, the other side counts as a single pixel.
    if (width && height && !frame_fits(w, h))
        return fmt::format("--width {} and --height {} at {}x{}-pixel cells make a {}x{}-pixel frame; {}", *width,
                           *height, cell_w, cell_h, w, h, limit);
    if (width && !frame_fits(w, 1))
        return fmt::format("--width {} at {}x{}-pixel cells makes a frame {} pixels wide; {}", *width, cell_w, cell_h,
                           w, limit);
    if (height && !frame_fits(1, h))
        return fmt::format("--height {} at {}x{}-pixel cells makes a frame {} pixels high; {}", *height, cell_w, cell_h,
                           h, limit);
    return std::nullopt;
}

std::expected<Output, int> choose(const Request& request, const Drivers& drivers) {
    // A file target skips the terminal probe, so exporting works without a graphics-capable
    // terminal.
    if (request.out)
        return Output{Output::File{
            record::RecordTarget{*request.out, request.size.first, request.size.second, request.fps, request.frames}}};
    const vexlor_term::RenderMode mode = drivers.detect_render_mode();
    if (mode == vexlor_term::RenderMode::Unsupported) {
        print_unsupported_notice();
        return std::unexpected(request.follow ? EXIT_OK : EXIT_NO_GRAPHICS);
    }
    // The interactive viewer gets no frame-size check here. Only a still (from --static, or when
    // stdout is not a terminal) is checked.
    if (!request.static_mode && drivers.stdout_is_terminal()) return Output{Output::Interactive{mode}};
    if (auto refusal = frame_refusal(request.width, request.height, std::nullopt, request.size)) {
        print_error(*refusal);
        return std::unexpected(EXIT_USAGE);
    }
    return Output{Output::Still{mode}};
}

std::expected<void, IoError> emit(const vexlor_core::Plot& plot, const Request& request, const Output& output,
                                  const Drivers& drivers) {
    if (const auto* still = std::get_if<Output::Still>(&output.kind))
        return drivers.render_static(plot, still->mode, request.width, request.height);
    // A File here always goes to record_static, which accepts only .png, so a video path reaching
    // emit is refused.
    if (const auto* file = std::get_if<Output::File>(&output.kind))
        return drivers.record_static(plot, file->target.path, file->target.width, file->target.height);
    vexlor_core::fatal("entered unreachable code: emit is for still outputs");
}

std::expected<void, IoError> show(vexlor_core::Plot plot, const Request& request, const Output& output,
                                  interactive::Hooks hooks, const Drivers& drivers) {
    if (const auto* viewer = std::get_if<Output::Interactive>(&output.kind))
        return drivers.run_with(std::move(plot), viewer->mode, request.width, request.height, std::move(hooks));
    return emit(plot, request, output, drivers);
}

// Unlike show, play sends video files to the animation recorder. A .png file and every other
// output fall through to show.
std::expected<void, IoError> play(vexlor_core::Plot plot, const Request& request, const Output& output,
                                  interactive::Hooks hooks, const Drivers& drivers) {
    if (const auto* file = std::get_if<Output::File>(&output.kind); file && !is_png(file->target.path)) {
        // A recording takes no input, so the key and event hooks are cleared before the hooks go
        // to record.
        hooks.on_key = nullptr;
        hooks.on_event = nullptr;
        return drivers.record(std::move(plot), std::move(hooks), file->target);
    }
    return show(std::move(plot), request, output, std::move(hooks), drivers);
}

int finish(const std::expected<void, IoError>& result, const Request& request) {
    if (result) return EXIT_OK;
    print_error(result.error().message);
    // Under follow, a failed write exits with the usage code instead of the I/O code.
    return request.follow ? EXIT_USAGE : EXIT_IO;
}

// Uses show, not play, so a video --out path ends in record_static and is refused; only play
// records animations.
int route(vexlor_core::Plot plot, const Request& request, interactive::Hooks hooks, const Drivers& drivers) {
    const auto chosen = choose(request, drivers);
    if (!chosen) return chosen.error();
    return finish(show(std::move(plot), request, *chosen, std::move(hooks), drivers), request);
}

}  // namespace vexlor::output
