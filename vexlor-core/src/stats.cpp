/*
 * Bins samples into a histogram, summarises them for a box plot, and picks a bar half-width, all
 * from float samples. Each first drops NaN and infinite values and works on sorted data.
 * bin_values and box_stats share sorted_finite, which widens the values to double before sorting.
 * ceil_bins and clamp_bins keep every bin count within 1..MAX_BINS.
 */
#include "vexlor_core/stats.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vexlor_core {

namespace {

// The finite values widened to f64, sorted ascending.
std::vector<double> sorted_finite(std::span<const float> values) {
    std::vector<double> v;
    v.reserve(values.size());
    for (float x : values)
        if (std::isfinite(x)) v.push_back(static_cast<double>(x));
    std::sort(v.begin(), v.end());
    return v;
}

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
    const std::vector<double> v = sorted_finite(values);
    const std::size_t count = v.size();
    // With no finite value there are no bins; origin 0 and width 1 are returned as is.
    if (count == 0) return HistBins{{}, 0.0, 1.0};

    const double lo = v.front();
    const double span = v.back() - lo;
    std::size_t n = 1;
    double w = 1.0;
    switch (rule.kind) {
        case Bins::Kind::Count:
            n = clamp_bins(rule.count);
            // E.g. values 0..10 with count 4 gives width 2.5. A zero span keeps width 1, and every
            // value falls in the first bin.
            w = span > 0.0 ? span / static_cast<double>(n) : 1.0;
            break;
        case Bins::Kind::Width: {
            const double b = rule.width;
            // An infinite width would make one endless bin: treat it like any
            // other unusable width.
            if (b > 0.0 && std::isfinite(b)) {
                w = b;
                // E.g. span 10 and width 3 gives ceil(3.33) = 4 bins, which reach past the largest
                // value.
                n = span > 0.0 ? ceil_bins(span / b) : 1;
            } else {
                n = 1;
                w = span > 0.0 ? span : 1.0;
            }
            break;
        }
        case Bins::Kind::Auto: {
            // Freedman-Diaconis on index-rounded quartiles, Sturges when the
            // data has no spread.
            const double last = static_cast<double>(count - 1);
            // Nearest-index quartiles, e.g. count 9 gives last 8, i1 = 2 and i3 = 6.
            const auto i1 = static_cast<std::size_t>(std::round(0.25 * last));
            const auto i3 = static_cast<std::size_t>(std::round(0.75 * last));
            const double iqr = v[i3] - v[i1];
            const double h = 2.0 * iqr / std::cbrt(static_cast<double>(count));
            if (span > 0.0 && h > 0.0) {
                n = ceil_bins(span / h);
                w = span / static_cast<double>(n);
            } else {
                // Sturges fallback, e.g. count 8 gives ceil(log2 8) + 1 = 4 bins.
                n = clamp_bins(static_cast<std::size_t>(std::ceil(std::log2(static_cast<double>(count)))) + 1);
                w = span > 0.0 ? span / static_cast<double>(n) : 1.0;
            }
            break;
        }
    }

    HistBins out{std::vector<std::uint32_t>(n, 0), lo, w};
    const double last_bin = static_cast<double>(n - 1);
    for (double x : v) {
        // The maximum lands at k = n when width divides the span, e.g. lo 0, width 2.5, n 4 with x
        // = 10 gives k 4. It is clamped into the last bin, and a negative k from rounding goes to
        // bin 0.
        const double k = std::floor((x - lo) / w);
        std::size_t idx = 0;
        if (k >= last_bin) idx = n - 1;
        else if (k > 0.0) idx = static_cast<std::size_t>(k);
        ++out.counts[idx];
    }
    return out;
}

std::optional<BoxStats> box_stats(std::span<const float> samples) {
    const std::vector<double> v = sorted_finite(samples);
    if (v.empty()) return std::nullopt;
    const std::size_t count = v.size();
    // Linear interpolation between neighbouring sorted values. E.g. count 4 and p 0.25 give t
    // 0.75, so the result is v[0] + 0.75 (v[1] - v[0]).
    auto quantile = [&](double p) {
        const double t = p * static_cast<double>(count - 1);
        const double fi = std::floor(t);
        const auto i = static_cast<std::size_t>(fi);
        const std::size_t j = std::min(i + 1, count - 1);
        return v[i] + (v[j] - v[i]) * (t - fi);
    };
    BoxStats s;
    s.q1 = quantile(0.25);
    s.median = quantile(0.5);
    s.q3 = quantile(0.75);
    const double iqr = s.q3 - s.q1;
    const double low = s.q1 - 1.5 * iqr;
    const double high = s.q3 + 1.5 * iqr;
    // The whiskers end on data. q1 lies within the data, so some sample is
    // >= low; the fallbacks only guard against rounding at the extremes.
    const auto first_in = std::lower_bound(v.begin(), v.end(), low);
    const auto past_in = std::upper_bound(v.begin(), v.end(), high);
    s.lower = first_in != v.end() ? *first_in : v.front();
    s.upper = past_in != v.begin() ? *(past_in - 1) : v.back();
    s.outliers.assign(v.begin(), first_in);
    s.outliers.insert(s.outliers.end(), past_in, v.end());
    return s;
}

// Gives 40% of the smallest positive gap between finite positions, e.g. 1, 3, 4 gives 0.4.
// Repeated positions give gap 0 and are skipped, and fewer than two distinct positions give 0.4.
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
