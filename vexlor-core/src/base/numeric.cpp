#include "vexlor_core/numeric.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

namespace vexlor_core {

namespace {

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

std::int32_t floor_i32(double v) { return detail::saturate_i32(std::floor(v)); }
std::int32_t ceil_i32(double v) { return detail::saturate_i32(std::ceil(v)); }

std::int64_t round_i64(double v) {
    if (std::isnan(v)) return 0;
    double r = std::round(v);
    if (r >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (r <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

int total_cmp(float a, float b) {
    auto key = [](float f) {
        std::int32_t i = std::bit_cast<std::int32_t>(f);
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
