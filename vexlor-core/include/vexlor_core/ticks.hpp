// Axis ticks and the short labels printed beside them: nice linear ticks
// (1, 2 or 5 times a power of ten), decade ticks for log axes, calendar ticks
// for time axes, category ticks, and the value and timestamp formatters of
// the crosshair readout. Everything here is a pure function of its arguments.
//
// Times are f64 seconds since 1970-01-01 00:00:00 UTC, proleptic Gregorian
// calendar, no time zones, no leap seconds. Labels use the ASCII hyphen-minus
// for negatives; fixed decimals are rounded to nearest, ties to even, on the
// exact binary value. A wanted count of 0 counts as 1; lo and hi may come in
// either order. No list ever grows past MAX_TICKS entries, so absurd spans or
// counts end quickly instead of looping or exhausting memory.
//
// `coarser` (0 by default) climbs that many rungs above the step a function
// would choose, on that function's own ladder of steps; the layout climbs
// while an axis's labels would overlap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexlor_core {

// Tick positions (axis data units, increasing) with one label each:
// labels[i] belongs to positions[i].
struct LabelledTicks {
    std::vector<double> positions;
    std::vector<std::string> labels;
};

// Positions (increasing, zero stored as +0) and the step between them.
struct NiceTicks {
    std::vector<double> positions;
    double step = 1.0;
};

// Upper bound on the number of ticks any function here returns.
inline constexpr std::size_t MAX_TICKS = 100000;

// `ticks::nice_ticks` positions labelled with plain numbers: exponent form
// ("1.5e6", "2.0e-5") for non-zero |v| >= 1e6 or < 1e-4, else fixed decimals
// chosen from the step ("0.0", "0.5", "1.0" for step 0.5). When two labels of
// one form read alike, that form's labels all get the fewest more digits
// that tell them apart (mantissa decimals up to 16: "9.90e6 9.92e6"; fixed
// decimals up to 20). A zero among labels that are otherwise all in
// exponent form reads "0". Non-finite lo or hi: no ticks.
LabelledTicks numeric_ticks(double lo, double hi, std::size_t n, std::size_t coarser = 0);

// Ticks at category indices: every stride-th index from max(ceil lo, 0) to
// min(floor hi, count - 1), stride = ceil(count in range / n), labelled with
// the names; each coarser rung is the stride of the next smaller n that
// gives a larger one. No names, a non-finite bound or an empty range: no
// ticks.
LabelledTicks category_ticks(std::span<const std::string> names, double lo, double hi, std::size_t n,
                             std::size_t coarser = 0);

// Each label immediately followed by `unit` ("{}{}").
std::vector<std::string> with_unit(std::vector<std::string> labels, std::string_view unit);

// Short readout form of a value: 0 decimals from 100 up, 1 from 10, 2 from 1
// (and for 0), 2 - floor(log10|v|) below 1 (at most 12); trailing zeros and
// a bare point dropped: "12.5", "3", "0.05", "-0". NaN, inf, -inf as such.
std::string format_value(double v);
// The decimals of format_value's short form of v: 0, 1, 2, or up to 12 below 1.
int format_value_decimals(double v);
// v to `decimals` decimals, or for negative decimals to a multiple of
// 10^-decimals (80486152 to -1 gives "80486150"), rounded to nearest with
// ties to even on the exact value; trailing zeros and a bare point dropped
// as format_value drops them. format_value(v) is
// format_decimals(v, format_value_decimals(v)). Decimals are taken within
// -308..12. NaN, inf, -inf as such.
std::string format_decimals(double v, int decimals);

namespace ticks {

// Nice linear ticks over [lo, hi] aiming at about n of them: step 1, 2, 5 or
// 10 times a power of ten, positions every multiple of the step inside the
// range; coarser rungs climb the ladder 1, 2, 5, 10, 20, ... Non-finite
// bound: no positions, step 1; empty span: {low}, step 1.
NiceTicks nice_ticks(double lo, double hi, std::size_t n, std::size_t coarser = 0);

// Ticks for a logarithmic axis: decades (with 2x and 5x steps when few
// decades are shown), or `nice_ticks` when the range spans less than a
// decade. Coarser rungs drop the 2x and 5x steps, then take every second,
// third, ... decade. Non-finite bound or no positive bound: no ticks; a
// non-positive low bound becomes high / 10.
LabelledTicks log_ticks(double lo, double hi, std::size_t n, std::size_t coarser = 0);

// Ticks for a time axis (positions in seconds): steps from 1 s to 14 days
// labelled "12:30", "12:30:05", "03-14" or "2024-03-14"; month steps labelled
// "2024-03"; whole-year steps labelled "2024". The rungs run through those
// steps in order (two weeks, then 1, 3 and 6 months, then 1, 2, 5, 10, ...
// years). Non-finite bound: no ticks.
LabelledTicks date_ticks(double lo, double hi, std::size_t n, std::size_t coarser = 0);

// Label of a log-axis tick: "0", plain decimals for 1e-4 <= |v| < 1e6
// ("0.05", "500"), else "1e6", "2e7", "5e-6". Non-finite: "NaN", "inf", "-inf".
std::string format_log_tick(double v);

// "YYYY-MM-DD" at midnight, else "YYYY-MM-DD hh:mm:ss", of floor(t) seconds
// (saturated to the 64-bit range). Non-finite: "NaN", "inf", "-inf".
std::string format_datetime(double t);
// A time to a unit of 10^-d seconds (d = 1..9), 1 s, 60 s, 3600 s or a day
// (86400 s): below a second "YYYY-MM-DD hh:mm:ss.fff" with up to d
// decimals, t rounded to them; a second: format_datetime(t); a minute or an hour:
// "YYYY-MM-DD hh:mm" of t rounded to the unit; a day: "YYYY-MM-DD" of t
// rounded to the day. Trailing zeros of the fraction are dropped, and a time
// that comes out at midnight shows the date alone. Any other unit counts as
// a second. Non-finite: as format_datetime.
std::string format_datetime_to(double t, double unit);

// Days from 1970-01-01 to the given proleptic Gregorian date (negative before
// it). Never fails: a day past the month's end counts on into the next month,
// month 0 is December of the previous year and 13 January of the next.
std::int64_t days_from_civil(std::int32_t year, std::uint32_t month, std::uint32_t day);

}  // namespace ticks

}  // namespace vexlor_core
