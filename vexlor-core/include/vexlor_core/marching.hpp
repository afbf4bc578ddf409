// Marching cubes: the iso-surface of a scalar field sampled on a regular 3D
// grid, as an indexed triangle mesh whose vertices are shared between the
// cubes that meet on an edge. Works in f32; pure.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "vexlor_core/mesh.hpp"
#include "vexlor_core/trace.hpp"

namespace vexlor_core::marching {

// The classic published tables. Bit c of a cube index is set when corner c
// lies below the level; corner c sits at the cube's (0, 0, 0) plus
// (0,0,0) (1,0,0) (1,1,0) (0,1,0) (0,0,1) (1,0,1) (1,1,1) (0,1,1).
// EDGE_TABLE[index]: bit e set when cube edge e crosses the level.
// TRI_TABLE[index]: up to five triangles as triples of edge numbers, ended by -1.
extern const std::array<std::uint16_t, 256> EDGE_TABLE;
extern const std::array<std::array<std::int8_t, 16>, 256> TRI_TABLE;

// The surface where the field crosses `iso`. The sample of grid point (i, j, k)
// is values[i + nx * (j + ny * k)]; the point lies at origin + (i, j, k) *
// spacing. A sample equal to iso counts as above it; cubes with a non-finite
// sample are skipped. Empty when an axis has fewer than 2 points, values holds
// fewer than nx * ny * nz samples (or that product overflows), or nothing
// crosses the level.
Mesh marching_cubes(std::span<const float> values, std::size_t nx, std::size_t ny, std::size_t nz, float spacing,
                    float iso, P3 origin);

}  // namespace vexlor_core::marching
