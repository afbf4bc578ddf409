// The view settings and pointer operations of the Python front end, with
// their word tables and messages: bar mode, x epoch, categories, colorways,
// camera-control words, element picking, the crosshair update, the x window
// and the range-slider part words.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexlor_bind/helpers.hpp"
#include "vexlor_core/enums.hpp"
#include "vexlor_core/frame_geometry.hpp"
#include "vexlor_core/plot.hpp"

namespace vexlor_bind {

// "overlay", "group" or "stack"; true when the stored mode changed.
std::expected<bool, BindError> set_barmode(vexlor_core::Plot& plot, std::string_view word);
// A present epoch must be finite; true when the stored epoch changed.
std::expected<bool, BindError> set_x_epoch(vexlor_core::Plot& plot, std::optional<double> epoch);
// Names the categories of axis "x" or "y" (an empty list clears them); true
// when the stored names changed. Nothing is stored on error.
std::expected<bool, BindError> set_categories(vexlor_core::Plot& plot, std::string_view axis,
                                              std::vector<std::string> names);
// The built-in colorway "vexlor", "muted" or "vivid" (eight colours).
std::expected<std::vector<vexlor_core::Rgb>, BindError> colorway(std::string_view name);
// A colorway needs at least one colour.
std::expected<void, BindError> check_colorway(std::span<const vexlor_core::Rgb> colors);
// A camera-control word ("yaw", "pitch", "pan_x", "pan_y", "zoom", "off"),
// optionally prefixed with "-" to invert the axis.
std::expected<vexlor_core::ControlBinding, BindError> parse_camera_control(std::string_view word);
// A node within node_radius, else an edge within edge_radius (default: three
// quarters of node_radius), at pixel (px, py) of the frame `geom` describes.
std::optional<vexlor_core::Element> pick_element_px(const vexlor_core::Plot& plot,
                                                    const vexlor_core::FrameGeometry& geom, float px, float py,
                                                    float node_radius, std::optional<float> edge_radius);
// Moves the crosshair to pixel column px (none clears it); true when the
// sample it snaps to in the frame `geom` describes changed.
bool set_hover2d_snapped(vexlor_core::Plot& plot, const vexlor_core::FrameGeometry& geom, std::optional<float> px);
// Sets (finite lo < hi, in x values) or clears the x window; true when it
// changed.
std::expected<bool, BindError> set_x_window(vexlor_core::Plot& plot, std::optional<std::pair<double, double>> window);
// "left", "right", "window" or "track".
std::expected<vexlor_core::SliderPart, BindError> range_hit_from_parts(std::string_view word);

}  // namespace vexlor_bind
