#include "vexlor_core/origin.hpp"

#include <bit>
#include <cmath>
#include <limits>

#include "base/avx2_clones.hpp"
#include "vexlor_core/numeric.hpp"

namespace vexlor_core {

namespace {

// TwoSum of a and -b: s + err == a - b exactly whenever s is finite.
[[gnu::always_inline]] inline double difference_error(double a, double b, double s) {
    const double nb = -b;
    const double bb = s - a;
    return (a - (s - bb)) + (nb - bb);
}

}  // namespace

double origin_for(double v) {
    if (!fixes_origin(v) || std::fabs(v) < ORIGIN_FROM) return 0.0;
    return detail::round_half_away(v);
}

std::optional<double> followed_origin(std::span<const double> newest, double origin) {
    std::optional<double> first;
    for (const double v : newest) {
        if (!std::isfinite(v)) continue;
        if (std::fabs(v - origin) < ORIGIN_FROM) return std::nullopt;
        if (!first) first = v;
    }
    if (!first) return std::nullopt;
    const double moved = origin_for(*first);
    if (moved == origin) return std::nullopt;
    return moved;
}

float offset_f32(double a, double b) {
    const double s = a - b;
    const float r = static_cast<float>(s);
    if (!std::isfinite(s)) return r;
    const double err = difference_error(a, b, s);
    // s is the exact difference rounded once, so rounding it to f32 gives
    // the exact difference's f32 unless s sits exactly halfway between two
    // floats while the exact value does not: then err says which side wins.
    if (err == 0.0) return r;
    // An f32 overflow stands for 2^128, the next step past the largest float.
    const double rd = std::isinf(r) ? std::copysign(0x1p128, static_cast<double>(r)) : static_cast<double>(r);
    const double d = s - rd;
    if (d == 0.0) return r;
    const float other =
        std::nextafter(r, d > 0.0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity());
    const double od = std::isinf(other) ? std::copysign(0x1p128, static_cast<double>(other)) : other;
    if (s != (rd + od) / 2.0) return r;
    // Exactly on the tie: the exact value lies on err's side of it.
    return (err > 0.0) == (od > rd) ? other : r;
}

// Built for AVX2 beside the base instruction set: the base set has no
// 64-bit integer compare, so only the AVX2 build runs four values a step.
VEXLOR_AVX2_CLONES void offsets_f32(std::span<const double> values, double origin, std::span<float> out) {
    // Round to odd, then to f32: s is nudged one double ulp towards the
    // exact value whenever it is inexact and its last bit is even, which
    // keeps a sticky bit that the f32 rounding then sees (53 bits carry more
    // than 24 + 2, so the two roundings give the exact value's f32). Only
    // integer and float operations on masks, no branch: the loop vectorises.
    const std::size_t n = values.size();
    const double* in = values.data();
    float* dst = out.data();
    for (std::size_t i = 0; i < n; ++i) {
        const double a = in[i];
        const double s = a - origin;
        const double err = difference_error(a, origin, s);
        const auto u = std::bit_cast<std::uint64_t>(s);
        const auto eu = std::bit_cast<std::uint64_t>(err);
        constexpr std::uint64_t EXP = 0x7FF0000000000000ull;
        // All ones where s is finite, err != 0 (NaN only where s is not
        // finite) and s's last bit is even.
        const std::uint64_t nudge = -static_cast<std::uint64_t>((u & EXP) != EXP) &
                                    -static_cast<std::uint64_t>((eu << 1) != 0) & ((u & 1u) - 1u);
        // Towards the exact value: +1 (up in magnitude) when err has s's
        // sign, else -1.
        const std::uint64_t step = (((u ^ eu) >> 63) * ~std::uint64_t{1}) + 1u;
        dst[i] = static_cast<float>(std::bit_cast<double>(u + (nudge & step)));
    }
}

void detail::offsets_f32_reference(std::span<const double> values, double origin, std::span<float> out) {
    for (std::size_t i = 0; i < values.size(); ++i) out[i] = offset_f32(values[i], origin);
}

}  // namespace vexlor_core
