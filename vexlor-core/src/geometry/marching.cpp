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

    const auto position = [&](std::size_t i, std::size_t j, std::size_t k) {
        return P3{origin[0] + static_cast<float>(i) * spacing, origin[1] + static_cast<float>(j) * spacing,
                  origin[2] + static_cast<float>(k) * spacing};
    };

    // Offset of each cube corner from corner 0 in the sample list.
    std::array<std::size_t, 8> corner_offset;
    for (std::size_t c = 0; c < 8; ++c) corner_offset[c] = CORNER[c][0] + nx * (CORNER[c][1] + ny * CORNER[c][2]);

    // First pass: the cube index of every cube (0 for a cube that is skipped)
    // and the exact triangle count, so the mesh is allocated once.
    const std::size_t cx = nx - 1, cy = ny - 1;
    std::vector<std::uint8_t> codes(cx * cy * (nz - 1));
    std::size_t n_triangles = 0;
    for (std::size_t k = 0, at = 0; k + 1 < nz; ++k) {
        for (std::size_t j = 0; j + 1 < ny; ++j) {
            const float* row_start = values.data() + nx * (j + ny * k);
            for (std::size_t i = 0; i + 1 < nx; ++i, ++at) {
                unsigned cube = 0;
                for (std::size_t c = 0; c < 8; ++c) {
                    // A sample equal to the level counts as above it.
                    cube |= static_cast<unsigned>(row_start[i + corner_offset[c]] < iso) << c;
                }
                if (cube == 0 || cube == 255) continue;
                // A NaN corner never sets its bit and an infinite one always
                // lands on one side, so the cubes skipped above need no check.
                bool finite = true;
                for (std::size_t c = 0; c < 8; ++c) finite = finite && std::isfinite(row_start[i + corner_offset[c]]);
                if (!finite) continue;
                codes[at] = static_cast<std::uint8_t>(cube);
                const auto& row = TRI_TABLE[cube];
                for (std::size_t t = 0; t < row.size() && row[t] >= 0; t += 3) ++n_triangles;
            }
        }
    }
    if (n_triangles == 0) return mesh;
    mesh.triangles.reserve(n_triangles);
    // A closed surface has half as many vertices as triangles; open ones a few more.
    mesh.vertices.reserve(n_triangles / 2 + n_triangles / 8 + 16);

    // A crossing edge is known by its start grid point and its axis. Both
    // cubes and edges are visited layer by layer in z, and an edge starting
    // in layer k' is only ever met by the cubes of layers k' - 1 and k', so
    // two layers of (point, axis) -> vertex slots stand in for one map over
    // the whole grid: `lower` for edges starting in layer k, `upper` for k + 1.
    std::vector<std::uint32_t> lower(plane * 3, NO_VERTEX);
    std::vector<std::uint32_t> upper(plane * 3, NO_VERTEX);

    for (std::size_t k = 0, at = 0; k + 1 < nz; ++k) {
        for (std::size_t j = 0; j + 1 < ny; ++j) {
            const float* row_start = values.data() + nx * (j + ny * k);
            for (std::size_t i = 0; i + 1 < nx; ++i, ++at) {
                const unsigned cube = codes[at];
                if (cube == 0) continue;
                std::array<float, 8> sample;
                for (std::size_t c = 0; c < 8; ++c) sample[c] = row_start[i + corner_offset[c]];

                // Every crossing edge gets its vertex, in edge order, before
                // any triangle is read: that fixes the vertex numbering.
                std::array<std::uint32_t, 12> vertex{};
                const unsigned mask = EDGE_TABLE[cube];
                for (unsigned rest = mask; rest != 0; rest &= rest - 1) {
                    const auto e = static_cast<std::size_t>(__builtin_ctz(rest));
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
