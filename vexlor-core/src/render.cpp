// Frame entry: the one road from a plot to pixels. A plot with at least one
// trace and no 3D trace (hidden ones count) takes the 2D pass; a plot with a
// 3D trace, and a plot with no trace at all, takes the 3D scene pass.
#include "scene3d/render3d_detail.hpp"
#include "vexlor_core/draw2d.hpp"
#include "vexlor_core/frame_geometry.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/plot.hpp"

namespace vexlor_core {

Framebuffer Plot::render(std::size_t w, std::size_t h) const { return render_at(w, h, 1.0); }

Framebuffer Plot::render_at(std::size_t w, std::size_t h, double scale) const {
    Framebuffer fb(w, h);
    render_into(fb, w, h, scale);
    return fb;
}

void Plot::render_into(Framebuffer& fb, std::size_t w, std::size_t h, double scale) const {
    // The 2D layout is computed for the frame it is given; the scale only
    // matters to the 3D pass, where it scales the pan.
    if (drawn_3d()) {
        detail::render_3d_into(*this, fb, w, h, scale);
    } else {
        render_2d_into(*this, fb, frame_geometry(*this, w, h), true);
    }
}

}  // namespace vexlor_core
