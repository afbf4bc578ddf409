// Numeric helpers every component shares: pixel rounding, colour channel
// conversion, a total order on floats and the plain-decimal number form used
// in messages.
#pragma once

#include <cstdint>
#include <string>

namespace vexlor_core {

namespace detail {
// Round half away from zero without a library call: truncation plus an exact
// look at the remainder (v - trunc(v) is exact for every double).
inline double round_half_away(double v) {
    if (!(v > -4503599627370496.0 && v < 4503599627370496.0)) return v;  // |v| >= 2^52 is whole (or NaN/inf)
    const double t = static_cast<double>(static_cast<std::int64_t>(v));
    const double rem = v - t;
    if (rem >= 0.5) return t + 1.0;
    if (rem <= -0.5) return t - 1.0;
    return t;
}
inline float round_half_away(float v) {
    if (!(v > -8388608.0f && v < 8388608.0f)) return v;  // |v| >= 2^23 is whole (or NaN/inf)
    const float t = static_cast<float>(static_cast<std::int32_t>(v));
    const float rem = v - t;
    if (rem >= 0.5f) return t + 1.0f;
    if (rem <= -0.5f) return t - 1.0f;
    return t;
}
inline std::int32_t saturate_i32(double r) {
    if (r != r) return 0;
    if (r >= 2147483647.0) return 2147483647;
    if (r <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(r);
}
}  // namespace detail

// Round half away from zero to i32, saturating at the i32 range; NaN gives 0.
inline std::int32_t round_i32(double v) { return detail::saturate_i32(detail::round_half_away(v)); }
// Floor / ceiling to i32 with the same saturation and NaN rule.
std::int32_t floor_i32(double v);
std::int32_t ceil_i32(double v);
// Round half away from zero to i64 with saturation; NaN gives 0.
std::int64_t round_i64(double v);

// Colour channel from a float: clamp to [0, 255], then truncate toward zero.
// NaN gives 0.
inline std::uint8_t trunc_channel(float v) {
    if (!(v > 0.0f)) return 0;  // NaN and negatives
    if (v >= 255.0f) return 255;
    return static_cast<std::uint8_t>(v);
}
// Colour channel from a float: round half away from zero, then clamp to
// [0, 255]. NaN gives 0.
inline std::uint8_t round_channel(float v) {
    if (!(v > 0.0f)) return 0;  // NaN and negatives (which round to 0 or below)
    if (v >= 254.5f) return 255;
    const auto t = static_cast<std::uint8_t>(v);
    return static_cast<std::uint8_t>(v - static_cast<float>(t) >= 0.5f ? t + 1 : t);
}

// Total order on floats: -NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN.
// Returns <0, 0 or >0 like a three-way compare.
int total_cmp(float a, float b);
int total_cmp(double a, double b);
inline bool total_less(float a, float b) { return total_cmp(a, b) < 0; }
inline bool total_less(double a, double b) { return total_cmp(a, b) < 0; }

// Plain decimal form of a number for messages: the shortest digits that read
// back as the same value, written out without an exponent (zeros placing the
// point as needed): 2, -0, 0.1, 0.0000001, 100000000000000000000 for 1e20,
// inf, -inf, NaN.
std::string plain_number(double v);
// The same for an f32 value (the shortest digits that read back as that f32:
// -1e20f is -100000000000000000000).
std::string plain_number_f32(float v);

}  // namespace vexlor_core
