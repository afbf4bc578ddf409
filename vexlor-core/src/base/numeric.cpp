/*
 * Formats floats and doubles as plain decimals from their shortest round-trip digits, converts
 * doubles to integers with saturation, and compares floating values by a total order over their
 * bit patterns.
 */
#include "vexlor_core/numeric.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace vexlor_core {

namespace {

template <class F>
std::string plain_impl(F v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    // The shortest digits that read back at F's width come from the
    // scientific form ("-1.2345e+20", "1e-07", "-0e+00"); the fixed form
    // would spell out the exact binary value of a large number instead
    // (1e20f as 100000002004087734272). The digits are then placed around
    // the decimal point by the exponent.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    const std::size_t e = sci.find('e');
    std::string_view mantissa = sci.substr(0, e);
    std::string out;
    if (mantissa.front() == '-') {
        out += '-';
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (const char c : mantissa)
        if (c != '.') digits += c;
    int exponent = 0;
    // std::from_chars takes no leading '+', so the exponent's plus sign is skipped; it reads a
    // minus sign itself.
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
    // value = 0.d1d2...dn * 10^point
    const long point = static_cast<long>(exponent) + 1;
    const auto n = static_cast<long>(digits.size());
    // Examples: "1e-07" has digits "1" and point -6, giving "0.0000001"; "1.5e+00" has point 1
    // inside "15", giving "1.5"; "-0e+00" gives "-0".
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else if (point >= n) {
        out += digits;
        out.append(static_cast<std::size_t>(point - n), '0');
    } else {
        out.append(digits, 0, static_cast<std::size_t>(point));
        out += '.';
        out.append(digits, static_cast<std::size_t>(point));
    }
    return out;
}

}  // namespace

std::int32_t floor_i32(double v) { return detail::saturate_i32(std::floor(v)); }
std::int32_t ceil_i32(double v) { return detail::saturate_i32(std::ceil(v)); }

std::int64_t round_i64(double v) {
    if (std::isnan(v)) return 0;
    double r = std::round(v);
    // The literal rounds to 2^63, one past the int64 maximum, so an r at or above it would
    // overflow the cast; -2^63 itself is exact and in range.
    if (r >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (r <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

int total_cmp(float a, float b) {
    auto key = [](float f) {
        std::int32_t i = std::bit_cast<std::int32_t>(f);
        // For a negative value the shift yields 0x7FFFFFFF, flipping every bit but the sign, so
        // the keys of negatives fall as magnitudes grow: -0 maps to -1 and sorts below +0 at 0,
        // and NaNs land beyond the infinities on their sign's side.
        return i ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(i >> 31) >> 1);
    };
    auto ka = key(a), kb = key(b);
    return ka < kb ? -1 : (ka > kb ? 1 : 0);
}

int total_cmp(double a, double b) {
    auto key = [](double f) {
        std::int64_t i = std::bit_cast<std::int64_t>(f);
        return i ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(i >> 63) >> 1);
    };
    auto ka = key(a), kb = key(b);
    return ka < kb ? -1 : (ka > kb ? 1 : 0);
}

std::string plain_number(double v) { return plain_impl(v); }
std::string plain_number_f32(float v) { return plain_impl(v); }

}  // namespace vexlor_core
