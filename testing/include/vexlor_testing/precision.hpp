// Test-side measures of how precisely a series is drawn and read: the views
// a frame must stay exact in, and readout texts compared to their last digit.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "vexlor_core/plot.hpp"

namespace vexlor_testing {

// The narrowest view (x or y) in which frames must draw a list's values to
// within a pixel: a thousandth of the spread of its bulk (its tenth to
// ninetieth percentile), where 32-bit offsets keep about seven significant
// digits; for a bulk of one value, a hundred-thousandth of its magnitude
// (or of `tiniest`, where that is larger).
inline double narrowest_view(std::vector<double> v, double tiniest = 0.0) {
    std::erase_if(v, [](double d) { return !std::isfinite(d); });
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const auto at = [&](double q) {
        return v[static_cast<std::size_t>(std::round(q * static_cast<double>(v.size() - 1)))];
    };
    const double spread = at(0.9) - at(0.1);
    return spread > 0.0 ? 1e-3 * spread : 1e-5 * std::max(std::fabs(at(0.5)), tiniest);
}

// [lo, hi] widened about its middle to at least `least`.
inline vexlor_core::Window at_least(double lo, double hi, double least) {
    if (hi - lo >= least) return {lo, hi};
    const double mid = lo + (hi - lo) / 2.0;
    return {mid - least / 2.0, mid + least / 2.0};
}

// Two readout texts of numbers that differ by at most one unit of the last
// digit either shows ("-0" and "0" alike).
inline bool within_a_last_digit(const std::string& a, const std::string& b) {
    const auto unit = [](const std::string& t) {
        const std::size_t point = t.find('.');
        if (point != std::string::npos) return std::pow(10.0, -static_cast<double>(t.size() - point - 1));
        std::size_t zeros = 0;
        while (zeros + 1 < t.size() && t[t.size() - 1 - zeros] == '0') ++zeros;
        return std::pow(10.0, static_cast<double>(zeros));
    };
    const double u = std::max(unit(a), unit(b));
    return std::fabs(std::strtod(a.c_str(), nullptr) - std::strtod(b.c_str(), nullptr)) <= 1.01 * u;
}

}  // namespace vexlor_testing
