// The overview summary of a long 2D series (Overview in trace.hpp): built by
// compute_meta and brought up to date by the extenders, so that an append
// costs the new samples plus one run, and the range-slider strip draws a
// long series from a few thousand runs instead of every sample.
#pragma once

#include <cstddef>
#include <span>

#include "vexlor_core/trace.hpp"

namespace vexlor_core::detail {

// What a run's y range is made of: the y values (Line, Scatter) or the span
// from 0 to each height (Bar). Only a scatter keeps the 64ths it covers.
enum class OverviewKind : std::uint8_t { Line, Scatter, Bar };

// Brings `o` up to the pairs (xs[i], ys[i]) below the shorter list: the
// complete runs already summed up are kept, the rest are summed up afresh.
// The result depends only on the pairs (not on how they were appended): the
// run size is the smallest power-of-two multiple of MIN_BUCKET that keeps
// at most Overview::MAX runs.
void extend_overview(Overview& o, std::span<const float> xs, std::span<const float> ys, OverviewKind kind);

// The overview of the pairs from scratch (the reference extend_overview
// must match).
Overview overview_of(std::span<const float> xs, std::span<const float> ys, OverviewKind kind);

// overview_of with every run summed up one pair after another: the
// reference the vector lanes of overview_of must match bit for bit.
Overview overview_of_plain(std::span<const float> xs, std::span<const float> ys, OverviewKind kind);

}  // namespace vexlor_core::detail
