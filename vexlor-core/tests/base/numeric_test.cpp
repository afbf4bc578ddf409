#include "vexlor_core/numeric.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vexlor_core/utf8.hpp"

namespace vexlor_core {
namespace {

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

TEST(Channels, TruncateVersusRound) {
    EXPECT_EQ(trunc_channel(127.9f), 127);
    EXPECT_EQ(round_channel(127.5f), 128);
    EXPECT_EQ(trunc_channel(-4.0f), 0);
    EXPECT_EQ(trunc_channel(300.0f), 255);
    EXPECT_EQ(round_channel(std::nanf("")), 0);
}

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
    EXPECT_EQ(plain_number_f32(0.1f), "0.1");
}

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
        const double scale = std::ldexp(1.0, static_cast<int>(x % 40) - 8);
        values.push_back((static_cast<double>(x >> 11) / 9007199254740992.0 - 0.5) * scale);
        values.push_back(std::floor(values.back()) + 0.5);
    }
    for (double v : values) {
        const double r = std::round(v);
        const std::int32_t want =
            r >= 2147483647.0 ? 2147483647 : (r <= -2147483648.0 ? INT32_MIN : static_cast<std::int32_t>(r));
        ASSERT_EQ(round_i32(v), want) << v;
        const float f = static_cast<float>(v);
        if (f > -1000.0f && f < 1000.0f) {
            const float rf = std::round(f);
            ASSERT_EQ(round_channel(f), rf <= 0.0f ? 0 : (rf >= 255.0f ? 255 : static_cast<int>(rf))) << f;
        }
    }
}

}  // namespace
}  // namespace vexlor_core
