/*
 * Tests two readers of delimited text. A table of lines checks that `fields` splits on a character
 * delimiter, keeping empty pieces and trimming each piece, or splits on whitespace runs and drops
 * empty pieces. `count_newlines` is compared with `std::count` over many lengths and start
 * offsets. Each case's name goes into `SCOPED_TRACE`, so a failure names the case.
 */
#include "vexlor/delimited.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "input/delimited_detail.hpp"

namespace vexlor::input {
namespace {

TEST(Fields, SplitsAndTrims) {
    struct Case {
        const char* name;
        std::string line;
        Delimiter delimiter;
        std::vector<std::string_view> out;
    };
    // An empty line gives one empty field with a character delimiter but no fields with the
    // whitespace delimiter.
    const Case cases[] = {
        {"empty pieces kept", "1,,2", Delimiter::character(','), {"1", "", "2"}},
        {"pieces trimmed", " a , b\t", Delimiter::character(','), {"a", "b"}},
        {"empty line is one empty field", "", Delimiter::character(','), {""}},
        {"trailing delimiter", "a,", Delimiter::character(','), {"a", ""}},
        {"whitespace runs", "  a  b\t\tc  ", Delimiter::whitespace(), {"a", "b", "c"}},
        {"whitespace on empty line", "", Delimiter::whitespace(), {}},
        {"tab keeps empty fields", "a\t\tb", Delimiter::character('\t'), {"a", "", "b"}},
        {"multi-byte delimiter", "a\xE2\x86\x92 b", Delimiter::character(U'\u2192'), {"a", "b"}},
        {"no-break space trimmed",
         "\xC2\xA0"
         "a\xE2\x80\x8A",
         Delimiter::character(';'),
         {"a"}},
        {"U+2060 is not whitespace",
         "\xE2\x81\xA0"
         "a",
         Delimiter::whitespace(),
         {"\xE2\x81\xA0"
          "a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fields(c.line, c.delimiter), c.out);
    }
}

// The vector line-feed count against a byte loop, at every length and
// start around its block sizes (16 bytes, and 255 blocks per running sum),
// on texts that are all line feeds, none, or random bytes near them.
TEST(CountNewlines, MatchesAByteLoop) {
    std::mt19937 rng(5);
    for (const char fill : {'\n', 'x', '\0'}) {
        // 3 * 255 * 16 + 40 = 12280 bytes: three full 4080-byte running-sum spans plus a tail.
        std::string text(3 * 255 * 16 + 40, fill);
        if (fill == '\0')
            for (char& c : text) c = "\n\x0A\x0B\x09\x8A\xFF\n"[rng() % 7];
        // 4080 is one span of 255 blocks of 16 bytes, and 4079 and 4081 sit on either side of it.
        // 8177 is 17 bytes past two spans. text.size() - 3 keeps the slice inside the text even
        // from start 2.
        for (std::size_t len : {std::size_t{0}, std::size_t{15}, std::size_t{16}, std::size_t{17}, std::size_t{4079},
                                std::size_t{4080}, std::size_t{4081}, std::size_t{8177}, text.size() - 3}) {
            // Starts 0 to 2 move the slice off its alignment, so vector loads begin mid-block.
            for (std::size_t start = 0; start < 3; ++start) {
                const std::string_view s = std::string_view(text).substr(start, len);
                SCOPED_TRACE(testing::Message() << int(fill) << " " << len << " " << start);
                // `std::count` returns a signed difference, so it is cast to match the `size_t`
                // count.
                EXPECT_EQ(detail::count_newlines(s), static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')));
            }
        }
    }
}

}  // namespace
}  // namespace vexlor::input
