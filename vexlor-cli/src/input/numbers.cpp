/*
 * Public entry points for numbers and ISO dates, backed by the inline fast paths, plus the general
 * ISO reader that handles the forms those paths pass on, such as unpadded fields, signs and a time
 * without seconds.
 */
#include "vexlor/numbers.hpp"

#include <cstdint>
#include <limits>

#include "input/numbers_detail.hpp"
#include "vexlor_core/ticks.hpp"

namespace vexlor::input {
namespace {

using detail::is_digit;

// A decimal integer with an optional sign ("+" always, "-" when allowed); at
// least one digit; fails outside the i32 range.
std::optional<std::int64_t> read_int(std::string_view s, bool allow_minus) {
    bool neg = false;
    if (!s.empty() && (s[0] == '+' || (allow_minus && s[0] == '-'))) {
        neg = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    std::int64_t v = 0;
    for (char c : s) {
        if (!is_digit(c)) return std::nullopt;
        v = v * 10 + (c - '0');
        // Stopping once past 2^32 keeps v from overflowing on long digit strings, and any such
        // value is outside the i32 range anyway.
        if (v > std::int64_t{1} << 32) return std::nullopt;
    }
    v = neg ? -v : v;
    // The sign is applied before the range check, so "-2147483648" is accepted.
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return v;
}

// Splits `s` at every `sep` into at most `N` parts; none when there are more.
template <std::size_t N>
std::optional<std::size_t> split_upto(std::string_view s, char sep, std::string_view (&parts)[N]) {
    std::size_t n = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t hit = s.find(sep, start);
        // The check comes before storing a part: "1-2-3-4" with N of 3 finds a fourth part and
        // yields nothing.
        if (n == N) return std::nullopt;
        // Empty parts are kept, so "2024--05" gives an empty d[1], which read_int then refuses.
        parts[n++] = s.substr(start, hit == std::string_view::npos ? std::string_view::npos : hit - start);
        if (hit == std::string_view::npos) return n;
        start = hit + 1;
    }
}

}  // namespace

std::optional<double> read_number(std::string_view s) {
    double v;
    // parse_f64 accepts only when the whole string is a number or an inf/nan word.
    if (!detail::parse_f64(s, v)) return std::nullopt;
    return v;
}

std::optional<double> parse_iso(std::string_view text) { return detail::read_iso(text); }

std::optional<double> detail::parse_iso_reference(std::string_view text) {
    // Only one trailing Z is dropped; no other offset form is read.
    if (!text.empty() && text.back() == 'Z') text.remove_suffix(1);
    std::string_view date = text, time;
    bool has_time = false;
    // The first T or space splits date from time: "2024-01-05 9:30" gives date "2024-01-05" and
    // time "9:30".
    if (const std::size_t cut = text.find_first_of("T "); cut != std::string_view::npos) {
        date = text.substr(0, cut);
        time = text.substr(cut + 1);
        has_time = true;
    }
    std::string_view d[3];
    if (split_upto(date, '-', d) != std::optional<std::size_t>(3)) return std::nullopt;
    // The year must be four characters with any sign counted among them, so "-999" reads as year
    // -999.
    if (d[0].size() != 4) return std::nullopt;
    const auto year = read_int(d[0], true);
    const auto month = read_int(d[1], false);
    const auto day = read_int(d[2], false);
    if (!year || !month || !day) return std::nullopt;
    // The day is checked only against 31, not against the month's length.
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
    std::int64_t hour = 0, minute = 0, second = 0;
    if (has_time) {
        std::string_view t[3];
        const auto n = split_upto(time, ':', t);
        // At least hours and minutes are needed; "9:30" has no seconds and they count as 0.
        if (!n || *n < 2) return std::nullopt;
        const auto h = read_int(t[0], true);
        const auto m = read_int(t[1], true);
        const auto s = *n == 3 ? read_int(t[2], true) : std::optional<std::int64_t>(0);
        if (!h || !m || !s) return std::nullopt;
        if (*h < 0 || *h > 23 || *m < 0 || *m > 59 || *s < 0 || *s > 59) return std::nullopt;
        hour = *h, minute = *m, second = *s;
    }
    const std::int64_t days = vexlor_core::ticks::days_from_civil(
        static_cast<std::int32_t>(*year), static_cast<std::uint32_t>(*month), static_cast<std::uint32_t>(*day));
    // Whole days become 86400 seconds each, plus the time of day: for days d at "9:30", the result
    // is d*86400 + 34200.
    return static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second);
}

}  // namespace vexlor::input
