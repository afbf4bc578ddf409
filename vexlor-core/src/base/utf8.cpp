/*
 * Decodes, encodes and validates UTF-8 and builds text helpers on top: White_Space trimming, tests
 * for characters to hide or escape, a display quoter and ASCII case folding. decode_next is the
 * shared decoder that next_scalar, decode_utf8, count_scalars and quote step through. On a
 * malformed sequence it yields INVALID_SCALAR and still advances at least one byte, so every loop
 * over it ends. scan_utf8 is a separate, stricter-by-range validator that reports how long the
 * valid prefix is.
 */
#include "vexlor_core/utf8.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/utf8_detail.hpp"

namespace vexlor_core {

namespace {

// Casting to unsigned char keeps the 0x80-and-above comparisons right whether plain char is signed
// or not.
inline unsigned char byte_at(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Byte length of the White_Space character that ends just before s[end] (end > 0), or 0.
inline std::size_t white_space_before(std::string_view s, std::size_t end) {
    const unsigned char b = byte_at(s, end - 1);
    // ASCII White_Space is the space plus TAB through CR (9 to 13).
    if (b < 0x80) return b == ' ' || (b >= 9 && b <= 13) ? 1 : 0;
    // Only U+0085 (C2 85) and U+00A0 (C2 A0) are two-byte White_Space; no four-byte sequence is
    // ever reported.
    if (end >= 2 && byte_at(s, end - 2) == 0xC2 && (b == 0x85 || b == 0xA0)) return 2;
    if (end >= 3 && white_space_at(s, end - 3) == 3) return 3;
    return 0;
}

}  // namespace

// ---- decoding ----------------------------------------------------------------

Decoded decode_next(std::string_view s, std::size_t& pos) {
    // Precondition: pos < s.size(); only later bytes are bounds-checked.
    const unsigned char b0 = byte_at(s, pos);
    if (b0 < 0x80) {
        ++pos;
        return {b0, false};
    }
    std::size_t len;
    char32_t cp;
    char32_t min;
    // C0 and C1 are left out because any sequence they start is overlong.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++pos;  // stray continuation byte or invalid lead byte
        return {INVALID_SCALAR, true};
    }
    std::size_t i = 1;
    for (; i < len; ++i) {
        if (pos + i >= s.size() || (byte_at(s, pos + i) & 0xC0) != 0x80) break;
        cp = (cp << 6) | (byte_at(s, pos + i) & 0x3F);
    }
    if (i < len) {
        // Stopping at the byte that broke the sequence lets the next call read it afresh:
        // "\xE2\x82A" gives one malformed unit of two bytes, then 'A'.
        pos += i;  // truncated: the lead and the continuation bytes seen so far
        return {INVALID_SCALAR, true};
    }
    pos += len;
    // The whole sequence is consumed even when rejected: E0 80 80 decodes to 0, below min 0x800,
    // and yields one malformed unit of three bytes.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {INVALID_SCALAR, true};
    return {cp, false};
}

char32_t next_scalar(std::string_view s, std::size_t& pos) { return decode_next(s, pos).scalar; }

std::vector<char32_t> decode_utf8(std::string_view s) {
    std::vector<char32_t> out;
    // Each scalar takes at least one byte, so s.size() is an upper bound on the count.
    out.reserve(s.size());
    for (std::size_t pos = 0; pos < s.size();) out.push_back(next_scalar(s, pos));
    return out;
}

std::size_t count_scalars(std::string_view s) {
    std::size_t n = 0;
    // A malformed piece counts as one, matching the length decode_utf8 would return.
    for (std::size_t pos = 0; pos < s.size(); ++n) next_scalar(s, pos);
    return n;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // Example: U+00E9 gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// ---- validation ----------------------------------------------------------------

Utf8Scan scan_utf8(std::string_view s) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(s.data());
    const auto* p = begin;
    const auto* const end = p + s.size();
    while (p < end) {
        while (end - p >= 8) {
            std::uint64_t w;
            // memcpy reads the word without an alignment requirement; any set high bit stops the
            // fast path at this word.
            std::memcpy(&w, p, 8);
            if (w & 0x8080808080808080ull) break;
            p += 8;
        }
        if (p == end) break;
        const unsigned char b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        // The second byte's range rules out overlongs, surrogates and values
        // above U+10FFFF; every later byte is a plain continuation byte.
        std::ptrdiff_t len;
        unsigned char lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            // E0 needs A0 or higher to rule out overlongs, and ED needs 9F or lower to rule out
            // surrogates.
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            // F0 needs 90 or higher to rule out overlongs, and F4 needs 8F or lower to stay at or
            // below U+10FFFF.
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            // The first field is the offset of the bad sequence's lead byte, so the valid prefix
            // ends there.
            return {static_cast<std::size_t>(p - begin), false};
        }
        for (std::ptrdiff_t k = 1; k < len; ++k) {
            // Input ending mid-sequence sets the flag: "ab\xE2\x82" gives {2, true}.
            if (p + k == end) return {static_cast<std::size_t>(p - begin), true};
            const unsigned char c = p[k];
            if (k == 1 ? (c < lo || c > hi) : (c & 0xC0) != 0x80) return {static_cast<std::size_t>(p - begin), false};
        }
        p += len;
    }
    return {s.size(), false};
}

// A sequence cut off at the end also fails, because the prefix then stops short of s.size().
bool is_valid_utf8(std::string_view s) { return scan_utf8(s).valid == s.size(); }

// ---- white space -----------------------------------------------------------------

bool is_white_space(char32_t c) {
    // The ASCII and U+0085/U+00A0 members match what white_space_before accepts byte by byte.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view s) {
    std::size_t lo = 0, hi = s.size();
    while (lo < hi) {
        const std::size_t n = white_space_at(s, lo);
        if (n == 0) break;
        lo += n;
    }
    // The backward scan stops at lo, so an all-white string comes back as an empty view.
    while (hi > lo) {
        const std::size_t n = white_space_before(s, hi);
        if (n == 0) break;
        hi -= n;
    }
    return s.substr(lo, hi - lo);
}

bool is_blank(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = white_space_at(s, i);
        if (n == 0) return false;
        i += n;
    }
    // An empty string counts as blank.
    return true;
}

// ---- hidden characters ----------------------------------------------------------------

namespace {

using detail::ScalarRange;

// General category Cf (Unicode 15.0) plus U+2028 and U+2029, ascending.
constexpr ScalarRange HIDDEN_FORMAT[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
    {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

}  // namespace

bool is_hidden_format(char32_t c) {
    // Because the ranges are ascending, the scan can stop at the first range that starts above c.
    if (c < HIDDEN_FORMAT[0].lo) return false;  // all of ASCII and Latin-1 below the soft hyphen
    for (const ScalarRange& r : HIDDEN_FORMAT) {
        if (c < r.lo) return false;
        if (c <= r.hi) return true;
    }
    return false;
}

bool is_escaped_in_quotes(char32_t c) {
    if (c < 0x80) return c < 0x20 || c == 0x7F;  // the table's answer for ASCII, without the search
    const auto table = detail::QUOTE_ESCAPED;
    // The first range that ends at or after c holds it, or c lies before it.
    const auto it =
        std::lower_bound(table.begin(), table.end(), c, [](const ScalarRange& r, char32_t v) { return r.hi < v; });
    return it != table.end() && it->lo <= c;
}

// ---- quoting -----------------------------------------------------------------------

std::string quote(std::string_view text, QuoteStyle style) {
    const bool quoted = style == QuoteStyle::Quoted;
    // A quoted or typed value keeps its first QUOTED_CHARS_MAX characters;
    // at most four bytes of UTF-8 each, so the cut can be found from the length.
    const std::size_t chars_max = style == QuoteStyle::Bare ? text.size() : QUOTED_CHARS_MAX;
    std::string out;
    // This reserves room for the kept text plus two quote marks; escapes can still make the string
    // grow past it.
    out.reserve(std::min(text.size(), 4 * chars_max) + 2);
    if (quoted) out += '"';
    std::size_t chars = 0;
    for (std::size_t pos = 0; pos < text.size(); ++chars) {
        if (chars == chars_max) {
            out += "\u2026";
            break;
        }
        const std::size_t start = pos;
        const Decoded d = decode_next(text, pos);
        if (d.malformed) {
            for (std::size_t i = start; i < pos; ++i)
                fmt::format_to(std::back_inserter(out), "\\x{:02x}", byte_at(text, i));
            continue;
        }
        const char32_t c = d.scalar;
        switch (c) {
            case '\t':
                out += "\\t";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case 0:
                out += "\\0";
                continue;
            case '"':
            case '\\':
                // Quote and backslash get a backslash only when Quoted; the other styles copy them
                // as they are.
                if (quoted) out += '\\';
                out += static_cast<char>(c);
                continue;
            default:
                break;
        }
        const bool escaped =
            quoted ? is_escaped_in_quotes(c) : c < 0x20 || (c >= 0x7F && c <= 0x9F) || is_hidden_format(c);
        if (escaped)
            fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        else
            out.append(text.substr(start, pos - start));
    }
    // When text is cut, the closing quote follows the ellipsis.
    if (quoted) out += '"';
    return out;
}

// ---- ASCII case ----------------------------------------------------------------------

bool equals_ascii_ci(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Only A to Z are folded, so bytes at 0x80 and above must match exactly.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

std::string to_ascii_lower(std::string_view s) {
    std::string out(s);
    // Non-ASCII bytes pass through unchanged, so valid UTF-8 stays valid.
    for (char& c : out) c = ascii_lower(c);
    return out;
}

}  // namespace vexlor_core
