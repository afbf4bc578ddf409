// The frame entry: the one road from a plot to pixels. A plot with at least
// one trace and no 3D trace (hidden ones count) takes the 2D pass
// (draw2d.hpp); a plot with a 3D trace, and a plot with no trace at all,
// takes the 3D scene pass (scene3d.hpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "vexlor_core/framebuffer.hpp"
#include "vexlor_core/plot.hpp"

namespace vexlor_core {

// Rasterises the plot into `fb`, which is first reset to a w x h frame
// (0 taken as 1), so a caller that keeps one framebuffer reuses its pixel
// storage frame after frame. `scale` is this frame's resolution relative to
// the full-resolution frame (1.0 for a full-resolution frame); it only moves
// the 3D pan, while a 2D frame is laid out for the size it is given. A
// `legend_grid` above 0 puts the legend's rows on bands of that many pixel
// rows (frame_geometry, layout2d.hpp) in a full-resolution frame; a reduced
// frame (scale below 1) ignores it. Reads the plot only, so several frames
// of one plot may be drawn at once.
void render_at(const Plot& plot, Framebuffer& fb, std::size_t w, std::size_t h, double scale,
               std::int32_t legend_grid = 0);

}  // namespace vexlor_core
