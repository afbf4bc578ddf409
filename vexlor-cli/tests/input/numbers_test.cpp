#include "vexlor/numbers.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>

namespace vexlor::input {
namespace {

constexpr float INF = std::numeric_limits<float>::infinity();

// 2024-03-01T00:00:00Z and 2024-01-01T00:00:00Z in seconds since 1970.
constexpr double MAR_1_2024 = 1709251200.0;
constexpr double JAN_1_2024 = 1704067200.0;

TEST(ParseIso, ReadsDatesAndRefusesTheRest) {
    struct Case {
        const char* text;
        std::optional<double> t;
    };
    const Case cases[] = {
        {"2024-03-01", MAR_1_2024},
        {"2024-03-01Z", MAR_1_2024},
        {"2024-03-02T12:00:00Z", MAR_1_2024 + 129600},
        {"2024-01-01 10:30", JAN_1_2024 + 37800},
        {"2024-01-01T-0:+0", JAN_1_2024},
        {"2024-1-5", 1704412800.0},
        {"2024-+01-0005", 1704412800.0},
        {"2023-02-30", 1677715200.0},  // runs on into 2023-03-02
        {"1970-01-01T00:00", 0.0},
        {"1969-12-31T23:59:59", -1.0},
        {"+970-01-01", -31556908800.0},
        {"2024-01-01T24:00", {}},
        {"2024-01-01T10:60", {}},
        {"2024-01-01T10:00:60", {}},
        {"2024-01-01T10:30:00+01:00", {}},
        {"2024-01-01T10:30:00.5", {}},
        {"2024-01-01T10", {}},
        {"2024-01-01T", {}},
        {"2024-01-01ZZ", {}},
        {"2024-13-01", {}},
        {"2024-00-10", {}},
        {"2024-01-32", {}},
        {"2024-01-00", {}},
        {"24-01-01", {}},
        {"02024-01-01", {}},
        {"2024-01", {}},
        {"2024-01-01-01", {}},
        {"-2024-01-01", {}},
        {"2024/01/01", {}},
        {"2024-01-", {}},
        {"2024", {}},
        {"", {}},
        {"Z", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_iso(c.text), c.t);
    }
}

// The fixed-width fast path agrees with the general reader on near-miss
// strings of the same shapes.
TEST(ParseIso, FastPathMatchesTheReference) {
    const std::string shapes[] = {"2024-03-01", "2024-03-01T12:34", "2024-03-01 12:34:56Z", "1969-12-31T23:59:59"};
    const std::string mutations = "0123456789-T :Z+x";
    std::mt19937 rng(3);
    for (int n = 0; n < 50000; ++n) {
        std::string s = shapes[static_cast<std::size_t>(n) % 4];
        for (int k = n % 3; k > 0; --k) s[rng() % s.size()] = mutations[rng() % mutations.size()];
        SCOPED_TRACE(s);
        ASSERT_EQ(parse_iso(s), detail::parse_iso_reference(s));
    }
}

TEST(ReadNumber, AcceptsTheDecimalSyntaxOnly) {
    struct Case {
        const char* text;
        std::optional<float> v;
    };
    const Case cases[] = {
        {".5", 0.5f},
        {"5.", 5.0f},
        {"+1", 1.0f},
        {"-2.5e-1", -0.25f},
        {"1E3", 1000.0f},
        {"1e+3", 1000.0f},
        {"007", 7.0f},
        {"inf", INF},
        {"-iNfInItY", -INF},
        {"+Infinity", INF},
        {"1e50", INF},
        {"-1e50", -INF},
        {"1e-50", 0.0f},
        {"0e999999999999999999999", 0.0f},
        {"0.0000000000000000000000000000000000000000000000000000001e60", 1e5f},
        // Below the midpoint between 1+2^-23 and 1+2^-22: reading through a
        // double would land on the midpoint and round to even (upwards).
        {"1.000000178813934326171874", 1.00000011920928955078125f},
        {"3.4028235677973366e38", FLT_MAX},
        {"16777217", 16777216.0f},  // exact halfway values round to even
        {"16777219", 16777220.0f},
        {"8388608.5", 8388608.0f},
        {"8388609.5000000001", 8388610.0f},
        {"3.4028235677973367e38", INF},
        {"", {}},
        {"+", {}},
        {"-", {}},
        {".", {}},
        {"e5", {}},
        {"1e", {}},
        {"1e+", {}},
        {".e1", {}},
        {"0x10", {}},
        {"nan(1)", {}},
        {"1,000", {}},
        {" 1", {}},
        {"1 ", {}},
        {"in", {}},
        {"infinit", {}},
        {"infinityy", {}},
        {"1.2.3", {}},
        {"--1", {}},
        {"+-1", {}},
        {"1_0", {}},
        {"1e5.0", {}},
        {"nanx", {}},
        {"\xD9\xA1", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto v = read_number(c.text);
        ASSERT_EQ(v.has_value(), c.v.has_value());
        if (v) {
            EXPECT_EQ(*v, *c.v);
            EXPECT_EQ(std::signbit(*v), std::signbit(*c.v));
        }
    }
    ASSERT_TRUE(read_number("NaN").has_value());
    EXPECT_TRUE(std::isnan(*read_number("NaN")));
    EXPECT_TRUE(std::isnan(*read_number("-nan")));
    EXPECT_TRUE(std::signbit(*read_number("-0")));
    EXPECT_TRUE(std::signbit(*read_number("-1e-60")));
}

// Seeded random decimals against the C library's correctly rounded strtof.
TEST(ReadNumber, MatchesStrtofOnRandomDecimals) {
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> digit(0, 9), len(1, 25), exp(-60, 60), small_exp(-12, 12), coin(0, 3);
    for (int n = 0; n < 20000; ++n) {
        std::string s;
        if (coin(rng) == 0) s += '-';
        for (int i = coin(rng) < 2 ? len(rng) % 9 + 1 : len(rng); i > 0; --i) s += static_cast<char>('0' + digit(rng));
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        // A false positive of GCC 12 at -O3 inside inlined std::string code: nothing overlaps.
        if (coin(rng) != 0) s.insert(s.size() - static_cast<std::size_t>(len(rng)) % s.size(), ".");
        if (coin(rng) != 0) s += "e" + std::to_string(coin(rng) < 2 ? small_exp(rng) : exp(rng));
#pragma GCC diagnostic pop
        SCOPED_TRACE(s);
        const auto v = read_number(s);
        ASSERT_TRUE(v.has_value());
        const float want = std::strtof(s.c_str(), nullptr);
        EXPECT_EQ(std::memcmp(&*v, &want, sizeof(float)), 0) << *v << " vs " << want;
    }
}

}  // namespace
}  // namespace vexlor::input
