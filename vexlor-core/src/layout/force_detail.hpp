// The force step on explicit state, shared by ForceLayout and its tests.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "vexlor_core/force.hpp"

namespace vexlor_core::layout::detail {

// One tick on `positions` with ideal distance k; cools `temperature` and
// returns the mean displacement. No positions: returns 0 and changes nothing.
float force_step(std::vector<std::array<float, 3>>& positions, std::span<const ForceLayout::Edge> edges, float k,
                 float& temperature);

}  // namespace vexlor_core::layout::detail
