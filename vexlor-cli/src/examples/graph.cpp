// The graph scene: a random geometric graph in the unit ball, nodes coloured
// from rose (isolated) to green (best connected).
#include <cmath>

#include "vexlor/examples.hpp"
#include "vexlor_core/numeric.hpp"

namespace vexlor::examples {

namespace {

constexpr std::size_t NODES = 44;
// Nodes closer than this are joined (the f32 with bits 0x3F16D5DC).
constexpr float LINK_DISTANCE = 0.58920074f;

}  // namespace

vexlor_core::Plot build_graph() {
    Rng rng(7);
    std::vector<vexlor_core::P3> positions;
    positions.reserve(NODES);
    // Rejection sampling: a trial outside the ball still spends its draws.
    while (positions.size() < NODES) {
        const float x = 2.0f * rng.uniform() - 1.0f;
        const float y = 2.0f * rng.uniform() - 1.0f;
        const float z = 2.0f * rng.uniform() - 1.0f;
        if (z * z + (y * y + x * x) <= 1.0f) positions.push_back({x, y, z});
    }

    std::vector<vexlor_core::EdgeIdx> edges;
    std::vector<std::uint32_t> degree(NODES, 0);
    for (std::uint32_t i = 0; i < NODES; ++i) {
        for (std::uint32_t j = i + 1; j < NODES; ++j) {
            const float dx = positions[i][0] - positions[j][0];
            const float dy = positions[i][1] - positions[j][1];
            const float dz = positions[i][2] - positions[j][2];
            if (std::sqrt(dz * dz + (dy * dy + dx * dx)) < LINK_DISTANCE) {
                edges.emplace_back(i, j);
                ++degree[i];
                ++degree[j];
            }
        }
    }

    std::uint32_t max_degree = 1;
    for (std::uint32_t k : degree) max_degree = std::max(max_degree, k);
    std::vector<vexlor_core::Rgb> colors;
    colors.reserve(NODES);
    for (std::uint32_t k : degree) {
        const float t = static_cast<float>(k) / static_cast<float>(max_degree);
        const float c = std::pow(t, 1.4f);
        colors.push_back({vexlor_core::trunc_channel(230.0f - 160.0f * c),
                          vexlor_core::trunc_channel(60.0f + 130.0f * c), vexlor_core::trunc_channel(120.0f)});
    }

    vexlor_core::Plot plot;
    plot.add_graph3d(std::move(positions), std::move(colors), std::move(edges), 4.0f, std::nullopt, std::nullopt,
                     std::nullopt, std::nullopt);
    return plot;
}

}  // namespace vexlor::examples
