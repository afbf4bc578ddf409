// Drawing pieces of the 2D pass that other modules reuse. The pass itself is
// Plot::render_2d (plot.hpp): canvas, grid, the shown traces in handle order
// inside the plot rectangle, then axis lines, labels, titles, colorbar,
// legend, range-slider strip and crosshair readout, all at depth 0 so that
// the drawing order is the stacking order.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "vexlor_core/color.hpp"
#include "vexlor_core/framebuffer.hpp"
#include "vexlor_core/layout2d.hpp"

namespace vexlor_core {

// One error bar of a point: (minus, plus) lengths in data units, both
// non-negative and finite.
using ErrBar = std::pair<double, double>;

// Draws the error bars of the data point (x, y): the y bar and then the x
// bar, each when given, with 1-pixel bars and caps reaching 2s pixels to
// each side of the bar (2 when 2s < 3), in `color` at depth 0. Bar ends are
// mapped with `map` (on a log axis a non-positive end lands on the floor).
void draw_error_bars(Framebuffer& fb, const AxisMap& map, std::optional<ErrBar> x_bar, std::optional<ErrBar> y_bar,
                     std::int32_t s, Rgb color, double x, double y);

}  // namespace vexlor_core
