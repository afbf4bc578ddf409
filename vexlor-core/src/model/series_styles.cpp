// Error bars and per-point styles of 2D series.
#include "vexlor_core/plot.hpp"

namespace vexlor_core {

std::expected<void, TraceError> Plot::set_error_bars(std::size_t handle, std::optional<ErrBars> x,
                                                     std::optional<ErrBars> y) {
    if (handle >= traces.size()) return std::unexpected(TraceError::UnknownTrace);
    Trace& t = traces[handle];
    // Only scatter and line series take bars; any other kind gets WrongKind, and both the trace
    // and its meta stay as they were.
    if (auto* s = t.as<Scatter2d>()) {
        s->x_err = std::move(x);
        s->y_err = std::move(y);
    } else if (auto* l = t.as<Line2d>()) {
        l->x_err = std::move(x);
        l->y_err = std::move(y);
    } else {
        return std::unexpected(TraceError::WrongKind);
    }
    // Runs after both bars are stored, so the rebuilt meta sees them; a nullopt clears that axis's
    // bars.
    rebuild_meta(handle);  // the bars widen the extent
    return {};
}

std::expected<void, TraceError> Plot::set_point_styles(std::size_t handle, std::optional<std::vector<Rgb>> colors,
                                                       std::optional<std::vector<float>> sizes,
                                                       std::optional<std::vector<Shape>> shapes) {
    if (handle >= traces.size()) return std::unexpected(TraceError::UnknownTrace);
    auto* s = traces[handle].as<Scatter2d>();
    if (!s) return std::unexpected(TraceError::WrongKind);
    // All three settings are replaced together: a nullopt for one clears it even when only another
    // changes. Unlike set_error_bars, the meta is not rebuilt.
    s->point_colors = std::move(colors);
    s->point_sizes = std::move(sizes);
    s->point_shapes = std::move(shapes);
    return {};
}

}  // namespace vexlor_core
