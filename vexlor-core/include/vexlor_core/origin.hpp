// Value origins: the 64-bit value from which a 2D axis counts the 32-bit
// offsets it stores. A column of Unix seconds (1.8e9) steps by 128 as a
// 32-bit float, but as offsets from 1797290000 it keeps a resolution finer
// than a millisecond; ordinary data keeps origin 0 and is stored as it is.
//
// This header holds the rule that picks an origin and the exact conversions
// between a value and its offset; the plot keeps one origin per axis
// (Plot::origin, plot.hpp), and every front end converts through these.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "vexlor_core/enums.hpp"

namespace vexlor_core {

// The 2D axes that carry an origin: x and the three y axes.
enum class Axis2d : std::uint8_t { X, Y, Y2, Y3 };
inline constexpr std::size_t AXIS_2D_COUNT = 4;

// The origin axis of a y axis.
constexpr Axis2d axis_2d(YAxis axis) { return static_cast<Axis2d>(static_cast<std::uint8_t>(axis) + 1); }

// Magnitude from which a value fixes a non-zero origin: below 2^20 a 32-bit
// float still resolves 1/8, so such data needs none.
inline constexpr double ORIGIN_FROM = 1048576.0;

// Whether v can fix an origin: a finite value inside the f32 range. A value
// that no f32 holds stays a missing sample (it is stored as +-inf), as it
// would be without origins.
inline bool fixes_origin(double v) { return std::isfinite(static_cast<float>(v)); }

// The origin that the first value v reaching an axis that fixes_origin
// fixes: 0 when |v| < 2^20, else v rounded to the nearest integer (halves
// away from zero; v itself when it is whole, as every double from 2^52 up
// is). 0 for a value that fixes nothing.
double origin_for(double v);

// Where an origin moves so that the newest values of a growing column stay
// precise: when every finite one of `newest` (values, not offsets) lies 2^20
// or more from `origin`, origin_for of the first of them; none when they do
// not ask for a move (or it would not move). Moving only once the values
// have travelled 2^20 keeps the cost of moving amortised, and asking all of
// them keeps columns of different magnitudes on one axis from pulling the
// origin to and fro.
std::optional<double> followed_origin(std::span<const double> newest, double origin);

// The correctly rounded f32 of the exact difference a - b of two doubles:
// the offset that stores the value a on an axis with origin b. A result past
// the f32 range is +-inf; NaN in, or inf - inf, gives NaN. With b = 0 it is
// the plain conversion static_cast<float>(a), bit for bit.
float offset_f32(double a, double b);

// offset_f32(values[i], origin) into out[i] for every i < len(values);
// `out` must be at least as long. Branch-free per value, so that long lists
// convert at memory speed.
void offsets_f32(std::span<const double> values, double origin, std::span<float> out);

// The value an offset stands for: origin + offset in f64, and the offset
// itself, untouched (-0 stays -0), when the origin is 0.
inline double with_origin(double offset, double origin) { return origin == 0.0 ? offset : origin + offset; }

// A (lo, hi) pair of values as offsets from `origin` (in f64, unrounded),
// and a pair of offsets as the values they stand for.
inline std::pair<double, double> pair_offsets(std::pair<double, double> values, double origin) {
    return {values.first - origin, values.second - origin};
}
inline std::pair<double, double> pair_values(std::pair<double, double> offsets, double origin) {
    return {with_origin(offsets.first, origin), with_origin(offsets.second, origin)};
}

namespace detail {
// offsets_f32 one value at a time through offset_f32: the reference that
// the bulk form must match bit for bit.
void offsets_f32_reference(std::span<const double> values, double origin, std::span<float> out);
}  // namespace detail

}  // namespace vexlor_core
