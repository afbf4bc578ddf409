// Layered layout of directed graphs: nodes are ranked by depth, every rank is
// ordered to keep edge crossings few, nodes are placed along their rank so
// that edges run straight, and every edge that spans more than one rank is
// routed through waypoints. Everything is computed once, in f32, and the same
// input always gives bit-identical output.
//
// All lengths are layout units: one unit is one text column of the label font
// (node_size_units in graph2d.hpp gives a label's box in these units).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexlor_core/trace.hpp"

namespace vexlor_core::layout {

// Direction in which ranks advance: TB top to bottom, LR left to right.
enum class RankDir : std::uint8_t { TB = 0, LR = 1 };

// "TB" or "TD" give TB, "LR" gives LR, compared on an ASCII upper-cased copy;
// anything else ("", "BT", "RL", " TB", ...) gives none.
std::optional<RankDir> parse_rank_dir(std::string_view text);

// Largest separation and box extent the layout works with; larger values
// (infinities included) are clamped to it so that no position becomes
// infinite or NaN.
inline constexpr float MAX_EXTENT = 1.0e12f;

// The largest graphs the layered layout takes. Past them a layout costs
// minutes and gigabytes (long edges need a waypoint node on every rank they
// or their trunk cross, so a few kilobytes of DOT can ask for edges x ranks
// of them), and the picture is a solid block anyway. Measured on one core,
// laying out and drawing a graph at one limit takes at most a few seconds
// and one at all of them about 8 s and 560 MB:
//  - nodes: a million lay out and draw in 1.5 s and 340 MB;
//  - edges: each is drawn; 500,000 joining two full ranks draw in 2.5 s at
//    80x24 cells and 5.5 s at 200x50 (about 11 us an edge), in 90 MB;
//  - waypoint nodes: ordering and placement cost about 2 us and 150 bytes
//    each; 2 million take 4.7 s and 320 MB;
//  - route points (an edge's own waypoints: edges on one trunk share its
//    nodes but each keeps its points): about 0.1 us and 16 bytes each; 20
//    million take 2.9 s and 330 MB.
inline constexpr std::uint64_t MAX_LAYOUT_NODES = 1'000'000;
inline constexpr std::uint64_t MAX_LAYOUT_EDGES = 500'000;
inline constexpr std::uint64_t MAX_LAYOUT_WAYPOINT_NODES = 2'000'000;
inline constexpr std::uint64_t MAX_LAYOUT_ROUTE_POINTS = 20'000'000;

// A graph the layered layout refuses: which of its sizes is past its limit.
struct LayoutError {
    enum class Size : std::uint8_t { Nodes, Edges, WaypointNodes, RoutePoints };
    Size what = Size::Nodes;
    std::uint64_t size = 0;   // the graph's count
    std::uint64_t limit = 0;  // the largest count the layout takes
};

// One line naming the size and the limit, e.g. "the graph has 4000000 edges;
// the layered layout takes at most 500000".
std::string message(const LayoutError& e);

// A laid-out graph; a plain value, valid when default-constructed (no nodes).
struct LayeredLayout {
    std::vector<P2> positions;                // centre of each node, in input order (n entries)
    std::vector<std::uint32_t> ranks;         // rank of each node, 0 for the first (n entries)
    std::vector<P2> route_points;             // waypoints of all edges, in input edge order
    std::vector<std::uint32_t> route_starts;  // one per input edge: index of its first waypoint

    // Lays out nodes 0..n-1 with the given edges (self-loops and edges naming a
    // node >= n are dropped: empty route, no effect). sizes[i] is node i's box
    // (width, height); missing entries take the empty label's box, extra ones
    // are ignored, negative or NaN extents count as 0. node_sep is the least
    // free gap between neighbouring boxes of a rank, rank_sep the free gap
    // between neighbouring ranks (negative or NaN: 0); extents and
    // separations past MAX_EXTENT count as MAX_EXTENT. The first rank lies at
    // 0 across the ranks; along them the layout is not re-centred. A graph
    // past one of the MAX_LAYOUT_ limits is refused before the work it would
    // need: nodes and edges at once, waypoint nodes and route points once the
    // nodes are ranked.
    static std::expected<LayeredLayout, LayoutError> with_sizes(std::size_t n, std::span<const EdgeIdx> edges,
                                                                RankDir rankdir,
                                                                std::span<const std::pair<float, float>> sizes,
                                                                float node_sep, float rank_sep);

    // As with_sizes, each node's box being node_size_units of its label (the
    // empty label for nodes past the end of `labels`).
    static std::expected<LayeredLayout, LayoutError> with_labels(std::size_t n, std::span<const EdgeIdx> edges,
                                                                 RankDir rankdir, std::span<const std::string> labels,
                                                                 float node_sep, float rank_sep);
    static std::expected<LayeredLayout, LayoutError> with_labels(std::size_t n, std::span<const EdgeIdx> edges,
                                                                 RankDir rankdir,
                                                                 std::span<const std::string_view> labels,
                                                                 float node_sep, float rank_sep);
};

// ---- the steps, usable on plain lists ----

// A pair (upper, lower) of nodes on neighbouring ranks.
using Segment = std::pair<std::size_t, std::size_t>;

// Orders the nodes within every rank to keep segment crossings few: a
// depth-first initial order, then up to four rounds of barycenter sweeps down
// and up; returns the order with the fewest crossings seen (the earliest on
// ties). Each returned list is a permutation of its input list. Node numbers
// are below n_nodes and listed once (a repeat is dropped); segments naming a
// node that no rank lists are ignored.
std::vector<std::vector<std::size_t>> order_ranks(std::vector<std::vector<std::size_t>> ranks,
                                                  std::span<const Segment> segments, std::size_t n_nodes);

// Number of pairwise crossings between the segments for the given order.
// Segments sharing an endpoint never cross; segments whose ends are not both
// listed are ignored. O(S log S).
std::size_t count_crossings(std::span<const std::vector<std::size_t>> ranks, std::span<const Segment> segments,
                            std::size_t n_nodes);

// Coordinate of every node along its rank (n_nodes = breadth.size()). Nodes
// numbered >= n_real are waypoints and are kept in line first. Neighbours of
// one rank keep their order and stay at least (breadth sum / 2 + sep) apart;
// node_sep is clamped to [0, MAX_EXTENT] (NaN: 0).
std::vector<float> assign_x(std::span<const std::vector<std::size_t>> ranks, std::span<const Segment> segments,
                            std::size_t n_real, std::span<const float> breadth, float node_sep);

// Median of the nodes' x values (mean of the middle two for an even count);
// none for an empty list.
std::optional<float> median_of(std::span<const std::size_t> nodes, std::span<const float> x);

// Moves the nodes of one rank towards their targets (targets and priorities
// indexed by position in `rank`), highest priority first, ties by node
// number; a node never passes, pushes or comes closer than one gap to a node
// of equal or higher priority. At most three rounds. `priorities` and
// `targets` are as long as `rank`; x and breadth are indexed by node number;
// sep and the breadths must be finite and >= 0.
void settle(std::span<const std::size_t> rank, std::span<float> x, std::span<const std::uint32_t> priorities,
            std::span<const std::optional<float>> targets, std::span<const float> breadth, float sep);

}  // namespace vexlor_core::layout
