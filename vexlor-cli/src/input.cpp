#include "vexlor/input.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "vexlor/io_error.hpp"
#include "vexlor_core/big_buffer.hpp"
#include "vexlor_core/fatal.hpp"
#include "vexlor_core/parallel.hpp"
#include "vexlor_core/ticks.hpp"
#include "vexlor_core/utf8.hpp"

namespace vexlor::input {
namespace {

// ---- text ------------------------------------------------------------------------

using vexlor_core::is_blank;
using vexlor_core::white_space_at;

std::string_view trim(std::string_view s) { return vexlor_core::trim_white_space(s); }

// The value in double quotes with quotes, backslashes and control characters
// escaped: "a\"b", "\t", "\u{1b}".
std::string quoted(std::string_view s) { return vexlor_core::quote(s); }

// A size limit as messages name it: "64 MiB", or "{n} bytes" when it is not
// a whole number of MiB (only tests set such limits).
std::string size_text(std::size_t bytes) {
    constexpr std::size_t MIB = std::size_t{1} << 20;
    if (bytes % MIB == 0) return fmt::format("{} MiB", bytes / MIB);
    return fmt::format("{} bytes", bytes);
}

// ---- fields --------------------------------------------------------------------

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
            out = trim(line_.substr(pos_));
            done_ = true;
        } else {
            out = trim(line_.substr(pos_, hit - pos_));
            pos_ = hit + sep_len_;
        }
        return true;
    }

private:
    // Whitespace-separated: skip a run of spaces, take a run of non-spaces.
    bool next_run(std::string_view& out) {
        while (pos_ < line_.size()) {
            const std::size_t n = white_space_at(line_, pos_);
            if (n == 0) break;
            pos_ += n;
        }
        if (pos_ >= line_.size()) {
            done_ = true;
            return false;
        }
        const std::size_t start = pos_;
        while (pos_ < line_.size() && white_space_at(line_, pos_) == 0) ++pos_;
        out = line_.substr(start, pos_ - start);
        return true;
    }

    std::string_view line_;
    std::size_t pos_ = 0;
    char sep_[4] = {};
    std::size_t sep_len_ = 0;  // 0: whitespace runs
    bool done_ = false;
};

// ---- lines ---------------------------------------------------------------------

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
            if (!is_blank(l)) {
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

// ---- delimiter -------------------------------------------------------------------

// The scalar value when `s` is exactly one well-formed UTF-8 character.
std::optional<char32_t> single_char(std::string_view s) {
    if (s.empty()) return std::nullopt;
    std::size_t pos = 0;
    const vexlor_core::Decoded d = vexlor_core::decode_next(s, pos);
    if (pos != s.size() || d.malformed) return std::nullopt;
    return d.scalar;
}

std::expected<Delimiter, std::string> parse_delimiter(std::string_view text) {
    if (text == "\t" || text == "\\t" || text == "tab") return Delimiter::character('\t');
    if (text == " " || text == "space") return Delimiter::whitespace();
    if (auto c = single_char(text)) return Delimiter::character(*c);
    return std::unexpected(
        fmt::format("unrecognized delimiter {} (use a single character, \"tab\", or \"space\")", quoted(text)));
}

Delimiter sniff_delimiter(std::string_view line) {
    if (line.find('\t') != std::string_view::npos) return Delimiter::character('\t');
    if (line.find(',') != std::string_view::npos) return Delimiter::character(',');
    return Delimiter::whitespace();
}

// ---- small integers (ISO dates) ------------------------------------------------------

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal integer with an optional sign ("+" always, "-" when allowed); at
// least one digit; fails outside the i32 range.
std::optional<std::int64_t> read_int(std::string_view s, bool allow_minus) {
    bool neg = false;
    if (!s.empty() && (s[0] == '+' || (allow_minus && s[0] == '-'))) {
        neg = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    std::int64_t v = 0;
    for (char c : s) {
        if (!is_digit(c)) return std::nullopt;
        v = v * 10 + (c - '0');
        if (v > std::int64_t{1} << 32) return std::nullopt;
    }
    v = neg ? -v : v;
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return v;
}

// Splits `s` at every `sep` into at most `N` parts; none when there are more.
template <std::size_t N>
std::optional<std::size_t> split_upto(std::string_view s, char sep, std::string_view (&parts)[N]) {
    std::size_t n = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t hit = s.find(sep, start);
        if (n == N) return std::nullopt;
        parts[n++] = s.substr(start, hit == std::string_view::npos ? std::string_view::npos : hit - start);
        if (hit == std::string_view::npos) return n;
        start = hit + 1;
    }
}

// ---- numbers -------------------------------------------------------------------------

}  // namespace

// ---- public functions ----------------------------------------------------------------

namespace {

// The digits of a decimal number: value = m x 10^e10, with up to 19
// significant digits gathered in m.
struct Decimal {
    std::uint64_t m = 0;
    int sig = 0;  // significant digits in m
    std::int64_t e10 = 0;
    bool truncated = false;  // non-zero digits past the 19th were dropped
    bool neg = false;
};

// Scans the longest decimal number (sign, digits with an optional fraction,
// optional exponent) at p; returns its end, or nullptr when none starts
// there. An "e" not followed by exponent digits ends the number before it.
inline const char* scan_decimal(const char* p, const char* const end, Decimal& d) {
    if (p < end && (*p == '+' || *p == '-')) d.neg = *p++ == '-';
    // Takes up to 19 significant digits of [from, to) into m; the digits past
    // them only mark the value as truncated. Returns how many were taken.
    const auto take = [&d](const char* from, const char* to) {
        const std::ptrdiff_t room = 19 - d.sig;
        const char* const cut = to - from > room ? from + room : to;
        std::uint64_t m = d.m;
        for (const char* c = from; c < cut; ++c) m = m * 10 + static_cast<unsigned>(*c - '0');
        d.m = m;
        d.sig += static_cast<int>(cut - from);
        for (const char* c = cut; c < to; ++c) d.truncated |= *c != '0';
        return cut - from;
    };
    const char* const int_start = p;
    while (p < end && *p == '0') ++p;
    const char* const int_sig = p;
    while (p < end && is_digit(*p)) ++p;
    const char* const int_end = p;
    // Integer digits past the 19th still count for the exponent.
    d.e10 += (int_end - int_sig) - take(int_sig, int_end);
    std::ptrdiff_t digits = int_end - int_start;
    if (p < end && *p == '.') {
        const char* q = p + 1;
        const char* const frac_start = q;
        if (d.m == 0) {
            // Leading fraction zeros only move the exponent.
            while (q < end && *q == '0') ++q;
            d.e10 -= q - frac_start;
        }
        const char* const frac_sig = q;
        while (q < end && is_digit(*q)) ++q;
        d.e10 -= take(frac_sig, q);
        digits += q - frac_start;
        if (digits > 0) p = q;
    }
    if (digits == 0) return nullptr;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool eneg = false;
        if (q < end && (*q == '+' || *q == '-')) eneg = *q++ == '-';
        const char* const start = q;
        std::int64_t exp = 0;
        for (; q < end && is_digit(*q); ++q) exp = std::min<std::int64_t>(exp * 10 + (*q - '0'), 1'000'000'000);
        if (q != start) {
            d.e10 += eneg ? -exp : exp;
            p = q;
        }
    }
    return p;
}

// The correctly rounded float of a scanned decimal whose text (sign
// included) is [begin, end).
inline float decimal_to_f32(const Decimal& d, const char* begin, const char* end) {
    if (d.m == 0) return d.neg ? -0.0f : 0.0f;
    // Fast path: m and 10^|e10| are exact doubles, so one multiply or divide
    // gives the correctly rounded double x. Rounding x to float then equals
    // rounding the exact value, unless x sits exactly halfway between two
    // floats (the 29 bits below float precision are 1000...0); those take the
    // slow path. Every such x lies well inside the normal float range.
    static constexpr double POW10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (!d.truncated && d.m <= (std::uint64_t{1} << 53) && d.e10 >= -22 && d.e10 <= 22) {
        const double dm = static_cast<double>(d.m);
        const double x = d.e10 >= 0 ? dm * POW10[d.e10] : dm / POW10[-d.e10];
        std::uint64_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        if ((bits & 0x1FFFFFFFull) != 0x10000000ull) {
            const float v = static_cast<float>(x);
            return d.neg ? -v : v;
        }
    }
    // from_chars takes no "+" sign.
    if (*begin == '+' || *begin == '-') ++begin;
    float v = 0.0f;
    const auto r = std::from_chars(begin, end, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Too large rounds to infinity, too small to zero: the leading
        // digit's exponent tells which.
        v = d.e10 + d.sig - 1 >= 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    }
    return d.neg ? -v : v;
}

// read_number's body; a bool and an out-parameter so that the hot loop does
// not pay for an optional<float> passed through memory.
inline bool parse_f32(std::string_view s, float& out) {
    const char* const begin = s.data();
    const char* const end = begin + s.size();
    Decimal d;
    const char* const stop = scan_decimal(begin, end, d);
    if (stop == end && stop != nullptr) return out = decimal_to_f32(d, begin, end), true;
    // The words, with an optional sign.
    std::string_view w = s;
    bool neg = false;
    if (!w.empty() && (w[0] == '+' || w[0] == '-')) {
        neg = w[0] == '-';
        w.remove_prefix(1);
    }
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    if (vexlor_core::equals_ascii_ci(w, "inf") || vexlor_core::equals_ascii_ci(w, "infinity"))
        return out = neg ? -inf : inf, true;
    if (vexlor_core::equals_ascii_ci(w, "nan")) return out = neg ? -nan : nan, true;
    return false;
}

// Reads a row of plain fields separated by a one-byte delimiter (or by runs
// of spaces and tabs) in one pass, without trimming or splitting first: an
// optional leading ISO date (`date` gets its seconds), then numbers. False
// whenever the row is not of that simple shape; the general reader then
// reads it again from scratch and gives the same result.
inline bool fast_row(std::string_view line, char sep, std::size_t ncols, bool x_first, bool date_x, Row& row,
                     double& date) {
    const char* p = line.data();
    const char* const end = p + line.size();
    const bool runs = sep == ' ';
    const auto skip_blanks = [&] {
        while (p < end && (*p == ' ' || *p == '\t')) ++p;
    };
    // After a field: the separator, or the end of the line after the last one.
    const auto next_field = [&](bool last) {
        if (last) {
            if (runs) skip_blanks();
            return p == end;
        }
        if (runs) {
            if (p == end || (*p != ' ' && *p != '\t')) return false;
            skip_blanks();
            return true;
        }
        if (p == end || *p != sep) return false;
        ++p;
        return true;
    };
    if (runs) skip_blanks();
    std::size_t n = 0;
    if (date_x) {
        const char* q = p;
        if (runs)
            while (q < end && *q != ' ' && *q != '\t') ++q;
        else
            while (q < end && *q != sep) ++q;
        const auto t = parse_iso(std::string_view(p, static_cast<std::size_t>(q - p)));
        if (!t) return false;
        date = *t;
        p = q;
        if (!next_field(++n == ncols)) return false;
    }
    for (; n < ncols; ++n) {
        Decimal d;
        const char* const start = p;
        const char* const stop = scan_decimal(p, end, d);
        if (stop == nullptr) return false;
        const float v = decimal_to_f32(d, start, stop);
        if (n == 0 && x_first)
            row.x = v;
        else
            row.ys.push_back(v);
        p = stop;
        if (!next_field(n + 1 == ncols)) return false;
    }
    return true;
}

}  // namespace

std::string line_too_long(std::size_t line_no, std::size_t max_line_bytes) {
    return fmt::format("line {}: longer than a table line may be (at most {})", line_no, size_text(max_line_bytes));
}

std::optional<float> read_number(std::string_view s) {
    float v;
    if (!parse_f32(s, v)) return std::nullopt;
    return v;
}

std::optional<double> detail::parse_iso_reference(std::string_view text) {
    if (!text.empty() && text.back() == 'Z') text.remove_suffix(1);
    std::string_view date = text, time;
    bool has_time = false;
    if (const std::size_t cut = text.find_first_of("T "); cut != std::string_view::npos) {
        date = text.substr(0, cut);
        time = text.substr(cut + 1);
        has_time = true;
    }
    std::string_view d[3];
    if (split_upto(date, '-', d) != std::optional<std::size_t>(3)) return std::nullopt;
    if (d[0].size() != 4) return std::nullopt;
    const auto year = read_int(d[0], true);
    const auto month = read_int(d[1], false);
    const auto day = read_int(d[2], false);
    if (!year || !month || !day) return std::nullopt;
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
    std::int64_t hour = 0, minute = 0, second = 0;
    if (has_time) {
        std::string_view t[3];
        const auto n = split_upto(time, ':', t);
        if (!n || *n < 2) return std::nullopt;
        const auto h = read_int(t[0], true);
        const auto m = read_int(t[1], true);
        const auto s = *n == 3 ? read_int(t[2], true) : std::optional<std::int64_t>(0);
        if (!h || !m || !s) return std::nullopt;
        if (*h < 0 || *h > 23 || *m < 0 || *m > 59 || *s < 0 || *s > 59) return std::nullopt;
        hour = *h, minute = *m, second = *s;
    }
    const std::int64_t days = vexlor_core::ticks::days_from_civil(
        static_cast<std::int32_t>(*year), static_cast<std::uint32_t>(*month), static_cast<std::uint32_t>(*day));
    return static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second);
}

std::optional<double> parse_iso(std::string_view text) {
    // Fast path for the fixed-width forms almost every file uses:
    // "YYYY-MM-DD", then optionally "Thh:mm" or " hh:mm", then ":ss", then
    // "Z". Everything else (and every field out of range) takes the general
    // reader, which gives the same answer on these forms.
    std::string_view t = text;
    if (!t.empty() && t.back() == 'Z') t.remove_suffix(1);
    const std::size_t n = t.size();
    if (n == 10 || n == 16 || n == 19) {
        const auto dig = [&](std::size_t i) { return static_cast<unsigned>(t[i] - '0'); };
        bool ok = t[4] == '-' && t[7] == '-';
        if (n >= 16) ok = ok && (t[10] == 'T' || t[10] == ' ') && t[13] == ':';
        if (n == 19) ok = ok && t[16] == ':';
        static constexpr std::size_t DIGITS[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
        const std::size_t ndig = n == 10 ? 8 : n == 16 ? 12 : 14;
        for (std::size_t k = 0; ok && k < ndig; ++k) ok = dig(DIGITS[k]) <= 9;
        if (ok) {
            const unsigned year = dig(0) * 1000 + dig(1) * 100 + dig(2) * 10 + dig(3);
            const unsigned month = dig(5) * 10 + dig(6), day = dig(8) * 10 + dig(9);
            const unsigned hour = n >= 16 ? dig(11) * 10 + dig(12) : 0;
            const unsigned minute = n >= 16 ? dig(14) * 10 + dig(15) : 0;
            const unsigned second = n == 19 ? dig(17) * 10 + dig(18) : 0;
            if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
                return std::nullopt;
            const std::int64_t days = vexlor_core::ticks::days_from_civil(static_cast<std::int32_t>(year), month, day);
            return static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second);
        }
    }
    return detail::parse_iso_reference(text);
}

std::vector<std::string_view> fields(std::string_view line, const Delimiter& delimiter) {
    std::vector<std::string_view> out;
    FieldCursor cur(line, delimiter);
    for (std::string_view f; cur.next(f);) out.push_back(f);
    return out;
}

std::expected<void, std::string> Schema::parse_row_into(std::string_view line, std::size_t line_no,
                                                        bool first_row_without_header, Row& row) {
    const bool numeric_x = ncols >= 2 && !date_x;
    row.ys.clear();
    row.x = 0.0f;

    // Most rows are plain fields between one-byte delimiters: read those in
    // one pass. Delimiters that can be part of a number, a date or of
    // whitespace trimming always take the general reader.
    if (ncols > 0) {
        char sep = 0;
        if (!delimiter.ch)
            sep = ' ';
        else if (*delimiter.ch == ',' || *delimiter.ch == ';' || *delimiter.ch == '\t' || *delimiter.ch == '|')
            sep = static_cast<char>(*delimiter.ch);
        double t = 0.0;
        if (sep != 0) {
            if (fast_row(line, sep, ncols, numeric_x, date_x, row, t)) {
                if (date_x) {
                    if (!epoch) epoch = std::floor(t / 86400.0) * 86400.0;
                    row.x = static_cast<float>(t - *epoch);
                } else if (ncols < 2) {
                    row.x = static_cast<float>(next_index++);
                }
                return {};
            }
            row.ys.clear();
            row.x = 0.0f;
        }
    }
    return detail::parse_row_general(*this, line, line_no, first_row_without_header, row);
}

std::expected<void, std::string> detail::parse_row_general(Schema& schema, std::string_view line, std::size_t line_no,
                                                           bool first_row_without_header, Row& row) {
    auto& [epoch, ncols, next_index, delimiter, date_x] = schema;
    enum class Fail : std::uint8_t { None, Date, Number };
    Fail fail = Fail::None;
    std::string_view bad;
    double t = 0.0;
    const bool numeric_x = ncols >= 2 && !date_x;
    row.ys.clear();
    row.x = 0.0f;

    // Read fields in order but report in the order count, date, numbers:
    // after the first bad field the rest are only counted.
    FieldCursor cur(line, delimiter);
    std::size_t n = 0;
    for (std::string_view f; cur.next(f); ++n) {
        if (fail != Fail::None || n >= ncols) continue;
        if (n == 0 && date_x) {
            if (const auto v = parse_iso(f))
                t = *v;
            else
                fail = Fail::Date, bad = f;
            continue;
        }
        float v;
        if (!parse_f32(f, v)) {
            fail = Fail::Number, bad = f;
        } else if (n == 0 && numeric_x) {
            row.x = v;
        } else {
            row.ys.push_back(v);
        }
    }
    if (n != ncols) return std::unexpected(fmt::format("line {}: expected {} fields, found {}", line_no, ncols, n));
    if (fail == Fail::Date)
        return std::unexpected(
            fmt::format("line {}: {} is not an ISO-8601 date (mixed date and numeric x?)", line_no, quoted(bad)));
    if (date_x) {
        if (!epoch) epoch = std::floor(t / 86400.0) * 86400.0;
        row.x = static_cast<float>(t - *epoch);
    }
    if (fail == Fail::Number)
        return std::unexpected(fmt::format("line {}: {} is not a number{}", line_no, quoted(bad),
                                           first_row_without_header ? "; use -H if the first row is a header" : ""));
    if (ncols < 2) row.x = static_cast<float>(next_index++);
    return {};
}

std::expected<Row, std::string> Schema::parse_row(std::string_view line, std::size_t line_no,
                                                  bool first_row_without_header) {
    Row row;
    if (auto r = parse_row_into(line, line_no, first_row_without_header, row); !r)
        return std::unexpected(std::move(r.error()));
    return row;
}

namespace {

// Number of "\n" bytes, eight at a time: a byte of x = word ^ "\n\n..." is
// zero exactly where the word holds a line feed, and `zero` has the top bit
// of exactly those bytes set.
std::size_t count_newlines(std::string_view s) {
    constexpr std::uint64_t LF = 0x0A0A0A0A0A0A0A0Aull, LOW7 = 0x7F7F7F7F7F7F7F7Full;
    std::size_t n = 0, i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        const std::uint64_t x = w ^ LF;
        const std::uint64_t zero = ~(((x & LOW7) + LOW7) | x | LOW7);
        // One bit per line feed at the bottom of its byte; the multiply sums
        // the eight bytes into the top one.
        n += static_cast<std::size_t>(((zero >> 7) * 0x0101010101010101ull) >> 56);
    }
    for (; i < s.size(); ++i) n += s[i] == '\n';
    return n;
}

}  // namespace

namespace {

// Most rows `bytes` of text can hold: each data field takes at least a byte
// and a separator.
std::size_t most_rows(std::size_t bytes, std::size_t ncols) { return bytes / (2 * ncols + 1) + 1; }

// Asks the system to back the byte ranges with writable memory now, on up to
// `threads` threads, in pieces of 2 MiB: new memory is slow to come by on
// some machines, and far less so when several threads ask at once. Only a
// hint: where it is refused, the first writes fault the pages in as usual.
void prefault(const std::vector<std::pair<char*, char*>>& spans, unsigned threads) {
#ifdef MADV_POPULATE_WRITE
    constexpr std::uintptr_t PAGE = 4096, CHUNK = std::uintptr_t{2} << 20;
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> chunks;
    for (const auto& [from, to] : spans) {
        const std::uintptr_t lo = (reinterpret_cast<std::uintptr_t>(from) + PAGE - 1) / PAGE * PAGE;
        const std::uintptr_t hi = reinterpret_cast<std::uintptr_t>(to) / PAGE * PAGE;
        for (std::uintptr_t a = lo; a < hi; a = (a / CHUNK + 1) * CHUNK)
            chunks.emplace_back(a, std::min(hi, (a / CHUNK + 1) * CHUNK));
    }
    std::atomic<std::size_t> next{0};
    vexlor_core::parallel_for(std::min<std::size_t>(threads, chunks.size()), [&](std::size_t) {
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < chunks.size();)
            ::madvise(reinterpret_cast<void*>(chunks[i].first), chunks[i].second - chunks[i].first,
                      MADV_POPULATE_WRITE);
    });
#else
    (void)spans;
    (void)threads;
#endif
}

// One piece of text parsed on a worker thread, straight into the table's
// columns from row `start` on, where `room` rows are set aside for it.
struct Piece {
    std::string_view text;
    std::size_t lines = 0;  // physical lines: line feeds + 1
    std::size_t start = 0;
    std::size_t room = 0;  // rows it may write
    std::size_t rows = 0;
    bool failed = false;
    std::string_view bad_line;  // the first line that failed, and its number within the piece
    std::size_t bad_no = 0;
};

// Builds a table from text given a run of whole lines at a time, in input
// order (the last run may end without a line feed). The first non-blank line
// fixes the delimiter (and is the header when asked), the next one the
// schema; later runs of enough text are cut into pieces at line feeds and
// parsed on the worker pool, then joined in order. The first failure ends
// the parse: later text is ignored, and `finish` returns its message.
class TableBuilder {
public:
    TableBuilder(const std::optional<std::string>& delimiter, bool header, const detail::ParseOptions& options)
        : delimiter_(delimiter), header_(header), options_(options) {}

    bool failed() const { return error_.has_value(); }

    // `total_bytes`: the size of the whole input when known (0: unknown), to
    // reserve the columns once instead of growing them.
    void feed(std::string_view text, std::size_t total_bytes) {
        if (error_) return;
        std::string_view rest = text;
        std::size_t base = line_base_;
        if (stage_ != Stage::Rows) {
            LineReader lines(text, options_.max_line_bytes);
            std::string_view line;
            std::size_t no = 0;
            while (stage_ != Stage::Rows && lines.next(line, no)) {
                no += line_base_;
                if (refuse_long(line, no)) return;
                if (stage_ == Stage::First) {
                    first_line(line);
                    if (error_) return;
                    if (header_) continue;
                }
                data_line(line, no, text, lines.rest(), total_bytes);
                if (error_) return;
            }
            rest = lines.rest();
            base = line_base_ + count_newlines(text.substr(0, text.size() - rest.size()));
        }
        if (stage_ == Stage::Rows) base += rows(rest, base);
        line_base_ = base;
    }

    std::expected<Table, std::string> finish() && {
        if (error_) return std::unexpected(std::move(*error_));
        if (stage_ == Stage::First) return std::unexpected(std::string("no data on input"));
        if (stage_ == Stage::Data) return std::unexpected(std::string("no data on input (only a header row)"));
        if (header_) {
            const std::size_t nseries = table_.ys.size();
            if (table_.schema.ncols < 2) {
                if (!header_names_.empty()) table_.names[0] = std::move(header_names_[0]);
            } else {
                for (std::size_t k = 1; k <= nseries && k < header_names_.size(); ++k)
                    table_.names[k - 1] = std::move(header_names_[k]);
            }
        }
        table_.x_epoch = table_.schema.epoch;
        return std::move(table_);
    }

private:
    enum class Stage : std::uint8_t { First, Data, Rows };

    // The first non-blank line: the delimiter, and the names when it is a header.
    void first_line(std::string_view line) {
        Delimiter delim;
        if (delimiter_) {
            auto d = parse_delimiter(*delimiter_);
            if (!d) {
                error_ = std::move(d.error());
                return;
            }
            delim = *d;
        } else {
            delim = sniff_delimiter(line);
        }
        table_.schema.delimiter = delim;
        if (header_) {
            // Only names of series that can exist are kept (the x column's, then
            // at most MAX_VALUE_COLUMNS), whatever the header's length.
            FieldCursor cur(line, delim);
            for (std::string_view f; header_names_.size() <= MAX_VALUE_COLUMNS && cur.next(f);)
                header_names_.emplace_back(f);
        }
        stage_ = Stage::Data;
    }

    // The first data row: the schema, the columns, and the row itself.
    // `after` is the text of this run after the row.
    void data_line(std::string_view line, std::size_t no, std::string_view text, std::string_view after,
                   std::size_t total_bytes) {
        Schema& schema = table_.schema;
        {
            FieldCursor cur(line, schema.delimiter);
            std::string_view f0;
            const bool has_first = cur.next(f0);
            std::size_t n = has_first ? 1 : 0;
            for (std::string_view f; cur.next(f);) ++n;
            schema.ncols = n;
            schema.date_x = n >= 2 && !read_number(f0) && parse_iso(f0).has_value();
        }
        const std::size_t nseries = schema.ncols >= 2 ? schema.ncols - 1 : 1;
        if (nseries > MAX_VALUE_COLUMNS) {
            error_ = fmt::format("line {}: {} value columns are more than a chart can show (at most {})", no, nseries,
                                 MAX_VALUE_COLUMNS);
            return;
        }
        table_.ys.resize(nseries);
        table_.names.resize(nseries);
        reserve(text, after, total_bytes);

        row_.ys.reserve(nseries);
        if (auto r = schema.parse_row_into(line, no, !header_, row_); !r) {
            error_ = std::move(r.error());
            return;
        }
        append_row();
        stage_ = Stage::Rows;
    }

    // Reserves the columns for the rows ahead: at most one per remaining line,
    // and never more than the input could hold, so a hostile input cannot ask
    // for a huge allocation. When only part of the input is in hand, the
    // count is estimated from the rows of the first megabyte, with slack.
    void reserve(std::string_view text, std::string_view after, std::size_t total_bytes) {
        const std::size_t ncols = table_.schema.ncols;
        std::size_t hint;
        if (total_bytes <= text.size()) {
            hint = std::min(count_newlines(after) + 2, most_rows(text.size(), ncols));
        } else {
            std::string_view sample = after.substr(0, std::size_t{1} << 20);
            if (const std::size_t nl = sample.rfind('\n'); nl != std::string_view::npos)
                sample = sample.substr(0, nl + 1);
            const double per_byte =
                sample.empty() ? 0.0 : static_cast<double>(count_newlines(sample)) / static_cast<double>(sample.size());
            const double estimate = per_byte * static_cast<double>(total_bytes) * 1.125 + 64.0;
            const std::size_t most = most_rows(total_bytes, ncols);
            hint = estimate >= static_cast<double>(most) ? most : static_cast<std::size_t>(estimate);
        }
        vexlor_core::reserve_big(table_.xs, hint);
        for (auto& s : table_.ys) vexlor_core::reserve_big(s, hint);
    }

    // Sets the refusal of a line longer than a table line may be; true when
    // `line` is one.
    bool refuse_long(std::string_view line, std::size_t no) {
        if (line.size() <= options_.max_line_bytes) return false;
        error_ = line_too_long(no, options_.max_line_bytes);
        return true;
    }

    void append_row() {
        table_.xs.push_back(row_.x);
        for (std::size_t k = 0; k < table_.ys.size(); ++k) table_.ys[k].push_back(row_.ys[k]);
    }

    // Parses the data rows of `text`, whose first line is line `base` + 1;
    // returns the number of line feeds in it.
    std::size_t rows(std::string_view text, std::size_t base) {
        const unsigned threads = options_.threads != 0 ? options_.threads : vexlor_core::worker_threads();
        if (threads <= 1 || text.size() < options_.min_parallel_bytes) {
            LineReader lines(text, options_.max_line_bytes);
            std::string_view line;
            for (std::size_t no = 0; lines.next(line, no);) {
                if (refuse_long(line, base + no)) return 0;
                if (auto r = table_.schema.parse_row_into(line, base + no, false, row_); !r) {
                    error_ = std::move(r.error());
                    return 0;
                }
                append_row();
            }
            return lines.lines() - 1;
        }

        // Pieces of about `piece_bytes`, each ending right after a line feed
        // (the last one where the text ends), so no line, "\r\n" pair or
        // UTF-8 sequence is ever split.
        const std::size_t step = std::max<std::size_t>(options_.piece_bytes, 1);
        std::size_t count = 0;
        for (std::size_t start = 0; start < text.size(); ++count) {
            const std::size_t nl = text.find('\n', std::min(start + step - 1, text.size()));
            const std::size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
            if (pieces_.size() <= count) pieces_.emplace_back();
            pieces_[count] = Piece{};
            pieces_[count].text = text.substr(start, end - start);
            start = end;
        }
        const auto run = [&](const auto& fn) {
            std::atomic<std::size_t> next{0};
            vexlor_core::parallel_for(std::min<std::size_t>(threads, count), [&](std::size_t) {
                for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) fn(pieces_[i]);
            });
        };

        // Room for one row per line, each piece's rows after the previous
        // piece's room; the gaps that blank lines leave are closed below. A
        // row that reads takes at least two bytes a field (a character and a
        // separator or the line feed), so a run of blank lines after a wide
        // first row asks for no more room than its text could fill.
        const std::size_t ncols = table_.schema.ncols;
        run([ncols](Piece& p) {
            p.lines = count_newlines(p.text) + 1;
            p.room = std::min(p.lines, p.text.size() / (2 * ncols - 1) + 1);
        });
        const std::size_t first = table_.xs.size();
        std::size_t room = first;
        for (std::size_t i = 0; i < count; ++i) {
            pieces_[i].start = room;
            room += pieces_[i].room;
        }
        if (room <= table_.xs.capacity()) {
            std::vector<std::pair<char*, char*>> spans;
            const auto add = [&](std::vector<float>& v) {
                spans.emplace_back(reinterpret_cast<char*>(v.data() + first), reinterpret_cast<char*>(v.data() + room));
            };
            add(table_.xs);
            for (auto& s : table_.ys) add(s);
            prefault(spans, threads);
        }
        table_.xs.resize(room);
        for (auto& s : table_.ys) s.resize(room);
        run([&](Piece& p) { parse_piece(p); });

        // In input order: the first piece that failed holds the earliest bad
        // line. Its message is made again with the line's number in the
        // whole input (the row reader's messages depend on nothing else).
        std::size_t newlines = 0;
        std::size_t at = first;
        for (std::size_t i = 0; i < count && !error_; ++i) {
            const Piece& p = pieces_[i];
            if (p.failed) {
                const std::size_t no = base + newlines + p.bad_no;
                if (refuse_long(p.bad_line, no)) break;
                Schema schema = table_.schema;
                auto r = schema.parse_row_into(p.bad_line, no, false, row_);
                error_ = r ? fmt::format("line {}: unreadable row", no) : std::move(r.error());
                break;
            }
            if (at != p.start) {
                std::memmove(table_.xs.data() + at, table_.xs.data() + p.start, p.rows * sizeof(float));
                for (auto& s : table_.ys) std::memmove(s.data() + at, s.data() + p.start, p.rows * sizeof(float));
            }
            if (table_.schema.ncols < 2)
                for (std::size_t r = 0; r < p.rows; ++r)
                    table_.xs[at + r] = static_cast<float>(table_.schema.next_index++);
            at += p.rows;
            newlines += p.lines - 1;
        }
        table_.xs.resize(at);
        for (auto& s : table_.ys) s.resize(at);
        return newlines;
    }

    // Parses one piece with its own copy of the schema (the epoch is already
    // fixed by the first data row; single-column x is set when joined).
    void parse_piece(Piece& p) {
        Schema schema = table_.schema;
        const std::size_t nseries = table_.ys.size();
        float* const xs = table_.xs.data() + p.start;
        Row row;
        row.ys.reserve(nseries);
        LineReader lines(p.text, options_.max_line_bytes);
        std::string_view line;
        for (std::size_t no = 0; lines.next(line, no);) {
            if (line.size() > options_.max_line_bytes || !schema.parse_row_into(line, no, false, row)) {
                p.failed = true;
                p.bad_line = line;
                p.bad_no = no;
                return;
            }
            if (p.rows == p.room) vexlor_core::fatal("table piece holds more rows than its text can");
            xs[p.rows] = row.x;
            for (std::size_t k = 0; k < nseries; ++k) table_.ys[k][p.start + p.rows] = row.ys[k];
            ++p.rows;
        }
    }

    std::optional<std::string> delimiter_;
    bool header_;
    detail::ParseOptions options_;
    Stage stage_ = Stage::First;
    std::optional<std::string> error_;
    std::size_t line_base_ = 0;  // lines of the runs before this one
    std::vector<std::string> header_names_;
    Table table_;
    Row row_;
    std::vector<Piece> pieces_;
};

}  // namespace

std::expected<Table, std::string> detail::parse_with(std::string_view text, const std::optional<std::string>& delimiter,
                                                     bool header, const ParseOptions& options) {
    TableBuilder builder(delimiter, header, options);
    builder.feed(text, text.size());
    return std::move(builder).finish();
}

std::expected<Table, std::string> parse(std::string_view text, const std::optional<std::string>& delimiter,
                                        bool header) {
    return detail::parse_with(text, delimiter, header, {});
}

namespace {

// Bytes read from the input and not yet parsed: whole lines, then at most one
// partial line. `checked` bytes at the front are known to be whole UTF-8
// sequences.
struct Block {
    std::unique_ptr<char[]> data;
    std::size_t cap = 0;
    std::size_t used = 0;
    std::size_t checked = 0;
    std::size_t line_start = 0;  // start of the line that the `scanned` bytes end in
    std::size_t scanned = 0;     // bytes that `long_line` has looked at

    // Reads until less than `min_read` bytes of room are left or the input
    // ends (`eof`), checking UTF-8 as the bytes arrive: the first byte that
    // cannot be UTF-8 ends the read, so an endless stream of binary data is
    // refused after one block. The error text on failure.
    std::optional<std::string> fill(int fd, std::size_t min_read, bool& eof) {
        while (cap - used >= min_read) {
            const ssize_t n = ::read(fd, data.get() + used, cap - used);
            if (n < 0) {
                if (errno == EINTR) continue;
                return io_error_from_errno(errno).message;
            }
            if (n == 0) {
                eof = true;
                break;
            }
            used += static_cast<std::size_t>(n);
            // A sequence cut by the end of this read is looked at again after the next one.
            const vexlor_core::Utf8Scan scan =
                vexlor_core::scan_utf8(std::string_view(data.get() + checked, used - checked));
            checked += scan.valid;
            if (checked < used && !scan.truncated) return std::string("stream did not contain valid UTF-8");
        }
        if (eof && checked < used) return std::string("stream did not contain valid UTF-8");
        return std::nullopt;
    }

    // True when the bytes before `limit` (at most `used`) are UTF-8, a
    // sequence cut at `limit` aside.
    bool clean_before(std::size_t limit) const {
        if (checked >= limit) return true;
        const vexlor_core::Utf8Scan scan =
            vexlor_core::scan_utf8(std::string_view(data.get() + checked, limit - checked));
        return scan.valid == limit - checked || scan.truncated;
    }

    // Where the first line of more than `max_line` bytes before its line feed
    // (the block starts at a line's start) runs past the limit: `max_line` + 1
    // bytes after its start. None while every line read so far, the partial
    // last one included, is within the limit. Each byte is looked at once
    // however the block fills up.
    std::optional<std::size_t> long_line(std::size_t max_line) {
        for (;;) {
            const std::size_t limit = line_start + max_line + 1;
            const std::size_t end = std::min(used, limit);
            const std::size_t from = std::max(scanned, line_start);
            // Every line that ends at or before the last line feed here is within the limit.
            const void* nl = from < end ? ::memrchr(data.get() + from, '\n', end - from) : nullptr;
            scanned = std::max(scanned, end);
            if (nl == nullptr) return end == limit ? std::optional<std::size_t>(limit) : std::nullopt;
            line_start = static_cast<std::size_t>(static_cast<const char*>(nl) - data.get()) + 1;
        }
    }

    // The end of the last whole line that is known to be UTF-8 (0: none).
    std::size_t whole_lines() const {
        const void* nl = ::memrchr(data.get(), '\n', checked);
        return nl == nullptr ? 0 : static_cast<std::size_t>(static_cast<const char*>(nl) - data.get()) + 1;
    }

    void grow(std::size_t bigger) {
        auto grown = std::make_unique_for_overwrite<char[]>(bigger);
        if (used > 0) std::memcpy(grown.get(), data.get(), used);  // an empty block has no storage yet
        data = std::move(grown);
        cap = bigger;
    }
};

// Reads all of `fd`, checking UTF-8 as the bytes arrive (see Block::fill),
// up to `max_bytes`: once more has arrived, reading stops and the text is
// refused as too large (unless its first `max_bytes` are not UTF-8). The
// error text on failure.
std::expected<std::string, std::string> read_all(int fd, std::size_t max_bytes) {
    constexpr std::size_t MIN_READ = 65536;
    // Room enough to see that the text is too large.
    const std::size_t most = max_bytes + 1 + MIN_READ;
    Block b;
    struct stat st {};
    // Room for the whole file plus the one read that finds its end: a buffer
    // that grew only then would copy the file into one twice its size.
    const bool sized = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
    b.grow(std::min(sized ? static_cast<std::size_t>(st.st_size) + MIN_READ : 2 * MIN_READ, most));
    for (bool eof = false;;) {
        auto failed = b.fill(fd, MIN_READ, eof);
        if (b.used > max_bytes && b.clean_before(max_bytes))
            return std::unexpected(fmt::format("larger than {}, the most this command reads", size_text(max_bytes)));
        if (failed) return std::unexpected(std::move(*failed));
        if (eof) break;
        // Short of room only while at most `max_bytes` are in.
        b.grow(std::min(2 * b.cap, most));
    }
    return std::string(b.data.get(), b.used);
}

// Opens the file at `path` (as typed) for reading; the failure is
// "{path}: {description} (os error {n})".
std::expected<int, std::string> open_input(const std::string& path) {
    if (path.find('\0') != std::string::npos)
        return std::unexpected(fmt::format("{}: {}", path, io_error_from_errno(EINVAL).message));
    int fd;
    do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::unexpected(fmt::format("{}: {}", path, io_error_from_errno(errno).message));
    return fd;
}

}  // namespace

std::expected<std::string, std::string> read_text(const std::optional<std::string>& path, std::size_t max_bytes) {
    std::expected<std::string, std::string> text;
    if (!path || *path == "-") {
        text = read_all(STDIN_FILENO, max_bytes);
        if (!text) return std::unexpected("stdin: " + text.error());
    } else {
        const auto opened = open_input(*path);
        if (!opened) return std::unexpected(opened.error());
        const int fd = *opened;
        text = read_all(fd, max_bytes);
        ::close(fd);
        if (!text) return std::unexpected(fmt::format("{}: {}", *path, text.error()));
    }
    return text;
}

namespace {

// A failure of `load`: reading (or UTF-8) failures get the input's name in
// front, table failures do not.
struct LoadFailure {
    std::string message;
    bool reading = false;
};

// Reads all of `fd` a block at a time and hands each run of whole lines to
// the table builder, so the input is never held whole; with more than one
// thread the next block is read while the last one is parsed. A read failure
// or a byte that cannot be UTF-8 anywhere in the input wins over a table
// failure found before it: after a table failure the rest is still read and
// checked. Reading stops at the first line longer than a table line may be,
// once `max_line_bytes` + 1 of its bytes are in: the builder gets the text up
// to there and refuses that line (or keeps the error of an earlier one), so
// a block never grows much past the limit.
std::expected<Table, LoadFailure> load_fd(int fd, const std::optional<std::string>& delimiter, bool header,
                                          const detail::ParseOptions& options) {
    const auto fail_read = [](std::string m) { return std::unexpected(LoadFailure{std::move(m), true}); };
    // Reads ask for at least this much room (less only for tiny test blocks).
    const std::size_t min_read = std::clamp<std::size_t>(options.block_bytes / 4, 1, 65536);
    const std::size_t max_line = options.max_line_bytes;
    const unsigned threads = options.threads != 0 ? options.threads : vexlor_core::worker_threads();
    std::size_t total = 0;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) total = static_cast<std::size_t>(st.st_size);
    // A file that fits in one block is read whole, with room for the read that finds its end.
    Block cur;
    cur.cap = std::max(options.block_bytes, 2 * min_read);
    if (total != 0 && total < cur.cap) cur.cap = total + min_read;
    cur.data = std::make_unique_for_overwrite<char[]>(cur.cap);
    vexlor_core::advise_huge_pages(cur.data.get(), cur.cap);
    Block next;
    TableBuilder builder(delimiter, header, options);
    // Where the last fill of `b` leaves the load: at a line too long to read
    // unless a byte that is not UTF-8 comes before it, else at the read's own
    // failure; none when reading goes on. The builder has had every line
    // before `b`.
    const auto stop = [&](Block& b,
                          std::optional<std::string> failed) -> std::optional<std::expected<Table, LoadFailure>> {
        if (const auto at = b.long_line(max_line); at && b.clean_before(*at)) {
            builder.feed(std::string_view(b.data.get(), *at), total);
            auto table = std::move(builder).finish();
            if (table) vexlor_core::fatal("a line longer than a table line may be was read as a row");
            return std::unexpected(LoadFailure{std::move(table.error()), false});
        }
        if (failed) return fail_read(std::move(*failed));
        return std::nullopt;
    };
    bool eof = false;
    if (auto end = stop(cur, cur.fill(fd, min_read, eof))) return std::move(*end);
    while (!eof) {
        const std::size_t cut = cur.whole_lines();
        if (cut == 0) {
            // One line longer than the block: make room for it, up to the
            // longest line that can be read (straight there from half of it,
            // so that the last step copies half the limit, not all of it).
            const std::size_t most = max_line + 1 + min_read;
            const std::size_t bigger = cur.cap * 4 > most ? most : cur.cap * 2;
            if (bigger <= cur.cap) vexlor_core::fatal("a block without a line feed holds a line within the limit");
            cur.grow(bigger);
            if (auto end = stop(cur, cur.fill(fd, min_read, eof))) return std::move(*end);
            continue;
        }
        // The partial last line starts the next block, which is read while
        // the whole lines of this one are parsed.
        if (next.cap < cur.cap) {
            next.data = std::make_unique_for_overwrite<char[]>(cur.cap);
            vexlor_core::advise_huge_pages(next.data.get(), cur.cap);
            next.cap = cur.cap;
        }
        std::memcpy(next.data.get(), cur.data.get() + cut, cur.used - cut);
        next.used = cur.used - cut;
        next.checked = cur.checked - cut;
        next.line_start = cur.line_start - cut;
        next.scanned = cur.scanned - cut;
        const std::string_view lines(cur.data.get(), cut);
        std::optional<std::string> read_error;
        if (threads <= 1 || builder.failed()) {
            builder.feed(lines, total);
            read_error = next.fill(fd, min_read, eof);
        } else {
            vexlor_core::parallel_for(2, [&](std::size_t i) {
                if (i == 0)
                    read_error = next.fill(fd, min_read, eof);
                else
                    builder.feed(lines, total);
            });
        }
        if (auto end = stop(next, std::move(read_error))) return std::move(*end);
        std::swap(cur, next);
    }
    next = Block{};
    builder.feed(std::string_view(cur.data.get(), cur.used), total);
    cur = Block{};
    auto table = std::move(builder).finish();
    if (!table) return std::unexpected(LoadFailure{std::move(table.error()), false});
    return std::move(*table);
}

}  // namespace

std::expected<Table, std::string> detail::load_with(const std::optional<std::string>& path,
                                                    const std::optional<std::string>& delimiter, bool header,
                                                    const ParseOptions& options) {
    std::expected<Table, LoadFailure> table;
    std::string name;
    if (!path || *path == "-") {
        name = "stdin";
        table = load_fd(STDIN_FILENO, delimiter, header, options);
    } else {
        const auto opened = open_input(*path);
        if (!opened) return std::unexpected(opened.error());
        const int fd = *opened;
        name = *path;
        table = load_fd(fd, delimiter, header, options);
        ::close(fd);
    }
    if (!table) {
        if (table.error().reading) return std::unexpected(fmt::format("{}: {}", name, table.error().message));
        return std::unexpected(std::move(table.error().message));
    }
    return std::move(*table);
}

std::expected<Table, std::string> load(const std::optional<std::string>& path,
                                       const std::optional<std::string>& delimiter, bool header) {
    return detail::load_with(path, delimiter, header, {});
}

}  // namespace vexlor::input
