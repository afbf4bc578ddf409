// The column summary of a line: built by
// compute_meta and brought up to date by the extenders, so that an append
// costs the new samples plus one group per level, and a frame of a long line
// finds the lowest and highest sample of any run of samples in a few steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "vexlor_core/trace.hpp"

namespace vexlor_core {

// A summary of a long line for drawing many samples per pixel column: the
// samples in groups of 4, those groups in groups of 4, and so on up to one
// group. Each group keeps, in one byte, which of its four parts holds its
// smallest y and which its largest (their first occurrences) and whether
// every x and y in it is finite. Extended on append; a third of a byte per
// sample (against 8 for the x and y columns).
struct ColumnSummary {
    enum Bits : std::uint8_t { LOW = 3, HIGH_SHIFT = 2, FINITE = 16 };
    std::size_t count = 0;  // samples summed up
    // levels[k][j] covers samples j x 4^(k+1) .. (j + 1) x 4^(k+1) - 1.
    std::vector<std::vector<std::uint8_t>> levels;
};

}  // namespace vexlor_core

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
