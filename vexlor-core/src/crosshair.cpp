// The crosshair readout: guide, markers and readout panel at hover2d.
//
// Placeholder: the readout module replaces this whole file. Until then the
// 2D pass calls this last when hover2d is set and it draws nothing.
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/plot.hpp"

namespace vexlor_core {

void Plot::draw_crosshair(Framebuffer& /*fb*/, const Layout2d& /*layout*/) const {}

}  // namespace vexlor_core
