// The scatter scene: three clusters of points spinning in 3D.
#include <fmt/format.h>

#include "vexlor/examples.hpp"

namespace vexlor::examples {

namespace {

// The cluster's legend letter, its centre, and the scale that multiplies each axis's bell sample
// around that centre.
struct Cluster {
    char letter;
    vexlor_core::P3 centre;
    float spread;
};

constexpr std::array<Cluster, 3> CLUSTERS = {{
    {'A', {-0.45f, -0.2f, 0.35f}, 0.34f},
    {'B', {0.4f, 0.3f, -0.25f}, 0.30f},
    {'C', {0.05f, -0.45f, -0.45f}, 0.26f},
}};

constexpr std::size_t POINTS_PER_CLUSTER = 85;

}  // namespace

vexlor_core::Plot build_scatter() {
    vexlor_core::Plot plot;
    Rng rng(230607);  // one stream for all three clusters, in order
    // Clusters draw from the one stream in array order, so reordering CLUSTERS moves every point
    // as well as the trace order.
    for (const Cluster& cluster : CLUSTERS) {
        std::vector<vexlor_core::P3> points;
        points.reserve(POINTS_PER_CLUSTER);
        for (std::size_t i = 0; i < POINTS_PER_CLUSTER; ++i) {
            vexlor_core::P3 p{};
            // Each coordinate is centre plus spread times a fresh sample, drawn x, then y, then z;
            // cluster A's x is -0.45 + 0.34 × sample.
            for (std::size_t axis = 0; axis < 3; ++axis) p[axis] = cluster.centre[axis] + cluster.spread * rng.bell();
            points.push_back(p);
        }
        const vexlor_core::Rgb color = plot.resolve_color(std::nullopt);
        plot.add_scatter3d(std::move(points), color, 2.5f, fmt::format("Cluster {}", cluster.letter));
    }
    return plot;
}

}  // namespace vexlor::examples
