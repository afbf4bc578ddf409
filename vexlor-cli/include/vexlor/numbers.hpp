// Numbers and dates as the fields of a table write them: decimal floats read
// to the nearest f64, and ISO-8601 dates read to seconds since 1970 (a date x
// column becomes seconds after its first day).
//
// Consumed by: the row reader (vexlor/rows.hpp) and table input.
#pragma once

#include <optional>
#include <string_view>

namespace vexlor::input {

// Seconds since 1970-01-01T00:00:00 UTC of "YYYY-MM-DD" with an optional
// "T" or " " and "hh:mm" or "hh:mm:ss", and an optional trailing "Z"; none
// for anything else (offsets, fractions, out-of-range fields).
std::optional<double> parse_iso(std::string_view text);

// A field as a 64-bit float, correctly rounded from the decimal text: an
// optional sign, then digits with an optional fraction and exponent, or
// inf / infinity / nan in any case. Out-of-range magnitudes become +-inf
// (or +-0 when too small). None for anything else (no hex, no spaces).
std::optional<double> read_number(std::string_view text);

namespace detail {
// parse_iso without its fast path for the fixed-width forms: the reference
// that the fast path must agree with.
std::optional<double> parse_iso_reference(std::string_view text);
}  // namespace detail

}  // namespace vexlor::input
