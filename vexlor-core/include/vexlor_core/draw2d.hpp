// The 2D pass and the pieces of it that others draw on their own. The pass
// draws a plot without 3D traces into a laid-out frame: canvas, grid, the
// shown traces in handle order inside the plot rectangle, then axis lines,
// labels, titles, colorbar, legend, range-slider strip and crosshair
// readout, all at depth 0 so that the drawing order is the stacking order.
// A whole frame comes from render_at (render.hpp); what is public here is
// what a caller needs beyond that: the pass without its last step and that
// step alone (the viewer keeps the chart and redraws only the readout over
// it), the legend (the 3D pass draws it too) and error bars.
//
// Coordinates are frame pixels of the frame the geometry was made for.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "vexlor_core/color.hpp"
#include "vexlor_core/frame_geometry.hpp"
#include "vexlor_core/framebuffer.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/legend.hpp"
#include "vexlor_core/plot.hpp"

namespace vexlor_core {

// One error bar of a point: (minus, plus) lengths in data units, both
// non-negative and finite.
using ErrBar = std::pair<double, double>;

// The 2D pass of the frame `geom` was made for (frame_geometry of this plot
// at fb's intended size), into `fb`, which is reset to that size first.
// Without `crosshair` the last step, the crosshair readout, is left out:
// drawing it afterwards with draw_crosshair gives the full frame.
void render_2d_into(const Plot& plot, Framebuffer& fb, const FrameGeometry& geom, bool crosshair);
// The crosshair readout of the frame `geom` was made for, when hover2d is
// set: guide, markers and the readout panel, placed clear of the geometry's
// legend and the plot's keep-out boxes. Nothing without a readout.
void draw_crosshair(const Plot& plot, Framebuffer& fb, const FrameGeometry& geom);
// Draws a legend laid out by legend_box or legend_box_3d at its text scale
// and `depth`: panel, lit row, swatches and texts, faded rows for muted
// series and hidden entries. Nothing for none.
void draw_legend(const Plot& plot, Framebuffer& fb, const std::optional<LegendBox>& box, float depth);

// Draws the error bars of the data point (x, y): the y bar and then the x
// bar, each when given, with 1-pixel bars and caps reaching 2s pixels to
// each side of the bar (2 when 2s < 3), in `color` at depth 0. Bar ends are
// mapped with `map` (on a log axis a non-positive end lands on the floor).
void draw_error_bars(Framebuffer& fb, const AxisMap& map, std::optional<ErrBar> x_bar, std::optional<ErrBar> y_bar,
                     std::int32_t s, Rgb color, double x, double y);

}  // namespace vexlor_core
