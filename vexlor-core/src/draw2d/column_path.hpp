// The path a line is stroked along when many of its samples share a pixel
// column: from its column summary, each run of samples whose x spans at most
// a fraction of a pixel stands for itself by its first, lowest, highest and
// last sample, in their order. The path is a subsequence of the samples, so
// it passes through every sample that bounds a run, and every line segment
// between two runs is the line's own; only inside a run the stroke may
// differ, by pixels on its rim. A frame of a 1e7-sample line across 2,000
// columns then strokes some 30,000 pieces (at most four samples to a quarter
// pixel), not 1e7.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "draw2d/x_span.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/trace.hpp"

namespace vexlor_core::detail {

// Widest run, in pixels of x, that stands for itself by four samples.
inline constexpr double COLUMN_RUN_PX = 0.25;

// The samples span.first .. span.last - 1 of a line whose x never decreases
// (NaNs aside) and whose summary `c` covers exactly the pairs of xs and ys:
// the path that strokes them, appended to path_x and path_y (runs no wider
// than run_px pixels under `map` reduced to their first, lowest, highest and
// last sample; every other sample kept, a non-finite one breaking the line
// where it did).
void column_path(const ColumnSummary& c, std::span<const float> xs, std::span<const float> ys, const AxisMap& map,
                 IndexSpan span, double run_px, std::vector<float>& path_x, std::vector<float>& path_y);

}  // namespace vexlor_core::detail
