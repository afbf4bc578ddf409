#include "vexlor_core/marching.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>
#include <vector>

namespace vexlor_core::marching {

namespace {

// Corner c of a cube sits at its (i, j, k) plus this offset.
constexpr std::array<std::array<std::size_t, 3>, 8> CORNER = {{
    {0, 0, 0},
    {1, 0, 0},
    {1, 1, 0},
    {0, 1, 0},
    {0, 0, 1},
    {1, 0, 1},
    {1, 1, 1},
    {0, 1, 1},
}};

// Edge e runs from corner EDGE_START[e] one step along axis EDGE_AXIS[e], to
// corner EDGE_END[e].
constexpr std::array<std::size_t, 12> EDGE_START = {0, 1, 3, 0, 4, 5, 7, 4, 0, 1, 2, 3};
constexpr std::array<std::size_t, 12> EDGE_END = {1, 2, 2, 3, 5, 6, 6, 7, 4, 5, 6, 7};
constexpr std::array<std::size_t, 12> EDGE_AXIS = {0, 1, 0, 1, 0, 1, 0, 1, 2, 2, 2, 2};

constexpr std::uint32_t NO_VERTEX = std::numeric_limits<std::uint32_t>::max();

}  // namespace

Mesh marching_cubes(std::span<const float> values, std::size_t nx, std::size_t ny, std::size_t nz, float spacing,
                    float iso, P3 origin) {
    Mesh mesh;
    std::size_t plane = 0, total = 0;
    if (nx < 2 || ny < 2 || nz < 2) return mesh;
    if (__builtin_mul_overflow(nx, ny, &plane) || __builtin_mul_overflow(plane, nz, &total)) return mesh;
    if (values.size() < total) return mesh;

    // A crossing edge is known by its start grid point and its axis. Both
    // cubes and edges are visited layer by layer in z, and an edge starting
    // in layer k' is only ever met by the cubes of layers k' - 1 and k', so
    // two layers of (point, axis) -> vertex slots stand in for one map over
    // the whole grid: `lower` for edges starting in layer k, `upper` for k + 1.
    std::vector<std::uint32_t> lower(plane * 3, NO_VERTEX);
    std::vector<std::uint32_t> upper(plane * 3, NO_VERTEX);

    const auto position = [&](std::size_t i, std::size_t j, std::size_t k) {
        return P3{origin[0] + static_cast<float>(i) * spacing, origin[1] + static_cast<float>(j) * spacing,
                  origin[2] + static_cast<float>(k) * spacing};
    };

    for (std::size_t k = 0; k + 1 < nz; ++k) {
        for (std::size_t j = 0; j + 1 < ny; ++j) {
            for (std::size_t i = 0; i + 1 < nx; ++i) {
                std::array<float, 8> sample;
                unsigned cube = 0;
                bool finite = true;
                for (std::size_t c = 0; c < 8; ++c) {
                    const std::size_t at = (i + CORNER[c][0]) + nx * ((j + CORNER[c][1]) + ny * (k + CORNER[c][2]));
                    sample[c] = values[at];
                    finite = finite && std::isfinite(sample[c]);
                    // A sample equal to the level counts as above it.
                    if (sample[c] < iso) cube |= 1u << c;
                }
                if (cube == 0 || cube == 255 || !finite) continue;

                // Every crossing edge gets its vertex, in edge order, before
                // any triangle is read: that fixes the vertex numbering.
                std::array<std::uint32_t, 12> vertex{};
                const unsigned mask = EDGE_TABLE[cube];
                for (std::size_t e = 0; e < 12; ++e) {
                    if (!(mask & (1u << e))) continue;
                    const auto& s = CORNER[EDGE_START[e]];
                    const std::size_t axis = EDGE_AXIS[e];
                    const std::size_t si = i + s[0], sj = j + s[1];
                    std::uint32_t& slot = (s[2] == 0 ? lower : upper)[(si + nx * sj) * 3 + axis];
                    if (slot == NO_VERTEX) {
                        const float a = sample[EDGE_START[e]];
                        const float b = sample[EDGE_END[e]];
                        const float mu = std::fabs(b - a) > 1e-20f ? (iso - a) / (b - a) : 0.5f;
                        const auto& t = CORNER[EDGE_END[e]];
                        const P3 p0 = position(si, sj, k + s[2]);
                        const P3 p1 = position(i + t[0], j + t[1], k + t[2]);
                        // Indices are u32; a mesh past that cannot be described.
                        if (mesh.vertices.size() >= NO_VERTEX) throw std::bad_alloc();
                        slot = static_cast<std::uint32_t>(mesh.vertices.size());
                        mesh.vertices.push_back(
                            {p0[0] + mu * (p1[0] - p0[0]), p0[1] + mu * (p1[1] - p0[1]), p0[2] + mu * (p1[2] - p0[2])});
                    }
                    vertex[e] = slot;
                }

                const auto& row = TRI_TABLE[cube];
                for (std::size_t t = 0; t + 2 < row.size() && row[t] >= 0; t += 3) {
                    mesh.triangles.push_back({vertex[static_cast<std::size_t>(row[t])],
                                              vertex[static_cast<std::size_t>(row[t + 1])],
                                              vertex[static_cast<std::size_t>(row[t + 2])]});
                }
            }
        }
        std::swap(lower, upper);
        std::fill(upper.begin(), upper.end(), NO_VERTEX);
    }
    return mesh;
}

}  // namespace vexlor_core::marching
