// The samples of a series whose x never decreases that can reach a range of
// pixel columns, found by bisection: a zoomed view or a follow window then
// costs the samples it shows, not the series' length. Drawing from the span
// writes exactly the pixels of walking every sample; the walk stays as the
// reference (drawing without metadata), and tests hold the two together.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/trace.hpp"

namespace vexlor_core::detail {

// Sample indices first .. last - 1.
struct IndexSpan {
    std::size_t first = 0;
    std::size_t last = 0;
};

// For the first n entries of xs, which never decrease where they are not NaN
// (XOrder::rising): the samples whose pixel x under `map` lies in
// [left, right], plus the sample just before them and the one just after
// (their segments cross the edges). A sample of NaN x counts as lying where
// the last non-NaN x before it lies, so every sample left out lies beyond
// the range, or has a NaN x with only such samples back to the nearest
// sample kept. None when the x mapping does not keep the order (a scale
// that is not a positive finite number), when an edge is NaN or when a probe
// meets a long run of NaN x values: walk every sample then.
std::optional<IndexSpan> rising_span(std::span<const float> xs, std::size_t n, const AxisMap& map, double left,
                                     double right);

// The span of a 2D series whose x order `meta` vouches for (null meta or an
// order that does not cover `xs`: none), as rising_span.
std::optional<IndexSpan> series_span(const TraceMeta* meta, std::span<const float> xs, std::size_t n,
                                     const AxisMap& map, double left, double right);

}  // namespace vexlor_core::detail
