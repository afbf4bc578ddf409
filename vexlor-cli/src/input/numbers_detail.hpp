// The hot parts of reading numbers and dates, inline for the row reader's
// loop: the decimal scanner, its correctly rounded f32, a fast path in front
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
#include "vexlor_core/origin.hpp"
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

// m x 10^e10 (m non-zero, sign apart) as a correctly rounded float, when
// the double arithmetic gives it: m and 10^|e10| are exact doubles, so one
// multiply or divide gives the correctly rounded double x. Rounding x to
// float then equals rounding the exact value, unless x sits exactly halfway
// between two floats (the 29 bits below float precision are 1000...0); those
// are refused like every m or e10 out of reach. Every x it takes lies well
// inside the normal float range, so the halfway test holds for all of them.
inline bool exact_f32(std::uint64_t m, std::int64_t e10, bool neg, float& out) {
    static constexpr double POW10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (m > (std::uint64_t{1} << 53) || e10 < -22 || e10 > 22) return false;
    const double dm = static_cast<double>(m);
    const double x = e10 >= 0 ? dm * POW10[e10] : dm / POW10[-e10];
    if ((std::bit_cast<std::uint64_t>(x) & 0x1FFFFFFFull) == 0x10000000ull) return false;
    const float v = static_cast<float>(x);
    out = neg ? -v : v;
    return true;
}

// The correctly rounded float of a scanned decimal whose text (sign
// included) is [begin, end).
inline float decimal_to_f32(const Decimal& d, const char* begin, const char* end) {
    if (d.m == 0) return d.neg ? -0.0f : 0.0f;
    // The fast path; the rest from the text itself.
    if (float v; !d.truncated && exact_f32(d.m, d.e10, d.neg, v)) return v;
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

// exact_f32 with a multiply by the reciprocal of 10^-e10 instead of the
// divide (which costs as much as the rest of a short number). The reciprocal
// and the product are each rounded once, so x is within two double ulps of
// the exact value; rounding x to float then rounds the exact value alike
// unless a float midpoint lies within that distance, that is unless the 29
// bits below float precision are within a few units of 1000...0. Those are
// refused, and exact_f32 decides them.
inline constexpr double INV_POW10[] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                       1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                       1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};

// near_f32 for m <= 2^53 and 0 <= k <= 22: m x 10^-k.
[[gnu::always_inline]] inline bool near_f32_below(std::uint64_t m, unsigned k, bool neg, float& out) {
    const double x = static_cast<double>(m) * INV_POW10[k];
    const std::uint64_t below = std::bit_cast<std::uint64_t>(x) & 0x1FFFFFFFull;
    if (below - (0x10000000ull - 8) <= 16) return exact_f32(m, -static_cast<std::int64_t>(k), neg, out);
    const float v = static_cast<float>(x);
    out = neg ? -v : v;
    return true;
}

inline bool near_f32(std::uint64_t m, std::int64_t e10, bool neg, float& out) {
    if (e10 >= 0 || e10 < -22 || m > (std::uint64_t{1} << 53)) return exact_f32(m, e10, neg, out);
    return near_f32_below(m, static_cast<unsigned>(-e10), neg, out);
}

// Bytes that scan_f32's fast path may read from a number's first byte on,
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

// The end of scan_f32_short once the digits are in m: at `p`, after them,
// an optional exponent; then the value.
[[gnu::always_inline]] inline const char* scan_f32_tail(const char* p, std::uint64_t m, unsigned int_digits,
                                                        unsigned frac, bool neg, float& out) {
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
        out = neg ? -0.0f : 0.0f;
        return p;
    }
    return near_f32(m, e10, neg, out) ? p : nullptr;
}

// scan_decimal and decimal_to_f32 for the numbers tables hold: at most 15
// digits before the point and 15 after it (19 in all), an exponent of at
// most 4 digits, a result the double arithmetic of exact_f32 rounds. Reads
// at most FAST_NUMBER_READ bytes from `begin` (the caller makes sure they
// exist) and returns the number's end with `out` set, or null for anything
// else: the general scanner then decides, with the same result.
[[gnu::always_inline]] inline const char* scan_f32_short(const char* const begin, float& out) {
    static constexpr std::uint32_t POW10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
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
            // Without an exponent, m < 10^8 and frac <= 7 need no range checks.
            if ((*p | 0x20) != 'e') return near_f32_below(m, frac, neg, out) ? p : nullptr;
            return scan_f32_tail(p, m, int_digits, frac, neg, out);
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
    return scan_f32_tail(p, m, int_digits, frac, neg, out);
}

// The longest decimal number at `begin` (as scan_decimal takes it) as a
// correctly rounded float: its end, or null when none starts there.
[[gnu::always_inline]] inline const char* scan_f32(const char* const begin, const char* const end, float& out) {
    if constexpr (std::endian::native == std::endian::little) {
        if (end - begin >= FAST_NUMBER_READ)
            if (const char* const stop = scan_f32_short(begin, out)) return stop;
    }
    Decimal d;
    const char* const stop = scan_decimal(begin, end, d);
    if (stop != nullptr) out = decimal_to_f32(d, begin, stop);
    return stop;
}

// The words a number field may be instead of digits, with an optional sign:
// inf, infinity and nan in any case. False for anything else.
inline bool parse_f32_word(std::string_view w, float& out) {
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

// read_number's body; a bool and an out-parameter so that the hot loop does
// not pay for an optional<float> passed through memory.
inline bool parse_f32(std::string_view s, float& out) {
    const char* const begin = s.data();
    const char* const end = begin + s.size();
    if (const char* const stop = scan_f32(begin, end, out); stop == end && stop != nullptr) return true;
    return parse_f32_word(s, out);
}

// parse_f32 with the general scanner alone: the reference that the fast
// path must agree with, value, sign and acceptance alike.
inline bool parse_f32_reference(std::string_view s, float& out) {
    const char* const begin = s.data();
    const char* const end = begin + s.size();
    Decimal d;
    const char* const stop = scan_decimal(begin, end, d);
    if (stop == end && stop != nullptr) return out = decimal_to_f32(d, begin, end), true;
    return parse_f32_word(s, out);
}

// ---- offsets from a value origin --------------------------------------------
//
// A column of values far from zero is stored as offsets from an integer
// origin (vexlor_core/origin.hpp): the f32 nearest to the exact difference
// of the text's value and the origin. The difference of a decimal and an
// integer is an exact decimal, so it is taken in integer arithmetic on the
// scanned digits where they fit, and from the whole text otherwise.

__extension__ typedef __int128 Wide;

// The correctly rounded f32 of (text value - origin) for any decimal text
// that scan_decimal takes ([begin, end), sign included), and a finite
// integer origin of magnitude 2^20 or more: exact decimal arithmetic on all
// the digits, then the correctly rounded reading of the result. Slow (it
// allocates); the reference of the fast path below.
float decimal_offset_slow(const char* begin, const char* end, double origin);

// The fast path: m x 10^e10 (sign apart, m up to 19 digits, none dropped)
// less the origin in 128-bit integers, read to f32 by the hardware (an
// integer difference) or by exact_f32 (a difference with a fraction). False
// where that does not give the correctly rounded result for sure.
inline bool offset_fast(const Decimal& d, double origin, float& out) {
    static constexpr std::uint64_t POW10[] = {1ull,
                                              10ull,
                                              100ull,
                                              1000ull,
                                              10000ull,
                                              100000ull,
                                              1000000ull,
                                              10000000ull,
                                              100000000ull,
                                              1000000000ull,
                                              10000000000ull,
                                              100000000000ull,
                                              1000000000000ull,
                                              10000000000000ull,
                                              100000000000000ull,
                                              1000000000000000ull,
                                              10000000000000000ull,
                                              100000000000000000ull,
                                              1000000000000000000ull,
                                              10000000000000000000ull};
    if (d.truncated || !(std::fabs(origin) < 0x1p63)) return false;
    const Wide o = static_cast<std::int64_t>(origin);
    const Wide m = d.neg ? -Wide{d.m} : Wide{d.m};
    if (d.e10 >= 0) {
        // An integer: m x 10^e10 < 10^37 fits, and so does the difference.
        if (d.e10 > 18) return false;
        const Wide n = m * Wide{POW10[d.e10]} - o;
        if (n < INT64_MIN || n > INT64_MAX) return false;
        out = static_cast<float>(static_cast<std::int64_t>(n));  // correctly rounded
        return true;
    }
    // k fraction digits: (m - origin x 10^k) / 10^k, |origin x 10^k| < 2^127.
    if (d.e10 < -19) return false;
    const auto k = static_cast<std::size_t>(-d.e10);
    const Wide n = m - o * Wide{POW10[k]};
    if (n == 0) {
        out = 0.0f;
        return true;
    }
    const Wide mag = n < 0 ? -n : n;
    if (mag > (Wide{1} << 53)) return false;
    return exact_f32(static_cast<std::uint64_t>(mag), d.e10, n < 0, out);
}

// The f32 offset from `origin` (a non-zero integer) of a scanned decimal
// whose text is [begin, end).
inline float decimal_offset_f32(const Decimal& d, const char* begin, const char* end, double origin) {
    if (d.m == 0) return vexlor_core::offset_f32(0.0, origin);
    if (float v; offset_fast(d, origin, v)) return v;
    return decimal_offset_slow(begin, end, origin);
}

// scan_f32 for a column counting from `origin`: the longest decimal number
// at `begin` as its f32 offset from the origin (scan_f32 itself for origin
// 0). Its end, or null when no number starts there.
[[gnu::always_inline]] inline const char* scan_offset_f32(const char* const begin, const char* const end, double origin,
                                                          float& out) {
    if (origin == 0.0) return scan_f32(begin, end, out);
    Decimal d;
    const char* const stop = scan_decimal(begin, end, d);
    if (stop != nullptr) out = decimal_offset_f32(d, begin, stop, origin);
    return stop;
}

// parse_f32 for a column counting from `origin`: the same texts, the value
// as its offset (inf, -inf and NaN stay as they are).
inline bool parse_offset_f32(std::string_view s, double origin, float& out) {
    if (origin == 0.0) return parse_f32(s, out);
    const char* const begin = s.data();
    const char* const end = begin + s.size();
    if (const char* const stop = scan_offset_f32(begin, end, origin, out); stop == end && stop != nullptr) return true;
    return parse_f32_word(s, out);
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
