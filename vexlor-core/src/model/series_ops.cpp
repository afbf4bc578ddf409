// The value range that feeds a heatmap's colour bar, and the dash setter of
// line and step series.
#include <cmath>

#include "vexlor_core/plot.hpp"

namespace vexlor_core {

std::optional<std::pair<double, double>> Plot::heatmap_range(std::size_t handle) const {
    const Heatmap2d* h = handle < traces.size() ? traces[handle].as<Heatmap2d>() : nullptr;
    if (!h) return std::nullopt;
    bool any = false;
    float lo = 0.0f, hi = 0.0f;
    for (const float z : h->zs) {
        if (!std::isfinite(z)) continue;
        if (!any) {
            lo = hi = z;
            any = true;
        } else {
            lo = z < lo ? z : lo;
            hi = z > hi ? z : hi;
        }
    }
    if (!any) return std::nullopt;
    // The values the extreme offsets stand for.
    const double o = traces[handle].origin[2];
    return std::pair<double, double>{with_origin(lo, o), with_origin(hi, o)};
}

std::expected<void, TraceError> Plot::set_line_dash(std::size_t handle, std::optional<std::pair<float, float>> dash) {
    if (handle >= traces.size()) return std::unexpected(TraceError::UnknownTrace);
    Line2d* line = traces[handle].as<Line2d>();
    if (!line) return std::unexpected(TraceError::WrongKind);
    line->dash = dash;
    return {};
}

}  // namespace vexlor_core
