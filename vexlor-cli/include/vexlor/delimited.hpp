// Delimited text: lines, the fields of a line, and the delimiter between
// them, given with -d or picked from the first line.
//
// Consumed by: the row reader (vexlor/rows.hpp), table input and follow mode.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace vexlor::input {

// The field separator: one Unicode scalar value, or runs of whitespace.
struct Delimiter {
    std::optional<char32_t> ch;  // none: fields are separated by runs of whitespace

    static Delimiter whitespace() { return {}; }
    static Delimiter character(char32_t c) { return {c}; }
    bool is_whitespace() const { return !ch.has_value(); }
    friend bool operator==(const Delimiter&, const Delimiter&) = default;
};

// The fields of one line as views into it. Whitespace: split at runs of
// Unicode White_Space, empty pieces dropped. A character: split at every
// occurrence, each piece trimmed of White_Space, empty pieces kept.
std::vector<std::string_view> fields(std::string_view line, const Delimiter& delimiter);

}  // namespace vexlor::input
