// The 3D scene pass as a whole, for the frame entry (render.cpp); its parts
// are public in scene3d.hpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vexlor_core/framebuffer.hpp"
#include "vexlor_core/plot.hpp"

namespace vexlor_core::detail {

// The 3D scene pass into `fb`, reset to w x h first: canvas, box, every
// shown 3D trace in handle order, the floor under surfaces, highlights and
// the legend in front. `scale` is the frame's resolution relative to the
// full-size frame (it scales the pan). The legend's rows lie on a grid of
// `legend_grid` pixel rows when that is above 0 (legend_box_3d). Also draws
// a plot without traces.
void render_3d_into(const Plot& plot, Framebuffer& fb, std::size_t w, std::size_t h, double scale,
                    std::int32_t legend_grid = 0);

}  // namespace vexlor_core::detail
