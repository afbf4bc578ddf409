/*
 * Tests the numeric helpers: rounding to int32 and to 0..255 color channels, a total order on
 * floats, decimal text without an exponent at double and float width, and UTF-8 counting, decoding
 * and encoding. Number text is checked three ways: hand-written tables, edge values of both
 * widths, and random bit patterns that must read back exactly with the digit count of
 * std::to_chars' shortest form. A second rounding test compares round_i32 and round_channel with
 * std::round on edge and seeded random values.
 */
#include "vexlor_core/numeric.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "vexlor_core/utf8.hpp"

namespace vexlor_core {
namespace {

// Halves go away from zero (2.5 to 3, -2.5 to -3), values past the int32 range saturate at its
// limits, infinity saturates like them, and NaN gives 0.
TEST(RoundI32, HalvesAwayFromZeroSaturatesAndNanIsZero) {
    struct Case {
        double in;
        std::int32_t out;
    };
    const Case cases[] = {
        {0.5, 1},
        {-0.5, -1},
        {1.49, 1},
        {2.5, 3},
        {-2.5, -3},
        {1e12, 2147483647},
        {-1e12, -2147483648},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(round_i32(c.in), c.out);
    }
}

// trunc_channel drops the fraction (127.9 to 127) while round_channel rounds the half up (127.5 to
// 128); negatives clamp to 0, values past 255 to 255, and NaN gives 0.
TEST(Channels, TruncateVersusRound) {
    EXPECT_EQ(trunc_channel(127.9f), 127);
    EXPECT_EQ(round_channel(127.5f), 128);
    EXPECT_EQ(trunc_channel(-4.0f), 0);
    EXPECT_EQ(trunc_channel(300.0f), 255);
    EXPECT_EQ(round_channel(std::nanf("")), 0);
}

// The order runs negative NaN, -inf, negative finite values, -0, +0, +inf, NaN, so the sign of a
// NaN decides which end it sorts to.
TEST(TotalCmp, OrdersSpecialValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(total_less(-inf, -1.0f));
    EXPECT_TRUE(total_less(-0.0f, 0.0f));
    EXPECT_TRUE(total_less(inf, nan));
    EXPECT_TRUE(total_less(-nan, -inf));
    EXPECT_EQ(total_cmp(1.0, 1.0), 0);
}

TEST(PlainNumber, NeverUsesExponent) {
    struct Case {
        double in;
        const char* out;
    };
    const Case cases[] = {
        {2.0, "2"},
        {-0.0, "-0"},
        {0.1, "0.1"},
        {1e20, "100000000000000000000"},
        {1.5e-7, "0.00000015"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(plain_number(c.in), c.out);
    }
    // The float variant prints the float's own shortest digits, 0.1, not the longer digits its
    // widening to double would show.
    EXPECT_EQ(plain_number_f32(0.1f), "0.1");
}

// The shortest digits that read back at the value's own width, written out
// without an exponent, at both widths and at the edges of their ranges.
TEST(PlainNumber, WritesTheShortestDigitsWithoutExponentAtEachWidth) {
    // 1e23 has no exact double, yet the shortest digits that read back are still a 1 and 23 zeros,
    // so the text is not the exact binary value.
    const std::string zeros23(23, '0');
    struct F64Case {
        const char* name;
        double in;
        std::string out;
    };
    // -0 and -inf keep their sign, while a negative NaN prints as plain NaN.
    const F64Case f64_cases[] = {
        {"zero", 0.0, "0"},
        {"negative zero", -0.0, "-0"},
        {"integer", 42.0, "42"},
        {"negative integer", -7.0, "-7"},
        {"2^53", 9007199254740992.0, "9007199254740992"},
        {"fraction", 123.456, "123.456"},
        {"tenth", 0.1, "0.1"},
        {"large, exactly 1e22", 1e22, "1" + std::string(22, '0')},
        {"large, 1e23 is not exact", -1e23, "-1" + zeros23},
        {"large with digits", 1.2345e25, "12345" + std::string(21, '0')},
        {"largest", std::numeric_limits<double>::max(), "17976931348623157" + std::string(292, '0')},
        {"small", 1e-7, "0.0000001"},
        {"small with digits", -2.5e-10, "-0.00000000025"},
        {"smallest normal", 2.2250738585072014e-308, "0." + std::string(307, '0') + "22250738585072014"},
        {"smallest subnormal", 5e-324, "0." + std::string(323, '0') + "5"},
        {"inf", std::numeric_limits<double>::infinity(), "inf"},
        {"-inf", -std::numeric_limits<double>::infinity(), "-inf"},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {"negative NaN", -std::numeric_limits<double>::quiet_NaN(), "NaN"},
    };
    for (const auto& c : f64_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plain_number(c.in), c.out);
    }
    struct F32Case {
        const char* name;
        float in;
        std::string out;
    };
    // Digits are shortest at float width: the largest float needs only 8 digits and the smallest
    // subnormal a single 1.
    const F32Case f32_cases[] = {
        {"zero", 0.0f, "0"},
        {"negative zero", -0.0f, "-0"},
        {"integer", 3.0f, "3"},
        {"2^24", 16777216.0f, "16777216"},
        {"tenth", 0.1f, "0.1"},
        {"fraction", 0.3f, "0.3"},
        {"large", -1e20f, "-1" + std::string(20, '0')},
        {"large with digits", 1.5e30f, "15" + std::string(29, '0')},
        {"largest", std::numeric_limits<float>::max(), "34028235" + std::string(31, '0')},
        {"small", 1e-7f, "0.0000001"},
        {"smallest normal", 1.17549435e-38f, "0." + std::string(37, '0') + "11754944"},
        {"smallest subnormal", 1e-45f, "0." + std::string(44, '0') + "1"},
        {"inf", std::numeric_limits<float>::infinity(), "inf"},
        {"-inf", -std::numeric_limits<float>::infinity(), "-inf"},
        {"NaN", std::numeric_limits<float>::quiet_NaN(), "NaN"},
    };
    for (const auto& c : f32_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plain_number_f32(c.in), c.out);
    }
}

// Digits of a plain decimal without sign, point and the zeros that only
// place the point: "0.00120" -> "12", "1500" -> "15".
std::string significant_digits(const std::string& text) {
    // Keeps digit characters only, so a sign and a decimal point drop out.
    std::string digits;
    for (char ch : text)
        if (ch >= '0' && ch <= '9') digits += ch;
    // Text with no non-zero digit, such as "-0", yields "0", which matches the shortest form of
    // zero.
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos) return "0";
    // Leading zeros go first, then trailing: "0.00120" gives "000120", then "120", then "12".
    digits.erase(0, first);
    digits.erase(digits.find_last_not_of('0') + 1);
    return digits;
}

// Random bit patterns at both widths: the text reads back to the same value
// at that width, holds no exponent, and has as many significant digits as
// the library's shortest scientific form.
TEST(PlainNumber, RandomValuesReadBackWithTheShortestDigits) {
    // A fixed seed for the xorshift generator makes every failure reproducible from one run to the
    // next.
    std::uint64_t x = 0xD1B54A32D192ED03ull;
    auto next = [&] {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        return x;
    };
    // The auto parameter lets std::to_chars pick the double or float overload, so the shortest
    // digits are those of the value's own width.
    auto shortest_digits = [](auto v) {
        char buf[64];
        const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
        std::string mantissa(buf, res.ptr);
        return significant_digits(mantissa.substr(0, mantissa.find('e')));
    };
    for (int i = 0; i < 20000; ++i) {
        // Raw bit patterns reach subnormals and the far ends of the exponent range; infinities and
        // NaNs are skipped.
        const auto d = std::bit_cast<double>(next());
        if (std::isfinite(d)) {
            const std::string text = plain_number(d);
            ASSERT_EQ(text.find_first_of("eE"), std::string::npos) << text;
            // Bits are compared, not values, so a wrong sign on zero also fails.
            ASSERT_EQ(std::bit_cast<std::uint64_t>(std::strtod(text.c_str(), nullptr)), std::bit_cast<std::uint64_t>(d))
                << text;
            ASSERT_EQ(significant_digits(text), shortest_digits(d)) << text;
        }
        // The low 32 bits of the next draw form the float pattern.
        const auto f = std::bit_cast<float>(static_cast<std::uint32_t>(next()));
        if (std::isfinite(f)) {
            const std::string text = plain_number_f32(f);
            ASSERT_EQ(text.find_first_of("eE"), std::string::npos) << text;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(std::strtof(text.c_str(), nullptr)), std::bit_cast<std::uint32_t>(f))
                << text;
            ASSERT_EQ(significant_digits(text), shortest_digits(f)) << text;
        }
    }
}

// Each malformed sequence counts as one scalar: "a\xE2\x82" is 2 (the truncated pair once), two
// stray continuations are 2, the overlong pair 2, and an encoded surrogate 1; decode_utf8 yields
// the same count with INVALID_SCALAR in place of each bad sequence.
TEST(Utf8, CountsScalarsAndBadSequencesOnce) {
    struct Case {
        const char* name;
        std::string in;
        std::size_t count;
    };
    const Case cases[] = {
        {"ascii", "abc", 3},
        {"two-byte", "\xC3\xA9t\xC3\xA9", 3},
        {"four-byte", "\xF0\x9F\x98\x80", 1},
        {"truncated at end", "a\xE2\x82", 2},
        {"stray continuation", "\x80\x80", 2},
        {"overlong", "\xC0\xAF", 2},
        {"surrogate", "\xED\xA0\x80", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(count_scalars(c.in), c.count);
        EXPECT_EQ(decode_utf8(c.in).size(), c.count);
    }
    auto d = decode_utf8("a\xE2\x82");
    EXPECT_EQ(d[1], INVALID_SCALAR);
    std::string out;
    // A scalar near the top of the range must take four bytes and decode back to itself.
    append_utf8(out, 0x10EEEE);
    EXPECT_EQ(decode_utf8(out), std::vector<char32_t>{0x10EEEE});
}

}  // namespace
}  // namespace vexlor_core

namespace vexlor_core {
namespace {

// The inline rounding against the library's round() on edge values and
// seeded random inputs.
TEST(RoundI32, MatchesLibraryRound) {
    // 0.49999999999999994 is the largest double below one half and must round to 0;
    // 4503599627370495.5 is 2^52 - 0.5, the largest double with a half fraction; 2147483647.5
    // rounds past the int32 range and must saturate; 1e-320 is subnormal.
    std::vector<double> values = {0.49999999999999994,
                                  -0.49999999999999994,
                                  0.5,
                                  1.5,
                                  2.5,
                                  -1.5,
                                  4503599627370495.5,
                                  4503599627370497.0,
                                  -4503599627370495.5,
                                  2147483647.4,
                                  2147483647.5,
                                  -2147483648.5,
                                  1e-320,
                                  -0.0};
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 200000; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        // The scale runs over powers of two from 2^-8 to 2^31, so values range from tiny fractions
        // to just past the int32 limits.
        const double scale = std::ldexp(1.0, static_cast<int>(x % 40) - 8);
        // The top 53 bits give a double in [0, 1), shifted to [-0.5, 0.5) before scaling.
        values.push_back((static_cast<double>(x >> 11) / 9007199254740992.0 - 0.5) * scale);
        // A second value with an exact .5 fraction tests the half cases at every scale.
        values.push_back(std::floor(values.back()) + 0.5);
    }
    for (double v : values) {
        const double r = std::round(v);
        // The expectation saturates std::round's result at the int32 limits, matching round_i32's
        // rule.
        const std::int32_t want =
            r >= 2147483647.0 ? 2147483647 : (r <= -2147483648.0 ? INT32_MIN : static_cast<std::int32_t>(r));
        ASSERT_EQ(round_i32(v), want) << v;
        const float f = static_cast<float>(v);
        // Channels are compared only for floats within ±1000, with the expected value clamped to
        // 0..255.
        if (f > -1000.0f && f < 1000.0f) {
            const float rf = std::round(f);
            ASSERT_EQ(round_channel(f), rf <= 0.0f ? 0 : (rf >= 255.0f ? 255 : static_cast<int>(rf))) << f;
        }
    }
}

}  // namespace
}  // namespace vexlor_core
