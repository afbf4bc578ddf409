// The extent and x order of a long 2D series in one pass: compute_meta and
// the extenders take a Scatter2d's or Line2d's pairs with it instead of
// walking them once for the extent and once more for the order.
#pragma once

#include <span>

#include "vexlor_core/trace.hpp"

namespace vexlor_core::detail {

// Widens `e` by the pairs (xs[k], ys[k]) whose x and y are finite and takes
// every x into `order`: the same extent, bit for bit, as widen_xy_pairs
// without error bars, and the same order as order.take(xs). xs and ys must
// be of one length. A long series is worked on in pieces on the pool; the
// result does not depend on the thread count.
void scan_pairs_and_order(std::span<const float> xs, std::span<const float> ys, ExtentXy& e, XOrder& order);

}  // namespace vexlor_core::detail
