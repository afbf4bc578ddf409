// The `example` subcommand: the catalogue of built-in scenes, the routing
// that every scene shares (on top of the program's one output route), and
// the small scenes (scatter, graph, stream, timeseries) with the seeded
// generator all scenes draw their data from.
//
// Consumed by: the entry (app.cpp) and every scene module (lidar, ...).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vexlor/cli.hpp"
#include "vexlor/interactive.hpp"
#include "vexlor/io_error.hpp"
#include "vexlor/output.hpp"
#include "vexlor/record.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_term/detect.hpp"
#include "vexlor_tui/state.hpp"

namespace vexlor::examples {

// ---- where the picture goes ------------------------------------------------------------

// The output of a run, decided once and handed to the scene by value, and
// the drivers it goes through: the program's one route (vexlor/output.hpp).
using Output = output::Output;
using Drivers = output::Drivers;

// ---- catalogue ------------------------------------------------------------------------

// How a scene starts: it builds its picture for `output` and hands it to the
// drivers; the I/O error of the output, if any.
using SceneEntry = std::expected<void, IoError> (*)(const ExampleArgs&, Output, const Drivers&);

struct Example {
    std::string_view name;         // matched exactly, case-sensitively
    std::string_view description;  // one line of the listing
    SceneEntry entry;              // the scene itself
    bool records;                  // a video output records an animation (else the scene is one still picture)
};

// The scenes in listing order.
extern const std::array<Example, 10> EXAMPLES;

// The listing written to standard output: a header, one empty line, one row
// per scene ("  " + name padded to 12 + " " + description), one empty line
// and how to run one.
std::string listing();

// ---- the subcommand --------------------------------------------------------------------

// Lists the scenes (--list, or no name), or checks the name, decides the
// output and runs the scene. Returns 0 on success, 1 when the output failed
// with an I/O error (printed as "vexlor: {}"), 2 for an unknown name, then
// an export --size or a still -w/-h frame too large, or a video recording
// whose --fps is not from 1 to record::MAX_FPS or whose --frames is 0
// (checked last, and only when a recording is made), 3 when the terminal
// cannot show Kitty graphics.
std::uint8_t run(const ExampleArgs& args, const Drivers& drivers = Drivers::system());

// The output of a finished picture: Still goes to the still frame at the
// -w/-h size, File to one PNG at the target's pixel size (a video extension
// is refused there). Interactive is a fatal internal error.
std::expected<void, IoError> emit(const vexlor_core::Plot& plot, const ExampleArgs& args, const Output& output,
                                  const Drivers& drivers = Drivers::system());

// The output of a scene that only rotates: the viewer with picking and
// auto-spin, the still frame, one PNG, or (any other extension) a recording
// that turns the camera one spin step per frame.
std::expected<void, IoError> run_spinning(vexlor_core::Plot plot, const ExampleArgs& args, const Output& output,
                                          const Drivers& drivers = Drivers::system());

// The output of an animated scene. A still output calls `finish` (bring the
// scene to its end without a clock) and then emit; otherwise `hooks` sets the
// plot up for the animation and builds the scene's hooks, all of which go to
// the viewer, while a recording gets
// only the tick hook (advanced 1000 / fps ms per frame). `finish` and `hooks`
// are each called at most once, and never both.
std::expected<void, IoError> route_animated(vexlor_core::Plot plot, const ExampleArgs& args, Output output,
                                            const std::function<void(vexlor_core::Plot&)>& finish,
                                            const std::function<interactive::Hooks(vexlor_core::Plot&)>& hooks,
                                            const Drivers& drivers = Drivers::system());

// ---- what the growing 3D scenes share ------------------------------------------------------

// The run of a scene that grows while the camera spins: a still output
// first brings it to its end with finish(scene, plot); the viewer and a
// recording get a tick hook that owns the scene and hands it every tick
// (scene.tick(state, dt_ms)), with auto-spin on.
template <class Scene, class Finish>
std::expected<void, IoError> route_growing(vexlor_core::Plot plot, Scene scene, const ExampleArgs& args, Output output,
                                           Finish finish, const Drivers& drivers) {
    return route_animated(
        std::move(plot), args, std::move(output), [&](vexlor_core::Plot& p) { finish(scene, p); },
        [&](vexlor_core::Plot&) {
            interactive::Hooks hooks;
            hooks.on_tick = [s = std::move(scene)](vexlor_tui::state::PlotState& state, double dt) mutable {
                s.tick(state, dt);
            };
            hooks.spin = true;
            return hooks;
        },
        drivers);
}

// Appends the points gathered for each band to that band's 3D trace
// (handles[i] takes gathered[i]); true when any point was appended. A handle
// that names no trace taking points is a fatal internal error.
bool extend_bands(vexlor_core::Plot& plot, std::span<const std::size_t> handles,
                  std::span<const std::vector<vexlor_core::P3>> gathered);

// ---- the scenes' generator ---------------------------------------------------------------

// Mulberry32 over one u32 state, all arithmetic modulo 2^32.
class Rng {
public:
    constexpr explicit Rng(std::uint32_t seed) : state_(seed) {}

    // The next raw output.
    constexpr std::uint32_t next_u32() {
        state_ += 0x6D2B79F5u;
        std::uint32_t z = state_;
        z = (z ^ (z >> 15)) * (z | 1u);
        z ^= z + (z ^ (z >> 7)) * (z | 61u);
        return z ^ (z >> 14);
    }
    // The output times 2^-32 in double, rounded to f32.
    constexpr float uniform() { return static_cast<float>(static_cast<double>(next_u32()) * 0x1p-32); }
    // Four uniform draws summed in f32, centred and halved: in [-1, 1),
    // mean 0, roughly normal.
    constexpr float bell() {
        const float u1 = uniform();
        const float u2 = uniform();
        const float u3 = uniform();
        const float u4 = uniform();
        return ((((u1 + u2) + u3) + u4) - 2.0f) * 0.5f;
    }
    constexpr std::uint32_t state() const { return state_; }

private:
    std::uint32_t state_;
};

// ---- small scenes ------------------------------------------------------------------------

// Three clusters of 85 points, one 3D scatter trace each ("Cluster A" to "C").
vexlor_core::Plot build_scatter();
// 44 random nodes in the unit ball, edges between nodes closer than about
// 0.589, nodes coloured by degree; one 3D graph trace.
vexlor_core::Plot build_graph();
// One year of daily demand with a range slider and the last 90 days in view;
// x in seconds since 2025-09-01.
vexlor_core::Plot build_timeseries();

// The stream scene's sample state: three series (forecast, observed, load)
// sampled every 0.25 units of x.
struct StreamSampler {
    std::array<std::size_t, 3> handles{};  // forecast, observed, load
    float t = 0.0f;                        // x of the last sample
    Rng rng{20260830};

    // Adds the three empty traces to `plot`.
    static StreamSampler build(vexlor_core::Plot& plot);
    // Appends one sample to each series; a handle that names no suitable
    // trace is a fatal internal error.
    void sample(vexlor_core::Plot& plot);
};

// The stream's clock: one sample per 50 ms of viewer time, the remainder
// carried to the next tick.
struct StreamClock {
    StreamSampler sampler;
    double elapsed_ms = 0.0;  // time not yet spent on a sample

    // The tick hook's body: the samples `dt_ms` pays for, counted as one
    // change of the plot when any was added. Returns their count.
    std::size_t tick(vexlor_tui::state::PlotState& state, double dt_ms);
};

// The stream's hooks: the tick hook owns the clock; the key hook flips the
// series with keys 1, 2 and 3.
interactive::Hooks stream_hooks(const StreamSampler& sampler);

// The stream scene: pre-filled with 180 samples for a still output, else
// 10 samples and then 20 more per second of viewer or recording time.
std::expected<void, IoError> run_stream(const ExampleArgs& args, Output output,
                                        const Drivers& drivers = Drivers::system());

}  // namespace vexlor::examples
