// The pieces of delimited text that the row reader and the table builder
// share: a field cursor and a line reader that walk a text without
// allocating, a fast line-feed count, and the delimiter's two sources.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "vexlor/delimited.hpp"
#include "vexlor_core/utf8.hpp"

namespace vexlor::input::detail {

// Walks the fields of one line without allocating.
class FieldCursor {
public:
    FieldCursor(std::string_view line, const Delimiter& d) : line_(line) {
        if (d.ch) {
            std::string enc;
            vexlor_core::append_utf8(enc, *d.ch <= 0x10FFFF ? *d.ch : vexlor_core::INVALID_SCALAR);
            sep_len_ = enc.size();
            std::memcpy(sep_, enc.data(), sep_len_);
        }
    }

    bool next(std::string_view& out) {
        if (done_) return false;
        if (sep_len_ == 0) return next_run(out);
        std::size_t hit;
        if (sep_len_ == 1) {
            // Fields are short: a plain loop beats a memchr call per field.
            hit = pos_;
            while (hit < line_.size() && line_[hit] != sep_[0]) ++hit;
            if (hit == line_.size()) hit = std::string_view::npos;
        } else {
            hit = line_.find(std::string_view(sep_, sep_len_), pos_);
        }
        if (hit == std::string_view::npos) {
            out = vexlor_core::trim_white_space(line_.substr(pos_));
            done_ = true;
        } else {
            out = vexlor_core::trim_white_space(line_.substr(pos_, hit - pos_));
            pos_ = hit + sep_len_;
        }
        return true;
    }

private:
    // Whitespace-separated: skip a run of spaces, take a run of non-spaces.
    bool next_run(std::string_view& out) {
        while (pos_ < line_.size()) {
            const std::size_t n = vexlor_core::white_space_at(line_, pos_);
            if (n == 0) break;
            pos_ += n;
        }
        if (pos_ >= line_.size()) {
            done_ = true;
            return false;
        }
        const std::size_t start = pos_;
        while (pos_ < line_.size() && vexlor_core::white_space_at(line_, pos_) == 0) ++pos_;
        out = line_.substr(start, pos_ - start);
        return true;
    }

    std::string_view line_;
    std::size_t pos_ = 0;
    char sep_[4] = {};
    std::size_t sep_len_ = 0;  // 0: whitespace runs
    bool done_ = false;
};

// Yields the non-blank lines with their 1-based physical line numbers. Lines
// end at "\n"; a "\r" right before it goes with it; a last line without "\n"
// counts. A line of more than `max_line` bytes before its "\n" is yielded
// too, blank or not and with its "\r", so that callers refuse it by its size.
class LineReader {
public:
    LineReader(std::string_view text, std::size_t max_line) : text_(text), max_line_(max_line) {}

    bool next(std::string_view& line, std::size_t& number) {
        while (pos_ <= text_.size()) {
            const std::size_t nl = text_.find('\n', pos_);
            std::string_view l;
            if (nl == std::string_view::npos) {
                l = text_.substr(pos_);
                pos_ = text_.size() + 1;
            } else {
                l = text_.substr(pos_, nl - pos_);
                pos_ = nl + 1;
            }
            ++number_;
            if (l.size() > max_line_) {
                line = l;
                number = number_;
                return true;
            }
            if (nl != std::string_view::npos && !l.empty() && l.back() == '\r') l.remove_suffix(1);
            if (!vexlor_core::is_blank(l)) {
                line = l;
                number = number_;
                return true;
            }
        }
        return false;
    }

    // Lines looked at so far, blank ones included: after the last, one more
    // than the text's line feeds.
    std::size_t lines() const { return number_; }

    // Bytes not yet read.
    std::string_view rest() const { return pos_ <= text_.size() ? text_.substr(pos_) : std::string_view{}; }

private:
    std::string_view text_;
    std::size_t max_line_;
    std::size_t pos_ = 0;
    std::size_t number_ = 0;
};

// Number of "\n" bytes, sixteen at a time: each byte lane of `acc` counts
// the line feeds of its column over at most 255 blocks (so it cannot wrap),
// then the lanes are summed. The compiler's vector types keep it portable
// (one compare and one subtract per block on x86-64).
inline std::size_t count_newlines(std::string_view s) {
    using Bytes = unsigned char __attribute__((vector_size(16)));
    const Bytes lf = Bytes{} + static_cast<unsigned char>('\n');
    std::size_t n = 0, i = 0;
    while (s.size() - i >= 16) {
        Bytes acc{};
        const std::size_t blocks = std::min<std::size_t>((s.size() - i) / 16, 255);
        for (std::size_t b = 0; b < blocks; ++b, i += 16) {
            Bytes v;
            std::memcpy(&v, s.data() + i, sizeof v);
            acc -= reinterpret_cast<Bytes>(v == lf);  // a match is all ones: -1
        }
        std::uint64_t half[2];
        std::memcpy(half, &acc, sizeof half);
        for (std::uint64_t x : half) {
            // Bytes to 16-bit sums (at most 510), then the four into the top 16 bits.
            x = (x & 0x00FF00FF00FF00FFull) + ((x >> 8) & 0x00FF00FF00FF00FFull);
            n += static_cast<std::size_t>((x * 0x0001000100010001ull) >> 48);
        }
    }
    for (; i < s.size(); ++i) n += s[i] == '\n';
    return n;
}

// The delimiter that -d names: "tab", a tab, or a backslash and a t; "space"
// or a space (runs of whitespace); or any one character. Error:
// "unrecognized delimiter {} (use a single character, \"tab\", or \"space\")".
std::expected<Delimiter, std::string> parse_delimiter(std::string_view text);

// The delimiter of a table whose first non-blank line is `line`: a tab when
// it has one, else a comma when it has one, else runs of whitespace.
Delimiter sniff_delimiter(std::string_view line);

}  // namespace vexlor::input::detail
