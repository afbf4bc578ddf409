// Where a scene's picture goes: the still outputs, the rotating scenes and
// the animated scenes, all through the program's one output route.
#include "vexlor/examples.hpp"
#include "vexlor/interactive.hpp"

namespace vexlor::examples {

std::expected<void, IoError> emit(const vexlor_core::Plot& plot, const ExampleArgs& args, const Output& output,
                                  const Drivers& drivers) {
    return output::emit(plot, output::request(args), output, drivers);
}

std::expected<void, IoError> run_spinning(vexlor_core::Plot plot, const ExampleArgs& args, const Output& output,
                                          const Drivers& drivers) {
    interactive::Hooks hooks;
    hooks.pick = true;
    hooks.spin = true;
    return output::play(std::move(plot), output::request(args), output, std::move(hooks), drivers);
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
    return output::play(std::move(plot), output::request(args), output, std::move(all), drivers);
}

}  // namespace vexlor::examples
