// The extent of a long 3D point list in one pass without a branch per point:
// compute_meta takes a scatter's, graph's, line's or mesh's points with it.
#pragma once

#include <cstddef>
#include <span>

#include "vexlor_core/trace.hpp"

namespace vexlor_core::detail {

// The extent of a point list and how many points count in it.
struct PointScan {
    ExtentXyz extent;
    std::size_t counted = 0;
};

// Per axis (per_axis true: nodes and markers, where a non-finite coordinate
// leaves only its own axis alone) or per point (false: vertices of lines and
// meshes, where a point counts only when all three coordinates are finite),
// the same extent, bit for bit, as widening by the points one after another
// (scan_points_in_turn). A long list is worked on in pieces on the pool; the
// result does not depend on the thread count.
PointScan scan_points(std::span<const P3> pts, bool per_axis);

// The reference: the points taken one after another.
PointScan scan_points_in_turn(std::span<const P3> pts, bool per_axis);

}  // namespace vexlor_core::detail
