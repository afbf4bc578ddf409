// Values appended to a histogram counted into bins that stay; a long list
// is worked on in pieces on the pool.
#include <cmath>
#include <cstdint>
#include <vector>

#include "model/meta_detail.hpp"
#include "model/stats_detail.hpp"

namespace vexlor_core::detail {

bool count_into_bins(TraceMeta& m, Bins rule, std::span<const float> values) {
    if (rule.kind == Bins::Kind::Auto || !m.bins || m.bins->counts.empty() || m.hist_values.empty()) return false;
    HistBins& b = *m.bins;
    const Range kept = m.hist_values;
    const double last_bin = static_cast<double>(b.counts.size() - 1);
    const auto bin_of = [&](float v) -> std::size_t {
        const double k = std::floor((static_cast<double>(v) - b.lo) / b.width);
        if (k >= last_bin) return b.counts.size() - 1;
        return k > 0.0 ? static_cast<std::size_t>(k) : 0;
    };
    // Each piece checks its values and counts them into a table of its own;
    // the tables are added to the bins (counts wrap at 2^32 in any order)
    // only once every value has proved to lie inside.
    const std::size_t pieces = stat_pieces(values.size());
    std::vector<std::vector<std::uint32_t>> tables(pieces);
    std::vector<unsigned char> outside(pieces, 0);
    for_pieces(values.size(), pieces, [&](std::size_t q, std::size_t begin, std::size_t end) {
        const std::span<const float> piece = values.subspan(begin, end - begin);
        for (const float v : piece) {
            if (std::isfinite(v) && !(v >= kept.lo && v <= kept.hi)) {
                outside[q] = 1;
                return;
            }
        }
        std::vector<std::uint32_t> counts(b.counts.size(), 0);
        for (const float v : piece)
            if (std::isfinite(v)) ++counts[bin_of(v)];
        tables[q] = std::move(counts);
    });
    for (const unsigned char o : outside)
        if (o != 0) return false;
    for (const auto& t : tables)
        for (std::size_t i = 0; i < t.size(); ++i) b.counts[i] += t[i];
    m.extent = hist_extent(b);
    return true;
}

}  // namespace vexlor_core::detail
