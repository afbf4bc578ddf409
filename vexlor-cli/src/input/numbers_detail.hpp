// The hot parts of reading numbers and dates, inline for the row reader's
// loop: the decimal scanner, its correctly rounded f32, and the fast path of
// ISO dates.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

#include "vexlor/numbers.hpp"
#include "vexlor_core/ticks.hpp"
#include "vexlor_core/utf8.hpp"

namespace vexlor::input::detail {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The digits of a decimal number: value = m x 10^e10, with up to 19
// significant digits gathered in m.
struct Decimal {
    std::uint64_t m = 0;
    int sig = 0;  // significant digits in m
    std::int64_t e10 = 0;
    bool truncated = false;  // non-zero digits past the 19th were dropped
    bool neg = false;
};

// Scans the longest decimal number (sign, digits with an optional fraction,
// optional exponent) at p; returns its end, or nullptr when none starts
// there. An "e" not followed by exponent digits ends the number before it.
inline const char* scan_decimal(const char* p, const char* const end, Decimal& d) {
    if (p < end && (*p == '+' || *p == '-')) d.neg = *p++ == '-';
    // Takes up to 19 significant digits of [from, to) into m; the digits past
    // them only mark the value as truncated. Returns how many were taken.
    const auto take = [&d](const char* from, const char* to) {
        const std::ptrdiff_t room = 19 - d.sig;
        const char* const cut = to - from > room ? from + room : to;
        std::uint64_t m = d.m;
        for (const char* c = from; c < cut; ++c) m = m * 10 + static_cast<unsigned>(*c - '0');
        d.m = m;
        d.sig += static_cast<int>(cut - from);
        for (const char* c = cut; c < to; ++c) d.truncated |= *c != '0';
        return cut - from;
    };
    const char* const int_start = p;
    while (p < end && *p == '0') ++p;
    const char* const int_sig = p;
    while (p < end && is_digit(*p)) ++p;
    const char* const int_end = p;
    // Integer digits past the 19th still count for the exponent.
    d.e10 += (int_end - int_sig) - take(int_sig, int_end);
    std::ptrdiff_t digits = int_end - int_start;
    if (p < end && *p == '.') {
        const char* q = p + 1;
        const char* const frac_start = q;
        if (d.m == 0) {
            // Leading fraction zeros only move the exponent.
            while (q < end && *q == '0') ++q;
            d.e10 -= q - frac_start;
        }
        const char* const frac_sig = q;
        while (q < end && is_digit(*q)) ++q;
        d.e10 -= take(frac_sig, q);
        digits += q - frac_start;
        if (digits > 0) p = q;
    }
    if (digits == 0) return nullptr;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool eneg = false;
        if (q < end && (*q == '+' || *q == '-')) eneg = *q++ == '-';
        const char* const start = q;
        std::int64_t exp = 0;
        for (; q < end && is_digit(*q); ++q) exp = std::min<std::int64_t>(exp * 10 + (*q - '0'), 1'000'000'000);
        if (q != start) {
            d.e10 += eneg ? -exp : exp;
            p = q;
        }
    }
    return p;
}

// The correctly rounded float of a scanned decimal whose text (sign
// included) is [begin, end).
inline float decimal_to_f32(const Decimal& d, const char* begin, const char* end) {
    if (d.m == 0) return d.neg ? -0.0f : 0.0f;
    // Fast path: m and 10^|e10| are exact doubles, so one multiply or divide
    // gives the correctly rounded double x. Rounding x to float then equals
    // rounding the exact value, unless x sits exactly halfway between two
    // floats (the 29 bits below float precision are 1000...0); those take the
    // slow path. Every such x lies well inside the normal float range.
    static constexpr double POW10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (!d.truncated && d.m <= (std::uint64_t{1} << 53) && d.e10 >= -22 && d.e10 <= 22) {
        const double dm = static_cast<double>(d.m);
        const double x = d.e10 >= 0 ? dm * POW10[d.e10] : dm / POW10[-d.e10];
        std::uint64_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        if ((bits & 0x1FFFFFFFull) != 0x10000000ull) {
            const float v = static_cast<float>(x);
            return d.neg ? -v : v;
        }
    }
    // from_chars takes no "+" sign.
    if (*begin == '+' || *begin == '-') ++begin;
    float v = 0.0f;
    const auto r = std::from_chars(begin, end, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Too large rounds to infinity, too small to zero: the leading
        // digit's exponent tells which.
        v = d.e10 + d.sig - 1 >= 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    }
    return d.neg ? -v : v;
}

// read_number's body; a bool and an out-parameter so that the hot loop does
// not pay for an optional<float> passed through memory.
inline bool parse_f32(std::string_view s, float& out) {
    const char* const begin = s.data();
    const char* const end = begin + s.size();
    Decimal d;
    const char* const stop = scan_decimal(begin, end, d);
    if (stop == end && stop != nullptr) return out = decimal_to_f32(d, begin, end), true;
    // The words, with an optional sign.
    std::string_view w = s;
    bool neg = false;
    if (!w.empty() && (w[0] == '+' || w[0] == '-')) {
        neg = w[0] == '-';
        w.remove_prefix(1);
    }
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    if (vexlor_core::equals_ascii_ci(w, "inf") || vexlor_core::equals_ascii_ci(w, "infinity"))
        return out = neg ? -inf : inf, true;
    if (vexlor_core::equals_ascii_ci(w, "nan")) return out = neg ? -nan : nan, true;
    return false;
}

// parse_iso: the fixed-width forms here, the rest in parse_iso_reference.
inline std::optional<double> read_iso(std::string_view text) {
    // Fast path for the fixed-width forms almost every file uses:
    // "YYYY-MM-DD", then optionally "Thh:mm" or " hh:mm", then ":ss", then
    // "Z". Everything else (and every field out of range) takes the general
    // reader, which gives the same answer on these forms.
    std::string_view t = text;
    if (!t.empty() && t.back() == 'Z') t.remove_suffix(1);
    const std::size_t n = t.size();
    if (n == 10 || n == 16 || n == 19) {
        const auto dig = [&](std::size_t i) { return static_cast<unsigned>(t[i] - '0'); };
        bool ok = t[4] == '-' && t[7] == '-';
        if (n >= 16) ok = ok && (t[10] == 'T' || t[10] == ' ') && t[13] == ':';
        if (n == 19) ok = ok && t[16] == ':';
        static constexpr std::size_t DIGITS[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
        const std::size_t ndig = n == 10 ? 8 : n == 16 ? 12 : 14;
        for (std::size_t k = 0; ok && k < ndig; ++k) ok = dig(DIGITS[k]) <= 9;
        if (ok) {
            const unsigned year = dig(0) * 1000 + dig(1) * 100 + dig(2) * 10 + dig(3);
            const unsigned month = dig(5) * 10 + dig(6), day = dig(8) * 10 + dig(9);
            const unsigned hour = n >= 16 ? dig(11) * 10 + dig(12) : 0;
            const unsigned minute = n >= 16 ? dig(14) * 10 + dig(15) : 0;
            const unsigned second = n == 19 ? dig(17) * 10 + dig(18) : 0;
            if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
                return std::nullopt;
            const std::int64_t days = vexlor_core::ticks::days_from_civil(static_cast<std::int32_t>(year), month, day);
            return static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second);
        }
    }
    return parse_iso_reference(text);
}

}  // namespace vexlor::input::detail
