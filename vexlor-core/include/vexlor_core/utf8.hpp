// Bounds-checked UTF-8 decoding. Text is measured in Unicode scalar values;
// every malformed sequence counts as one character (INVALID_SCALAR), so
// labels from CSV headers or DOT files never read past their end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vexlor_core {

// Stands for one malformed sequence; no glyph exists for it, so it draws nothing.
inline constexpr char32_t INVALID_SCALAR = 0xFFFD;

// Decodes the next scalar value starting at `pos`, advances `pos` past it
// (at least one byte). Overlong forms, surrogates, values above U+10FFFF and
// truncated sequences yield INVALID_SCALAR and consume only the bytes that
// belong to the bad sequence.
char32_t next_scalar(std::string_view s, std::size_t& pos);

// All scalar values of `s`, malformed sequences as INVALID_SCALAR.
std::vector<char32_t> decode_utf8(std::string_view s);

// Number of scalar values of `s` (malformed sequences count one each).
std::size_t count_scalars(std::string_view s);

// Appends the UTF-8 encoding of `c` (which must be a scalar value) to `out`.
void append_utf8(std::string& out, char32_t c);

}  // namespace vexlor_core
