// Graph setters that only a host drives: 3D graph labels and borders, 2D
// graph edge routes, and the plot's pickable node count.
#include "vexlor_core/plot.hpp"

namespace vexlor_core {

std::expected<void, TraceError> Plot::set_graph_labels(std::size_t handle,
                                                       std::optional<std::vector<std::string>> labels,
                                                       std::optional<Rgb> label_color) {
    if (handle >= traces.size()) return std::unexpected(TraceError::UnknownTrace);
    auto* g = traces[handle].as<Graph3d>();
    if (!g) return std::unexpected(TraceError::WrongKind);
    if (labels && labels->size() != g->positions.size()) return std::unexpected(TraceError::LengthMismatch);
    g->labels = std::move(labels);
    // The ink goes with the call even when the labels are cleared.
    g->label_color = label_color;
    return {};
}

std::expected<void, TraceError> Plot::set_graph_borders(std::size_t handle, std::optional<std::vector<Rgb>> borders) {
    if (handle >= traces.size()) return std::unexpected(TraceError::UnknownTrace);
    auto* g = traces[handle].as<Graph3d>();
    if (!g) return std::unexpected(TraceError::WrongKind);
    if (borders && borders->size() != g->positions.size()) return std::unexpected(TraceError::LengthMismatch);
    g->borders = std::move(borders);
    return {};
}

std::expected<void, TraceError> Plot::set_graph_routes(std::size_t handle, std::vector<P2> route_points,
                                                       std::vector<std::uint32_t> route_starts) {
    if (handle >= traces.size()) return std::unexpected(TraceError::UnknownTrace);
    auto* g = traces[handle].as<Graph2d>();
    if (!g) return std::unexpected(TraceError::WrongKind);
    if (!route_starts.empty() && route_starts.size() != g->edges.size())
        return std::unexpected(TraceError::LengthMismatch);
    g->route_points = std::move(route_points);
    g->route_starts = std::move(route_starts);
    rebuild_meta(handle);  // waypoints widen the extent
    return {};
}

std::size_t Plot::node_count() const {
    std::size_t n = 0;
    for (const TraceMeta& m : meta) n += m.node_count;
    return n;
}

}  // namespace vexlor_core
