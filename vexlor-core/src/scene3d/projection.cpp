// The 3D projection: data frame fitting, pinned bounds and the orbit camera's
// rotation into view coordinates.
#include "vexlor_core/projection.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <variant>

#include "scene3d/projection_detail.hpp"
#include "vexlor_core/scene3d.hpp"

namespace vexlor_core {

namespace {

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

detail::DataFrame detail::data_frame(const Plot& plot) {
    if (plot.bounds) return {plot.bounds_origin, *plot.bounds};  // pinned: exactly as stored
    constexpr double INF64 = std::numeric_limits<double>::infinity();
    std::array<double, 3> lo{INF64, INF64, INF64};
    std::array<double, 3> hi{-INF64, -INF64, -INF64};
    bool offsets = false;
    // Cached extents: visible traces count, muted ones included, so muting a
    // trace from the legend does not make the scene jump.
    for (std::size_t t = 0; t < plot.meta.size() && t < plot.traces.size(); ++t) {
        const TraceMeta& m = plot.meta[t];
        if (!m.visible) continue;
        const auto* box = std::get_if<ExtentXyz>(&m.extent);
        if (!box) continue;
        const Origin3& o = plot.traces[t].origin;
        for (std::size_t a = 0; a < 3; ++a) {
            // An f32 extent widened to f64 is exact: with origins 0 the
            // frame is what f32 arithmetic gives.
            if (std::isfinite(box->min[a])) lo[a] = std::min(lo[a], with_origin(box->min[a], o[a]));
            if (std::isfinite(box->max[a])) hi[a] = std::max(hi[a], with_origin(box->max[a], o[a]));
            offsets = offsets || o[a] != 0.0;
        }
    }
    // Nothing (or only part of an axis set) widened the frame: the unit cube.
    for (std::size_t a = 0; a < 3; ++a) {
        if (!(lo[a] <= hi[a])) return {{}, {P3{-1.0f, -1.0f, -1.0f}, P3{1.0f, 1.0f, 1.0f}}};
    }
    DataFrame out;
    if (offsets)
        for (std::size_t a = 0; a < 3; ++a)
            out.origin[a] = origin_of_bulk(Bulk{lo[a], lo[a] + (hi[a] - lo[a]) / 2.0, hi[a], 2});
    for (std::size_t a = 0; a < 3; ++a) {
        out.box.first[a] = offset_f32(lo[a], out.origin[a]);
        out.box.second[a] = offset_f32(hi[a], out.origin[a]);
    }
    return out;
}

void Plot::pin_bounds(const std::array<double, 3>& lo, const std::array<double, 3>& hi) {
    Origin3 origin{};
    Bounds3d box;
    for (std::size_t a = 0; a < 3; ++a) {
        const double l = std::min(lo[a], hi[a]), h = std::max(lo[a], hi[a]);
        if (std::isfinite(l) && std::isfinite(h)) origin[a] = origin_of_bulk(Bulk{l, l + (h - l) / 2.0, h, 2});
        box.first[a] = offset_f32(lo[a], origin[a]);
        box.second[a] = offset_f32(hi[a], origin[a]);
    }
    bounds = box;
    bounds_origin = origin;
}

Projector projector(const Plot& plot, std::size_t w, std::size_t h, double scale) {
    const auto [origin, box] = detail::data_frame(plot);
    Projector p = Projector::make(plot.camera, box.first, box.second, w, h, scale);
    p.origin = origin;
    return p;
}

std::vector<P3> visible_extent_points(const Plot& plot) {
    std::vector<P3> out;
    detail::for_each_visible_extent_point(plot, [&](const Trace&, P3 p) { out.push_back(p); });
    return out;
}

}  // namespace vexlor_core
