// Entry points of the layered layout.
#include "vexlor_core/graph2d.hpp"
#include "vexlor_core/layout.hpp"

namespace vexlor_core::layout {

std::optional<RankDir> parse_rank_dir(std::string_view text) {
    std::string up(text);
    for (char& c : up)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (up == "TB" || up == "TD") return RankDir::TB;
    if (up == "LR") return RankDir::LR;
    return std::nullopt;
}

LayeredLayout LayeredLayout::with_sizes(std::size_t n, std::span<const EdgeIdx> edges, RankDir,
                                        std::span<const std::pair<float, float>>, float, float) {
    LayeredLayout out;
    out.positions.assign(n, P2{0.0f, -0.0f});
    out.ranks.assign(n, 0);
    out.route_starts.assign(edges.size(), 0);
    return out;
}

LayeredLayout LayeredLayout::with_labels(std::size_t n, std::span<const EdgeIdx> edges, RankDir rankdir,
                                         std::span<const std::string> labels, float node_sep, float rank_sep) {
    std::vector<std::pair<float, float>> sizes(n);
    for (std::size_t i = 0; i < n; ++i) sizes[i] = node_size_units(i < labels.size() ? labels[i] : std::string_view{});
    return with_sizes(n, edges, rankdir, sizes, node_sep, rank_sep);
}

LayeredLayout LayeredLayout::with_labels(std::size_t n, std::span<const EdgeIdx> edges, RankDir rankdir,
                                         std::span<const std::string_view> labels, float node_sep, float rank_sep) {
    std::vector<std::pair<float, float>> sizes(n);
    for (std::size_t i = 0; i < n; ++i) sizes[i] = node_size_units(i < labels.size() ? labels[i] : std::string_view{});
    return with_sizes(n, edges, rankdir, sizes, node_sep, rank_sep);
}

}  // namespace vexlor_core::layout
