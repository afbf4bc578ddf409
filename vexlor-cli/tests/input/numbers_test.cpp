#include "vexlor/numbers.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "../support/decimal_cases.hpp"
#include "input/numbers_detail.hpp"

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
        if (coin(rng) != 0) s.insert(s.size() - static_cast<std::size_t>(len(rng)) % s.size(), ".");
        if (coin(rng) != 0) s += "e" + std::to_string(coin(rng) < 2 ? small_exp(rng) : exp(rng));
        SCOPED_TRACE(s);
        const auto v = read_number(s);
        ASSERT_TRUE(v.has_value());
        const float want = std::strtof(s.c_str(), nullptr);
        EXPECT_EQ(std::memcmp(&*v, &want, sizeof(float)), 0) << *v << " vs " << want;
    }
}

// The fast number reader against the general scanner it stands in front
// of: on every hard case, embedded in a text long enough for the fast path
// and followed by each kind of byte, both stop at the same byte with the
// same bits; as a whole field both accept the same texts; and an accepted
// decimal is the C library's correctly rounded strtof.
TEST(ReadNumber, FastPathMatchesTheReferenceOnHardCases) {
    testing::DecimalCases cases(2024);
    // Every byte right below and right above the digits among them.
    const std::string tails[] = {",", "\n", "\r\n", " ", "x", ";", "/", ":"};
    const std::string padding(detail::FAST_NUMBER_READ + 8, ' ');
    const auto same_bits = [](float a, float b) {
        return (std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b)) ||
               std::memcmp(&a, &b, sizeof a) == 0;
    };
    for (int n = 0; n < 300000; ++n) {
        const std::string s = cases.next();
        SCOPED_TRACE(s);
        const std::string text = s + tails[static_cast<std::size_t>(n) % std::size(tails)] + padding;
        const char* const begin = text.data();
        const char* const end = begin + text.size();
        float fast = 0.0f, slow = 0.0f;
        const char* const fast_end = detail::scan_f32(begin, end, fast);
        detail::Decimal d;
        const char* const slow_end = detail::scan_decimal(begin, end, d);
        if (slow_end != nullptr) slow = detail::decimal_to_f32(d, begin, slow_end);
        ASSERT_EQ(fast_end, slow_end);
        if (fast_end != nullptr) {
            ASSERT_TRUE(same_bits(fast, slow)) << fast << " vs " << slow;
        }

        const bool accepted = detail::parse_f32(s, fast);
        ASSERT_EQ(accepted, detail::parse_f32_reference(s, slow));
        if (!accepted) continue;
        ASSERT_TRUE(same_bits(fast, slow)) << fast << " vs " << slow;
        if (slow_end == begin + s.size()) {
            const float want = std::strtof(s.c_str(), nullptr);
            ASSERT_TRUE(same_bits(fast, want)) << fast << " vs strtof " << want;
        }
    }
}

// ---- offsets from a value origin ----

std::uint32_t bits_of(float f) { return std::bit_cast<std::uint32_t>(f); }

// Texts against an exact table (rational arithmetic in Python, rounded to
// f32 by integer arithmetic): epoch rows, offsets on and next to midpoints
// between floats in long and short forms, values far below and above their
// origin, exponents, signs and origins past 2^63. The exact slow path and the
// reader (its fast path in front) both give the table's bits.
TEST(ReadOffset, MatchesTheExactTable) {
    struct Case {
        const char* text;
        double origin;
        std::uint32_t bits;
    };
    static constexpr Case CASES[] = {
#include "offset_cases.inc"
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(::testing::Message() << c.text << " - " << c.origin);
        float v = 0.0f;
        ASSERT_TRUE(detail::parse_offset_f32(c.text, c.origin, v));
        EXPECT_EQ(bits_of(v), c.bits) << v;
        const std::string_view t = c.text;
        EXPECT_EQ(bits_of(detail::decimal_offset_slow(t.data(), t.data() + t.size(), c.origin)), c.bits);
    }
}

// The integer fast path against the exact slow path on hard and random
// texts and origins from 2^20 to past 2^63; the words stay as they are.
TEST(ReadOffset, FastPathMatchesTheSlowPath) {
    testing::DecimalCases cases(77);
    std::mt19937_64 rng(9);
    const double origins[] = {
        1048576.0, -1048577.0, 1797290000.0, 16777219.0, 4503599627370497.0, 9223372036854775808.0, -1e19};
    for (int n = 0; n < 200000; ++n) {
        const std::string s = cases.next();
        // Near an origin too: the origin's digits with the case's tail.
        const double origin = origins[rng() % std::size(origins)];
        const std::string near = fmt::format("{:.0f}", origin) + (s.empty() || s[0] == '-' ? "" : "." + s);
        for (const std::string& text : {s, near}) {
            SCOPED_TRACE(::testing::Message() << text << " - " << origin);
            const char* const begin = text.data();
            const char* const end = begin + text.size();
            detail::Decimal d;
            const char* const stop = detail::scan_decimal(begin, end, d);
            if (stop == nullptr) continue;
            const float got = detail::decimal_offset_f32(d, begin, stop, origin);
            const float want = detail::decimal_offset_slow(begin, stop, origin);
            ASSERT_EQ(bits_of(got), bits_of(want)) << got << " vs " << want;
        }
    }
    float v = 0.0f;
    ASSERT_TRUE(detail::parse_offset_f32("-inf", 1797290000.0, v));
    EXPECT_EQ(v, -INF);
    ASSERT_TRUE(detail::parse_offset_f32("NaN", 1797290000.0, v));
    EXPECT_TRUE(std::isnan(v));
    EXPECT_FALSE(detail::parse_offset_f32("1797290000x", 1797290000.0, v));
}

TEST(ReadNumberF64, ReadsTheSameTextsToTheNearestDouble) {
    struct Case {
        const char* text;
        std::optional<double> want;
    };
    const Case cases[] = {
        {"1797290000.7", 1797290000.7},
        {"+2.5e3", 2500.0},
        {"-0", -0.0},
        {"1e400", std::numeric_limits<double>::infinity()},
        {"1e-400", 0.0},
        {"-inf", -std::numeric_limits<double>::infinity()},
        {"x", std::nullopt},
        {"1e39", 1e39},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = read_number_f64(c.text);
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) {
            EXPECT_EQ(*got, *c.want);
            EXPECT_EQ(std::signbit(*got), std::signbit(*c.want));
        }
    }
    EXPECT_TRUE(std::isnan(*read_number_f64("nan")));
}

}  // namespace
}  // namespace vexlor::input
