// Drawing one big series on several threads: the frame is split into
// horizontal bands of rows, and each band runs the whole series in order,
// writing only its own rows. Every stamp of a series is either one colour at
// depth 0 (where order cannot show) or written in series order within each
// band, so the banded frame is exactly the frame drawn in one go. Points are
// grouped in fixed chunks whose row extent lets a band skip the chunks that
// cannot reach it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "raster/discs2d.hpp"
#include "vexlor_core/parallel.hpp"

namespace vexlor_core::detail {

// The rows that each chunk of a series' points can reach: the smallest and
// largest finite pixel y among its points (and the point before, when the
// chunk's first segment starts there). lo > hi when there is none.
struct PointChunks {
    static constexpr std::size_t SIZE = 512;
    std::vector<double> lo, hi;

    std::size_t count() const { return lo.size(); }
    // True when nothing of chunk c, widened by pad pixels, reaches the rows.
    bool misses(std::size_t c, Rows rows, double pad) const {
        return !(lo[c] - pad <= static_cast<double>(rows.y1) && hi[c] + pad >= static_cast<double>(rows.y0));
    }
};

// The chunks of n points whose pixel y is py(i) (any double, NaN for a
// missing point); with_previous makes each chunk include the point before it.
// Worked out on the worker threads.
template <class Py>
PointChunks chunk_rows(std::size_t n, bool with_previous, const Py& py) {
    PointChunks out;
    const std::size_t count = (n + PointChunks::SIZE - 1) / PointChunks::SIZE;
    out.lo.assign(count, std::numeric_limits<double>::infinity());
    out.hi.assign(count, -std::numeric_limits<double>::infinity());
    constexpr std::size_t GROUP = 64;  // chunks per piece of work
    parallel_for((count + GROUP - 1) / GROUP, [&](std::size_t g) {
        const std::size_t c_end = std::min(count, (g + 1) * GROUP);
        for (std::size_t c = g * GROUP; c < c_end; ++c) {
            const std::size_t start = c * PointChunks::SIZE;
            const std::size_t end = std::min(n, start + PointChunks::SIZE);
            double lo = out.lo[c], hi = out.hi[c];
            for (std::size_t i = with_previous && start > 0 ? start - 1 : start; i < end; ++i) {
                const double y = py(i);
                if (!std::isfinite(y)) continue;
                lo = std::min(lo, y), hi = std::max(hi, y);
            }
            out.lo[c] = lo, out.hi[c] = hi;
        }
    });
    return out;
}

// How many bands a series of n points is drawn in, within the writable box:
// 1 (drawn on the caller, as always) when the work is small or there is a
// single worker thread.
unsigned series_bands(std::size_t n, const WriteBox& box);

// The box's rows cut into at most `bands` bands of about equal work, judged by
// the points each chunk holds spread over the rows it reaches (pad pixels
// wider). Together they cover exactly the box's rows, in order.
std::vector<Rows> split_rows(const PointChunks& chunks, const WriteBox& box, double pad, unsigned bands);

// For tests: draw every banded series step in exactly this many bands
// (whatever the work or the threads), or with 0, choose as usual.
void force_series_bands(unsigned bands);

}  // namespace vexlor_core::detail
