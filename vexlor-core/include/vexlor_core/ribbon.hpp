// Ribbons and tubes: a Catmull-Rom spline smooths a 3D polyline, and a round
// tube or a flat band is swept along the smoothed path with frames that follow
// it without twisting. All arithmetic is f32; the functions keep no state.
// A caller smooths first and then sweeps the smoothed path.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "vexlor_core/mesh.hpp"
#include "vexlor_core/trace.hpp"

namespace vexlor_core::ribbon {

// The uniform Catmull-Rom spline (tension 0.5) through `points`, n samples per
// segment (u = 0, 1/n, ...), end points standing in for their missing outer
// neighbours, followed by the last point: (count - 1) * n + 1 points that pass
// through every input point. Fewer than 2 points or n = 0: a copy of the input.
std::vector<P3> catmull_rom(std::span<const P3> points, std::size_t n);

// A closed tube: one ring of max(sides, 3) points around each path point with
// radius radii[min(i, last)], capped at both ends. A path of fewer than 2
// points or no radii gives an empty mesh.
Mesh tube(std::span<const P3> path, std::span<const float> radii, std::size_t sides);

// A flat band closed into a thin box: at point i a rectangle of full width
// widths[min(i, last)] across the band and full thickness `thickness` along
// the part of guides[i] perpendicular to the path (the transported normal
// where there is no guide or it runs along the path). A path of fewer than 2
// points or no widths gives an empty mesh.
Mesh ribbon(std::span<const P3> path, std::span<const P3> guides, std::span<const float> widths, float thickness);

// Unit tangent per path point from its two neighbours (central difference;
// one-sided at the ends). A zero difference keeps the previous tangent, and
// the first point falls back to (1, 0, 0).
std::vector<P3> tangents(std::span<const P3> path);

// A unit normal per tangent, carried along by the smallest rotation from each
// tangent to the next, so the frames do not twist. Empty input: empty result.
std::vector<P3> transport(std::span<const P3> tangents);

// Joins rings of equal length m into a closed mesh: the ring points in order,
// then the centroids of the first and last ring; two triangles per side
// between consecutive rings and a fan around each centroid: R * m + 2
// vertices, 2 * m * R triangles. No rings, empty rings or rings of differing
// length give an empty mesh.
Mesh stitch(std::span<const std::vector<P3>> rings);

}  // namespace vexlor_core::ribbon
