// View operations: how a front end changes what a plot shows without
// touching its data. The operations themselves are Plot members (plot.hpp):
// Camera::rotate and Camera::zoom_by, Plot::apply_drag and Plot::spin, the
// x-window operations pan_x_window, zoom_x_window, jump_x_window,
// shift_x_window and drag_x_window (frame pixels of the full-resolution
// frame, each returning whether the stored window changed), and
// Plot::range_slider_hit. This header holds the drag calibration and the
// limits they share.
#pragma once

namespace vexlor_core {

// Pitch is kept within [-PITCH_LIMIT, PITCH_LIMIT] radians so the camera never flips.
inline constexpr double PITCH_LIMIT = 1.55;
// Camera zoom is kept within [ZOOM_MIN, ZOOM_MAX].
inline constexpr double ZOOM_MIN = 0.05;
inline constexpr double ZOOM_MAX = 50.0;

// Calibration of one drag: what one pointer unit (a cell, a pixel) is worth.
// Passed by reference, never stored.
struct DragScales {
    double rotate = 0.0;  // radians of yaw or pitch per pointer unit
    double pan_x = 0.0;   // camera pan (frame pixels) per pointer unit, horizontal
    double pan_y = 0.0;   // camera pan (frame pixels) per pointer unit, vertical
    double zoom = 0.0;    // natural-log zoom per pointer unit
};

// The calibration Plot::spin drives apply_drag with: rotation only.
inline constexpr DragScales SPIN_SCALES{1.0, 0.0, 0.0, 0.0};

}  // namespace vexlor_core
