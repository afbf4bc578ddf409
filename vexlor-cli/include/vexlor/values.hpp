// The values typed on the command line: the three value parsers of the
// program's own and the readers the command-line table binds each option
// with. Each gives the value or the message shown as the cause of the usage
// error; a message quotes the typed text as vexlor_core::QuoteStyle::Typed
// writes it (control characters escaped, cut after
// vexlor_core::QUOTED_CHARS_MAX characters), in single quotes.
//
// Consumed by: the command-line table (cli.cpp) and its tests.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace vexlor {

// The export frame size in pixels when --size is not given, and the same
// size as the help and the messages write it.
inline constexpr std::pair<std::uint16_t, std::uint16_t> DEFAULT_EXPORT_SIZE{1280, 720};
inline constexpr std::string_view DEFAULT_EXPORT_SIZE_TEXT = "1280x720";

namespace detail {
// The number a run of decimal digits writes.
constexpr std::uint32_t decimal(std::string_view text) {
    std::uint32_t v = 0;
    for (const char c : text) v = v * 10 + static_cast<std::uint32_t>(c - '0');
    return v;
}
}  // namespace detail
static_assert(detail::decimal(DEFAULT_EXPORT_SIZE_TEXT.substr(0, DEFAULT_EXPORT_SIZE_TEXT.find('x'))) ==
                  DEFAULT_EXPORT_SIZE.first &&
              detail::decimal(DEFAULT_EXPORT_SIZE_TEXT.substr(DEFAULT_EXPORT_SIZE_TEXT.find('x') + 1)) ==
                  DEFAULT_EXPORT_SIZE.second);

// "WxH" (either "x" or "X"; spaces around each number allowed) in pixels,
// each 2..65535. Error: "expected WxH (e.g. 1280x720), got '{text}'".
std::expected<std::pair<std::uint16_t, std::uint16_t>, std::string> parse_size(std::string_view text);

// A positive finite span in x units: a number with an optional lower-case
// suffix s, m, h or d (x1, x60, x3600, x86400). Errors: "expected a span
// like 30s, 5m, 2h or a number, got '{text}'", "a span must be positive,
// got '{text}'".
std::expected<double, std::string> parse_span(std::string_view text);

// "LO:HI", split at the first ":", each side a decimal float (inf and NaN
// read); order and finiteness are checked where the range is applied.
// Error: "expected LO:HI (e.g. 0:100), got '{text}'".
std::expected<std::pair<double, double>, std::string> parse_range(std::string_view text);

namespace values {

template <class T>
using Read = std::expected<T, std::string>;

// A text the program keeps (a title, a delimiter, an example name): any
// valid UTF-8. Error: "'{typed}' is not valid UTF-8".
Read<std::string> text(const std::string& typed);

// A path, kept as typed, bytes and all (the system takes any).
Read<std::string> path(const std::string& typed);

// An unsigned decimal (one optional leading "+", digits only) at most `max`.
// Error: "expected a whole number from 0 to {max}, got '{typed}'", or
// without the range when `max` is the largest 64-bit value.
Read<std::uint64_t> whole_number(const std::string& typed, std::uint64_t max);

// A 64-bit float in the standard decimal syntax (inf and NaN read, no
// hexadecimal), from a text that must be UTF-8 first (else text's error).
// Error: "expected a number, got '{typed}'".
Read<double> number(const std::string& typed);

// parse_size, parse_span and parse_range of a text that must be UTF-8 first
// (else text's error).
Read<std::pair<std::uint16_t, std::uint16_t>> size(const std::string& typed);
Read<double> span(const std::string& typed);
Read<std::pair<double, double>> range(const std::string& typed);

}  // namespace values

}  // namespace vexlor
