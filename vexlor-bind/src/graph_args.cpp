/*
 * Turns front-end arguments for graph, route and mesh traces into the core's types and checks them
 * on the way. Node colors start as one uniform color, and a given list overrides a prefix of them.
 * Shape words are parsed in order and the first unknown word fails the whole call. Per-edge routes
 * are flattened into one point array with 32-bit start offsets. The route-count and mesh-index
 * checks report failures as argument errors.
 */
#include "vexlor_bind/graph_args.hpp"

#include <fmt/format.h>

#include "vexlor_core/big_buffer.hpp"
#include "vexlor_core/surface.hpp"

namespace vexlor_bind {

std::vector<vexlor_core::Rgb> graph_node_colors(std::size_t n, std::optional<std::span<const vexlor_core::Rgb>> colours,
                                                vexlor_core::Rgb uniform) {
    // A graph of millions of nodes: storage on huge pages, written once.
    std::vector<vexlor_core::Rgb> out;
    vexlor_core::reserve_big(out, n);
    out.assign(n, uniform);
    if (colours) {
        // A list longer than n is cut to n, and a shorter one leaves the rest uniform: with n = 5
        // and 3 colours given, nodes 3 and 4 keep the uniform color.
        const std::size_t given = std::min(n, colours->size());
        for (std::size_t i = 0; i < given; ++i) out[i] = (*colours)[i];
    }
    return out;
}

std::expected<std::vector<vexlor_core::NodeShape>, BindError> parse_node_shapes(std::span<const std::string> words) {
    std::vector<vexlor_core::NodeShape> shapes;
    shapes.reserve(words.size());
    for (const std::string& w : words) {
        const auto shape = vexlor_core::parse_keyword<vexlor_core::NodeShape>(w);
        if (!shape) {
            return std::unexpected(BindError::argument(
                fmt::format("unknown node shape {}; expected one of {}", quote(w), "rounded, box, ellipse, diamond")));
        }
        shapes.push_back(*shape);
    }
    return shapes;
}

std::expected<FlatRoutes, BindError> flatten_routes(std::span<const std::vector<vexlor_core::P2>> routes) {
    FlatRoutes flat;
    flat.starts.reserve(routes.size());
    for (const auto& route : routes) {
        // The check runs before the route's start is stored, so it guards the value about to be
        // cast to 32 bits.
        if (flat.points.size() > UINT32_MAX) {
            return std::unexpected(BindError::argument(
                fmt::format("routes hold more than {} waypoints in all", static_cast<std::uint64_t>(UINT32_MAX))));
        }
        // Route i spans points from starts[i] up to starts[i+1], or to the end for the last route.
        // Routes of 2, 0 and 3 points give starts 0, 2, 2, so an empty route repeats the next
        // start.
        flat.starts.push_back(static_cast<std::uint32_t>(flat.points.size()));
        flat.points.insert(flat.points.end(), route.begin(), route.end());
    }
    return flat;
}

std::expected<void, BindError> check_routes(std::size_t n_edges, std::span<const std::uint32_t> starts) {
    // An empty starts list means no routes were given and passes for any edge count; otherwise
    // there must be exactly one start per edge.
    if (starts.empty() || starts.size() == n_edges) return {};
    return std::unexpected(BindError::argument(
        fmt::format("routes must have one entry per edge; got {} for {} edges", starts.size(), n_edges)));
}

std::expected<void, BindError> check_mesh_indices(std::size_t n_vertices, std::span<const std::uint32_t> indices) {
    // The core's message is moved into an argument error unchanged.
    if (auto r = vexlor_core::check_mesh_indices(n_vertices, indices); !r)
        return std::unexpected(BindError::argument(std::move(r.error())));
    return {};
}

}  // namespace vexlor_bind
