// The mandelbulb scene: a distance estimate of the power-8 Mandelbulb
// sampled on a 64^3 grid, its zero iso-surface extracted with marching cubes,
// cut into 60 horizontal slices by height, each slice its own mesh trace
// coloured over the full height, and the slices revealed from the bottom up,
// one every 150 ms, while the camera spins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <vector>

#include "vexlor/cli.hpp"
#include "vexlor/examples.hpp"
#include "vexlor/io_error.hpp"
#include "vexlor_core/mesh.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/trace.hpp"
#include "vexlor_tui/state.hpp"

namespace vexlor::mandelbulb {

inline constexpr std::size_t GRID = 64;        // samples per axis
inline constexpr float SPACING = 0.03809524f;  // 2.4 / 63
inline constexpr float ORIGIN = -1.2f;         // the grid spans -1.2 to 1.2 on each axis
inline constexpr std::size_t BANDS = 60;       // slices, each 0.04 high
inline constexpr double BAND_MS = 150.0;       // between two reveals
inline constexpr std::size_t MAX_PASSES = 14;

// The field at `c`: positive (at least 1e-6) where the iteration escapes,
// negative (at most -1e-6) where it stays bounded for all passes; f32.
float field_at(const vexlor_core::P3& c);

// The field at every grid point, x fastest, then y, then z:
// index (kz * 64 + ky) * 64 + kx, point k * SPACING + ORIGIN on each axis.
std::vector<float> sample_field();

// The zero iso-surface of a sampled field.
vexlor_core::Mesh surface(const std::vector<float>& field);

// The slice of a triangle whose vertices lie at heights za, zb, zc: its mean
// height's 0.04-high slice counted from -1.2, clamped to 0..59 (NaN: 0).
std::size_t band_of(float za, float zb, float zc);

// The surface cut into BANDS meshes by the slice of each triangle. Every
// band's vertex list starts with the surface's lowest and highest vertex,
// so all bands share one colour scale; then the vertices its triangles use,
// in first use. An empty surface gives BANDS empty meshes.
std::vector<vexlor_core::Mesh> banded_mesh(const vexlor_core::Mesh& surface);

// The reveal state, owned by the tick hook.
struct Scene {
    std::vector<std::size_t> handles;  // one mesh trace per band, bottom first
    std::size_t next = 1;              // the next band to reveal
    double elapsed = 0.0;              // milliseconds towards the next reveal

    // Pins the plot's frame and adds one mesh trace per band (plasma by
    // height); only the bottom band shows.
    static Scene build(vexlor_core::Plot& plot, std::vector<vexlor_core::Mesh> bands);
    // Shows the bands `dt` milliseconds pay for; how many.
    std::size_t advance(vexlor_core::Plot& plot, double dt);
    // The tick hook's body: nothing once every band shows, else advance,
    // counted as one change of the plot when a band was revealed.
    void tick(vexlor_tui::state::PlotState& state, double dt);
};

// The scene: every band at once for a still output, else the bands
// appearing slice by slice in the viewer or the recording (auto-spin on).
std::expected<void, IoError> run(const ExampleArgs& args, examples::Output output,
                                 const examples::Drivers& drivers = examples::Drivers::system());

}  // namespace vexlor::mandelbulb
