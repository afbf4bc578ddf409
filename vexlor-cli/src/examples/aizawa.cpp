// The aizawa scene: RK4 in doubles, points stored as f32, one append per
// band and call.
#include "vexlor/aizawa.hpp"

#include <cmath>
#include <limits>
#include <vector>

namespace vexlor::aizawa {

namespace {

// Coefficients of flow; changing any of them changes the curve's shape and speeds, and so how its
// steps fall into bands.
constexpr double A = 0.95, B = 0.7, C = 0.6, D = 3.5, E = 0.25, F = 0.1;
// Time fed per call when a still frame is built; at one step per unit of pending, each feed call
// takes up to 50 steps.
constexpr double STILL_STEP_MS = 50.0;

V3 along(const V3& p, double h, const V3& k) { return {p[0] + h * k[0], p[1] + h * k[1], p[2] + h * k[2]}; }

vexlor_core::P3 to_f32(const V3& p) {
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}

}  // namespace

V3 flow(const V3& p) {
    const double x = p[0], y = p[1], z = p[2];
    return {
        (z - B) * x - D * y,
        D * x + (z - B) * y,
        C + A * z - z * z * z / 3.0 - (x * x + y * y) * (1.0 + E * z) + F * z * x * x * x,
    };
}

// Fourth-order Runge–Kutta with step STEP, computed in doubles.
RkStep rk4_step(const V3& p) {
    const double half = STEP / 2.0;
    const V3 k1 = flow(p);
    const V3 k2 = flow(along(p, half, k1));
    const V3 k3 = flow(along(p, half, k2));
    const V3 k4 = flow(along(p, STEP, k3));
    const double w = STEP / 6.0;
    V3 q;
    for (std::size_t i = 0; i < 3; ++i) q[i] = p[i] + (k1[i] + 2.0 * k2[i] + 2.0 * k3[i] + k4[i]) * w;
    // The speed is the magnitude of the flow at the start point p (k1), not at the new point.
    const double speed = std::sqrt(k1[2] * k1[2] + (k1[1] * k1[1] + k1[0] * k1[0]));
    return {q, speed};
}

// Returns the first band whose bound exceeds the speed; the last band takes everything else, so
// its own bound is never read.
std::size_t band_of(double speed) {
    for (std::size_t i = 0; i + 1 < BANDS.size(); ++i)
        if (speed < BANDS[i].below) return i;
    return BANDS.size() - 1;
}

Scene Scene::build(vexlor_core::Plot& plot) {
    // Pinned so that the view does not jump while the curve grows.
    plot.bounds = vexlor_core::Bounds3d{{-1.6f, -1.6f, -0.6f}, {1.6f, 1.6f, 1.9f}};
    Scene scene;
    // No names: the legend stays empty.
    for (std::size_t i = 0; i < BANDS.size(); ++i)
        scene.handles[i] = plot.add_line3d({}, BANDS[i].color, LINE_WIDTH, std::nullopt);
    return scene;
}

bool Scene::feed(vexlor_core::Plot& plot, double dt) {
    pending += dt;
    // pending builds up across calls, and each whole unit pays for one step; nothing is drawn
    // until one unit has built up, or once POINTS is reached.
    if (pending < 1.0 || count >= POINTS) return false;
    std::array<std::vector<vexlor_core::P3>, BANDS.size()> gathered;
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    while (count < POINTS) {
        pending -= 1.0;
        const RkStep step = rk4_step(point);
        const std::size_t band = band_of(step.speed);
        std::vector<vexlor_core::P3>& out = gathered[band];
        // runs[band] holds the count just after this band's last point. A mismatch means other
        // bands took the steps in between, so the line is broken with a NaN point and restarts
        // from the current point.
        if (runs[band] != count) {
            // The engine draws no segment that touches a non-finite point, so
            // the break starts a new run that joins the start to the end.
            out.push_back({nan, nan, nan});
            out.push_back(to_f32(point));
        }
        out.push_back(to_f32(step.next));
        runs[band] = count + 1;
        ++count;
        point = step.next;
        if (pending < 1.0) break;
    }
    return examples::extend_bands(plot, handles, gathered);
}

// Once the curve is complete, the plot is no longer edited.
void Scene::tick(vexlor_tui::state::PlotState& state, double dt) {
    if (count >= POINTS) return;
    state.edit_plot([&](vexlor_core::Plot& plot) { return feed(plot, dt); });
}

std::expected<void, IoError> run(const ExampleArgs& args, examples::Output output, const examples::Drivers& drivers) {
    vexlor_core::Plot plot;
    Scene scene = Scene::build(plot);
    return examples::route_growing(
        std::move(plot), std::move(scene), args, std::move(output),
        [](Scene& s, vexlor_core::Plot& p) {
            while (s.count < POINTS) s.feed(p, STILL_STEP_MS);
        },
        drivers);
}

}  // namespace vexlor::aizawa
