// Band and heatmap builders, the value range that feeds a heatmap's colour
// bar, and the dash setter of line and step series.
#include <cmath>

#include "vexlor_core/plot.hpp"

namespace vexlor_core {

// The three vectors are moved into the Band2d unchecked, so their lengths need not agree here; the
// result is whatever push_trace returns for it.
std::size_t Plot::add_band2d(std::vector<float> xs, std::vector<float> lo, std::vector<float> hi, Rgb color,
                             std::optional<std::string> name, YAxis axis) {
    return push_trace(Band2d{.xs = std::move(xs),
                             .lo = std::move(lo),
                             .hi = std::move(hi),
                             .name = std::move(name),
                             .axis = axis,
                             .color = color});
}

std::size_t Plot::add_heatmap2d(std::vector<float> xs, std::vector<float> ys, std::vector<float> zs, Colormap colormap,
                                std::optional<std::string> name) {
    return push_trace(Heatmap2d{
        .xs = std::move(xs), .ys = std::move(ys), .zs = std::move(zs), .name = std::move(name), .colormap = colormap});
}

// Finite z extremes of the heatmap, widened to double, e.g. zs {NaN, 2, -1, inf} gives (-1, 2).
// Gives nullopt for an out-of-range handle, a trace of another kind, or no finite height.
std::optional<std::pair<double, double>> Plot::heatmap_range(std::size_t handle) const {
    const Heatmap2d* h = handle < traces.size() ? traces[handle].as<Heatmap2d>() : nullptr;
    if (!h) return std::nullopt;
    bool any = false;
    float lo = 0.0f, hi = 0.0f;
    for (const float z : h->zs) {
        if (!std::isfinite(z)) continue;
        // The first finite value seeds both ends, so the starting zeros never enter the range.
        if (!any) {
            lo = hi = z;
            any = true;
        } else {
            lo = z < lo ? z : lo;
            hi = z > hi ? z : hi;
        }
    }
    if (!any) return std::nullopt;
    return std::pair<double, double>{lo, hi};
}

// The handle is checked before the kind, so an index past the end reports UnknownTrace rather than
// WrongKind.
std::expected<void, TraceError> Plot::set_line_dash(std::size_t handle, std::optional<std::pair<float, float>> dash) {
    if (handle >= traces.size()) return std::unexpected(TraceError::UnknownTrace);
    Line2d* line = traces[handle].as<Line2d>();
    if (!line) return std::unexpected(TraceError::WrongKind);
    line->dash = dash;
    return {};
}

}  // namespace vexlor_core
