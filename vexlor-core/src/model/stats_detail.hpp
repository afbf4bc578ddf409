// The two ways the statistics are computed: the reference forms (a finite
// copy, order statistics by partial sorting, one counting loop) and the
// split forms that the public functions run (radix selection on the values
// in place, the passes over the values cut into pieces for the worker pool).
// Both give bit-identical results; tests hold the second to the first.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "vexlor_core/parallel.hpp"
#include "vexlor_core/stats.hpp"

namespace vexlor_core::detail {

HistBins bin_values_reference(std::span<const float> values, Bins rule);
std::optional<BoxStats> box_stats_reference(std::span<const float> samples);

// The same results with each pass over the values cut into `pieces`
// contiguous pieces (1: everything on the caller, in order).
// With `finite`, it is also given the smallest and largest finite value,
// each the first of its equals (as a Range taking the values one after
// another has them), which the first pass finds anyway.
HistBins bin_values_split(std::span<const float> values, Bins rule, std::size_t pieces, Range* finite = nullptr);
std::optional<BoxStats> box_stats_split(std::span<const float> samples, std::size_t pieces);

// The smallest positive gap of the positions, from a comparison sort of a
// copy and from a counting sort of their order keys.
float bar_halfwidth_reference(std::span<const float> positions);
float bar_halfwidth_radix(std::span<const float> positions);

// Runs fn(piece, begin, end) for `pieces` contiguous ranges covering [0, n),
// on the worker pool when there is more than one.
template <class Fn>
void for_pieces(std::size_t n, std::size_t pieces, const Fn& fn) {
    if (pieces <= 1) {
        fn(std::size_t{0}, std::size_t{0}, n);
        return;
    }
    parallel_for(pieces, [&](std::size_t p) { fn(p, n * p / pieces, n * (p + 1) / pieces); });
}

// The pieces the public functions cut `n` values into: 1 for small inputs
// or a single usable core, else about one per worker thread.
std::size_t stat_pieces(std::size_t n);

}  // namespace vexlor_core::detail
