// Frame entry. (The 2D and 3D passes are routed here once they exist.)
#include "vexlor_core/plot.hpp"

namespace vexlor_core {

Framebuffer Plot::render(std::size_t w, std::size_t h) const { return render_at(w, h, 1.0); }

Framebuffer Plot::render_at(std::size_t w, std::size_t h, double /*scale*/) const { return Framebuffer(w, h); }

}  // namespace vexlor_core
