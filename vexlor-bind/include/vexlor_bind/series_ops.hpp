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

// (xs[i], ys[i], zs[i]) up to the shortest of the three lists.
std::vector<vexlor_core::P3> zip3(std::span<const float> xs, std::span<const float> ys, std::span<const float> zs);

// Appends to a trace: (x, y, z) points to a 3D scatter or line (zs needed),
// xs and ys to a 2D scatter, line, step or bar series (zs refused; lengths
// may differ). Structural kinds (graphs, surfaces, meshes, boxes, heatmaps,
// histograms) are refused with a message saying why; "unknown trace handle
// {handle}" for a bad handle.
std::expected<void, BindError> extend(vexlor_core::Plot& plot, std::size_t handle, std::span<const float> xs,
                                      std::span<const float> ys, std::optional<std::span<const float>> zs);

// Appends observations to a histogram (bins are solved again).
std::expected<void, BindError> extend_values(vexlor_core::Plot& plot, std::size_t handle,
                                             std::span<const float> values);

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
