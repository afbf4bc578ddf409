// Force-directed 3D graph layout, advanced one step at a time by the host,
// its seeded random generator, and reachability along directed edges.
// Pure arithmetic in f32: the same seed and the same calls always give
// bit-identical positions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace vexlor_core::layout {

// The most nodes a ForceLayout holds. A step keeps about 48 bytes a node
// (the positions and the step's own copies and displacements) and costs
// n^2/2 pair terms, about 1.4 ns each on one core: a million nodes take
// minutes a step, and at this count a step needs 0.8 GB and days. Larger
// counts (a stray 10**9 from a host) are refused with std::bad_alloc before
// any node is made, instead of filling memory for tens of seconds first.
inline constexpr std::size_t MAX_FORCE_NODES = std::size_t{1} << 24;

// The most nodes reachable takes: it keeps about 16 bytes a node and its
// caller usually a list of n flags more; larger counts are refused with
// std::bad_alloc before anything is allocated.
inline constexpr std::size_t MAX_REACHABLE_NODES = std::size_t{1} << 26;

// The mulberry32 generator; every operation wraps at 32 bits.
struct Rng {
    std::uint32_t state = 0;

    // The next draw in [0, 1]. Draws within 128 of 2^32 round to exactly 1.0.
    float next_f32();
    // A point uniform in the unit ball, by rejection from the cube [-1, 1]^3;
    // every attempt consumes three draws.
    std::array<float, 3> in_ball();
};

// A 3D force-directed simulation: linked nodes attract, all nodes repel, a
// weak gravity holds the cloud near the origin, and a cooling temperature
// caps every move so that the motion settles.
class ForceLayout {
public:
    using Edge = std::pair<std::uint32_t, std::uint32_t>;  // (from, to) node indices

    // n nodes drawn from the unit ball in index order with the generator
    // seeded by `seed`. The edges are kept as given: self-loops and edges
    // naming a node >= n stay in the list and never act. n above
    // MAX_FORCE_NODES throws std::bad_alloc.
    ForceLayout(std::size_t n, std::vector<Edge> edges, std::uint32_t seed);
    // No nodes, no edges, seed 0.
    ForceLayout() : ForceLayout(0, {}, 0) {}

    // One tick; returns the mean displacement of the nodes (0 for no nodes,
    // which also leaves the temperature alone). Below about 1e-3 the layout
    // has settled.
    float step();
    // Appends one node linked from each neighbour (edges (u, new) appended
    // unchecked) and returns its index, the node count before the call. It
    // lands near its first neighbour when that names a node, else on the unit
    // sphere in a random direction. Re-heats the simulation to at least 0.0525.
    // Throws std::bad_alloc, changing nothing, when the layout already holds
    // MAX_FORCE_NODES nodes.
    std::size_t add_node(std::span<const std::uint32_t> neighbours);

    // Node positions (x, y, z) in node index order.
    const std::vector<std::array<float, 3>>& positions() const { return positions_; }
    // The edges given at construction followed by those add_node appended.
    const std::vector<Edge>& edges() const { return edges_; }
    // Ideal distance between linked nodes, fixed at construction.
    float k() const { return k_; }
    // Largest distance a node may move in one step.
    float temperature() const { return temperature_; }
    const Rng& rng() const { return rng_; }

private:
    std::vector<std::array<float, 3>> positions_;
    std::vector<Edge> edges_;
    float k_ = 0.9f;
    float temperature_ = 0.15f;
    Rng rng_;
};

// One flag per node: true for `start` and every node reached from it along
// the edges (from -> to when `forward`, to -> from otherwise). All false when
// start >= n; edge ends >= n are never followed. n above
// MAX_REACHABLE_NODES throws std::bad_alloc.
std::vector<bool> reachable(std::size_t n, std::span<const std::pair<std::uint32_t, std::uint32_t>> edges,
                            std::size_t start, bool forward);

}  // namespace vexlor_core::layout
