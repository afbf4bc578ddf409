// The column summary of a line (ColumnSummary in trace.hpp): built by
// compute_meta and brought up to date by the extenders, so that an append
// costs the new samples plus one group per level, and a frame of a long line
// finds the lowest and highest sample of any run of samples in a few steps.
#pragma once

#include <cstddef>
#include <span>

#include "vexlor_core/trace.hpp"

namespace vexlor_core::detail {

// Brings `c` up to the pairs (xs[i], ys[i]) below the shorter list: the
// groups of pairs already summed up are kept, those holding new pairs are
// summed up afresh. The result depends only on the pairs, not on how they
// were appended.
void extend_column_summary(ColumnSummary& c, std::span<const float> xs, std::span<const float> ys);

// extend_column_summary with every group summed up part by part through the
// levels: the reference the flat vector loops must match byte for byte.
void extend_column_summary_plain(ColumnSummary& c, std::span<const float> xs, std::span<const float> ys);

// Samples per group at level k: 4^(k+1).
constexpr std::size_t column_group_size(std::size_t level) { return std::size_t{4} << (2 * level); }

// The index of the first smallest y (high false) or the first largest y
// (high true) in group j of level k. Meaningful only for a FINITE group.
std::size_t column_extreme(const ColumnSummary& c, std::size_t level, std::size_t j, bool high);

}  // namespace vexlor_core::detail
