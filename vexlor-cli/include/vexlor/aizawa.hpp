// The aizawa scene: a trajectory of the Aizawa attractor integrated while it
// is drawn, one RK4 step per millisecond of scene time, 12,000 points in all.
// The curve is split over six 3D line traces by the speed of the flow, dark
// purple for slow to yellow for fast, so the picture reads as a speed map.
#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <limits>
#include <optional>

#include "vexlor/cli.hpp"
#include "vexlor/examples.hpp"
#include "vexlor/io_error.hpp"
#include "vexlor_core/color.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_tui/state.hpp"

namespace vexlor::aizawa {

// A point of the flow, in doubles.
using V3 = std::array<double, 3>;

// A speed band: speeds below `below` (exclusive) and not below the previous
// band's limit get `color`.
struct SpeedBand {
    double below;
    vexlor_core::Rgb color;
};

inline constexpr std::array<SpeedBand, 6> BANDS = {{
    {0.85, {67, 6, 151}},
    {1.4, {138, 14, 160}},
    {2.2, {192, 60, 128}},
    {3.15, {227, 112, 91}},
    {4.3, {246, 169, 58}},
    {std::numeric_limits<double>::infinity(), {241, 237, 37}},
}};

inline constexpr std::size_t POINTS = 12000;  // the whole trajectory
inline constexpr double STEP = 0.01;          // RK4 step size
inline constexpr float LINE_WIDTH = 1.4f;

// The Aizawa vector field (a = 0.95, b = 0.7, c = 0.6, d = 3.5, e = 0.25,
// f = 0.1) at `p`.
V3 flow(const V3& p);

// One classical fourth-order Runge-Kutta step of size STEP from `p`, with the
// speed |F(p)| at the start point, which picks the step's band.
struct RkStep {
    V3 next;
    double speed;
};
RkStep rk4_step(const V3& p);

// The index in BANDS of a step starting at speed `speed` (NaN: the last band).
std::size_t band_of(double speed);

// The trajectory state, owned by the tick hook.
struct Scene {
    std::array<std::optional<std::size_t>, 6> runs{};  // per band: number of the last point appended to it
    V3 point{0.1, 0.0, 0.0};                           // where the next step starts
    std::size_t count = 0;                             // points computed, 0 to POINTS
    std::array<std::size_t, 6> handles{};              // one 3D line trace per band
    double pending = 0.0;                              // milliseconds not yet turned into points

    // Pins the plot's 3D frame around the attractor and adds the six empty
    // band traces.
    static Scene build(vexlor_core::Plot& plot);
    // One point per whole millisecond of `dt` (the remainder carried), each
    // appended to its speed band's trace; a band that did not hold the
    // previous point starts a new run (a NaN break, then the step's start and
    // end). At most one append per band. True when any point was appended.
    bool feed(vexlor_core::Plot& plot, double dt);
    // The tick hook's body: nothing once the trajectory is complete, else
    // feed, counted as one change of the plot when points were appended.
    void tick(vexlor_tui::state::PlotState& state, double dt);
};

// The scene: the whole trajectory for a still output, else the curve
// growing in the viewer or the recording (auto-spin on).
std::expected<void, IoError> run(const ExampleArgs& args, examples::Output output,
                                 const examples::Drivers& drivers = examples::Drivers::system());

}  // namespace vexlor::aizawa
