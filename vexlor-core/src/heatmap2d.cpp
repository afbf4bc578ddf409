// Heatmaps and the colorbar of the 2D pass.
//
// Placeholder: the heatmap module replaces this whole file. Until then the
// pass calls these at their places (a heatmap trace in the handle order, the
// colorbar after the titles) and they draw nothing.
#include "render2d_detail.hpp"

namespace vexlor_core::detail {

void draw_heatmap2d(const Heatmap2d& /*t*/, const SeriesFrame& /*f*/) {}
void draw_colorbar(const Plot& /*plot*/, Framebuffer& /*fb*/, const Layout2d& /*layout*/) {}

}  // namespace vexlor_core::detail
