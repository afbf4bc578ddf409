// The overview summary of a long 2D series: built by
// compute_meta and brought up to date by the extenders, so that an append
// costs the new samples plus one run, and the range-slider strip draws a
// long series from a few thousand runs instead of every sample.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "vexlor_core/trace.hpp"

namespace vexlor_core {

// A coarse summary of a long 2D series for the range-slider overview: the
// samples in runs of `bucket` (a power of two), each run with its smallest
// and largest y (for bars: of 0 and the heights) and where in the run they
// first occur, whether every sample of the run is finite, and whether its
// smallest y comes before its largest. A scatter also keeps which 64ths of
// [lo, hi] hold a sample. Extended on append; runs merge pairwise when there
// are MAX runs, so it stays under a few per cent of the columns (bytes per
// sample at most 13 / 64, 21 / 64 for a scatter).
struct Overview {
    static constexpr std::size_t MIN_BUCKET = 64;
    static constexpr std::size_t MAX = 8192;
    enum Flag : std::uint8_t { FINITE = 1, LOW_FIRST = 2 };
    std::size_t bucket = MIN_BUCKET;
    std::size_t count = 0;  // samples summed up (the last run may be partial)
    std::vector<float> lo, hi;
    // Offsets of lo and hi in their run: exact for runs of up to 65536
    // samples, scaled to 16 bits beyond (see overview_offset).
    std::vector<std::uint16_t> lo_at, hi_at;
    std::vector<std::uint8_t> flags;
    std::vector<std::uint64_t> rows;  // scatter only: bit k set when a y lies in the k-th 64th of [lo, hi]
};

// The offset within its run (0 .. bucket - 1) that a stored offset stands for.
inline std::size_t overview_offset(std::uint16_t at, std::size_t bucket) {
    if (bucket <= 65536) return at;
    return static_cast<std::size_t>((static_cast<unsigned long long>(at) * (bucket - 1) + 65534) / 65535);
}

}  // namespace vexlor_core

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
