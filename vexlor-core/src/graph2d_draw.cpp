// 2D graph drawing: edges, arrowheads, node bodies, labels and highlights.
//
// Placeholder: the graph module replaces this whole file. Until then the 2D
// pass calls this at the trace's place in the handle order and it draws
// nothing.
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/plot.hpp"

namespace vexlor_core {

void Plot::draw_graph2d(Framebuffer& /*fb*/, std::size_t /*handle*/, const Layout2d& /*layout*/) const {}

}  // namespace vexlor_core
