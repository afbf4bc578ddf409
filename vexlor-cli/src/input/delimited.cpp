/*
 * Turns the text given for -d into a delimiter, picks one from a table's first non-blank line when
 * none is given, and splits a line into its fields with the shared field cursor.
 */
#include "vexlor/delimited.hpp"

#include <fmt/format.h>

#include "input/delimited_detail.hpp"
#include "vexlor_core/utf8.hpp"

namespace vexlor::input {
namespace {

// The scalar value when `s` is exactly one well-formed UTF-8 character.
std::optional<char32_t> single_char(std::string_view s) {
    if (s.empty()) return std::nullopt;
    std::size_t pos = 0;
    const vexlor_core::Decoded d = vexlor_core::decode_next(s, pos);
    // The whole text must decode as exactly one well-formed character: "ab" stops with pos at 1,
    // so it is refused.
    if (pos != s.size() || d.malformed) return std::nullopt;
    return d.scalar;
}

}  // namespace

std::expected<Delimiter, std::string> detail::parse_delimiter(std::string_view text) {
    // These names come before single_char because "\\t" is two characters and "tab" three, which
    // single_char would refuse.
    if (text == "\t" || text == "\\t" || text == "tab") return Delimiter::character('\t');
    // A lone space means runs of whitespace, not a one-space separator, so repeated spaces never
    // make empty fields.
    if (text == " " || text == "space") return Delimiter::whitespace();
    if (auto c = single_char(text)) return Delimiter::character(*c);
    return std::unexpected(fmt::format("unrecognized delimiter {} (use a single character, \"tab\", or \"space\")",
                                       vexlor_core::quote(text)));
}

Delimiter detail::sniff_delimiter(std::string_view line) {
    // Tab is tried first: a line such as "1,5\t2" splits at the tab, keeping "1,5" as one field.
    if (line.find('\t') != std::string_view::npos) return Delimiter::character('\t');
    if (line.find(',') != std::string_view::npos) return Delimiter::character(',');
    return Delimiter::whitespace();
}

std::vector<std::string_view> fields(std::string_view line, const Delimiter& delimiter) {
    std::vector<std::string_view> out;
    detail::FieldCursor cur(line, delimiter);
    for (std::string_view f; cur.next(f);) out.push_back(f);
    return out;
}

}  // namespace vexlor::input
