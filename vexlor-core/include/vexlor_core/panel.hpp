// The anti-aliased rounded rectangle shared by the legend, the 2D graph node
// bodies and the crosshair readout panel.
#pragma once

#include <cstdint>

#include "vexlor_core/color.hpp"
#include "vexlor_core/framebuffer.hpp"

namespace vexlor_core {

// Fills the rectangle spanned by two corners (either order, bounds inclusive,
// frame pixels) with corners rounded by `radius` (clamped to half the shorter
// side; NaN counts as 0), a border band `border_width` pixels wide inside the
// edge in `border_color`, and edges blended by coverage over what is already
// drawn. Over undrawn pixels an edge pixel is written when at least half
// covered. Pixels obey the frame, the clip rectangle and the depth test.
void rounded_panel(Framebuffer& fb, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, Rgb fill,
                   float radius, float border_width, float depth, Rgb border_color);

}  // namespace vexlor_core
