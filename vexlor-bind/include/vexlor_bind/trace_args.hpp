// Keyword parsers and list flatteners for the arguments of the Python
// module's series methods: axis, orientation, step mode and colormap words,
// the histogram binning rule, box groups and value grids. Each returns its
// value or a BindError (kind Argument) whose message is what the user sees;
// words are matched exactly and case-sensitively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vexlor_bind/helpers.hpp"
#include "vexlor_core/color.hpp"
#include "vexlor_core/enums.hpp"
#include "vexlor_core/trace.hpp"

namespace vexlor_bind {

// "y", "y2" or "y3"; else: axis must be 'y', 'y2' or 'y3', got "{word}".
std::expected<vexlor_core::YAxis, BindError> parse_axis(std::string_view word);

// "vertical"/"v" or "horizontal"/"h"; else: unknown orientation "{word}";
// expected one of: vertical, horizontal.
std::expected<vexlor_core::Orientation, BindError> parse_orient(std::string_view word);

// "linear", "pre", "post" or "mid"; else: unknown step mode "{word}";
// expected one of: linear, pre, post, mid.
std::expected<vexlor_core::StepMode, BindError> parse_interp(std::string_view word);

// "viridis" or "plasma"; no word gives no colormap (a solid colour); else:
// unknown colormap "{word}"; expected one of viridis, plasma, or None for a
// solid color.
std::expected<std::optional<vexlor_core::Colormap>, BindError> parse_colormap(std::optional<std::string_view> word);

// Count(bins), Width(bin_width) or Auto when neither is given. Both given,
// bins = 0, or a bin width that is not a positive finite number are errors.
std::expected<vexlor_core::Bins, BindError> parse_bins(std::optional<std::uint64_t> bins,
                                                       std::optional<double> bin_width);

// The groups of a box plot as one flat sample list and, per group, the index
// of its first sample (empty groups allowed). No group at all is an error.
struct BoxGroups {
    std::vector<float> samples;
    std::vector<std::uint32_t> group_starts;
};
std::expected<BoxGroups, BindError> flatten_box_groups(std::span<const std::vector<float>> groups);

// The rows of an nx x ny grid (ny rows of nx values each) concatenated row
// by row; any other shape is an error naming the first four row lengths.
std::expected<std::vector<float>, BindError> flatten_surface_grid(std::size_t nx, std::size_t ny,
                                                                  std::span<const std::vector<float>> rows);

}  // namespace vexlor_bind
