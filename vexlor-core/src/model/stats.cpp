#include "vexlor_core/stats.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vexlor_core {

namespace {

// The finite values, in input order.
std::vector<float> finite_values(std::span<const float> values) {
    std::vector<float> v;
    v.reserve(values.size());
    for (float x : values)
        if (std::isfinite(x)) v.push_back(x);
    return v;
}

// Order statistics without a full sort: rank(k) is the k-th smallest value
// (0-based). After a selection at k, the values before k are the k smallest
// (in some order) and those after it the rest, so a higher rank only looks
// above k and a lower one only below: a few ranks asked in ascending order
// cost O(n) in all instead of the O(n log n) of sorting.
class Ranks {
public:
    explicit Ranks(std::vector<float>& v) : v_(v) {}
    double rank(std::size_t k) {
        for (const auto& [rk, value] : known_)
            if (rk == k) return value;
        auto at = [&](std::size_t i) { return v_.begin() + static_cast<std::ptrdiff_t>(i); };
        if (k >= split_) {
            std::nth_element(at(split_), at(k), v_.end());
            split_ = k + 1;
        } else {
            std::nth_element(v_.begin(), at(k), at(split_));
        }
        known_.emplace_back(k, v_[k]);
        return v_[k];
    }

private:
    std::vector<float>& v_;
    std::size_t split_ = 0;  // v_[0, split_) holds the split_ smallest values
    std::vector<std::pair<std::size_t, float>> known_;
};

// ceil(x) as a bin count clamped to 1..MAX_BINS (NaN and anything <= 0 give
// 1, anything too large for a count gives MAX_BINS).
std::size_t ceil_bins(double x) {
    const double c = std::ceil(x);
    if (!(c >= 1.0)) return 1;
    if (c >= static_cast<double>(MAX_BINS)) return MAX_BINS;
    return static_cast<std::size_t>(c);
}

std::size_t clamp_bins(std::size_t n) { return std::clamp<std::size_t>(n, 1, MAX_BINS); }

}  // namespace

HistBins bin_values(std::span<const float> values, Bins rule) {
    std::vector<float> v = finite_values(values);
    const std::size_t count = v.size();
    if (count == 0) return HistBins{{}, 0.0, 1.0};

    const auto [min_it, max_it] = std::minmax_element(v.begin(), v.end());
    const double lo = *min_it;
    const double span = static_cast<double>(*max_it) - lo;
    std::size_t n = 1;
    double w = 1.0;
    switch (rule.kind) {
        case Bins::Kind::Count:
            n = clamp_bins(rule.count);
            w = span > 0.0 ? span / static_cast<double>(n) : 1.0;
            break;
        case Bins::Kind::Width: {
            const double b = rule.width;
            // An infinite width would make one endless bin: treat it like any
            // other unusable width.
            if (b > 0.0 && std::isfinite(b)) {
                w = b;
                n = span > 0.0 ? ceil_bins(span / b) : 1;
            } else {
                n = 1;
                w = span > 0.0 ? span : 1.0;
            }
            break;
        }
        case Bins::Kind::Auto: {
            // Freedman-Diaconis on the quartiles at rounded ranks (not the
            // interpolated quartiles of box_stats), Sturges when the data
            // has no spread.
            const double last = static_cast<double>(count - 1);
            Ranks ranks(v);
            const double q1 = ranks.rank(static_cast<std::size_t>(std::round(0.25 * last)));
            const double q3 = ranks.rank(static_cast<std::size_t>(std::round(0.75 * last)));
            const double h = 2.0 * (q3 - q1) / std::cbrt(static_cast<double>(count));
            if (span > 0.0 && h > 0.0) {
                n = ceil_bins(span / h);
                w = span / static_cast<double>(n);
            } else {
                n = clamp_bins(static_cast<std::size_t>(std::ceil(std::log2(static_cast<double>(count)))) + 1);
                w = span > 0.0 ? span / static_cast<double>(n) : 1.0;
            }
            break;
        }
    }

    // Counting does not depend on the order of the values.
    HistBins out{std::vector<std::uint32_t>(n, 0), lo, w};
    const double last_bin = static_cast<double>(n - 1);
    for (float x : v) {
        const double k = std::floor((static_cast<double>(x) - lo) / w);
        std::size_t idx = 0;
        if (k >= last_bin)
            idx = n - 1;
        else if (k > 0.0)
            idx = static_cast<std::size_t>(k);
        ++out.counts[idx];
    }
    return out;
}

std::optional<BoxStats> box_stats(std::span<const float> samples) {
    std::vector<float> v = finite_values(samples);
    if (v.empty()) return std::nullopt;
    const std::size_t count = v.size();
    Ranks ranks(v);
    // Linear interpolation between the two closest ranks; asked for p in
    // ascending order, as Ranks requires.
    auto quantile = [&](double p) {
        const double t = p * static_cast<double>(count - 1);
        const double fi = std::floor(t);
        const auto i = static_cast<std::size_t>(fi);
        const double a = ranks.rank(i);
        const double b = ranks.rank(std::min(i + 1, count - 1));
        return a + (b - a) * (t - fi);
    };
    BoxStats s;
    s.q1 = quantile(0.25);
    s.median = quantile(0.5);
    s.q3 = quantile(0.75);
    const double iqr = s.q3 - s.q1;
    const double low = s.q1 - 1.5 * iqr;
    const double high = s.q3 + 1.5 * iqr;
    // The whiskers end on data: the extreme samples inside the fences.
    double lower = std::numeric_limits<double>::infinity();
    double upper = -std::numeric_limits<double>::infinity();
    for (float f : v) {
        const double x = f;
        if (x < low || x > high) {
            s.outliers.push_back(x);
            continue;
        }
        lower = std::min(lower, x);
        upper = std::max(upper, x);
    }
    std::sort(s.outliers.begin(), s.outliers.end());
    // q1 and q3 lie within the data, so both whiskers exist; the fallbacks
    // only guard against rounding at the extremes of the f64 range.
    s.lower = std::isfinite(lower) ? lower : s.q1;
    s.upper = std::isfinite(upper) ? upper : s.q3;
    return s;
}

float bar_halfwidth(std::span<const float> positions) {
    std::vector<float> p;
    p.reserve(positions.size());
    for (float x : positions)
        if (std::isfinite(x)) p.push_back(x);
    std::sort(p.begin(), p.end());
    float gap = std::numeric_limits<float>::infinity();
    bool found = false;
    for (std::size_t i = 1; i < p.size(); ++i) {
        const float d = p[i] - p[i - 1];
        if (d > 0.0f && d < gap) {
            gap = d;
            found = true;
        }
    }
    return found ? 0.4f * gap : 0.4f;
}

}  // namespace vexlor_core
