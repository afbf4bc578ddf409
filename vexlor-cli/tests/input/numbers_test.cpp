#include "vexlor/numbers.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <system_error>

#include "../support/decimal_cases.hpp"
#include "input/numbers_detail.hpp"

namespace vexlor::input {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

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
        std::optional<double> v;
    };
    const Case cases[] = {
        {".5", 0.5},
        {"5.", 5.0},
        {"+1", 1.0},
        {"-2.5e-1", -0.25},
        {"1E3", 1000.0},
        {"1e+3", 1000.0},
        {"007", 7.0},
        {"inf", INF},
        {"-iNfInItY", -INF},
        {"+Infinity", INF},
        {"1e400", INF},
        {"-1e400", -INF},
        {"1e-400", 0.0},
        {"2e-324", 0.0},  // below half the least subnormal
        {"3e-324", 0x1p-1074},
        {"0e999999999999999999999", 0.0},
        {"0.0000000000000000000000000000000000000000000000000000001e60", 1e5},
        // What the f32 range cannot hold is kept.
        {"1e50", 1e50},
        {"3.4028235677973367e38", 3.4028235677973367e38},
        {"1797290000.7", 1797290000.7},
        {"37.7749231", 37.7749231},
        {"101234.55", 101234.55},
        // Exact halfway values round to even; a last digit past the
        // midpoint rounds up.
        {"9007199254740993", 9007199254740992.0},
        {"9007199254740995", 9007199254740996.0},
        {"1.00000000000000011102230246251565404236316680908203125", 1.0},
        {"1.00000000000000011102230246251565404236316680908203126", 1.0000000000000002},
        {"1e22", 1e22},
        {"1e23", 1e23},  // 10^23 is no double: one multiply would round twice
        {"123456789012345678", 123456789012345678.0},
        {"1.7976931348623157e308", DBL_MAX},
        {"1.7976931348623158e308", DBL_MAX},
        {"1.7976931348623159e308", INF},
        {"2.2250738585072011e-308", 2.2250738585072009e-308},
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
    EXPECT_TRUE(std::signbit(*read_number("-1e-400")));
}

bool same_bits(double a, double b) {
    return (std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b)) ||
           std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The C library's correctly rounded reading of a whole decimal text, and
// the standard library's: two references of their own.
double strtod_of(const std::string& s) { return std::strtod(s.c_str(), nullptr); }
double from_chars_of(const std::string& s) {
    const char* begin = s.data();
    const bool neg = *begin == '-';
    begin += *begin == '-' || *begin == '+';
    double v = 0.0;
    const auto r = std::from_chars(begin, s.data() + s.size(), v);
    // Out of range: infinity above, zero below; from_chars leaves v as it was.
    if (r.ec == std::errc::result_out_of_range) v = std::fabs(strtod_of(s));
    return neg ? -v : v;
}

// Seeded random decimals of table-like and long forms against both.
TEST(ReadNumber, MatchesTheLibrariesOnRandomDecimals) {
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> digit(0, 9), len(1, 25), exp(-330, 330), small_exp(-25, 25), coin(0, 3);
    for (int n = 0; n < 40000; ++n) {
        std::string s;
        if (coin(rng) == 0) s += '-';
        for (int i = coin(rng) < 2 ? len(rng) % 9 + 1 : len(rng); i > 0; --i) s += static_cast<char>('0' + digit(rng));
        if (coin(rng) != 0) s.insert(s.size() - static_cast<std::size_t>(len(rng)) % s.size(), ".");
        if (coin(rng) != 0) s += "e" + std::to_string(coin(rng) < 2 ? small_exp(rng) : exp(rng));
        SCOPED_TRACE(s);
        const auto v = read_number(s);
        ASSERT_TRUE(v.has_value());
        EXPECT_TRUE(same_bits(*v, strtod_of(s))) << *v << " vs strtod " << strtod_of(s);
        EXPECT_TRUE(same_bits(*v, from_chars_of(s))) << *v << " vs from_chars " << from_chars_of(s);
    }
}

// The fast number reader against the general scanner it stands in front
// of: on every hard case, embedded in a text long enough for the fast path
// and followed by each kind of byte, both stop at the same byte with the
// same bits; as a whole field both accept the same texts; and an accepted
// decimal is the libraries' correctly rounded double.
TEST(ReadNumber, FastPathMatchesTheReferenceOnHardCases) {
    testing::DecimalCases cases(2024);
    // Every byte right below and right above the digits among them.
    const std::string tails[] = {",", "\n", "\r\n", " ", "x", ";", "/", ":"};
    const std::string padding(detail::FAST_NUMBER_READ + 8, ' ');
    for (int n = 0; n < 300000; ++n) {
        const std::string s = cases.next();
        SCOPED_TRACE(s);
        const std::string text = s + tails[static_cast<std::size_t>(n) % std::size(tails)] + padding;
        const char* const begin = text.data();
        const char* const end = begin + text.size();
        double fast = 0.0, slow = 0.0;
        const char* const fast_end = detail::scan_f64(begin, end, fast);
        detail::Decimal d;
        const char* const slow_end = detail::scan_decimal(begin, end, d);
        if (slow_end != nullptr) slow = detail::decimal_to_f64(d, begin, slow_end);
        ASSERT_EQ(fast_end, slow_end);
        if (fast_end != nullptr) {
            ASSERT_TRUE(same_bits(fast, slow)) << fast << " vs " << slow;
        }

        const bool accepted = detail::parse_f64(s, fast);
        ASSERT_EQ(accepted, detail::parse_f64_reference(s, slow));
        if (!accepted) continue;
        ASSERT_TRUE(same_bits(fast, slow)) << fast << " vs " << slow;
        if (slow_end == begin + s.size()) {
            ASSERT_TRUE(same_bits(fast, strtod_of(s))) << fast << " vs strtod " << strtod_of(s);
            ASSERT_TRUE(same_bits(fast, from_chars_of(s))) << fast << " vs from_chars " << from_chars_of(s);
        }
    }
}

}  // namespace
}  // namespace vexlor::input
