// The geometry of one full-resolution frame of a plot: for a 2D frame the
// laid-out plot area (Layout2d, with its range-slider strip), and for either
// kind of frame the legend's panel and rows. It is a pure function of the
// plot and the frame size (frame_geometry, layout2d.hpp), so a front end
// computes it once per change of the plot and size and hands the same value
// to drawing, picking and the view operations; one pixel then means the same
// data value in all of them.
//
// A geometry describes the plot as it was when it was made: it is valid only
// while the plot is unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/legend.hpp"

namespace vexlor_core {

struct FrameGeometry {
    std::size_t width = 1;  // frame pixels, as given (0 is kept; the frame itself is at least 1)
    std::size_t height = 1;
    bool frame_3d = false;            // drawn by the 3D scene pass: a 3D trace, or no trace at all
    std::int32_t legend_grid = 0;     // the legend's rows lie on bands this many pixels high (0: off the grid)
    Layout2d layout;                  // the 2D frame's layout; left at its default for a 3D frame
    std::optional<LegendBox> legend;  // the legend the frame draws, none without one
};

}  // namespace vexlor_core
