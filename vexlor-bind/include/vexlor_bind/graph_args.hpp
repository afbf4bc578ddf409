// Argument helpers of the graph and mesh methods of the Python module: node
// colours padded to the node count, 2D node shape words, per-edge routes
// flattened for the engine and their checks, and mesh index checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vexlor_bind/helpers.hpp"
#include "vexlor_core/color.hpp"
#include "vexlor_core/enums.hpp"
#include "vexlor_core/trace.hpp"

namespace vexlor_bind {

// Exactly n colours: colours[i] where the list has an entry i, else
// `uniform` (a longer list is cut, a shorter one padded; none: all uniform).
std::vector<vexlor_core::Rgb> graph_node_colors(std::size_t n, std::optional<std::span<const vexlor_core::Rgb>> colours,
                                                vexlor_core::Rgb uniform);

// One box outline per word ("rounded"; "box", "rect", "rectangle", "square";
// "ellipse", "oval", "circle"; "diamond"); the first other word is an error:
// unknown node shape "{word}"; expected one of rounded, box, ellipse, diamond.
std::expected<std::vector<vexlor_core::NodeShape>, BindError> parse_node_shapes(std::span<const std::string> words);

// The waypoints of all edges one after the other, and per edge the index of
// its first waypoint: [[a, b], [], [c]] gives [a, b, c] and [0, 2, 2].
struct FlatRoutes {
    std::vector<vexlor_core::P2> points;
    std::vector<std::uint32_t> starts;
};
// A run total past 32 bits is an error (no graph that large can be drawn).
std::expected<FlatRoutes, BindError> flatten_routes(std::span<const std::vector<vexlor_core::P2>> routes);

// No starts (every edge straight) or exactly one per edge; else: routes must
// have one entry per edge; got {starts} for {n_edges} edges.
std::expected<void, BindError> check_routes(std::size_t n_edges, std::span<const std::uint32_t> starts);

// Every triangle index below n_vertices (no triangles is fine); else, for the
// first that is not: triangle index {index} names no vertex; the mesh has {n}.
std::expected<void, BindError> check_mesh_indices(std::size_t n_vertices, std::span<const std::uint32_t> indices);

}  // namespace vexlor_bind
