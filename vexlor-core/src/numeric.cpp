/*
 * Converts doubles and floats to fixed-width integers and 8-bit colour channels, saturating at the
 * type's range instead of overflowing and mapping NaN to 0. It also orders floats and doubles
 * totally by their bit patterns and prints numbers as plain fixed-point text.
 */
#include "vexlor_core/numeric.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

namespace vexlor_core {

namespace {

std::int32_t saturate_i32(double r) {
    if (std::isnan(r)) return 0;
    // 2147483647.0 is exact in double, so >= clamps exactly the values a cast could not hold.
    if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

template <class F>
std::string plain_impl(F v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    // Fixed format without a precision is the shortest round-trip text.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, res.ptr);
}

}  // namespace

std::int32_t round_i32(double v) { return saturate_i32(std::round(v)); }
std::int32_t floor_i32(double v) { return saturate_i32(std::floor(v)); }
std::int32_t ceil_i32(double v) { return saturate_i32(std::ceil(v)); }

std::int64_t round_i64(double v) {
    if (std::isnan(v)) return 0;
    double r = std::round(v);
    // The literal rounds to 2^63 in double, so >= clamps exactly the values past the int64 range;
    // -2^63 is exact.
    if (r >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (r <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

// Truncates toward zero, so 12.9 gives 12.
std::uint8_t trunc_channel(float v) {
    if (!(v > 0.0f)) return 0;  // NaN and negatives
    if (v >= 255.0f) return 255;
    return static_cast<std::uint8_t>(v);
}

std::uint8_t round_channel(float v) {
    if (std::isnan(v)) return 0;
    float r = std::round(v);
    if (r <= 0.0f) return 0;
    if (r >= 255.0f) return 255;
    return static_cast<std::uint8_t>(r);
}

int total_cmp(float a, float b) {
    auto key = [](float f) {
        std::int32_t i = std::bit_cast<std::int32_t>(f);
        // For a negative value the arithmetic shift gives all ones, and the unsigned shift turns
        // that into every bit but the sign; the XOR then reverses the order of negatives. The
        // resulting order puts -0 below +0, sign-set NaNs below everything, and positive NaNs
        // above infinity.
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
