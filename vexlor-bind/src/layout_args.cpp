/*
 * Maps a rankdir word onto the layout engine's direction and wraps the engine's reachability query
 * for the front ends.
 */
#include "vexlor_bind/layout_args.hpp"

#include <fmt/format.h>

#include "vexlor_core/force.hpp"

namespace vexlor_bind {

std::expected<vexlor_core::layout::RankDir, BindError> parse_rankdir(std::string_view word) {
    // The accepted words are whatever parse_rank_dir takes; the error lists TB and LR.
    if (const auto dir = vexlor_core::layout::parse_rank_dir(word)) return *dir;
    return std::unexpected(
        BindError::argument(fmt::format("unknown rankdir {}; expected one of {}", quote(word), "TB, LR")));
}

// The arguments pass through unchanged except the direction flag, so the result is exactly the
// engine's.
std::vector<bool> reachable(std::size_t n_nodes, std::span<const vexlor_core::EdgeIdx> edges, std::size_t i,
                            bool upstream) {
    // The engine's flag says "forward"; the front ends ask for "upstream".
    return vexlor_core::layout::reachable(n_nodes, edges, i, !upstream);
}

}  // namespace vexlor_bind
