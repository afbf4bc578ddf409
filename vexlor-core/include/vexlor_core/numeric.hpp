// Numeric helpers every component shares: pixel rounding, colour channel
// conversion, a total order on floats and the plain-decimal number form used
// in messages.
#pragma once

#include <cstdint>
#include <string>

namespace vexlor_core {

// Round half away from zero to i32, saturating at the i32 range; NaN gives 0.
std::int32_t round_i32(double v);
// Floor / ceiling to i32 with the same saturation and NaN rule.
std::int32_t floor_i32(double v);
std::int32_t ceil_i32(double v);
// Round half away from zero to i64 with saturation; NaN gives 0.
std::int64_t round_i64(double v);

// Colour channel from a float: clamp to [0, 255], then truncate toward zero.
// NaN gives 0.
std::uint8_t trunc_channel(float v);
// Colour channel from a float: round half away from zero, then clamp to
// [0, 255]. NaN gives 0.
std::uint8_t round_channel(float v);

// Total order on floats: -NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN.
// Returns <0, 0 or >0 like a three-way compare.
int total_cmp(float a, float b);
int total_cmp(double a, double b);
inline bool total_less(float a, float b) { return total_cmp(a, b) < 0; }
inline bool total_less(double a, double b) { return total_cmp(a, b) < 0; }

// Plain decimal form of a number for messages: the shortest text that reads
// back as the same value, never in exponent form: 2, -0, 0.1,
// 100000000000000000000, inf, -inf, NaN.
std::string plain_number(double v);
// The same for an f32 value (shortest text that reads back as that f32).
std::string plain_number_f32(float v);

}  // namespace vexlor_core
