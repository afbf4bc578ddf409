// Bars, boxes, histograms and bands of the 2D pass.
//
// Placeholder: these kinds are drawn by the filled-kinds module, which
// replaces this whole file. Until then the pass calls these at each trace's
// place in the handle order and they draw nothing.
#include "render2d_detail.hpp"

namespace vexlor_core::detail {

void draw_bar2d(const Bar2d& /*t*/, const SeriesFrame& /*f*/) {}
void draw_box2d(const Box2d& /*t*/, const SeriesFrame& /*f*/) {}
void draw_histogram2d(const Histogram2d& /*t*/, const SeriesFrame& /*f*/) {}
void draw_band2d(const Band2d& /*t*/, const SeriesFrame& /*f*/) {}

}  // namespace vexlor_core::detail
