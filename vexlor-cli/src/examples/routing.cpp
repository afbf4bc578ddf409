// Where a scene's picture goes: the still outputs, the rotating scenes and
// the animated scenes, all through the program's one output route; and the
// band traces the growing 3D scenes extend.
#include "vexlor/examples.hpp"
#include "vexlor/interactive.hpp"
#include "vexlor_core/fatal.hpp"

namespace vexlor::examples {

// Turns the example's arguments into an output request and hands the plot, unchanged, to the
// program's shared output path.
std::expected<void, IoError> emit(const vexlor_core::Plot& plot, const ExampleArgs& args, const Output& output,
                                  const Drivers& drivers) {
    return output::emit(plot, output::request(args), output, drivers);
}

std::expected<void, IoError> run_spinning(vexlor_core::Plot plot, const ExampleArgs& args, const Output& output,
                                          const Drivers& drivers) {
    // Only picking and spinning are switched on; every other hook keeps its default.
    interactive::Hooks hooks;
    hooks.pick = true;
    hooks.spin = true;
    return output::play(std::move(plot), output::request(args), output, std::move(hooks), drivers);
}

std::expected<void, IoError> route_animated(vexlor_core::Plot plot, const ExampleArgs& args, Output output,
                                            const std::function<void(vexlor_core::Plot&)>& finish,
                                            const std::function<interactive::Hooks(vexlor_core::Plot&)>& hooks,
                                            const Drivers& drivers) {
    // A still output gets one frame: `finish` fills the plot first, and `hooks` is never called on
    // this path.
    if (output.is_still()) {
        finish(plot);
        return emit(plot, args, output, drivers);
    }
    // `hooks` both prepares the plot and returns the viewer's callbacks, and it runs before the
    // move, so it prepares the plot that is then played.
    interactive::Hooks all = hooks(plot);
    return output::play(std::move(plot), output::request(args), output, std::move(all), drivers);
}

// Appends each non-empty batch to the 3D point trace at the same index in `handles`, so `handles`
// must be at least as long as `gathered`; true when any batch went in.
bool extend_bands(vexlor_core::Plot& plot, std::span<const std::size_t> handles,
                  std::span<const std::vector<vexlor_core::P3>> gathered) {
    bool any = false;
    for (std::size_t i = 0; i < gathered.size(); ++i) {
        if (gathered[i].empty()) continue;
        // A failed extend is fatal rather than returned.
        if (!plot.extend_pts(handles[i], gathered[i])) vexlor_core::fatal("a band's handle names no 3D point trace");
        any = true;
    }
    return any;
}

}  // namespace vexlor::examples
