// Growing and restyling series after they were added: appending points or
// observations, error bars and per-point styles, with the messages the
// Python module shows.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vexlor_bind/helpers.hpp"
#include "vexlor_core/plot.hpp"

namespace vexlor_bind {

// Appends values to a trace: (x, y, z) points to a 3D scatter or line (zs
// needed; up to the shortest of the three lists), xs and ys to a 2D
// scatter, line, step or bar series (zs refused; lengths may differ). The
// series' origins follow its whole list as one call of all its values would
// choose them (Plot::extend_xy_f64, extend_pts_f64). Structural kinds (graphs, surfaces,
// meshes, boxes, heatmaps, histograms) are refused with a message saying
// why; "unknown trace handle {handle}" for a bad handle. On any error, and
// should storing throw, the plot is as it was.
std::expected<void, BindError> extend(vexlor_core::Plot& plot, std::size_t handle, std::span<const double> xs,
                                      std::span<const double> ys, std::optional<std::span<const double>> zs);

// Appends observations (values, one batch) to a histogram; its bins are
// solved again.
std::expected<void, BindError> extend_values(vexlor_core::Plot& plot, std::size_t handle,
                                             std::span<const double> values);

// No bars for an empty plus list; else bars with that plus and the minus
// list, or symmetric bars when minus is empty.
std::optional<vexlor_core::ErrBars> error_bars(std::vector<float> plus, std::vector<float> minus);

// Replaces both axes' bars of a 2D scatter or line series.
std::expected<void, BindError> set_error_bars(vexlor_core::Plot& plot, std::size_t handle,
                                              std::optional<vexlor_core::ErrBars> x,
                                              std::optional<vexlor_core::ErrBars> y);

// One shape per word ("disc", "ring", "square", "triangle", "diamond",
// "diamond-open", "dot", "star"); the first other word is an error.
std::expected<std::vector<vexlor_core::Shape>, BindError> parse_shapes(std::span<const std::string> words);
std::expected<std::vector<vexlor_core::Shape>, BindError> parse_shapes(std::span<const std::string_view> words);

// Replaces the per-point colours, sizes and shapes of a 2D scatter (an empty
// list removes that channel).
std::expected<void, BindError> set_point_styles(vexlor_core::Plot& plot, std::size_t handle,
                                                std::vector<vexlor_core::Rgb> colors, std::vector<float> sizes,
                                                std::span<const std::string> shape_words);

}  // namespace vexlor_bind
