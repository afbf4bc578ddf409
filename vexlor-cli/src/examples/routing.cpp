// Where a scene's picture goes: the still outputs, the rotating scenes and
// the animated scenes, all through one set of drivers.
#include <unistd.h>

#include "vexlor/examples.hpp"
#include "vexlor/interactive.hpp"
#include "vexlor/record.hpp"
#include "vexlor/render.hpp"
#include "vexlor_core/fatal.hpp"

namespace vexlor::examples {

namespace {

bool is_png(std::string_view path) {
    const auto c = record::container(path);
    return c && *c == record::Container::Png;
}

}  // namespace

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
        [] { return vexlor_term::detect::detect_render_mode(); },
        [] { return ::isatty(STDOUT_FILENO) != 0; },
    };
    return drivers;
}

std::expected<void, IoError> emit(const vexlor_core::Plot& plot, const ExampleArgs& args, const Output& output,
                                  const Drivers& drivers) {
    if (const auto* still = std::get_if<Output::Still>(&output.kind))
        return drivers.render_static(plot, still->mode, args.width, args.height);
    if (const auto* file = std::get_if<Output::File>(&output.kind))
        return drivers.record_static(plot, file->target.path, file->target.width, file->target.height);
    vexlor_core::fatal("entered unreachable code: emit is for still outputs");
}

std::expected<void, IoError> run_spinning(vexlor_core::Plot plot, const ExampleArgs& args, const Output& output,
                                          const Drivers& drivers) {
    interactive::Hooks hooks;
    hooks.pick = true;
    hooks.spin = true;
    if (const auto* viewer = std::get_if<Output::Interactive>(&output.kind))
        return drivers.run_with(std::move(plot), viewer->mode, args.width, args.height, std::move(hooks));
    if (const auto* file = std::get_if<Output::File>(&output.kind); file && !is_png(file->target.path))
        return drivers.record(std::move(plot), std::move(hooks), file->target);
    return emit(plot, args, output, drivers);
}

std::expected<void, IoError> route_animated(vexlor_core::Plot plot, const ExampleArgs& args, Output output,
                                            const std::function<void(vexlor_core::Plot&)>& finish,
                                            const std::function<interactive::Hooks(vexlor_core::Plot&)>& hooks,
                                            const Drivers& drivers) {
    if (output.is_still()) {
        finish(plot);
        return emit(plot, args, output, drivers);
    }
    interactive::Hooks all = hooks(plot);
    if (const auto* viewer = std::get_if<Output::Interactive>(&output.kind))
        return drivers.run_with(std::move(plot), viewer->mode, args.width, args.height, std::move(all));
    if (const auto* file = std::get_if<Output::File>(&output.kind)) {
        // A recording has no keyboard and no pointer: only the clock drives it.
        all.on_key = nullptr;
        all.on_event = nullptr;
        return drivers.record(std::move(plot), std::move(all), file->target);
    }
    vexlor_core::fatal("entered unreachable code: still outputs handled above");
}

}  // namespace vexlor::examples
