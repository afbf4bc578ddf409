// The lidar scene: beams traced against the floor and nine boxes, hits
// gathered per height band and appended once per band per call.
#include "vexlor/lidar.hpp"

#include <algorithm>
#include <cmath>

namespace vexlor::lidar {

namespace {

constexpr float AZIMUTH_STEP = 0.015707964f;  // 400 columns per turn
constexpr float ELEVATION_SPAN = 0.5934119f;  // 34 degrees over 15 steps
constexpr float ELEVATION_LOW = 0.38397244f;  // the lowest beam looks 22 degrees down
constexpr float ROOM_HALF = 8.0f;             // the floor spans |x|, |y| <= 8
constexpr float PARALLEL = 1e-8f;             // below this a direction runs along a slab
constexpr float MIN_HIT = 0.0001f;            // nearer hits are the scanner's own box face
constexpr float NOISE = 0.02f;                // range noise, metres
constexpr double STILL_STEP_MS = 50.0;

// The entry distance of the ray from the scanner along `d` into `box`, none
// when it misses (slab method).
std::optional<float> enter_box(const vexlor_core::P3& d, const Box& box) {
    const vexlor_core::P3 o{0.0f, 0.0f, SCANNER_HEIGHT};
    float near = 0.0f;
    float far = std::numeric_limits<float>::infinity();
    for (std::size_t axis = 0; axis < 3; ++axis) {
        if (std::fabs(d[axis]) < PARALLEL) {
            if (!(box.lo[axis] <= o[axis] && o[axis] <= box.hi[axis])) return std::nullopt;
            continue;
        }
        const float t1 = (box.lo[axis] - o[axis]) / d[axis];
        const float t2 = (box.hi[axis] - o[axis]) / d[axis];
        near = std::max(near, std::min(t1, t2));
        far = std::min(far, std::max(t1, t2));
        if (near > far) return std::nullopt;
    }
    return near;
}

}  // namespace

vexlor_core::P3 beam_direction(std::uint32_t column, std::size_t beam) {
    const float az = static_cast<float>(column) * AZIMUTH_STEP;
    const float el = static_cast<float>(beam) * ELEVATION_SPAN / 15.0f - ELEVATION_LOW;
    const float ce = std::cos(el);
    return {ce * std::cos(az), ce * std::sin(az), std::sin(el)};
}

std::optional<float> trace_beam(const vexlor_core::P3& d) {
    std::optional<float> hit;
    float nearest = RANGE;
    if (d[2] < 0.0f) {
        const float t = -SCANNER_HEIGHT / d[2];
        if (t < RANGE && std::fabs(t * d[0]) <= ROOM_HALF && std::fabs(t * d[1]) <= ROOM_HALF) {
            hit = t;
            nearest = t;
        }
    }
    for (const Box& box : BOXES) {
        const std::optional<float> near = enter_box(d, box);
        if (near && *near > MIN_HIT && *near < nearest) {
            hit = *near;
            nearest = *near;
        }
    }
    return hit;
}

std::size_t band_of(float z) {
    for (std::size_t i = 0; i < BANDS.size(); ++i)
        if (z < BANDS[i].limit) return i;
    return BANDS.size() - 1;
}

Scene Scene::build(vexlor_core::Plot& plot) {
    // Pinned so that the projection holds still while the cloud grows.
    plot.bounds = vexlor_core::Bounds3d{{-8.5f, -8.5f, -0.4f}, {8.5f, 8.5f, 3.6f}};
    Scene scene;
    for (std::size_t i = 0; i < BANDS.size(); ++i)
        scene.handles[i] = plot.add_scatter3d({}, BANDS[i].color, 1.8f, std::nullopt);
    return scene;
}

bool Scene::feed(vexlor_core::Plot& plot, double dt) {
    elapsed += dt;
    std::array<std::vector<vexlor_core::P3>, BANDS.size()> gathered;
    while (elapsed >= COLUMN_MS && step < COLUMNS) {
        elapsed -= COLUMN_MS;
        for (std::size_t beam = 0; beam < BEAMS; ++beam) {
            const vexlor_core::P3 d = beam_direction(step, beam);
            const std::optional<float> t = trace_beam(d);
            const float b = rng.bell();  // drawn for every beam, hit or not
            if (!t) continue;
            const float r = *t + b * NOISE;
            const vexlor_core::P3 p{d[0] * r, d[1] * r, d[2] * r + SCANNER_HEIGHT};
            gathered[band_of(p[2])].push_back(p);
        }
        ++step;
    }
    return examples::extend_bands(plot, handles, gathered);
}

void Scene::tick(vexlor_tui::state::PlotState& state, double dt) {
    if (step >= COLUMNS) return;
    state.edit_plot([&](vexlor_core::Plot& plot) { return feed(plot, dt); });
}

std::expected<void, IoError> run(const ExampleArgs& args, examples::Output output, const examples::Drivers& drivers) {
    vexlor_core::Plot plot;
    Scene scene = Scene::build(plot);
    return examples::route_growing(
        std::move(plot), std::move(scene), args, std::move(output),
        [](Scene& s, vexlor_core::Plot& p) {
            while (s.step < COLUMNS) s.feed(p, STILL_STEP_MS);
        },
        drivers);
}

}  // namespace vexlor::lidar
