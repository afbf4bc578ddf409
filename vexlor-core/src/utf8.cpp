/*
 * Decodes UTF-8 one scalar at a time and encodes scalars back to bytes. Each malformed sequence
 * becomes INVALID_SCALAR, and decoding always moves pos forward. decode_utf8 and count_scalars
 * both loop over next_scalar, so they agree on the number of scalars.
 */
#include "vexlor_core/utf8.hpp"

namespace vexlor_core {

char32_t next_scalar(std::string_view s, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // Reads s[pos] unchecked, so callers keep pos < s.size(). Lead bytes 0x80-0xC1 and 0xF5 up
    // take the invalid branch.
    unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    std::size_t len;
    char32_t cp;
    char32_t min;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++pos;  // stray continuation byte or invalid lead byte
        return INVALID_SCALAR;
    }
    std::size_t i = 1;
    for (; i < len; ++i) {
        if (pos + i >= s.size() || (byte(pos + i) & 0xC0) != 0x80) break;
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    if (i < len) {
        // The bytes consumed so far are skipped, so the next call starts at the byte that broke
        // the sequence.
        pos += i;  // truncated: the lead and the continuation bytes seen so far
        return INVALID_SCALAR;
    }
    pos += len;
    // Catches overlong and out-of-range forms, e.g. E0 80 80 decodes to 0 (< 0x800) and ED A0 80
    // to the surrogate 0xD800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return INVALID_SCALAR;
    return cp;
}

std::vector<char32_t> decode_utf8(std::string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    for (std::size_t pos = 0; pos < s.size();) out.push_back(next_scalar(s, pos));
    return out;
}

std::size_t count_scalars(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < s.size(); ++n) next_scalar(s, pos);
    return n;
}

// The byte form is chosen by value alone, e.g. 0x20AC (< 0x10000) gives E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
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

}  // namespace vexlor_core
