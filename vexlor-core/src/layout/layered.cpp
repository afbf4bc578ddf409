// The layered layout: edge filter, cycle removal, ranking, waypoint chains for
// long edges, then ordering and placement along the ranks, rank coordinates,
// centres and routes.
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_set>

#include "layout/layout_detail.hpp"
#include "vexlor_core/graph2d.hpp"

namespace vexlor_core::layout {
namespace {

using detail::clamp_extent;
using detail::NONE;

// A working edge, oriented so that `from` lies above `to` once cycles are
// broken.
struct LayoutEdge {
    std::size_t index = 0;  // position in the caller's edge list
    std::size_t from = 0;
    std::size_t to = 0;
    bool reversed = false;
};

// Marks the edges that close a cycle in a depth-first search (nodes and their
// outgoing edges in list order) and reverses them. Iterative, so a long chain
// cannot overflow the call stack.
void remove_cycles(std::vector<LayoutEdge>& edges, std::size_t n) {
    std::vector<std::size_t> start(n + 1, 0);
    for (const auto& e : edges) ++start[e.from + 1];
    for (std::size_t i = 0; i < n; ++i) start[i + 1] += start[i];
    std::vector<std::size_t> out(edges.size());
    {
        std::vector<std::size_t> fill(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < edges.size(); ++i) out[fill[edges[i].from]++] = i;
    }
    enum : std::uint8_t { UNVISITED, ACTIVE, DONE };
    std::vector<std::uint8_t> state(n, UNVISITED);
    std::vector<char> back(edges.size(), 0);
    std::vector<std::pair<std::size_t, std::size_t>> stack;  // (node, next outgoing position)
    for (std::size_t u = 0; u < n; ++u) {
        if (state[u] != UNVISITED) continue;
        state[u] = ACTIVE;
        stack.emplace_back(u, start[u]);
        while (!stack.empty()) {
            auto& [v, i] = stack.back();
            if (i < start[v + 1]) {
                const std::size_t e = out[i++];
                const std::size_t w = edges[e].to;
                if (state[w] == UNVISITED) {
                    state[w] = ACTIVE;
                    stack.emplace_back(w, start[w]);
                } else if (state[w] == ACTIVE) {
                    back[e] = 1;
                }
            } else {
                state[v] = DONE;
                stack.pop_back();
            }
        }
    }
    for (std::size_t i = 0; i < edges.size(); ++i)
        if (back[i]) {
            std::swap(edges[i].from, edges[i].to);
            edges[i].reversed = true;
        }
}

// Longest-path ranks in topological order, then every node with more
// successors than predecessors moved down towards its successors, in reverse
// topological order so that it sees their final ranks. Ranks start at 0.
std::vector<std::size_t> rank_nodes(const std::vector<LayoutEdge>& edges, std::size_t n) {
    std::vector<Segment> pairs;
    pairs.reserve(edges.size());
    for (const auto& e : edges) pairs.emplace_back(e.from, e.to);
    const detail::Adjacency adj(pairs, n);

    std::vector<std::size_t> rank(n, 0), in(n), topo;
    topo.reserve(n);
    for (std::size_t v = 0; v < n; ++v) {
        in[v] = adj.preds(v).size();
        if (in[v] == 0) topo.push_back(v);
    }
    for (std::size_t head = 0; head < topo.size(); ++head) {
        const std::size_t v = topo[head];
        for (std::size_t w : adj.succs(v)) {
            rank[w] = std::max(rank[w], rank[v] + 1);
            if (--in[w] == 0) topo.push_back(w);
        }
    }
    for (std::size_t i = topo.size(); i-- > 0;) {
        const std::size_t v = topo[i];
        const auto succ = adj.succs(v), pred = adj.preds(v);
        if (succ.size() <= pred.size()) continue;
        std::size_t lowest = NONE;
        for (std::size_t w : succ) lowest = std::min(lowest, rank[w]);
        std::size_t s = lowest > 0 ? lowest - 1 : 0;
        if (!pred.empty()) {
            std::size_t deepest = 0;
            for (std::size_t u : pred) deepest = std::max(deepest, rank[u]);
            s = std::max(s, deepest + 1);
        }
        rank[v] = s;
    }
    if (n > 0) {
        const std::size_t lo = *std::min_element(rank.begin(), rank.end());
        for (auto& r : rank) r -= lo;
    }
    return rank;
}

// Hash of a node pair; the set is only queried, so the hash never shows.
struct PairHash {
    std::size_t operator()(const Segment& s) const noexcept {
        std::uint64_t h = static_cast<std::uint64_t>(s.first) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<std::uint64_t>(s.second) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
        return static_cast<std::size_t>(h ^ (h >> 31));
    }
};

// The waypoints of one long edge: its input index and its dummy nodes from the
// caller's source to the caller's target, as a run of `Split::chain_nodes`.
struct Chain {
    std::size_t index;
    std::size_t start;
    std::size_t len;
};

struct Split {
    std::vector<Segment> segments;         // distinct, in order first recorded
    std::vector<std::size_t> dummy_rank;   // rank of dummy n + i
    std::vector<Chain> chains;             // in working edge order
    std::vector<std::size_t> chain_nodes;  // all chains one after the other
};

// What splitting the long edges will make, counted before anything is made:
// the waypoint nodes and the route points (chain entries). An owner's chains
// all start next to it and run through its dummies slot by slot, so it gets
// exactly as many dummies on each side as its longest chain on that side.
struct SplitSize {
    std::uint64_t waypoint_nodes = 0;
    std::uint64_t route_points = 0;
};

// Whether a long edge hangs its dummies on its target: when its source has
// fewer long edges than its target (on ties the source owns them).
bool owned_by_target(const LayoutEdge& e, std::span<const std::size_t> long_out, std::span<const std::size_t> long_in) {
    return long_out[e.from] < long_in[e.to];
}

// Long outgoing and incoming edges of every node; an edge is long when it
// spans more than one rank.
void count_long_edges(const std::vector<LayoutEdge>& edges, std::span<const std::size_t> rank,
                      std::span<std::size_t> long_out, std::span<std::size_t> long_in) {
    for (const auto& e : edges)
        if (rank[e.to] > rank[e.from] + 1) ++long_out[e.from], ++long_in[e.to];
}

SplitSize measure_split(const std::vector<LayoutEdge>& edges, std::span<const std::size_t> rank, std::size_t n) {
    std::vector<std::size_t> long_out(n, 0), long_in(n, 0), below(n, 0), above(n, 0);
    count_long_edges(edges, rank, long_out, long_in);
    SplitSize size;
    for (const auto& e : edges) {
        if (rank[e.to] <= rank[e.from] + 1) continue;
        const std::size_t span = rank[e.to] - rank[e.from] - 1;
        size.route_points += span;
        auto& longest = owned_by_target(e, long_out, long_in) ? above[e.to] : below[e.from];
        longest = std::max(longest, span);
    }
    for (std::size_t v = 0; v < n; ++v) size.waypoint_nodes += below[v] + above[v];
    return size;
}

// Splits every long edge into unit segments through dummy nodes. A long edge
// hangs its dummies on the endpoint with more long edges (its source on
// ties): edges sharing that owner share one dummy per rank, a trunk.
Split split_long_edges(const std::vector<LayoutEdge>& edges, std::span<const std::size_t> rank, std::size_t n,
                       const SplitSize& size) {
    Split out;
    std::vector<std::size_t> long_out(n, 0), long_in(n, 0);
    count_long_edges(edges, rank, long_out, long_in);
    out.dummy_rank.reserve(size.waypoint_nodes);
    out.chain_nodes.reserve(size.route_points);

    // Only segments with a real end go through the set. One that touches a
    // dummy made for the current edge is new; one between two older dummies
    // of an owner was recorded when the later of them was made, since every
    // chain of that owner passes its dummies slot by slot from slot 0.
    std::unordered_set<Segment, PairHash> recorded;
    recorded.reserve(edges.size() * 2);
    auto record = [&](std::size_t a, std::size_t b, bool fresh) {
        if (a >= n && b >= n) {
            if (fresh) out.segments.emplace_back(a, b);
        } else if (recorded.insert({a, b}).second) {
            out.segments.emplace_back(a, b);
        }
    };
    // Dummies of an owner, by distance from its rank: below it for edges it
    // starts, above it for edges it ends. Ranks below and above never meet,
    // so these two lists are the whole (owner, rank) map.
    std::vector<std::vector<std::size_t>> below(n), above(n);

    for (const auto& e : edges) {
        const std::size_t rf = rank[e.from], rt = rank[e.to];
        if (rt <= rf + 1) {
            record(e.from, e.to, false);
            continue;
        }
        const bool owner_is_to = owned_by_target(e, long_out, long_in);
        const std::size_t owner = owner_is_to ? e.to : e.from;
        auto& slots = owner_is_to ? above[owner] : below[owner];
        const std::size_t start = out.chain_nodes.size();
        std::size_t prev = e.from;
        bool prev_fresh = false;
        for (std::size_t r = rf + 1; r < rt; ++r) {
            const std::size_t slot = owner_is_to ? rt - 1 - r : r - rf - 1;
            if (slot >= slots.size()) slots.resize(slot + 1, NONE);
            bool fresh = false;
            if (slots[slot] == NONE) {
                slots[slot] = n + out.dummy_rank.size();
                out.dummy_rank.push_back(r);
                fresh = true;
            }
            const std::size_t d = slots[slot];
            record(prev, d, prev_fresh || fresh);
            out.chain_nodes.push_back(d);
            prev = d;
            prev_fresh = fresh;
        }
        record(prev, e.to, prev_fresh);
        if (e.reversed)
            std::reverse(out.chain_nodes.begin() + static_cast<std::ptrdiff_t>(start), out.chain_nodes.end());
        out.chains.push_back({e.index, start, out.chain_nodes.size() - start});
    }
    return out;
}

// The first of the node and edge limits the graph is past, if any.
std::optional<LayoutError> check_graph(std::uint64_t n, std::uint64_t m) {
    if (n > MAX_LAYOUT_NODES) return LayoutError{LayoutError::Size::Nodes, n, MAX_LAYOUT_NODES};
    if (m > MAX_LAYOUT_EDGES) return LayoutError{LayoutError::Size::Edges, m, MAX_LAYOUT_EDGES};
    return std::nullopt;
}

template <class Label>
std::expected<LayeredLayout, LayoutError> lay_out_labels(std::size_t n, std::span<const EdgeIdx> edges, RankDir rankdir,
                                                         std::span<const Label> labels, float node_sep,
                                                         float rank_sep) {
    // Checked before the size list is made for n nodes.
    if (auto refused = check_graph(n, edges.size())) return std::unexpected(*refused);
    std::vector<std::pair<float, float>> sizes(n);
    for (std::size_t i = 0; i < n; ++i) sizes[i] = node_size_units(i < labels.size() ? labels[i] : std::string_view{});
    return LayeredLayout::with_sizes(n, edges, rankdir, sizes, node_sep, rank_sep);
}

}  // namespace

std::optional<RankDir> parse_rank_dir(std::string_view text) {
    std::string up(text);
    for (char& c : up)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (up == "TB" || up == "TD") return RankDir::TB;
    if (up == "LR") return RankDir::LR;
    return std::nullopt;
}

std::string message(const LayoutError& e) {
    std::string size;
    switch (e.what) {
        case LayoutError::Size::Nodes:
            size = fmt::format("the graph has {} nodes", e.size);
            break;
        case LayoutError::Size::Edges:
            size = fmt::format("the graph has {} edges", e.size);
            break;
        case LayoutError::Size::WaypointNodes:
            size = fmt::format("the graph's long edges need {} waypoint nodes", e.size);
            break;
        case LayoutError::Size::RoutePoints:
            size = fmt::format("the graph's edge routes need {} waypoints", e.size);
            break;
    }
    return fmt::format("{}; the layered layout takes at most {}", size, e.limit);
}

std::expected<LayeredLayout, LayoutError> LayeredLayout::with_sizes(std::size_t n, std::span<const EdgeIdx> input,
                                                                    RankDir rankdir,
                                                                    std::span<const std::pair<float, float>> sizes,
                                                                    float node_sep, float rank_sep) {
    const std::size_t m = input.size();
    if (auto refused = check_graph(n, m)) return std::unexpected(*refused);
    LayeredLayout out;
    out.route_starts.assign(m, 0);
    if (n == 0) return out;

    std::vector<LayoutEdge> edges;
    edges.reserve(m);
    for (std::size_t i = 0; i < m; ++i) {
        const auto [a, b] = input[i];
        if (a == b || a >= n || b >= n) continue;
        edges.push_back({i, a, b, false});
    }
    remove_cycles(edges, n);
    const std::vector<std::size_t> rank = rank_nodes(edges, n);
    const std::size_t L = *std::max_element(rank.begin(), rank.end()) + 1;

    const SplitSize split_size = measure_split(edges, rank, n);
    if (split_size.waypoint_nodes > MAX_LAYOUT_WAYPOINT_NODES)
        return std::unexpected(
            LayoutError{LayoutError::Size::WaypointNodes, split_size.waypoint_nodes, MAX_LAYOUT_WAYPOINT_NODES});
    if (split_size.route_points > MAX_LAYOUT_ROUTE_POINTS)
        return std::unexpected(
            LayoutError{LayoutError::Size::RoutePoints, split_size.route_points, MAX_LAYOUT_ROUTE_POINTS});
    Split split = split_long_edges(edges, rank, n, split_size);
    const std::size_t N = n + split.dummy_rank.size();

    std::vector<std::vector<std::size_t>> lists(L);
    for (std::size_t v = 0; v < n; ++v) lists[rank[v]].push_back(v);
    for (std::size_t d = 0; d < split.dummy_rank.size(); ++d) lists[split.dummy_rank[d]].push_back(n + d);
    lists = order_ranks(std::move(lists), split.segments, N);

    // Extents: breadth along the rank, depth across ranks.
    const auto empty_box = node_size_units("");
    std::vector<float> breadth(N, 1.0f), depth(n, 0.0f);
    for (std::size_t v = 0; v < n; ++v) {
        const auto [w, h] = v < sizes.size() ? sizes[v] : empty_box;
        breadth[v] = clamp_extent(rankdir == RankDir::TB ? w : h);
        depth[v] = clamp_extent(rankdir == RankDir::TB ? h : w);
    }
    const std::vector<float> x = assign_x(lists, split.segments, n, breadth, node_sep);

    std::vector<float> deepest(L, 0.0f), y(L, 0.0f);
    for (std::size_t v = 0; v < n; ++v) deepest[rank[v]] = std::max(deepest[rank[v]], depth[v]);
    const float g = clamp_extent(rank_sep);
    for (std::size_t r = 1; r < L; ++r) y[r] = y[r - 1] + deepest[r - 1] / 2.0f + g + deepest[r] / 2.0f;

    auto centre = [&](std::size_t v, std::size_t r) {
        return rankdir == RankDir::TB ? P2{x[v], -y[r]} : P2{y[r], -x[v]};
    };
    out.positions.resize(n);
    out.ranks.resize(n);
    for (std::size_t v = 0; v < n; ++v) {
        out.positions[v] = centre(v, rank[v]);
        out.ranks[v] = static_cast<std::uint32_t>(rank[v]);
    }

    // Routes: each chain fills the run of its input edge; others stay empty.
    std::vector<std::size_t> chain_of(m, NONE);
    for (std::size_t c = 0; c < split.chains.size(); ++c) chain_of[split.chains[c].index] = c;
    out.route_points.reserve(split.chain_nodes.size());
    for (std::size_t e = 0; e < m; ++e) {
        out.route_starts[e] = static_cast<std::uint32_t>(out.route_points.size());
        if (chain_of[e] == NONE) continue;
        const Chain& c = split.chains[chain_of[e]];
        // Route starts are u32: an edge whose waypoints would end past that
        // range is drawn straight rather than corrupting every later start.
        if (c.len > std::numeric_limits<std::uint32_t>::max() - out.route_points.size()) continue;
        for (std::size_t i = 0; i < c.len; ++i) {
            const std::size_t d = split.chain_nodes[c.start + i];
            out.route_points.push_back(centre(d, split.dummy_rank[d - n]));
        }
    }
    return out;
}

std::expected<LayeredLayout, LayoutError> LayeredLayout::with_labels(std::size_t n, std::span<const EdgeIdx> edges,
                                                                     RankDir rankdir,
                                                                     std::span<const std::string> labels,
                                                                     float node_sep, float rank_sep) {
    return lay_out_labels(n, edges, rankdir, labels, node_sep, rank_sep);
}

std::expected<LayeredLayout, LayoutError> LayeredLayout::with_labels(std::size_t n, std::span<const EdgeIdx> edges,
                                                                     RankDir rankdir,
                                                                     std::span<const std::string_view> labels,
                                                                     float node_sep, float rank_sep) {
    return lay_out_labels(n, edges, rankdir, labels, node_sep, rank_sep);
}

}  // namespace vexlor_core::layout
