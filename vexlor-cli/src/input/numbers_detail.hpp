// The hot parts of reading numbers and dates, inline for the row reader's
// loop: the decimal scanner, its correctly rounded f64, a fast path in front
// of both for the short numbers tables are made of, and the fast path of ISO
// dates.
#pragma once

#include <bit>
#include <charconv>
#include <cmath>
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

// m x 10^e10 (sign apart) as the correctly rounded double, for m <= 2^53
// and |e10| <= 22: m and 10^|e10| are then exact doubles, so one multiply
// or divide rounds the exact value once. False for anything out of reach.
[[gnu::always_inline]] inline bool exact_f64(std::uint64_t m, std::int64_t e10, bool neg, double& out) {
    static constexpr double POW10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (m > (std::uint64_t{1} << 53) || e10 < -22 || e10 > 22) return false;
    const double dm = static_cast<double>(m);
    const double x = e10 >= 0 ? dm * POW10[e10] : dm / POW10[-e10];
    out = neg ? -x : x;
    return true;
}

// The correctly rounded double of a scanned decimal whose text (sign
// included) is [begin, end).
inline double decimal_to_f64(const Decimal& d, const char* begin, const char* end) {
    if (d.m == 0) return d.neg ? -0.0 : 0.0;
    // The fast path; the rest from the text itself.
    if (double v; !d.truncated && exact_f64(d.m, d.e10, d.neg, v)) return v;
    // from_chars takes no "+" sign.
    if (*begin == '+' || *begin == '-') ++begin;
    double v = 0.0;
    const auto r = std::from_chars(begin, end, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Too large rounds to infinity, too small to zero: the leading
        // digit's exponent tells which.
        v = d.e10 + d.sig - 1 >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return d.neg ? -v : v;
}

// Bytes that scan_f64's fast path may read from a number's first byte on,
// whatever follows the number; with fewer left before the end of the text
// the number takes the general scanner.
inline constexpr std::ptrdiff_t FAST_NUMBER_READ = 64;

// Eight digits at a time (SWAR): `t` is eight bytes of text, the first in
// the lowest byte, less "00000000" byte by byte (wrapping), so a digit byte
// holds its value 0-9.
//
// How many of the bytes, from the first, are digits (0-8). A byte of t above
// 9 either has its top bit set or gets it from adding 0x76; the bytes before
// the first such byte are digits, which neither borrow nor carry, so the
// lowest flagged byte is exactly the first non-digit.
inline unsigned leading_digits(std::uint64_t t) {
    const std::uint64_t flags = ((t + 0x7676767676767676ull) | t) & 0x8080808080808080ull;
    return static_cast<unsigned>(std::countr_zero(flags)) >> 3;  // no flag: 64 >> 3
}

// The value of the first `n` (1-8) digits of t: the other bytes are shifted
// out, which leaves leading zeros, then pairs, quads and the eight are
// combined by three multiplies (e.g. "1234" -> 12, 34 -> 1234).
inline std::uint32_t digits_value(std::uint64_t t, unsigned n) {
    t <<= 8 * (8 - n);
    t = t * 10 + (t >> 8);
    t = (((t & 0x000000FF000000FFull) * 0x000F424000000064ull) +
         (((t >> 16) & 0x000000FF000000FFull) * 0x0000271000000001ull)) >>
        32;
    return static_cast<std::uint32_t>(t);
}

// The eight bytes at p as `t` above.
inline std::uint64_t digit_word(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w - 0x3030303030303030ull;
}

// The end of scan_f64_short once the digits are in m: at `p`, after them,
// an optional exponent; then the value.
[[gnu::always_inline]] inline const char* scan_f64_tail(const char* p, std::uint64_t m, unsigned int_digits,
                                                        unsigned frac, bool neg, double& out) {
    std::uint64_t t;
    unsigned n;
    // No digits at all, or too many for m (which may have wrapped then).
    if (int_digits + frac == 0 || int_digits + frac > 19) return nullptr;
    std::int64_t e10 = -static_cast<std::int64_t>(frac);
    // An exponent needs digits; without them the number ends before the "e".
    if ((*p | 0x20) == 'e') {
        const char* q = p + 1;
        const bool eneg = *q == '-';
        q += *q == '-' || *q == '+';
        t = digit_word(q);
        n = leading_digits(t);
        if (n > 4) return nullptr;
        if (n != 0) {
            const std::int64_t e = digits_value(t, n);
            e10 += eneg ? -e : e;
            p = q + n;
        }
    }
    if (m == 0) {
        out = neg ? -0.0 : 0.0;
        return p;
    }
    return exact_f64(m, e10, neg, out) ? p : nullptr;
}

// scan_decimal and decimal_to_f64 for the numbers tables hold: at most 15
// digits before the point and 15 after it (19 in all), an exponent of at
// most 4 digits, a result that one multiply or divide rounds (exact_f64).
// Reads at most FAST_NUMBER_READ bytes from `begin` (the caller makes sure
// they exist) and returns the number's end with `out` set, or null for
// anything else: the general scanner then decides, with the same result.
[[gnu::always_inline]] inline const char* scan_f64_short(const char* const begin, double& out) {
    static constexpr std::uint32_t POW10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    static constexpr double POW10_F64[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    const char* p = begin;
    const bool neg = *p == '-';
    p += *p == '-' || *p == '+';
    std::uint64_t t = digit_word(p);
    unsigned n = leading_digits(t);
    std::uint64_t m;
    unsigned int_digits = n, frac = 0;
    // Most numbers have at most eight digits in all, the point among them:
    // the bytes after the point, moved down over it, make one word of
    // digits (the point's byte of t is "." - "0", 0xFE; the bytes above it
    // borrowed from, so the word is joined from the text's own bytes).
    if (n < 8 && ((t >> (8 * n)) & 0xFF) == 0xFE) {
        const std::uint64_t below = (std::uint64_t{1} << (8 * n)) - 1;
        std::uint64_t here, next;
        std::memcpy(&here, p, sizeof here);
        std::memcpy(&next, p + 1, sizeof next);
        const std::uint64_t joined = ((here & below) | (next & ~below)) - 0x3030303030303030ull;
        const unsigned k = leading_digits(joined);
        if (k < 8) {
            if (k == 0) return nullptr;
            m = digits_value(joined, k);
            frac = k - n;
            p += k + 1;
            // Without an exponent, m < 10^8 and frac <= 7 need no range
            // checks: m / 10^frac is exact_f64's divide.
            if ((*p | 0x20) != 'e') {
                const double x = static_cast<double>(m) / POW10_F64[frac];
                out = neg ? -x : x;
                return p;
            }
            return scan_f64_tail(p, m, int_digits, frac, neg, out);
        }
    }
    // Integer digits: up to two words, the second not full.
    m = n != 0 ? digits_value(t, n) : 0;
    p += n;
    if (n == 8) {
        t = digit_word(p);
        n = leading_digits(t);
        if (n == 8) return nullptr;
        if (n != 0) m = m * POW10[n] + digits_value(t, n);
        int_digits += n;
        p += n;
    }
    // Fraction digits: the same after the point.
    if (*p == '.') {
        t = digit_word(p + 1);
        n = leading_digits(t);
        if (n != 0) m = m * POW10[n] + digits_value(t, n);
        frac = n;
        if (n == 8) {
            t = digit_word(p + 9);
            n = leading_digits(t);
            if (n == 8) return nullptr;
            if (n != 0) m = m * POW10[n] + digits_value(t, n);
            frac += n;
        }
        p += 1 + frac;
    }
    return scan_f64_tail(p, m, int_digits, frac, neg, out);
}

// The longest decimal number at `begin` (as scan_decimal takes it) as a
// correctly rounded double: its end, or null when none starts there.
[[gnu::always_inline]] inline const char* scan_f64(const char* const begin, const char* const end, double& out) {
    if constexpr (std::endian::native == std::endian::little) {
        if (end - begin >= FAST_NUMBER_READ)
            if (const char* const stop = scan_f64_short(begin, out)) return stop;
    }
    Decimal d;
    const char* const stop = scan_decimal(begin, end, d);
    if (stop != nullptr) out = decimal_to_f64(d, begin, stop);
    return stop;
}

// The words a number field may be instead of digits, with an optional sign:
// inf, infinity and nan in any case. False for anything else.
inline bool parse_word(std::string_view w, double& out) {
    bool neg = false;
    if (!w.empty() && (w[0] == '+' || w[0] == '-')) {
        neg = w[0] == '-';
        w.remove_prefix(1);
    }
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    if (vexlor_core::equals_ascii_ci(w, "inf") || vexlor_core::equals_ascii_ci(w, "infinity"))
        return out = neg ? -inf : inf, true;
    if (vexlor_core::equals_ascii_ci(w, "nan")) return out = neg ? -nan : nan, true;
    return false;
}

// read_number's body; a bool and an out-parameter so that the hot loop does
// not pay for an optional<double> passed through memory.
inline bool parse_f64(std::string_view s, double& out) {
    const char* const begin = s.data();
    const char* const end = begin + s.size();
    if (const char* const stop = scan_f64(begin, end, out); stop == end && stop != nullptr) return true;
    return parse_word(s, out);
}

// parse_f64 with the general scanner alone: the reference that the fast
// path must agree with, value, sign and acceptance alike.
inline bool parse_f64_reference(std::string_view s, double& out) {
    const char* const begin = s.data();
    const char* const end = begin + s.size();
    Decimal d;
    const char* const stop = scan_decimal(begin, end, d);
    if (stop == end && stop != nullptr) return out = decimal_to_f64(d, begin, end), true;
    return parse_word(s, out);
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
