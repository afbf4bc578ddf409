// Drawing one big list of primitives on several threads: the frame is split
// into horizontal bands of rows, and each band runs the whole list in order,
// writing only its own rows. Every pixel then sees the same writes in the
// same order as in one go (the depth test and the stacking order included),
// so the banded frame is exactly the frame drawn in one go. Primitives are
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

// Below this much work (points, or pixels of stroke) a series is drawn in
// one go: handing it out costs more than it saves.
inline constexpr std::size_t MIN_BAND_POINTS = 8192;

// How many bands a series of n points is drawn in, within the writable box,
// when the draw call leaves it to the pool: per_thread for each worker
// thread (a thread done with a light band takes another while the heavy
// ones finish), and 1 (drawn on the caller, as always) when the work is
// small or there is a single worker thread.
unsigned series_bands(std::size_t n, const WriteBox& box, unsigned per_thread);

// The box's rows cut into at most `bands` bands of about equal work, judged by
// the points each chunk holds spread over the rows it reaches (pad pixels
// wider). Together they cover exactly the box's rows, in order.
std::vector<Rows> split_rows(const PointChunks& chunks, const WriteBox& box, double pad, unsigned bands);

// The box's rows cut into at most `bands` bands of about equal work, given
// the work of each of its rows (work[y - box.y0]).
std::vector<Rows> split_by_work(const std::vector<double>& work, const WriteBox& box, unsigned bands);

// How many of n points, whose pixel y is py(i), fall in each row of the box
// (work[y - box.y0]); worked out on the worker threads.
template <class Py>
std::vector<double> points_per_row(std::size_t n, const WriteBox& box, const Py& py) {
    if (box.empty()) return {};
    const auto height = static_cast<std::size_t>(static_cast<std::int64_t>(box.y1) - box.y0 + 1);
    const std::size_t pieces = (n + POOL_PIECE - 1) / POOL_PIECE;
    std::vector<std::vector<std::uint32_t>> counts(pieces);
    parallel_for(pieces, [&](std::size_t p) {
        std::vector<std::uint32_t>& c = counts[p];
        c.assign(height, 0);
        const double lo = static_cast<double>(box.y0), hi = static_cast<double>(box.y1) + 1.0;
        for (std::size_t i = p * POOL_PIECE; i < std::min(n, (p + 1) * POOL_PIECE); ++i) {
            const double y = py(i);
            if (y >= lo && y < hi) ++c[static_cast<std::size_t>(y - lo)];
        }
    });
    std::vector<double> out(height, 0.0);
    for (const auto& c : counts)
        for (std::size_t y = 0; y < height; ++y) out[y] += c[y];
    return out;
}

// ---- lists of primitives of any size (the 3D scene pass) ----

// The frame rows a primitive can write, widened for every rounding of the
// primitive's own arithmetic, and about how many pixels it tests. lo > hi
// (or a NaN) when it writes nothing.
struct RowSpan {
    double lo = 1.0, hi = 0.0;
    double work = 0.0;
};

// The rows each primitive of a list can write, cut to a little beyond a box
// (first > last when none), and the same for fixed chunks of primitives,
// with the chunk's work: a band looks at the primitives of the chunks that
// reach it only, and at each of those without working out its span again.
struct ListRows {
    static constexpr std::size_t CHUNK = 64;
    std::vector<std::int32_t> first, last;  // a pair per primitive
    std::vector<std::int32_t> chunk_first, chunk_last;
    std::vector<double> chunk_work;
};

// The rows of n primitives whose spans are span_of(i), within the box;
// worked out on the worker threads when the list is long.
template <class SpanOf>
ListRows list_rows(std::size_t n, const WriteBox& box, const SpanOf& span_of) {
    ListRows out;
    const std::size_t chunks = (n + ListRows::CHUNK - 1) / ListRows::CHUNK;
    out.first.resize(n), out.last.resize(n);
    out.chunk_first.resize(chunks), out.chunk_last.resize(chunks), out.chunk_work.resize(chunks);
    // Rows past the box's by more than one are all alike to its bands.
    const double top = static_cast<double>(box.y0) - 1.0, bottom = static_cast<double>(box.y1) + 1.0;
    constexpr std::size_t GROUP = 64;  // chunks per piece of work
    parallel_for((chunks + GROUP - 1) / GROUP, [&](std::size_t g) {
        for (std::size_t c = g * GROUP; c < std::min(chunks, (g + 1) * GROUP); ++c) {
            std::int32_t c_first = std::numeric_limits<std::int32_t>::max();
            std::int32_t c_last = std::numeric_limits<std::int32_t>::min();
            double work = 0.0;
            for (std::size_t i = c * ListRows::CHUNK; i < std::min(n, (c + 1) * ListRows::CHUNK); ++i) {
                const RowSpan s = span_of(i);
                std::int32_t first = std::numeric_limits<std::int32_t>::max();
                std::int32_t last = std::numeric_limits<std::int32_t>::min();
                if (s.lo <= s.hi && s.lo <= bottom && s.hi >= top) {
                    first = static_cast<std::int32_t>(std::floor(std::max(s.lo, top)));
                    last = static_cast<std::int32_t>(std::ceil(std::min(s.hi, bottom)));
                    // Work stays finite, so that the shares of the bands can be told.
                    work += std::fmin(std::fmax(s.work, 0.0), 1e15);
                }
                out.first[i] = first, out.last[i] = last;
                c_first = std::min(c_first, first), c_last = std::max(c_last, last);
            }
            out.chunk_first[c] = c_first, out.chunk_last[c] = c_last, out.chunk_work[c] = work;
        }
    });
    return out;
}

// Adds each chunk's work, spread evenly over the rows of the box it reaches,
// to work[y - box.y0] (which holds a row per row of the box).
void add_list_work(const ListRows& rows, const WriteBox& box, std::vector<double>& work);

// Calls draw(i) for the primitives 0..n-1 in order: all of them for the
// whole frame (rows Rows{}), else those whose rows meet `rows` (within the
// box the list's rows were worked out for).
template <class Draw>
void each_in_rows(std::size_t n, const ListRows& list, Rows rows, const Draw& draw) {
    if (rows.y0 == Rows{}.y0 && rows.y1 == Rows{}.y1) {
        for (std::size_t i = 0; i < n; ++i) draw(i);
        return;
    }
    const auto meets = [&](std::int32_t first, std::int32_t last) { return first <= rows.y1 && last >= rows.y0; };
    for (std::size_t c = 0; c < list.chunk_first.size(); ++c) {
        if (!meets(list.chunk_first[c], list.chunk_last[c])) continue;
        for (std::size_t i = c * ListRows::CHUNK; i < std::min(n, (c + 1) * ListRows::CHUNK); ++i)
            if (meets(list.first[i], list.last[i])) draw(i);
    }
}

}  // namespace vexlor_core::detail
