// Graph-layout helpers that the Python module shares with the engine: the
// rankdir word and reachability with the front ends' direction flag.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "vexlor_bind/helpers.hpp"
#include "vexlor_core/layout.hpp"

namespace vexlor_bind {

// "TB" or "TD" give TB, "LR" gives LR (ASCII case-insensitive). Anything else:
// unknown rankdir "{word}"; expected one of TB, LR (the word quoted).
std::expected<vexlor_core::layout::RankDir, BindError> parse_rankdir(std::string_view word);

// Node i and every node it waits on (upstream: edges followed backwards) or
// every node it leads to (downstream). One flag per node; an i not below
// n_nodes marks nothing; edges naming a missing node are never followed.
std::vector<bool> reachable(std::size_t n_nodes, std::span<const vexlor_core::EdgeIdx> edges, std::size_t i,
                            bool upstream);

}  // namespace vexlor_bind
