// Pure statistics of the chart engine: histogram binning, the five-number
// summary of one box-plot group, and the half width of a bar series. Each
// reads only its arguments, drops non-finite inputs first and never fails.
// BoxStats lives in trace.hpp, beside the metadata that caches it. Large
// inputs are read in pieces on the worker pool; the results do not depend on
// how many threads there are.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "vexlor_core/trace.hpp"

namespace vexlor_core {

// Most bins a histogram ever has.
inline constexpr std::size_t MAX_BINS = 200;

// Bins the finite values by the rule: 1..200 equal bins starting at the
// smallest value; the last bin also holds everything at or past its right
// edge. No finite value: no counts, lo 0, width 1. A width rule that would
// take more than 200 bins takes bins of the smallest whole multiple of the
// width that covers the data in 200; one that is not a positive finite
// number falls back to one bin spanning the data.
HistBins bin_values(std::span<const float> values, Bins rule);

// Quartiles by linear interpolation between ranks, whiskers at the last
// samples inside the 1.5 IQR fences, outliers beyond them. None when no
// sample is finite.
std::optional<BoxStats> box_stats(std::span<const float> samples);

// 0.4 times the smallest positive gap between the sorted finite positions;
// 0.4 when there are fewer than two distinct finite positions.
float bar_halfwidth(std::span<const float> positions);

}  // namespace vexlor_core
