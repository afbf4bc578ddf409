// The geometry of one full-resolution frame, computed once and shared by the
// frame's drawing, its hit tests and the view operations.
#include "vexlor_core/frame_geometry.hpp"

#include <algorithm>
#include <cstdint>

#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/plot.hpp"

namespace vexlor_core {

FrameGeometry frame_geometry(const Plot& plot, std::size_t w, std::size_t h, std::int32_t legend_grid) {
    FrameGeometry g;
    g.width = w;
    g.height = h;
    g.frame_3d = plot.takes_3d_pass();
    g.legend_grid = std::max(legend_grid, 0);
    // A plot without traces is drawn by the 3D pass, but its view operations
    // and hit tests still work on the 2D layout.
    if (!plot.is_3d()) g.layout = layout_2d(plot, w, h);
    if (g.frame_3d) {
        g.legend = legend_box_3d(plot, w, h, g.legend_grid);
    } else {
        const Layout2d& l = g.layout;
        g.legend = legend_box(plot, LegendArea{.x0 = l.x0,
                                               .x1 = l.x1,
                                               .y0 = l.y0,
                                               .y1 = l.y1,
                                               .scale = static_cast<std::int32_t>(l.scale),
                                               .row_grid = g.legend_grid});
    }
    return g;
}

}  // namespace vexlor_core
