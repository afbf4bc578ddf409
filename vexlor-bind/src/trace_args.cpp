/*
 * Validates the keyword and numeric arguments used to build traces, and reshapes nested sample
 * lists into the flat buffers the core takes. Keyword parsers call parse_keyword and add an error
 * that lists the accepted words. parse_bins chooses between count, width and automatic binning.
 * Box groups become one sample array with 32-bit group starts, and a surface grid given as rows
 * becomes one row-major array once its shape is checked.
 */
#include "vexlor_bind/trace_args.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "vexlor_core/big_buffer.hpp"
#include "vexlor_core/numeric.hpp"

namespace vexlor_bind {

namespace {

template <class E>
std::optional<E> keyword(std::string_view word) {
    return vexlor_core::parse_keyword<E>(word);
}

}  // namespace

std::expected<vexlor_core::YAxis, BindError> parse_axis(std::string_view word) {
    if (const auto v = keyword<vexlor_core::YAxis>(word)) return *v;
    return std::unexpected(BindError::argument(fmt::format("axis must be 'y', 'y2' or 'y3', got {}", quote(word))));
}

std::expected<vexlor_core::Orientation, BindError> parse_orient(std::string_view word) {
    if (const auto v = keyword<vexlor_core::Orientation>(word)) return *v;
    return std::unexpected(
        BindError::argument(fmt::format("unknown orientation {}; expected one of: vertical, horizontal", quote(word))));
}

std::expected<vexlor_core::StepMode, BindError> parse_interp(std::string_view word) {
    if (const auto v = keyword<vexlor_core::StepMode>(word)) return *v;
    return std::unexpected(
        BindError::argument(fmt::format("unknown step mode {}; expected one of: linear, pre, post, mid", quote(word))));
}

// An absent word is a success with no colormap, meaning a solid color; only a given but unknown
// word fails.
std::expected<std::optional<vexlor_core::Colormap>, BindError> parse_colormap(std::optional<std::string_view> word) {
    if (!word) return std::optional<vexlor_core::Colormap>{};
    if (const auto v = keyword<vexlor_core::Colormap>(*word)) return std::optional<vexlor_core::Colormap>{*v};
    return std::unexpected(BindError::argument(
        fmt::format("unknown colormap {}; expected one of viridis, plasma, or None for a solid color", quote(*word))));
}

std::expected<vexlor_core::Bins, BindError> parse_bins(std::optional<std::uint64_t> bins,
                                                       std::optional<double> bin_width) {
    // Giving both is refused even when each alone is valid; giving neither falls through to
    // automatic bins.
    if (bins && bin_width) return std::unexpected(BindError::argument("give bins or bin_width, not both"));
    if (bins) {
        if (*bins == 0) return std::unexpected(BindError::argument("bins must be at least 1"));
        // The engine caps the count far below this; a count past size_t keeps
        // asking for the most bins rather than wrapping.
        const auto n =
            static_cast<std::size_t>(std::min<std::uint64_t>(*bins, std::numeric_limits<std::size_t>::max()));
        return vexlor_core::Bins::with_count(n);
    }
    if (bin_width) {
        const double w = *bin_width;
        // NaN, infinities, zero and negative widths are all refused.
        if (!(std::isfinite(w) && w > 0.0))
            return std::unexpected(BindError::argument(
                fmt::format("bin_width must be a positive number, got {}", vexlor_core::plain_number(w))));
        return vexlor_core::Bins::with_width(w);
    }
    return vexlor_core::Bins::automatic();
}

std::expected<BoxGroups, BindError> flatten_box_groups(std::span<const std::vector<float>> groups) {
    // Only an empty list of groups is refused. An empty group inside it is kept and shares its
    // start with the next group.
    if (groups.empty()) return std::unexpected(BindError::argument("a box plot needs at least one group of values"));
    std::size_t total = 0;
    for (const auto& g : groups) total += g.size();
    // Start offsets are 32-bit: refuse rather than wrap them.
    if (total > std::numeric_limits<std::uint32_t>::max())
        return std::unexpected(BindError::argument(fmt::format("a box plot holds at most {} samples in all, got {}",
                                                               std::numeric_limits<std::uint32_t>::max(), total)));
    BoxGroups out;
    vexlor_core::reserve_big(out.samples, total);  // millions of samples: on huge pages
    out.group_starts.reserve(groups.size());
    for (const auto& g : groups) {
        // Groups of 3, 1 and 2 samples give starts 0, 3, 4 over 6 samples.
        out.group_starts.push_back(static_cast<std::uint32_t>(out.samples.size()));
        out.samples.insert(out.samples.end(), g.begin(), g.end());
    }
    return out;
}

std::expected<std::vector<float>, BindError> flatten_surface_grid(std::size_t nx, std::size_t ny,
                                                                  std::span<const std::vector<float>> rows) {
    // The grid must have ny rows, each of exactly nx heights.
    bool ok = rows.size() == ny;
    for (std::size_t j = 0; ok && j < rows.size(); ++j) ok = rows[j].size() == nx;
    if (!ok) {
        std::string lengths = "[";
        // The error shows at most the first four row lengths.
        for (std::size_t j = 0; j < rows.size() && j < 4; ++j) {
            if (j > 0) lengths += ", ";
            lengths += fmt::format("{}", rows[j].size());
        }
        lengths += "]";
        return std::unexpected(BindError::argument(
            fmt::format("zs must be a {}\u00d7{} grid (len(ys) rows of len(xs) heights); got {} rows of {}", ny, nx,
                        rows.size(), lengths)));
    }
    // Millions of heights: on huge pages, faulted in on the pool, written once.
    std::vector<float> out;
    // Row j lands at offset j*nx, so height (i, j) sits at j*nx + i: with nx = 3, row 1 fills
    // slots 3 to 5.
    vexlor_core::append_in_place(out, nx * ny, [&](std::span<float> room) {
        for (std::size_t j = 0; j < ny; ++j)
            std::copy(rows[j].begin(), rows[j].end(), room.begin() + static_cast<std::ptrdiff_t>(j * nx));
    });
    return out;
}

}  // namespace vexlor_bind
