// Placeholder for the 2D pass until the 2D frame lands: a blank frame of the
// requested size, so that 2D plots route correctly through render_at.
#include "vexlor_core/plot.hpp"

namespace vexlor_core {

Framebuffer Plot::render_2d(std::size_t w, std::size_t h) const { return Framebuffer(w, h); }

}  // namespace vexlor_core
