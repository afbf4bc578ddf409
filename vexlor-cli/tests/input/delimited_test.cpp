#include "vexlor/delimited.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace vexlor::input {
namespace {

TEST(Fields, SplitsAndTrims) {
    struct Case {
        const char* name;
        std::string line;
        Delimiter delimiter;
        std::vector<std::string_view> out;
    };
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

}  // namespace
}  // namespace vexlor::input
