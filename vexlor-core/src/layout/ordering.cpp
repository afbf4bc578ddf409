// Order of the nodes within each rank: a depth-first initial order improved by
// barycenter sweeps, keeping the order with the fewest segment crossings.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "layout/layout_detail.hpp"
#include "vexlor_core/numeric.hpp"

namespace vexlor_core::layout {
namespace {

using detail::Adjacency;
using detail::NONE;
using RankLists = std::vector<std::vector<std::size_t>>;

// Counts crossings of a fixed segment set for any order of fixed rank lists.
// Segments are grouped once by the rank of their upper end; a count then
// sorts each group's (upper position, lower position) pairs and counts the
// inversions among the lower positions with a Fenwick tree, which gives the
// same number as comparing every pair of segments.
class CrossingCounter {
public:
    CrossingCounter(std::span<const std::vector<std::size_t>> ranks, std::span<const Segment> segments, std::size_t n)
        : pos_(n, NONE) {
        std::vector<std::size_t> rank_of(n, NONE);
        for (std::size_t r = 0; r < ranks.size(); ++r)
            for (std::size_t v : ranks[r])
                if (v < n && rank_of[v] == NONE) rank_of[v] = r;
        group_start_.assign(ranks.size() + 1, 0);
        for (const auto& [u, w] : segments)
            if (u < n && w < n && rank_of[u] != NONE && rank_of[w] != NONE) ++group_start_[rank_of[u] + 1];
        for (std::size_t r = 0; r < ranks.size(); ++r) group_start_[r + 1] += group_start_[r];
        grouped_.resize(group_start_.back());
        std::vector<std::size_t> fill(group_start_.begin(), group_start_.end() - 1);
        for (const auto& s : segments)
            if (s.first < n && s.second < n && rank_of[s.first] != NONE && rank_of[s.second] != NONE)
                grouped_[fill[rank_of[s.first]]++] = s;
    }

    std::size_t count(std::span<const std::vector<std::size_t>> ranks) {
        for (const auto& list : ranks)
            for (std::size_t i = 0; i < list.size(); ++i)
                if (list[i] < pos_.size()) pos_[list[i]] = i;
        std::size_t total = 0;
        for (std::size_t r = 0; r + 1 < group_start_.size(); ++r) {
            const std::size_t lo = group_start_[r], hi = group_start_[r + 1];
            if (hi - lo < 2) continue;
            keys_.clear();
            std::size_t lower_size = 0;
            for (std::size_t i = lo; i < hi; ++i) {
                const std::size_t a = pos_[grouped_[i].first], b = pos_[grouped_[i].second];
                keys_.push_back((static_cast<std::uint64_t>(a) << 32) | static_cast<std::uint64_t>(b));
                lower_size = std::max(lower_size, b + 1);
            }
            std::sort(keys_.begin(), keys_.end());
            tree_.assign(lower_size + 1, 0);
            std::size_t seen = 0;
            for (std::uint64_t k : keys_) {
                const std::size_t b = static_cast<std::size_t>(k & 0xffffffffu);
                // earlier pairs whose lower position is strictly greater than b
                std::size_t at_most = 0;
                for (std::size_t i = b + 1; i > 0; i -= i & (~i + 1)) at_most += tree_[i];
                total += seen - at_most;
                for (std::size_t i = b + 1; i <= lower_size; i += i & (~i + 1)) ++tree_[i];
                ++seen;
            }
        }
        return total;
    }

private:
    std::vector<std::size_t> pos_;
    std::vector<std::size_t> group_start_;
    std::vector<Segment> grouped_;
    std::vector<std::uint64_t> keys_;
    std::vector<std::size_t> tree_;
};

// Reorders every rank after the first of the sweep by the mean position of
// each node's neighbours on the rank handled just before it (predecessors on
// a down sweep, successors on an up sweep). Nodes without such neighbours
// keep their own index as key; equal keys keep their current order.
void barycenter_sweep(RankLists& ranks, const Adjacency& adj, bool down, std::vector<float>& pos) {
    std::fill(pos.begin(), pos.end(), 0.0f);
    const std::size_t L = ranks.size();
    std::vector<std::pair<float, std::size_t>> keyed;
    std::vector<std::size_t> sorted;
    for (std::size_t step = 0; step < L; ++step) {
        auto& list = ranks[down ? step : L - 1 - step];
        if (step > 0) {
            keyed.clear();
            for (std::size_t j = 0; j < list.size(); ++j) {
                const auto nb = down ? adj.preds(list[j]) : adj.succs(list[j]);
                float key = static_cast<float>(j);
                if (!nb.empty()) {
                    float sum = -0.0f;
                    for (std::size_t u : nb) sum += pos[u];
                    key = sum / static_cast<float>(nb.size());
                }
                keyed.emplace_back(key, j);
            }
            std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
                const int c = total_cmp(a.first, b.first);
                return c != 0 ? c < 0 : a.second < b.second;
            });
            sorted.clear();
            for (const auto& [key, j] : keyed) sorted.push_back(list[j]);
            list.swap(sorted);
        }
        for (std::size_t j = 0; j < list.size(); ++j) pos[list[j]] = static_cast<float>(j);
    }
}

// The depth-first initial order: ranks and their nodes are visited in order;
// each unvisited node starts a search that appends every node it reaches to
// that node's rank, the first successor being explored first.
RankLists depth_first_order(const RankLists& ranks, const Adjacency& adj, std::span<const std::size_t> rank_of) {
    RankLists out(ranks.size());
    for (std::size_t r = 0; r < ranks.size(); ++r) out[r].reserve(ranks[r].size());
    std::vector<char> visited(rank_of.size(), 0);
    std::vector<std::size_t> stack;
    for (const auto& list : ranks)
        for (std::size_t v : list) {
            if (visited[v]) continue;
            visited[v] = 1;
            stack.push_back(v);
            while (!stack.empty()) {
                const std::size_t u = stack.back();
                stack.pop_back();
                out[rank_of[u]].push_back(u);
                const auto next = adj.succs(u);
                for (std::size_t i = next.size(); i-- > 0;)
                    if (!visited[next[i]]) visited[next[i]] = 1, stack.push_back(next[i]);
            }
        }
    return out;
}

}  // namespace

std::size_t count_crossings(std::span<const std::vector<std::size_t>> ranks, std::span<const Segment> segments,
                            std::size_t n_nodes) {
    CrossingCounter counter(ranks, segments, n_nodes);
    return counter.count(ranks);
}

std::vector<std::vector<std::size_t>> order_ranks(std::vector<std::vector<std::size_t>> ranks,
                                                  std::span<const Segment> segments, std::size_t n_nodes) {
    // Keep only nodes and segments that the ranks describe, each node once.
    std::vector<std::size_t> rank_of(n_nodes, NONE);
    for (std::size_t r = 0; r < ranks.size(); ++r) {
        auto& list = ranks[r];
        std::erase_if(list, [&](std::size_t v) {
            if (v >= n_nodes || rank_of[v] != NONE) return true;
            rank_of[v] = r;
            return false;
        });
    }
    std::vector<Segment> kept;
    kept.reserve(segments.size());
    for (const auto& s : segments)
        if (s.first < n_nodes && s.second < n_nodes && rank_of[s.first] != NONE && rank_of[s.second] != NONE)
            kept.push_back(s);
    const Adjacency adj(kept, n_nodes);

    RankLists order = depth_first_order(ranks, adj, rank_of);
    CrossingCounter counter(order, kept, n_nodes);
    RankLists best = order;
    std::size_t best_count = counter.count(best);
    std::vector<float> pos(n_nodes, 0.0f);
    for (int round = 0; round < 4; ++round) {
        for (bool down : {true, false}) {
            barycenter_sweep(order, adj, down, pos);
            const std::size_t c = counter.count(order);
            if (c < best_count) best = order, best_count = c;
        }
        if (best_count == 0) break;
    }
    return best;
}

}  // namespace vexlor_core::layout
