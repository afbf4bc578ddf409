// Seeded number texts that are hard to read: what tables hold (short
// decimals), long mantissas, texts at and next to the midpoint between two
// floats, subnormals and the ends of the float range, exponents at the
// edges, signs and leading zeros, the words, trailing garbage, and random
// strings of number characters. For comparing number readers.
#pragma once

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace vexlor::testing {

class DecimalCases {
public:
    explicit DecimalCases(std::uint64_t seed) : rng_(seed) {}

    std::string next() {
        switch (pick(10)) {
            case 0:
            case 1:
                return table_like();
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
