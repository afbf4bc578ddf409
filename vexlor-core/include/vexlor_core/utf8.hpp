// The text toolkit: bounds-checked UTF-8 decoding and validation, Unicode
// white space and trimming, the quoted form of values in messages, and
// ASCII case-insensitive comparison. Text is measured in Unicode scalar
// values; every malformed sequence counts as one character (INVALID_SCALAR),
// so labels from CSV headers or DOT files never read past their end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vexlor_core {

// Stands for one malformed sequence; no glyph exists for it, so it draws nothing.
inline constexpr char32_t INVALID_SCALAR = 0xFFFD;

// One decoding step: the scalar value, or INVALID_SCALAR with `malformed`
// set for bytes that are not UTF-8 (a real U+FFFD decodes as itself with
// `malformed` false).
struct Decoded {
    char32_t scalar = 0;
    bool malformed = false;
};

// Decodes the next scalar value starting at `pos` (< s.size()) and advances
// `pos` past it (at least one byte). Overlong forms, surrogates, values above
// U+10FFFF and truncated sequences are malformed and consume only the bytes
// that belong to the bad sequence.
Decoded decode_next(std::string_view s, std::size_t& pos);

// decode_next's scalar alone (INVALID_SCALAR for a malformed sequence).
char32_t next_scalar(std::string_view s, std::size_t& pos);

// All scalar values of `s`, malformed sequences as INVALID_SCALAR.
std::vector<char32_t> decode_utf8(std::string_view s);

// Number of scalar values of `s` (malformed sequences count one each).
std::size_t count_scalars(std::string_view s);

// Appends the UTF-8 encoding of `c` (which must be a scalar value) to `out`.
void append_utf8(std::string& out, char32_t c);

// How far `s` is well-formed UTF-8: `valid` bytes from the start are; when
// valid < s.size(), `truncated` tells a sequence that is only cut off by the
// end of `s` (more bytes could complete it) from a malformed one.
struct Utf8Scan {
    std::size_t valid = 0;
    bool truncated = false;
};
Utf8Scan scan_utf8(std::string_view s);

// True when all of `s` is well-formed UTF-8 (no overlongs, surrogates or
// values above U+10FFFF). ASCII runs are checked eight bytes at a time.
bool is_valid_utf8(std::string_view s);

// Unicode White_Space: U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool is_white_space(char32_t c);

// Byte length of the White_Space character that starts at s[i] (i < s.size()),
// or 0 when none does. Works on the bytes, so ASCII costs one compare (inline:
// field splitting calls it once per byte).
inline std::size_t white_space_at(std::string_view s, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = at(i);
    if (b < 0x80) return b == ' ' || (b >= 9 && b <= 13) ? 1 : 0;
    const std::size_t rest = s.size() - i;
    if (b == 0xC2) return rest >= 2 && (at(i + 1) == 0x85 || at(i + 1) == 0xA0) ? 2 : 0;  // U+0085, U+00A0
    if (rest < 3) return 0;
    const unsigned char b1 = at(i + 1), b2 = at(i + 2);
    switch (b) {
        case 0xE1:
            return b1 == 0x9A && b2 == 0x80 ? 3 : 0;  // U+1680
        case 0xE2:
            // U+2000..U+200A, U+2028, U+2029, U+202F; U+205F
            if (b1 == 0x80) return (b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF ? 3 : 0;
            return b1 == 0x81 && b2 == 0x9F ? 3 : 0;
        case 0xE3:
            return b1 == 0x80 && b2 == 0x80 ? 3 : 0;  // U+3000
        default:
            return 0;
    }
}

// `s` without White_Space at either end (a view into `s`).
std::string_view trim_white_space(std::string_view s);

// True when `s` is empty or holds only White_Space.
bool is_blank(std::string_view s);

// Invisible characters that can hide, move, break or reorder the rest of a
// line when it is shown: the Unicode format characters (general category Cf
// as of Unicode 15.0: the soft hyphen U+00AD, the zero-width space, joiners
// and direction marks U+200B..U+200F, the bidirectional embeddings,
// overrides and isolates U+202A..U+202E and U+2066..U+2069, the invisible
// operators U+2060..U+2064, the byte-order mark U+FEFF, the tag characters,
// ...) and the line and paragraph separators U+2028 and U+2029. Text shown
// to the user treats them like the C0 and C1 controls.
bool is_hidden_format(char32_t c);

// The characters a quoted value writes as \u{hex}: the controls, the
// combining marks (general category M: after the opening quote or another
// character they would join it) and every other character that prints
// nothing of its own (the rest of categories C and Z but the space U+0020:
// format characters, separators, private use, noncharacters and unassigned
// code points). From the Unicode database that tools/gen_quote_escapes.py
// read (14.0): a character assigned later counts as unassigned.
bool is_escaped_in_quotes(char32_t c);

// How `quote` writes a text. Both styles write \t \n \r \0 for those
// characters and \xhh for each byte of a malformed sequence. Quoted writes
// \u{hex} for every other is_escaped_in_quotes character, so that a value
// reads back exactly; Bare only for the other C0 controls, DEL, the C1
// controls and the is_hidden_format characters (all invisible, or able to
// move or reorder the rest of the line), so that accents and marks in file
// names show as typed. Every other character stays as given.
enum class QuoteStyle {
    Quoted,  // in double quotes, with a backslash before `"` and `\` as well: a value in a message
    Typed,   // escaped as Bare and cut as Quoted: a file name, a word or a value as typed, inside a message
    Bare,    // no quotes, `"` and `\` as given, never cut: a whole message line
};

// Most characters of a value that the Quoted and Typed styles write: a
// longer value is cut after them and ends with "…" (inside the quotes), so
// that a 5 MB table field or a 128 KiB argument still gives a one-line
// message. (Each malformed sequence counts as one character, however many
// \xhh it is written as.)
inline constexpr std::size_t QUOTED_CHARS_MAX = 200;

// `text` in the given style, safe to write to a terminal as part of one line.
// Quoted and Typed text longer than QUOTED_CHARS_MAX characters is cut; Bare
// text is written whole. Bare applied to Typed or Bare output changes
// nothing, so a message line may quote its typed parts and be written Bare.
std::string quote(std::string_view text, QuoteStyle style = QuoteStyle::Quoted);

// True when `a` and `b` are equal once ASCII letters are lower-cased (every
// other byte compares exactly).
bool equals_ascii_ci(std::string_view a, std::string_view b);

// `s` with ASCII letters lower-cased, every other byte unchanged.
std::string to_ascii_lower(std::string_view s);

}  // namespace vexlor_core
