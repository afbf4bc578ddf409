// The geometry of one full-resolution frame, computed once and shared by the
// frame's drawing, its hit tests and the view operations.
#include "vexlor_core/frame_geometry.hpp"

#include <algorithm>
#include <cstdint>

#include "vexlor_core/plot.hpp"

namespace vexlor_core {

std::optional<LegendBox> Plot::legend_box_3d(std::size_t w, std::size_t h) const {
    const auto s = static_cast<std::int32_t>(text_scale_2d(h));
    // The frame is at least one pixel wide, whatever width it is asked for.
    const auto right = static_cast<std::int32_t>(std::clamp<std::size_t>(w, 1, INT32_MAX)) - 1;
    return legend_box(0, right, 0, s, true);
}

FrameGeometry Plot::frame_geometry(std::size_t w, std::size_t h) const {
    FrameGeometry g;
    g.width = w;
    g.height = h;
    g.frame_3d = drawn_3d();
    // A plot without traces is drawn by the 3D pass, but its view operations
    // and hit tests still work on the 2D layout.
    if (!is_3d()) g.layout = layout_2d(w, h);
    if (g.frame_3d) {
        g.legend = legend_box_3d(w, h);
    } else {
        g.legend = legend_box(g.layout.x0, g.layout.x1, g.layout.y0, static_cast<std::int32_t>(g.layout.scale), false);
    }
    return g;
}

}  // namespace vexlor_core
