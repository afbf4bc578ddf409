// Seeded number texts that are hard to read: what tables hold (short
// decimals), long mantissas, texts at and next to the midpoint between two
// floats or two doubles, subnormals and the ends of the float range, exponents at the
// edges, signs and leading zeros, the words, trailing garbage, and random
// strings of number characters. For comparing number readers.
#pragma once

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace vexlor::testing {

class DecimalCases {
public:
    explicit DecimalCases(std::uint64_t seed) : rng_(seed) {}

    std::string next() {
        switch (pick(11)) {
            case 0:
            case 1:
                return table_like();
            case 10:
                return halfway_f64();
            case 2:
                return long_mantissa();
            case 3:
                return halfway();
            case 4:
                return subnormal_or_edge();
            case 5:
                return edge_exponent();
            case 6:
                return word();
            case 7:
                return with_garbage();
            case 8:
                return leading_zeros();
            default:
                return random_chars();
        }
    }

private:
    std::uint64_t pick(std::uint64_t n) { return rng_() % n; }
    char digit() { return static_cast<char>('0' + pick(10)); }
    std::string digits(std::uint64_t n) {
        std::string s;
        for (std::uint64_t i = 0; i < n; ++i) s += digit();
        return s;
    }
    std::string sign() {
        switch (pick(4)) {
            case 0:
                return "-";
            case 1:
                return "+";
            default:
                return "";
        }
    }

    // What a table holds: a few digits, a point and a few more, or an integer.
    std::string table_like() {
        std::string s = pick(3) == 0 ? "-" : "";
        s += digits(1 + pick(8));
        if (pick(4) != 0) s += "." + digits(pick(10));
        if (pick(8) == 0) s += fmt::format("e{}", static_cast<int>(pick(41)) - 20);
        return s;
    }

    // 15 to 30 digits with the point anywhere, sometimes an exponent.
    std::string long_mantissa() {
        std::string s = sign() + digits(15 + pick(16));
        if (pick(3) != 0) s.insert(s.size() - pick(s.size()), ".");
        if (pick(2) == 0) s += fmt::format("e{}", static_cast<int>(pick(91)) - 45);
        return s;
    }

    // The midpoint between a float and the next one, exactly (a double holds
    // it), and the doubles right next to it, in full and in short forms.
    std::string halfway() {
        const auto bits = static_cast<std::uint32_t>(0x00800000u + pick(0x7f7fffffu - 0x00800000u));
        const float f = std::bit_cast<float>(bits);
        const double mid = (static_cast<double>(f) + static_cast<double>(std::nextafter(f, INFINITY))) / 2.0;
        double x = mid;
        if (pick(3) == 1) x = std::nextafter(mid, 0.0);
        if (pick(3) == 2) x = std::nextafter(mid, INFINITY);
        std::string s;
        switch (pick(4)) {
            case 0:
                s = fmt::format("{:.17g}", x);
                break;
            case 1:
                s = fmt::format("{:.9g}", x);
                break;
            case 2:
                s = fmt::format("{:.{}g}", x, 10 + pick(10));
                break;
            default:
                s = fmt::format("{}", x);
                break;  // shortest round trip
        }
        return (pick(2) == 0 ? "-" : "") + s;
    }

    // The midpoint between a double and the next one, exactly (a long double
    // holds it, and printf prints it digit for digit), a text a unit past it
    // in its last digit, and short forms of it.
    std::string halfway_f64() {
        double d;
        do d = std::bit_cast<double>(rng_() & 0x7fffffffffffffffull);
        while (!std::isfinite(d) || d == 0.0 || d == std::numeric_limits<double>::max());
        // Most tables hold values of ordinary magnitudes, whose midpoints
        // print in full in a few dozen digits.
        if (pick(2) == 0) {
            int e = 0;
            d = std::ldexp(std::frexp(d, &e), static_cast<int>(pick(141)) - 70);
        }
        const long double mid =
            (static_cast<long double>(d) + static_cast<long double>(std::nextafter(d, INFINITY))) / 2.0L;
        char buf[1200];
        const int digits = pick(2) == 0 ? 800 : 17 + static_cast<int>(pick(20));
        std::snprintf(buf, sizeof buf, "%.*Le", digits, mid);
        std::string s = buf;
        const std::size_t e = s.find('e');
        // The exact digits end in zeros: cut them, then maybe nudge the last one up.
        std::string mant = s.substr(0, e);
        while (mant.size() > 2 && mant.back() == '0') mant.pop_back();
        if (mant.back() == '.') mant.pop_back();
        if (pick(3) == 0 && mant.back() < '9') ++mant.back();
        return (pick(2) == 0 ? "-" : "") + mant + s.substr(e);
    }

    // Subnormal floats and the ends of the normal range, in several lengths.
    std::string subnormal_or_edge() {
        float f;
        switch (pick(4)) {
            case 0:
                f = std::bit_cast<float>(static_cast<std::uint32_t>(1 + pick(0x007fffffu)));
                break;
            case 1:
                f = std::bit_cast<float>(static_cast<std::uint32_t>(0x00800000u - 8 + pick(16)));
                break;
            case 2:
                f = std::bit_cast<float>(static_cast<std::uint32_t>(0x7f7fffffu - pick(16)));
                break;
            default:
                f = std::bit_cast<float>(static_cast<std::uint32_t>(1 + pick(4)));
                break;
        }
        double x = f;
        if (pick(2) == 0) x = (x + static_cast<double>(std::nextafter(f, INFINITY))) / 2.0;
        const std::string s = fmt::format("{:.{}g}", x, 1 + pick(25));
        return (pick(2) == 0 ? "-" : "") + s;
    }

    // Short mantissas with exponents where the readers change course.
    std::string edge_exponent() {
        static constexpr int EXPONENTS[] = {0,   1,   22,  23,  -22, -23, 37,   38,    39,    -37,    -38,   -39,
                                            -44, -45, -46, -47, 9,   -9,  9999, -9999, 10000, -10000, 99999, 300};
        std::string s = sign() + digits(1 + pick(6));
        if (pick(2) == 0) s.insert(s.size() - pick(s.size()), ".");
        const int e = EXPONENTS[pick(std::size(EXPONENTS))];
        s += pick(2) == 0 ? "e" : "E";
        if (e < 0)
            s += '-';
        else if (pick(3) == 0)
            s += '+';
        if (pick(4) == 0) s += std::string(pick(4), '0');  // leading zeros in the exponent
        return s + std::to_string(std::abs(e));
    }

    std::string word() {
        static constexpr const char* WORDS[] = {"inf", "infinity", "nan", "in", "infinit", "infinityy", "nan(1)", "na"};
        std::string w = WORDS[pick(std::size(WORDS))];
        for (char& c : w)
            if (pick(2) == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return sign() + w;
    }

    // A number and then something that does not belong to it.
    std::string with_garbage() {
        static constexpr const char* TAILS[] = {"x", "e", "e+", "E-", ".", "..5", "+", "-1", "e5.0", "_0", "5e"};
        std::string s = table_like() + TAILS[pick(std::size(TAILS))];
        if (pick(4) == 0) s.insert(pick(s.size() + 1), 1, "x .+-eE"[pick(7)]);
        return s;
    }

    std::string leading_zeros() {
        std::string s = sign() + std::string(pick(25), '0') + digits(pick(8));
        if (pick(2) == 0) s += "." + std::string(pick(25), '0') + digits(pick(8));
        if (pick(3) == 0) s += fmt::format("e{}", static_cast<int>(pick(61)) - 30);
        return s;
    }

    std::string random_chars() {
        static constexpr char ALPHABET[] = "0123456789012345678901234.eE+-";
        std::string s;
        for (std::uint64_t n = 1 + pick(30); n > 0; --n) s += ALPHABET[pick(sizeof ALPHABET - 1)];
        return s;
    }

    std::mt19937_64 rng_;
};

}  // namespace vexlor::testing
