// Internals of the DOT reader shared by the lexer, the parser and the tests:
// the token, the lexer, the node attribute record and the position prefix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexlor_bind/dot.hpp"
#include "vexlor_bind/helpers.hpp"

namespace vexlor_bind::dot {

// A token: punctuation (one of , ; = [ ] { }), an edge operator, or text
// (identifier, number or quoted string), with the 1-based line and column of
// its first character.
struct Lexed {
    enum class Kind : std::uint8_t { Punct, Directed, Undirected, Text };
    Kind kind = Kind::Text;
    char punct = 0;         // Punct only
    std::string_view text;  // Text only: as written, quotes removed and escapes applied
    bool quoted = false;    // Text only
    std::size_t line = 1;
    std::size_t col = 1;

    bool is_punct(char c) const { return kind == Kind::Punct && punct == c; }
    bool is_text() const { return kind == Kind::Text; }
    // An unquoted text token equal to `word` ignoring ASCII letter case.
    bool is_keyword(std::string_view word) const;
};

// The tokens of a text. Token texts view the lexed text, or `unescaped`
// for quoted strings that held escapes: both must outlive the tokens.
struct Tokens {
    std::vector<Lexed> list;
    std::deque<std::string> unescaped;  // a deque never moves what it holds
    std::size_t open_braces = 0;        // "{" tokens: the most blocks open at once, less the outermost
};

// Cuts the whole text into tokens; the first lexing problem anywhere fails it.
std::expected<Tokens, BindError> lex(std::string_view text);

// The message "{line}:{col}: {text}" as a BindError of kind Argument.
BindError at(std::size_t line, std::size_t col, std::string_view text);

// Attributes gathered for a node, or the node defaults of a scope.
struct NodeAttrs {
    std::optional<std::string> label;
    std::optional<vexlor_core::Rgb> color;
    std::optional<bool> rounded;  // from style
    std::optional<vexlor_core::NodeShape> shape;

    // Each field from `overlay` when set there, else from `base`.
    static NodeAttrs merge(const NodeAttrs& base, const NodeAttrs& overlay);
    friend bool operator==(const NodeAttrs&, const NodeAttrs&) = default;
};

// The box shape of a node from its shape attribute and rounded flag.
vexlor_core::NodeShape final_shape(std::optional<vexlor_core::NodeShape> shape, std::optional<bool> rounded);

// Equal texts, ignoring the letter case of ASCII letters only.
bool equals_ascii_ci(std::string_view a, std::string_view b);

// True for the Unicode White_Space characters.
bool is_white_space(char32_t c);

}  // namespace vexlor_bind::dot
