// The DOT lexer: the whole text cut into tokens before parsing begins, so a
// bad character after the closing brace still fails the document.

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dot_detail.hpp"
#include "vexlor_core/big_buffer.hpp"
#include "vexlor_core/utf8.hpp"

namespace vexlor_bind::dot {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool equals_ascii_ci(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool Lexed::is_keyword(std::string_view word) const {
    return kind == Kind::Text && !quoted && equals_ascii_ci(text, word);
}

BindError at(std::size_t line, std::size_t col, std::string_view text) {
    return BindError::argument(fmt::format("{}:{}: {}", line, col, text));
}

namespace {

bool is_ascii_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// One character in single quotes, escaped as the double-quoted form of
// messages escapes text, with ' escaped in place of ".
std::string quote_char(std::string_view ch) {
    if (ch == "'") return "'\\''";
    if (ch == "\"") return "'\"'";
    const std::string dq = quote(ch);
    return "'" + dq.substr(1, dq.size() - 2) + "'";
}

class Lexer {
public:
    explicit Lexer(std::string_view text) : s_(text) {}

    std::expected<Tokens, BindError> run() {
        Tokens tokens;
        std::vector<Lexed>& out = tokens.list;
        // Files as tools write them hold about one token per six bytes.
        // Denser ones (a document a million braces deep is a token a byte)
        // double the list as it fills, each time on huge pages marked
        // before the tokens so far move in: tens of megabytes of tokens
        // then fault in a few pages instead of 4 KiB at a time.
        vexlor_core::reserve_big(out, s_.size() / 6 + 16);
        const auto push = [&out](const Lexed& token) __attribute__((always_inline)) {
            if (out.size() == out.capacity()) vexlor_core::reserve_big(out, 2 * out.capacity());
            out.push_back(token);
        };
        while (pos_ < s_.size()) {
            const unsigned char c = byte(pos_);
            const std::size_t line = line_, col = col_;
            if (c < 0x80) {
                if (is_white_space(c)) {
                    advance_ascii();
                    continue;
                }
                if (c == '#' || (c == '/' && byte(pos_ + 1) == '/')) {
                    skip_line();
                    continue;
                }
                if (c == '/' && byte(pos_ + 1) == '*') {
                    if (!skip_block_comment()) return std::unexpected(at(line, col, "unterminated /* comment"));
                    continue;
                }
                if (c == ',' || c == ';' || c == '=' || c == '[' || c == ']' || c == '{' || c == '}') {
                    if (c == '{') ++tokens.open_braces;
                    advance_ascii();
                    push(Lexed{Lexed::Kind::Punct, static_cast<char>(c), {}, false, line, col});
                    continue;
                }
                if (c == '-' && (byte(pos_ + 1) == '>' || byte(pos_ + 1) == '-')) {
                    const auto kind = byte(pos_ + 1) == '>' ? Lexed::Kind::Directed : Lexed::Kind::Undirected;
                    advance_ascii();
                    advance_ascii();
                    push(Lexed{kind, 0, {}, false, line, col});
                    continue;
                }
                if (c == '-' || c == '.' || is_digit(c)) {
                    const std::size_t start = pos_;
                    if (c == '-') advance_ascii();
                    while (pos_ < s_.size() && (is_digit(byte(pos_)) || byte(pos_) == '.')) advance_ascii();
                    push(text_token(s_.substr(start, pos_ - start), false, line, col));
                    continue;
                }
                if (is_ascii_letter(c) || c == '_') {
                    push(text_token(read_identifier(), false, line, col));
                    continue;
                }
                if (c == '"') {
                    auto str = read_string(tokens.unescaped);
                    if (!str) return std::unexpected(at(line, col, "unterminated string"));
                    push(text_token(*str, true, line, col));
                    continue;
                }
                if (c == '<')
                    return std::unexpected(at(line, col, "HTML labels (<...>) are not supported; use a quoted string"));
                if (c == ':')
                    return std::unexpected(at(line, col, "node ports (a:port) are not supported; drop the ':port'"));
                return std::unexpected(
                    at(line, col, fmt::format("unexpected character {}", quote_char(s_.substr(pos_, 1)))));
            }
            // Non-ASCII: white space is skipped, anything else starts an identifier.
            std::size_t next = pos_;
            const char32_t u = vexlor_core::next_scalar(s_, next);
            if (is_white_space(u)) {
                pos_ = next;
                ++col_;
                continue;
            }
            push(text_token(read_identifier(), false, line, col));
        }
        return tokens;
    }

private:
    unsigned char byte(std::size_t i) const { return i < s_.size() ? static_cast<unsigned char>(s_[i]) : 0; }

    static Lexed text_token(std::string_view text, bool quoted, std::size_t line, std::size_t col) {
        return Lexed{Lexed::Kind::Text, 0, text, quoted, line, col};
    }

    // Steps over one character that is known to be ASCII.
    void advance_ascii() {
        if (s_[pos_] == '\n') {
            ++line_;
            col_ = 1;
        } else {
            ++col_;
        }
        ++pos_;
    }

    // Steps over one character of any kind (a malformed sequence counts one).
    void advance_any() {
        if (byte(pos_) < 0x80) {
            advance_ascii();
            return;
        }
        vexlor_core::next_scalar(s_, pos_);
        ++col_;
    }

    // Up to (not over) the line feed that ends this line.
    void skip_line() {
        while (pos_ < s_.size() && s_[pos_] != '\n') advance_any();
    }

    // Past the "*/" that closes the comment starting here; false at the end of the text.
    bool skip_block_comment() {
        advance_ascii();
        advance_ascii();
        while (pos_ < s_.size()) {
            if (s_[pos_] == '*' && byte(pos_ + 1) == '/') {
                advance_ascii();
                advance_ascii();
                return true;
            }
            advance_any();
        }
        return false;
    }

    // ASCII letters, digits, "_" and every non-ASCII character, white space included.
    std::string_view read_identifier() {
        const std::size_t start = pos_;
        while (pos_ < s_.size()) {
            const unsigned char c = byte(pos_);
            if (c >= 0x80 || is_ascii_letter(c) || is_digit(c) || c == '_')
                advance_any();
            else
                break;
        }
        return s_.substr(start, pos_ - start);
    }

    // The text of a quoted string starting at its opening quote, with \" and
    // \\ unescaped and backslash-newline (also backslash-CR-LF) dropped; none
    // when no closing quote follows. A string without escapes is a view of
    // the text; one with escapes is built in `store`.
    std::optional<std::string_view> read_string(std::deque<std::string>& store) {
        advance_ascii();
        const std::size_t start = pos_;
        while (pos_ < s_.size() && byte(pos_) != '"' && byte(pos_) != '\\') advance_any();
        if (pos_ >= s_.size()) return std::nullopt;
        if (byte(pos_) == '"') {
            advance_ascii();
            return s_.substr(start, pos_ - 1 - start);
        }
        std::string out(s_.substr(start, pos_ - start));
        while (pos_ < s_.size()) {
            const unsigned char c = byte(pos_);
            if (c == '"') {
                advance_ascii();
                return store.emplace_back(std::move(out));
            }
            if (c == '\\') {
                const unsigned char n = byte(pos_ + 1);
                if (pos_ + 1 < s_.size() && (n == '"' || n == '\\')) {
                    out.push_back(static_cast<char>(n));
                    advance_ascii();
                    advance_ascii();
                    continue;
                }
                if (n == '\n') {
                    advance_ascii();
                    advance_ascii();
                    continue;
                }
                if (n == '\r' && byte(pos_ + 2) == '\n') {
                    advance_ascii();
                    advance_ascii();
                    advance_ascii();
                    continue;
                }
                out.push_back('\\');
                advance_ascii();
                continue;
            }
            const std::size_t char_start = pos_;
            advance_any();
            out.append(s_.substr(char_start, pos_ - char_start));
        }
        return std::nullopt;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
    std::size_t col_ = 1;
};

}  // namespace

std::expected<Tokens, BindError> lex(std::string_view text) { return Lexer(text).run(); }

}  // namespace vexlor_bind::dot
