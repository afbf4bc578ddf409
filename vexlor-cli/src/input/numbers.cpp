#include "vexlor/numbers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <system_error>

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
        if (v > std::int64_t{1} << 32) return std::nullopt;
    }
    v = neg ? -v : v;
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
        if (n == N) return std::nullopt;
        parts[n++] = s.substr(start, hit == std::string_view::npos ? std::string_view::npos : hit - start);
        if (hit == std::string_view::npos) return n;
        start = hit + 1;
    }
}

// Decimal digit strings without leading zeros ("" is zero): the exact
// arithmetic of decimal_offset_slow.
bool digits_less(const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}
std::string digits_add(const std::string& a, const std::string& b) {
    std::string r;
    int carry = 0;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()) || carry != 0; ++i) {
        const int x = i < a.size() ? a[a.size() - 1 - i] - '0' : 0;
        const int y = i < b.size() ? b[b.size() - 1 - i] - '0' : 0;
        const int t = x + y + carry;
        r += static_cast<char>('0' + t % 10);
        carry = t / 10;
    }
    std::reverse(r.begin(), r.end());
    return r;
}
// a - b for b <= a.
std::string digits_sub(const std::string& a, const std::string& b) {
    std::string r;
    int borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        int t = (a[a.size() - 1 - i] - '0') - borrow - (i < b.size() ? b[b.size() - 1 - i] - '0' : 0);
        borrow = t < 0 ? 1 : 0;
        r += static_cast<char>('0' + t + 10 * borrow);
    }
    while (r.size() > 0 && r.back() == '0') r.pop_back();
    std::reverse(r.begin(), r.end());
    return r;
}

}  // namespace

float detail::decimal_offset_slow(const char* begin, const char* end, double origin) {
    // The value as sign, digits and a power of ten: (-1)^neg x digits x 10^e.
    const char* p = begin;
    const bool neg = p < end && *p == '-';
    if (p < end && (*p == '+' || *p == '-')) ++p;
    std::string digits;
    std::int64_t e = 0;
    for (; p < end && is_digit(*p); ++p) digits += *p;
    if (p < end && *p == '.')
        for (++p; p < end && is_digit(*p); ++p) digits += *p, --e;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool eneg = p < end && *p == '-';
        if (p < end && (*p == '+' || *p == '-')) ++p;
        std::int64_t x = 0;
        for (; p < end && is_digit(*p); ++p) x = std::min<std::int64_t>(x * 10 + (*p - '0'), 1'000'000'000);
        e += eneg ? -x : x;
    }
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.empty()) return vexlor_core::offset_f32(0.0, origin);
    // The value lies in [10^(top - 1), 10^top).
    const std::int64_t top = e + static_cast<std::int64_t>(digits.size());
    constexpr float INF = std::numeric_limits<float>::infinity();
    // Past 10^310 it dwarfs any double origin and any float.
    if (top > 311) return neg ? -INF : INF;
    // Below 0.01 it only breaks a tie: f32 steps at an origin of 2^20 or
    // more are at least 1/8, so their midpoints lie 1/16 or more from it,
    // and any rest of the same sign below that rounds alike.
    if (top <= -2) return vexlor_core::offset_f32(neg ? -0x1p-30 : 0x1p-30, origin);

    // Both as integers over 10^frac.
    const std::int64_t frac = std::max<std::int64_t>(-e, 0);
    std::string a = digits + std::string(static_cast<std::size_t>(e + frac), '0');
    char buf[400];
    const int len = std::snprintf(buf, sizeof buf, "%.0f", std::fabs(origin));  // exact: origin is an integer
    std::string b =
        std::string(buf, static_cast<std::size_t>(std::max(len, 0))) + std::string(static_cast<std::size_t>(frac), '0');
    const bool origin_neg = origin < 0.0;
    std::string diff;
    bool diff_neg = neg;
    if (neg == origin_neg) {
        // Same signs: the magnitudes subtract.
        if (digits_less(a, b)) {
            diff = digits_sub(b, a);
            diff_neg = !neg;
        } else {
            diff = digits_sub(a, b);
        }
    } else {
        diff = digits_add(a, b);
    }
    if (diff.empty()) return 0.0f;
    std::string text = diff;
    if (frac > 0) text += fmt::format("e-{}", frac);
    float v = 0.0f;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Too large rounds to infinity, too small to zero.
        v = static_cast<std::int64_t>(diff.size()) - frac - 1 >= 0 ? INF : 0.0f;
    }
    return diff_neg ? -v : v;
}

std::optional<float> read_number(std::string_view s) {
    float v;
    if (!detail::parse_f32(s, v)) return std::nullopt;
    return v;
}

std::optional<double> read_number_f64(std::string_view s) {
    float f;
    if (!detail::parse_f32(s, f)) return std::nullopt;
    // The words read the same in either width.
    if (!std::isfinite(f) && detail::parse_f32_word(s, f)) return static_cast<double>(f);
    const bool neg = !s.empty() && s[0] == '-';
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
    double v = 0.0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) v = std::isinf(f) ? std::numeric_limits<double>::infinity() : 0.0;
    return neg ? -v : v;
}

std::optional<double> parse_iso(std::string_view text) { return detail::read_iso(text); }

std::optional<double> detail::parse_iso_reference(std::string_view text) {
    if (!text.empty() && text.back() == 'Z') text.remove_suffix(1);
    std::string_view date = text, time;
    bool has_time = false;
    if (const std::size_t cut = text.find_first_of("T "); cut != std::string_view::npos) {
        date = text.substr(0, cut);
        time = text.substr(cut + 1);
        has_time = true;
    }
    std::string_view d[3];
    if (split_upto(date, '-', d) != std::optional<std::size_t>(3)) return std::nullopt;
    if (d[0].size() != 4) return std::nullopt;
    const auto year = read_int(d[0], true);
    const auto month = read_int(d[1], false);
    const auto day = read_int(d[2], false);
    if (!year || !month || !day) return std::nullopt;
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
    std::int64_t hour = 0, minute = 0, second = 0;
    if (has_time) {
        std::string_view t[3];
        const auto n = split_upto(time, ':', t);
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
    return static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second);
}

}  // namespace vexlor::input
