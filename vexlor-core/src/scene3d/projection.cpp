// The 3D projection: data frame fitting, pinned bounds and the orbit camera's
// rotation into view coordinates.
#include "vexlor_core/projection.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "scene3d/projection_detail.hpp"
#include "vexlor_core/scene3d.hpp"

namespace vexlor_core {

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();

// Widens [lo, hi] by v on one axis; a non-finite v is a missing sample and
// leaves both unchanged (so one infinite value cannot blow the frame up).
inline void widen(float& lo, float& hi, float v) {
    if (!std::isfinite(v)) return;
    if (v < lo) lo = v;
    if (v > hi) hi = v;
}

// NaN-ignoring max: a NaN operand yields the other value.
inline float max_ignoring_nan(float a, float b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return a > b ? a : b;
}

}  // namespace

Projector Projector::make(const Camera& camera, P3 lo, P3 hi, std::size_t w, std::size_t h, double scale) {
    Projector p;
    p.camera = camera;
    p.lo = lo;
    p.hi = hi;
    const float hx = (hi[0] - lo[0]) * 0.5f;
    const float hy = (hi[1] - lo[1]) * 0.5f;
    const float hz = (hi[2] - lo[2]) * 0.5f;
    float m = max_ignoring_nan(hx, 0.0f);
    m = max_ignoring_nan(hy, m);
    m = max_ignoring_nan(hz, m);
    p.inv_half = m > 0.0f ? 1.0f / m : 1.0f;
    for (std::size_t a = 0; a < 3; ++a) p.center[a] = (lo[a] + hi[a]) * 0.5f;
    const double wd = static_cast<double>(w);
    const double hd = static_cast<double>(h);
    p.unit_px = std::min(wd, hd) * 0.42 * camera.zoom;
    p.cx = wd * 0.5 + scale * camera.pan_x;
    p.cy = hd * 0.5 + scale * camera.pan_y;
    p.cos_yaw = std::cos(camera.yaw);
    p.sin_yaw = std::sin(camera.yaw);
    p.cos_pitch = std::cos(camera.pitch);
    p.sin_pitch = std::sin(camera.pitch);
    return p;
}

float mark_scale(std::size_t px_w) { return std::clamp(static_cast<float>(px_w) / 500.0f, 1.0f, 3.0f); }

Bounds3d detail::data_frame(const Plot& plot) {
    if (plot.bounds) return *plot.bounds;  // pinned: exactly as stored
    P3 lo{INF, INF, INF};
    P3 hi{-INF, -INF, -INF};
    // Cached extents: visible traces count, muted ones included, so muting a
    // trace from the legend does not make the scene jump.
    for (const TraceMeta& m : plot.meta) {
        if (!m.visible) continue;
        const auto* box = std::get_if<ExtentXyz>(&m.extent);
        if (!box) continue;
        for (std::size_t a = 0; a < 3; ++a) {
            widen(lo[a], hi[a], box->min[a]);
            widen(lo[a], hi[a], box->max[a]);
        }
    }
    // Nothing (or only part of an axis set) widened the frame: the unit cube.
    for (std::size_t a = 0; a < 3; ++a) {
        if (!(lo[a] <= hi[a])) return {P3{-1.0f, -1.0f, -1.0f}, P3{1.0f, 1.0f, 1.0f}};
    }
    return {lo, hi};
}

Projector projector(const Plot& plot, std::size_t w, std::size_t h, double scale) {
    const auto [lo, hi] = detail::data_frame(plot);
    return Projector::make(plot.camera, lo, hi, w, h, scale);
}

std::vector<P3> visible_extent_points(const Plot& plot) {
    std::vector<P3> out;
    detail::for_each_visible_extent_point(plot, [&](P3 p) { out.push_back(p); });
    return out;
}

}  // namespace vexlor_core
