// Frame entry: the one road from a plot to pixels.
#include "vexlor_core/render.hpp"

#include "scene3d/render3d_detail.hpp"
#include "vexlor_core/draw2d.hpp"
#include "vexlor_core/frame_geometry.hpp"
#include "vexlor_core/layout2d.hpp"

namespace vexlor_core {

void render_at(const Plot& plot, Framebuffer& fb, std::size_t w, std::size_t h, double scale,
               std::int32_t legend_grid) {
    if (plot.takes_3d_pass()) {
        detail::render_3d_into(plot, fb, w, h, scale, scale == 1.0 ? legend_grid : 0);
    } else {
        render_2d_into(plot, fb, frame_geometry(plot, w, h, legend_grid), true);
    }
}

}  // namespace vexlor_core
