// Helpers shared by the steps of the layered layout.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "vexlor_core/layout.hpp"

namespace vexlor_core::layout::detail {

// Marks "no rank" / "no position".
inline constexpr std::size_t NONE = static_cast<std::size_t>(-1);

// A length the layout may compute with: NaN and negatives count as 0, and
// anything past MAX_EXTENT (infinity included) as MAX_EXTENT.
inline float clamp_extent(float v) {
    if (!(v > 0.0f)) return 0.0f;
    return v > MAX_EXTENT ? MAX_EXTENT : v;
}

// Successor and predecessor lists of every node in compressed form, each
// list in segment order. Segments naming a node >= n are left out.
struct Adjacency {
    std::vector<std::size_t> succ_start, succ, pred_start, pred;

    Adjacency(std::span<const Segment> segments, std::size_t n) : succ_start(n + 1, 0), pred_start(n + 1, 0) {
        for (const auto& [u, w] : segments)
            if (u < n && w < n) ++succ_start[u + 1], ++pred_start[w + 1];
        for (std::size_t i = 0; i < n; ++i) {
            succ_start[i + 1] += succ_start[i];
            pred_start[i + 1] += pred_start[i];
        }
        succ.resize(succ_start[n]);
        pred.resize(pred_start[n]);
        std::vector<std::size_t> s(succ_start.begin(), succ_start.end() - 1);
        std::vector<std::size_t> p(pred_start.begin(), pred_start.end() - 1);
        for (const auto& [u, w] : segments)
            if (u < n && w < n) succ[s[u]++] = w, pred[p[w]++] = u;
    }

    std::span<const std::size_t> succs(std::size_t v) const {
        return {succ.data() + succ_start[v], succ_start[v + 1] - succ_start[v]};
    }
    std::span<const std::size_t> preds(std::size_t v) const {
        return {pred.data() + pred_start[v], pred_start[v + 1] - pred_start[v]};
    }
    std::size_t degree(std::size_t v) const {
        return succ_start[v + 1] - succ_start[v] + pred_start[v + 1] - pred_start[v];
    }
};

}  // namespace vexlor_core::layout::detail
