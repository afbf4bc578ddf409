#include "raster/row_bands.hpp"

namespace vexlor_core::detail {

namespace {

// Bands are at least this many rows tall.
constexpr std::int32_t MIN_ROWS = 16;

// Spreads `amount` evenly over rows a..b (counted from the box's first,
// a <= b) of a difference array with an entry per row of the box and one more.
void spread(std::vector<double>& step, std::int64_t a, std::int64_t b, double amount) {
    const double w = amount / static_cast<double>(b - a + 1);
    step[static_cast<std::size_t>(a)] += w;
    step[static_cast<std::size_t>(b) + 1] -= w;
}

// Turns such a difference array into the level of each row (never below 0),
// an entry per row of the box.
void sum_levels(std::vector<double>& step) {
    double level = 0.0;
    for (std::size_t y = 0; y + 1 < step.size(); ++y) {
        level += step[y];
        step[y] = std::max(level, 0.0);
    }
    step.pop_back();
}

}  // namespace

unsigned series_bands(std::size_t n, const WriteBox& box, unsigned per_thread) {
    if (box.empty() || n < MIN_BAND_POINTS) return 1;
    const unsigned threads = worker_threads();
    if (threads <= 1) return 1;
    const auto rows = static_cast<std::int64_t>(box.y1) - box.y0 + 1;
    const auto most = static_cast<unsigned>(std::min<std::int64_t>(rows / MIN_ROWS, 1024));
    return std::max(1u, std::min(threads * std::max(per_thread, 1u), most));
}

std::vector<Rows> split_rows(const PointChunks& chunks, const WriteBox& box, double pad, unsigned bands) {
    if (box.empty()) return {};
    const std::int64_t y0 = box.y0, height = static_cast<std::int64_t>(box.y1) - box.y0 + 1;
    // Work per row: each chunk's points spread evenly over the rows it
    // reaches (a difference array, summed below).
    std::vector<double> step(static_cast<std::size_t>(height) + 1, 0.0);
    for (std::size_t c = 0; c < chunks.count(); ++c) {
        const double lo = std::floor(chunks.lo[c] - pad), hi = std::ceil(chunks.hi[c] + pad);
        if (!(lo <= hi) || hi < static_cast<double>(box.y0) || lo > static_cast<double>(box.y1)) continue;
        const auto a = static_cast<std::int64_t>(std::max(lo, static_cast<double>(box.y0))) - y0;
        const auto b = static_cast<std::int64_t>(std::min(hi, static_cast<double>(box.y1))) - y0;
        spread(step, a, b, static_cast<double>(PointChunks::SIZE));
    }
    sum_levels(step);
    return split_by_work(step, box, bands);
}

std::vector<Rows> split_by_work(const std::vector<double>& work, const WriteBox& box, unsigned bands) {
    std::vector<Rows> out;
    if (box.empty()) return out;
    const std::int64_t y0 = box.y0, height = static_cast<std::int64_t>(box.y1) - box.y0 + 1;
    bands = static_cast<unsigned>(std::clamp<std::int64_t>(bands, 1, height));
    // Every row also costs a little of its own, so that empty stretches are
    // shared out too.
    std::vector<double> cum(static_cast<std::size_t>(height) + 1, 0.0);
    for (std::int64_t y = 0; y < height; ++y) {
        const double w = static_cast<std::size_t>(y) < work.size() ? work[static_cast<std::size_t>(y)] : 0.0;
        cum[static_cast<std::size_t>(y) + 1] = cum[static_cast<std::size_t>(y)] + w + 1.0;
    }
    const double total = cum.back();
    std::int64_t start = 0;
    for (unsigned b = 0; b < bands; ++b) {
        std::int64_t end = height;  // exclusive
        if (b + 1 < bands) {
            const double target = total * static_cast<double>(b + 1) / static_cast<double>(bands);
            end = std::lower_bound(cum.begin() + start + 1, cum.end(), target) - cum.begin();
            // Leave at least one row for each band still to come.
            end = std::clamp<std::int64_t>(end, start + 1, height - static_cast<std::int64_t>(bands - b - 1));
        }
        out.push_back(Rows{static_cast<std::int32_t>(y0 + start), static_cast<std::int32_t>(y0 + end - 1)});
        start = end;
    }
    return out;
}

void add_list_work(const ListRows& rows, const WriteBox& box, std::vector<double>& work) {
    if (box.empty()) return;
    const std::int64_t height = static_cast<std::int64_t>(box.y1) - box.y0 + 1;
    // A difference array, summed below.
    std::vector<double> step(static_cast<std::size_t>(height) + 1, 0.0);
    for (std::size_t c = 0; c < rows.chunk_first.size(); ++c) {
        const std::int64_t a = std::max<std::int64_t>(rows.chunk_first[c], box.y0) - box.y0;
        const std::int64_t b = std::min<std::int64_t>(rows.chunk_last[c], box.y1) - box.y0;
        if (a > b) continue;
        spread(step, a, b, rows.chunk_work[c]);
    }
    sum_levels(step);
    for (std::size_t y = 0; y < step.size(); ++y) work[y] += step[y];
}

}  // namespace vexlor_core::detail
