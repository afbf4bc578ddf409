// The lidar scene: a 16-beam scanner at (0, 0, 0.8) in a furnished 16 x 16 m
// room casts one column of beams per 15 ms of scene time; the hits, with a
// little range noise, grow a point cloud coloured by height in six bands.
// After 800 columns (two turns) the scan stops and the cloud keeps spinning.
//
// World coordinates: x and y on the floor, z the height above it, metres.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>

#include "vexlor/cli.hpp"
#include "vexlor/examples.hpp"
#include "vexlor/io_error.hpp"
#include "vexlor_core/color.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/trace.hpp"
#include "vexlor_tui/state.hpp"

namespace vexlor::lidar {

// A height band: points below `limit` (exclusive) and above the previous
// band's limit get `color`.
struct Band {
    float limit;
    vexlor_core::Rgb color;
};

inline constexpr std::array<Band, 6> BANDS = {{
    {0.15f, {45, 70, 165}},
    {0.6f, {40, 120, 205}},
    {1.1f, {45, 175, 215}},
    {1.6f, {110, 205, 185}},
    {2.1f, {200, 200, 120}},
    {std::numeric_limits<float>::infinity(), {235, 175, 90}},
}};

// An axis-aligned box from `lo` to `hi`.
struct Box {
    vexlor_core::P3 lo;
    vexlor_core::P3 hi;
};

// The four walls, then five pieces of furniture, in tracing order.
inline constexpr std::array<Box, 9> BOXES = {{
    {{7.9f, -8.1f, 0.0f}, {8.1f, 8.1f, 2.5f}},
    {{-8.1f, -8.1f, 0.0f}, {-7.9f, 8.1f, 2.5f}},
    {{-8.1f, 7.9f, 0.0f}, {8.1f, 8.1f, 2.5f}},
    {{-8.1f, -8.1f, 0.0f}, {8.1f, -7.9f, 2.5f}},
    {{2.0f, 1.0f, 0.0f}, {3.2f, 2.2f, 1.2f}},
    {{-4.5f, 3.0f, 0.0f}, {-3.3f, 4.2f, 2.0f}},
    {{-2.0f, -5.0f, 0.0f}, {-0.4f, -3.6f, 0.9f}},
    {{4.2f, -3.5f, 0.0f}, {5.0f, -2.7f, 2.5f}},
    {{-6.2f, -1.0f, 0.0f}, {-5.4f, 0.2f, 1.6f}},
}};

inline constexpr std::uint32_t COLUMNS = 800;  // two full turns
inline constexpr double COLUMN_MS = 15.0;      // scene time per column
inline constexpr std::size_t BEAMS = 16;       // beams per column
inline constexpr float RANGE = 9.0f;           // metres
inline constexpr float SCANNER_HEIGHT = 0.8f;  // metres

// The unit direction of beam `beam` (0 = lowest, -22 degrees) in column
// `column` (400 columns per turn, column 0 along +x).
vexlor_core::P3 beam_direction(std::uint32_t column, std::size_t beam);

// The distance along `d` from the scanner to the nearest surface (floor,
// then the boxes in order) within the range; none when nothing is hit.
std::optional<float> trace_beam(const vexlor_core::P3& d);

// The index in BANDS of a point at height `z`: the first band whose limit is
// above it (a NaN height goes to the last band).
std::size_t band_of(float z);

// The scan state, owned by the tick hook.
struct Scene {
    std::array<std::size_t, 6> handles{};  // one 3D scatter trace per band
    std::uint32_t step = 0;                // columns scanned, 0 to COLUMNS
    double elapsed = 0.0;                  // milliseconds not yet spent on a column
    examples::Rng rng{20260830};           // range noise

    // Pins the plot's 3D frame to the room and adds the six empty band traces.
    static Scene build(vexlor_core::Plot& plot);
    // Scans the columns `dt` milliseconds pay for and appends their points,
    // one append per band; true when any point was appended.
    bool feed(vexlor_core::Plot& plot, double dt);
    // The tick hook's body: nothing once the scan is complete, else feed,
    // counted as one change of the plot when points were appended.
    void tick(vexlor_tui::state::PlotState& state, double dt);
};

// The scene: the complete scan for a still output, else the scan growing in
// the viewer or the recording (auto-spin on).
std::expected<void, IoError> run(const ExampleArgs& args, examples::Output output,
                                 const examples::Drivers& drivers = examples::Drivers::system());

}  // namespace vexlor::lidar
