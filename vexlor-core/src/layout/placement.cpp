// Coordinates along the ranks: every node is pulled towards the median of its
// neighbours on the adjacent rank; higher priorities are placed first and are
// never passed or pushed by lower ones; waypoints rank highest so that long
// edges run straight.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>

#include "layout/layout_detail.hpp"
#include "vexlor_core/numeric.hpp"

namespace vexlor_core::layout {
namespace {

using detail::Adjacency;

// Dummy nodes that have a target get this base plus their degree, which lifts them above real
// nodes, whose priority is their degree alone, as long as that degree stays below this base.
constexpr std::uint32_t WAYPOINT_PRIORITY = 2147483647u;
// Serves both as the saturation cap for priorities and as the priority of nodes that must not move
// in the final sink pass: settle treats any node with priority at least the mover's as a wall, and
// nothing exceeds FIXED.
constexpr std::uint32_t FIXED = std::numeric_limits<std::uint32_t>::max();

// Caps a degree so it fits in a 32-bit priority; degrees above FIXED all become FIXED.
std::uint32_t saturate_u32(std::size_t v) { return v > FIXED ? FIXED : static_cast<std::uint32_t>(v); }

// Centre distance that neighbours a and b of one rank need.
inline float gap(std::span<const float> breadth, std::size_t a, std::size_t b, float sep) {
    // For example, breadths 10 and 20 with sep 5 give 15 + 5 = 20 between the two centres.
    return (breadth[a] + breadth[b]) * 0.5f + sep;
}

}  // namespace

// The total order puts NaN coordinates in a fixed place instead of breaking the sort. An odd count
// gives the middle value; an even count gives the mean of the two middle ones, so x = 1, 5, 9, 2
// sorts to 1, 2, 5, 9 and yields 3.5. An empty set yields no target.
std::optional<float> median_of(std::span<const std::size_t> nodes, std::span<const float> x) {
    if (nodes.empty()) return std::nullopt;
    std::vector<float> v;
    v.reserve(nodes.size());
    for (std::size_t u : nodes) v.push_back(x[u]);
    std::sort(v.begin(), v.end(), [](float a, float b) { return total_less(a, b); });
    const std::size_t k = v.size();
    if (k % 2 == 1) return v[k / 2];
    return (v[k / 2 - 1] + v[k / 2]) * 0.5f;
}

// Positions p index the rank, while x is indexed by node id. Higher priorities move first, and
// ties go by node id, not by position. A node moving towards its target stops a gap short of the
// nearest node on that side whose priority is at least its own. It pushes the lower-priority nodes
// in between ahead of it.
void settle(std::span<const std::size_t> rank, std::span<float> x, std::span<const std::uint32_t> priorities,
            std::span<const std::optional<float>> targets, std::span<const float> breadth, float sep) {
    const std::size_t k = rank.size();
    std::vector<std::size_t> order(k);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (priorities[a] != priorities[b]) return priorities[a] > priorities[b];
        return rank[a] < rank[b];
    });
    // At most three rounds, ending early once a whole round moves nothing.
    for (int round = 0; round < 3; ++round) {
        bool moved = false;
        for (std::size_t p : order) {
            // Nodes without a target never move on their own; they only get pushed.
            if (!targets[p]) continue;
            const float t = *targets[p];
            const std::size_t v = rank[p];
            const float c = x[v];
            const std::uint32_t r = priorities[p];
            if (t > c) {
                float g = 0.0f, limit = std::numeric_limits<float>::infinity();
                std::size_t blocker = k;
                for (std::size_t q = p + 1; q < k; ++q) {
                    g += gap(breadth, rank[q - 1], rank[q], sep);
                    // Equal priority also blocks, so a node never pushes one of its equals. For
                    // example, a blocker at x = 100 with 20 of accumulated gap caps the move at
                    // 80.
                    if (priorities[q] >= r) {
                        limit = x[rank[q]] - g;
                        blocker = q;
                        break;
                    }
                }
                const float nv = std::min(t, limit);
                if (nv > c) {
                    x[v] = nv;
                    moved = true;
                    // Each pushed node keeps its own x if it is already at least a gap past its
                    // left neighbour, so only nodes that are too close move.
                    for (std::size_t q = p + 1; q < blocker; ++q)
                        x[rank[q]] = std::max(x[rank[q]], x[rank[q - 1]] + gap(breadth, rank[q - 1], rank[q], sep));
                }
            } else if (t < c) {
                float g = 0.0f, limit = -std::numeric_limits<float>::infinity();
                std::size_t blocker = k;  // none
                for (std::size_t q = p; q-- > 0;) {
                    g += gap(breadth, rank[q], rank[q + 1], sep);
                    if (priorities[q] >= r) {
                        limit = x[rank[q]] + g;
                        blocker = q;
                        break;
                    }
                }
                const float nv = std::max(t, limit);
                if (nv < c) {
                    x[v] = nv;
                    moved = true;
                    // Pushes run down to just after the blocker, or to position 0 when nothing
                    // blocks.
                    const std::size_t stop = blocker == k ? 0 : blocker + 1;
                    for (std::size_t q = p; q-- > stop;)
                        x[rank[q]] = std::min(x[rank[q]], x[rank[q + 1]] - gap(breadth, rank[q], rank[q + 1], sep));
                }
            }
        }
        if (!moved) break;
    }
}

// Breadths and the separation are clamped first. Each rank is packed tight and centred, then two
// rounds of down and up passes pull nodes to the medians of their neighbours. Finally, real sinks
// are re-centred under their parents. Node ids at or above n_real are treated as waypoints. Nodes
// not listed in any rank stay at 0.
std::vector<float> assign_x(std::span<const std::vector<std::size_t>> ranks, std::span<const Segment> segments,
                            std::size_t n_real, std::span<const float> breadth_in, float node_sep) {
    const std::size_t n = breadth_in.size();
    const float sep = detail::clamp_extent(node_sep);
    std::vector<float> breadth(n);
    for (std::size_t i = 0; i < n; ++i) breadth[i] = detail::clamp_extent(breadth_in[i]);
    std::vector<float> x(n, 0.0f);

    // Only nodes listed once in a rank take part.
    std::vector<std::vector<std::size_t>> lists(ranks.size());
    {
        // A node listed more than once keeps only its first listing, and ids at or above n are
        // skipped.
        std::vector<char> listed(n, 0);
        for (std::size_t r = 0; r < ranks.size(); ++r)
            for (std::size_t v : ranks[r])
                if (v < n && !listed[v]) listed[v] = 1, lists[r].push_back(v);
    }

    // Initial packing: tight and centred on 0.
    std::vector<float> sums;
    // For example, breadths 10 and 20 with sep 5 give sums 0 and 20 and half 10, so the nodes land
    // at -10 and 10.
    for (const auto& list : lists) {
        sums.assign(list.size(), 0.0f);
        for (std::size_t i = 1; i < list.size(); ++i) sums[i] = sums[i - 1] + gap(breadth, list[i - 1], list[i], sep);
        // The check comes after the assign because sums.back() on an empty rank would be invalid.
        if (list.empty()) continue;
        const float half = sums.back() * 0.5f;
        for (std::size_t i = 0; i < list.size(); ++i) x[list[i]] = sums[i] - half;
    }

    const Adjacency adj(segments, n);
    const std::size_t L = lists.size();
    std::vector<std::optional<float>> targets;
    std::vector<std::uint32_t> prio;
    std::vector<std::size_t> same_kind;

    // Targets prefer neighbours of the node's own kind (real or waypoint) and fall back to all
    // neighbours. A waypoint with no target keeps priority 0, so anything may push it.
    auto pass_rank = [&](std::size_t r, bool use_preds) {
        const auto& list = lists[r];
        targets.assign(list.size(), std::nullopt);
        prio.assign(list.size(), 0);
        for (std::size_t p = 0; p < list.size(); ++p) {
            const std::size_t v = list[p];
            const bool dummy = v >= n_real;
            const auto nb = use_preds ? adj.preds(v) : adj.succs(v);
            if (!nb.empty()) {
                same_kind.clear();
                for (std::size_t u : nb)
                    if ((u >= n_real) == dummy) same_kind.push_back(u);
                targets[p] = same_kind.empty() ? median_of(nb, x) : median_of(same_kind, x);
            }
            const std::uint32_t deg = saturate_u32(adj.degree(v));
            if (!dummy)
                prio[p] = deg;
            else if (targets[p])
                prio[p] = deg > FIXED - WAYPOINT_PRIORITY ? FIXED : WAYPOINT_PRIORITY + deg;
        }
        settle(list, x, prio, targets, breadth, sep);
    };

    for (int rep = 0; rep < 2; ++rep) {
        for (std::size_t r = 1; r < L; ++r) pass_rank(r, true);
        // When L >= 2, the decrement runs before the body, so the up sweep starts at rank L - 2.
        // With 0 or 1 ranks the loop does nothing.
        for (std::size_t r = L >= 2 ? L - 1 : 0; r-- > 0;) pass_rank(r, false);
    }

    // Re-centre every sink under its parents; everything else stays put.
    for (std::size_t r = 1; r < L; ++r) {
        const auto& list = lists[r];
        targets.assign(list.size(), std::nullopt);
        // Every node that is not a targeted sink gets FIXED, so it acts as a wall and is never
        // pushed.
        prio.assign(list.size(), FIXED);
        for (std::size_t p = 0; p < list.size(); ++p) {
            const std::size_t v = list[p];
            // Only real nodes without successors are re-centred.
            if (v >= n_real || !adj.succs(v).empty()) continue;
            const auto nb = adj.preds(v);
            same_kind.clear();
            for (std::size_t u : nb)
                if (u < n_real) same_kind.push_back(u);
            // A sink with no predecessors gets no target from median_of and stays where it is.
            targets[p] = same_kind.empty() ? median_of(nb, x) : median_of(same_kind, x);
            prio[p] = saturate_u32(adj.degree(v));
        }
        settle(list, x, prio, targets, breadth, sep);
    }
    return x;
}

}  // namespace vexlor_core::layout
