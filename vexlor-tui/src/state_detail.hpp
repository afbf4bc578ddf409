// Shared by the viewer state and its input handling: where a pointer cell
// lies relative to the widget, in cells and in full-resolution frame pixels.
#pragma once

#include <cstdint>

#include "vexlor_term/policy.hpp"
#include "vexlor_tui/state.hpp"

namespace vexlor_tui::state::detail {

struct Pointer {
    bool inside = false;  // the cell lies in the widget's area
    // Frame size of the area at full resolution and the cell's centre pixel;
    // a cell left of or above the area counts as its first column or row.
    vexlor_term::policy::PixelGeometry geometry;
};

Pointer pointer_at(const PlotState& state, std::uint16_t column, std::uint16_t row);

}  // namespace vexlor_tui::state::detail
