// The mandelbulb scene: all sampling and meshing before the first frame;
// the tick only flips visibility.
#include "vexlor/mandelbulb.hpp"

#include <bit>
#include <cmath>
#include <limits>

#include "vexlor_core/color.hpp"
#include "vexlor_core/fatal.hpp"
#include "vexlor_core/marching.hpp"

namespace vexlor::mandelbulb {

namespace {

using vexlor_core::P3;

constexpr vexlor_core::Rgb MESH_COLOR{230, 120, 60};
constexpr float FRAME_HALF = 1.3f;
constexpr std::uint32_t UNMAPPED = std::numeric_limits<std::uint32_t>::max();

// A key whose integer order is the total order of f32 (-NaN < -inf < ... <
// -0 < +0 < ... < +inf < +NaN).
std::int32_t total_order_key(float f) {
    // Reinterprets the float's bits as a signed integer. For a negative input, bits >> 31 is all
    // ones, and the unsigned shift turns that into 0x7FFFFFFF. XOR then flips every bit except the
    // sign, so a negative value with a larger magnitude gets a smaller key. For a non-negative
    // input the mask is zero and the bits stay as they are.
    const auto bits = std::bit_cast<std::int32_t>(f);
    return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}

// Half of log r times r over dr; the fmax keeps the logarithm finite when r is zero.
float distance_estimate(float r, float dr) { return 0.5f * std::log(std::fmax(r, 1e-9f)) * r / dr; }

// Aborts through fatal whenever set_visible returns false, so a handle that the plot rejects stops
// the program rather than leaving a band in the wrong state.
void set_visible_or_die(vexlor_core::Plot& plot, std::size_t handle, bool visible) {
    if (!plot.set_visible(handle, visible)) vexlor_core::fatal("mesh handle");
}

}  // namespace

// Iterates the power-8 map p -> p^8 + c in spherical form, carrying the running derivative dr.
// Points that escape past radius 2 get a positive value, at least 1e-6. Points still bounded after
// MAX_PASSES get a negative value, at most -1e-6. The sign alone therefore separates outside from
// inside for the zero-level surface.
float field_at(const P3& c) {
    P3 p = c;
    float dr = 1.0f;
    float r = 0.0f;
    for (std::size_t pass = 0; pass < MAX_PASSES; ++pass) {
        r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (r > 2.0f) return std::fmax(distance_estimate(r, dr), 1e-6f);
        const float theta = 8.0f * std::acos(p[2] / r);
        const float phi = 8.0f * std::atan2(p[1], p[0]);
        // dr is updated from the r of this pass before p moves on, as the derivative of p^8 + c
        // needs.
        dr = dr * (8.0f * std::pow(r, 7.0f)) + 1.0f;
        const float rho = std::pow(r, 8.0f);
        p = {rho * std::sin(theta) * std::cos(phi) + c[0], rho * std::sin(theta) * std::sin(phi) + c[1],
             rho * std::cos(theta) + c[2]};
    }
    // Bounded through every pass: r from the start of the last pass, dr
    // from within it.
    return std::fmin(distance_estimate(r, dr), -1e-6f);
}

// Fills the grid with x varying fastest, then y, then z, so sample (kx, ky, kz) sits at index kx +
// GRID * (ky + GRID * kz).
std::vector<float> sample_field() {
    std::vector<float> field(GRID * GRID * GRID);
    std::size_t i = 0;
    for (std::size_t kz = 0; kz < GRID; ++kz)
        for (std::size_t ky = 0; ky < GRID; ++ky)
            for (std::size_t kx = 0; kx < GRID; ++kx)
                field[i++] =
                    field_at({static_cast<float>(kx) * SPACING + ORIGIN, static_cast<float>(ky) * SPACING + ORIGIN,
                              static_cast<float>(kz) * SPACING + ORIGIN});
    return field;
}

vexlor_core::Mesh surface(const std::vector<float>& field) {
    return vexlor_core::marching::marching_cubes(field, GRID, GRID, GRID, SPACING, 0.0f, {ORIGIN, ORIGIN, ORIGIN});
}

// Maps a triangle's mean z onto BANDS equal slots across a span of 2.4 that starts at ORIGIN. A
// mean of ORIGIN + 1.2 gives slot floor(BANDS / 2). Means below the span fall into band 0, and
// means at or above the last slot are clamped to BANDS - 1.
std::size_t band_of(float za, float zb, float zc) {
    const float mean = (za + zb + zc) / 3.0f;
    const float slot = std::floor((mean - ORIGIN) / 2.4f * static_cast<float>(BANDS));
    // A NaN mean, for example from a NaN vertex, falls into band 0 instead of reaching the cast.
    if (std::isnan(slot) || slot < 0.0f) return 0;
    if (slot >= static_cast<float>(BANDS - 1)) return BANDS - 1;
    return static_cast<std::size_t>(slot);
}

// Splits the surface into BANDS meshes by triangle height. Each band gets its own compact vertex
// list, and its triangle indices are remapped into that list. An empty surface yields BANDS empty
// meshes.
std::vector<vexlor_core::Mesh> banded_mesh(const vexlor_core::Mesh& surface) {
    std::vector<vexlor_core::Mesh> bands(BANDS);
    if (surface.vertices.empty()) return bands;
    const auto& v = surface.vertices;
    std::size_t lowest = 0, highest = 0;
    for (std::size_t i = 1; i < v.size(); ++i) {
        // The strict < keeps the first of several equally low vertices, while the >= on the next
        // line keeps the last of several equally high ones.
        if (total_order_key(v[i][2]) < total_order_key(v[lowest][2])) lowest = i;
        if (total_order_key(v[i][2]) >= total_order_key(v[highest][2])) highest = i;
    }
    std::vector<std::vector<std::size_t>> members(BANDS);
    for (std::size_t t = 0; t < surface.triangles.size(); ++t) {
        const auto& tri = surface.triangles[t];
        members[band_of(v[tri[0]][2], v[tri[1]][2], v[tri[2]][2])].push_back(t);
    }
    // One shared index table; only the entries a band touched are reset.
    std::vector<std::uint32_t> local(v.size(), UNMAPPED);
    std::vector<std::uint32_t> touched;
    for (std::size_t b = 0; b < BANDS; ++b) {
        vexlor_core::Mesh& mesh = bands[b];
        // Every band starts with the surface's lowest and highest vertices as indices 0 and 1, so
        // each band's vertices span the full z range of the whole surface. A triangle corner at
        // one of these vertices is still copied again under a new local index.
        mesh.vertices = {v[lowest], v[highest]};
        mesh.triangles.reserve(members[b].size());
        for (const std::size_t t : members[b]) {
            std::array<std::uint32_t, 3> out{};
            for (std::size_t c = 0; c < 3; ++c) {
                const std::uint32_t g = surface.triangles[t][c];
                if (local[g] == UNMAPPED) {
                    local[g] = static_cast<std::uint32_t>(mesh.vertices.size());
                    mesh.vertices.push_back(v[g]);
                    touched.push_back(g);
                }
                out[c] = local[g];
            }
            mesh.triangles.push_back(out);
        }
        // Clearing only the entries this band set keeps the reset proportional to the band's size,
        // and leaves the table all UNMAPPED for the next band.
        for (const std::uint32_t g : touched) local[g] = UNMAPPED;
        touched.clear();
    }
    return bands;
}

// Adds one mesh per band in band order and hides every band but the first. Handle i therefore
// belongs to band i, and advance reveals them bottom to top.
Scene Scene::build(vexlor_core::Plot& plot, std::vector<vexlor_core::Mesh> bands) {
    // Pinned so the projection does not change as bands appear.
    plot.bounds = vexlor_core::Bounds3d{{-FRAME_HALF, -FRAME_HALF, -FRAME_HALF}, {FRAME_HALF, FRAME_HALF, FRAME_HALF}};
    Scene scene;
    for (vexlor_core::Mesh& band : bands)
        scene.handles.push_back(plot.add_mesh3d(std::move(band.vertices), std::move(band.triangles), MESH_COLOR,
                                                vexlor_core::Colormap::Plasma, std::nullopt));
    for (std::size_t i = 1; i < scene.handles.size(); ++i) set_visible_or_die(plot, scene.handles[i], false);
    return scene;
}

std::size_t Scene::advance(vexlor_core::Plot& plot, double dt) {
    elapsed += dt;
    std::size_t shown = 0;
    // Reveals one band per BAND_MS and carries the remainder forward. A dt of 2.5 * BAND_MS shows
    // two bands and keeps 0.5 * BAND_MS in elapsed.
    while (elapsed >= BAND_MS && next < handles.size()) {
        elapsed -= BAND_MS;
        set_visible_or_die(plot, handles[next], true);
        ++next;
        ++shown;
    }
    return shown;
}

void Scene::tick(vexlor_tui::state::PlotState& state, double dt) {
    if (next >= handles.size()) return;
    // The lambda returns true only when at least one band became visible on this call.
    state.edit_plot([&](vexlor_core::Plot& plot) { return advance(plot, dt) > 0; });
}

std::expected<void, IoError> run(const ExampleArgs& args, examples::Output output, const examples::Drivers& drivers) {
    vexlor_core::Plot plot;
    Scene scene = Scene::build(plot, banded_mesh(surface(sample_field())));
    return examples::route_growing(
        std::move(plot), std::move(scene), args, std::move(output),
        [](Scene& s, vexlor_core::Plot& p) {
            // The still path shows every band at once, skipping the timed reveal.
            for (std::size_t i = 1; i < s.handles.size(); ++i) set_visible_or_die(p, s.handles[i], true);
        },
        drivers);
}

}  // namespace vexlor::mandelbulb
