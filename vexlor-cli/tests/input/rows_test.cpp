#include "vexlor/rows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "vexlor/input.hpp"

namespace vexlor::input {
namespace {

TEST(ParseRow, FollowModeKeepsTheSchema) {
    auto t = parse("2024-03-01,1", std::nullopt, false);
    ASSERT_TRUE(t.has_value());
    Schema& s = t->schema;
    const auto r = s.parse_row("2024-03-01T00:00:10,2", 7, false);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->x, 10.0f);
    EXPECT_EQ(r->ys, std::vector<float>{2.0f});
    const auto bad = s.parse_row("2024-03-01,x", 8, false);
    EXPECT_EQ(bad.error(), "line 8: \"x\" is not a number");

    auto single = parse("5\n6", std::nullopt, false);
    ASSERT_TRUE(single.has_value());
    EXPECT_EQ(single->schema.parse_row("7", 3, false)->x, 2.0f);
    EXPECT_EQ(single->schema.next_index, 3u);
    EXPECT_FALSE(single->schema.parse_row("x", 4, false).has_value());
    EXPECT_EQ(single->schema.next_index, 3u);  // a failed row takes no index
}

// The one-pass reader of plain numeric rows agrees with the general reader
// on rows that are nearly plain: stray spaces, empty fields, signs, words,
// exponents, wrong counts.
TEST(ParseRow, FastPathMatchesTheGeneralReader) {
    const std::string alphabet = "0123456789012345.,,, \t\t-+eEinfx;|\rTZ:-";
    const Delimiter delims[] = {Delimiter::character(','), Delimiter::whitespace(), Delimiter::character('\t'),
                                Delimiter::character(';'), Delimiter::character('|')};
    std::mt19937 rng(11);
    for (int n = 0; n < 100000; ++n) {
        std::string line;
        const bool dated = n % 3 == 0;
        if (dated) line = n % 2 ? "2024-03-0" : "1969-12-31T23:5";
        for (int k = static_cast<int>(rng() % 16); k > 0; --k) line += alphabet[rng() % alphabet.size()];
        Schema fast;
        fast.date_x = dated && n % 4 != 0;
        if (n % 8 == 3) fast.epoch = 86400.0;
        fast.delimiter = delims[static_cast<std::size_t>(n) % 5];
        fast.ncols = (fast.date_x ? 2 : 1) + static_cast<std::size_t>(n / 5) % 3;
        fast.next_index = 5;
        Schema general = fast;
        Row a, b;
        const auto ra = fast.parse_row_into(line, 3, n % 2 == 0, a);
        const auto rb = detail::parse_row_general(general, line, 3, n % 2 == 0, b);
        SCOPED_TRACE(line);
        ASSERT_EQ(ra.has_value(), rb.has_value());
        if (!ra) {
            ASSERT_EQ(ra.error(), rb.error());
            continue;
        }
        ASSERT_EQ(std::memcmp(&a.x, &b.x, sizeof(float)), 0);
        ASSERT_EQ(a.ys.size(), b.ys.size());
        for (std::size_t i = 0; i < a.ys.size(); ++i) {
            if (std::isnan(a.ys[i])) {
                ASSERT_TRUE(std::isnan(b.ys[i]));
            } else {
                ASSERT_EQ(std::memcmp(&a.ys[i], &b.ys[i], sizeof(float)), 0);
            }
        }
        ASSERT_EQ(fast.next_index, general.next_index);
        ASSERT_EQ(fast.epoch, general.epoch);
    }
}

}  // namespace
}  // namespace vexlor::input
