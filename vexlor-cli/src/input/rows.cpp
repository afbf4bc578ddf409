#include "vexlor/rows.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "input/delimited_detail.hpp"
#include "input/numbers_detail.hpp"
#include "input/rows_detail.hpp"
#include "vexlor_core/fatal.hpp"
#include "vexlor_core/origin.hpp"
#include "vexlor_core/utf8.hpp"

namespace vexlor::input {
namespace {

using detail::scan_f64;

inline bool is_blank_byte(char c) { return c == ' ' || c == '\t'; }

// Reads a row of plain fields separated by a one-byte delimiter (or by runs
// of spaces and tabs, `Runs`) in one pass, without trimming or splitting
// first: an optional leading ISO date (`date` gets its seconds), then
// numbers, each handed to put(field, value). Returns where the row's fields
// end (after trailing spaces and tabs with `Runs`), or null whenever the row
// is not of that simple shape; the general reader then reads it again from
// scratch and gives the same result. The caller checks what comes next: the
// end of a line, or of the text. A date field ends at a line feed too, so
// that a row is never read past its line.
template <bool Runs, class Put>
inline const char* scan_row(const char* p, const char* const end, char sep, std::size_t ncols, bool date_x,
                            double& date, Put&& put) {
    const auto skip_blanks = [&] {
        while (p < end && is_blank_byte(*p)) ++p;
    };
    // After a field that is not the last: the separator.
    const auto next_field = [&] {
        if constexpr (Runs) {
            if (p == end || !is_blank_byte(*p)) return false;
            skip_blanks();
            return true;
        } else {
            if (p == end || *p != sep) return false;
            ++p;
            return true;
        }
    };
    if constexpr (Runs) skip_blanks();
    std::size_t n = 0;
    if (date_x) {
        const char* q = p;
        if constexpr (Runs)
            while (q < end && !is_blank_byte(*q) && *q != '\n') ++q;
        else
            while (q < end && *q != sep && *q != '\n') ++q;
        const auto t = detail::read_iso(std::string_view(p, static_cast<std::size_t>(q - p)));
        if (!t) return nullptr;
        date = *t;
        p = q;
        if (++n < ncols && !next_field()) return nullptr;
    }
    for (; n < ncols; ++n) {
        double v;
        const char* const stop = scan_f64(p, end, v);
        if (stop == nullptr) return nullptr;
        put(n, v);
        p = stop;
        if (n + 1 < ncols && !next_field()) return nullptr;
    }
    if constexpr (Runs) skip_blanks();
    return p;
}

// scan_row over a whole line into `row`; false unless the fields fill it.
inline bool fast_row(std::string_view line, char sep, std::size_t ncols, bool x_first, bool date_x, Row& row,
                     double& date) {
    const char* const end = line.data() + line.size();
    const auto put = [&](std::size_t n, double v) {
        if (n == 0 && x_first)
            row.x = v;
        else
            row.ys.push_back(v);
    };
    const char* const stop = sep == ' ' ? scan_row<true>(line.data(), end, sep, ncols, date_x, date, put)
                                        : scan_row<false>(line.data(), end, sep, ncols, date_x, date, put);
    return stop == end;
}

// The one-byte delimiter that the one-pass reader takes (" " for runs of
// whitespace), or 0: delimiters that can be part of a number, a date or of
// whitespace trimming always take the general reader.
char plain_separator(const Delimiter& delimiter) {
    if (!delimiter.ch) return ' ';
    if (*delimiter.ch == ',' || *delimiter.ch == ';' || *delimiter.ch == '\t' || *delimiter.ch == '|')
        return static_cast<char>(*delimiter.ch);
    return 0;
}

// The origin of column c of `out` (0: x, 1 + k: series k).
double origin_of(const detail::RowColumns& out, std::size_t c) { return c < out.origins.size() ? out.origins[c] : 0.0; }

// A value as its offset from `origin`: the plain conversion when every
// column counts from zero (offset_f32 from 0 is that, bit for bit).
template <bool Offsets>
inline float offset_of(double v, double origin) {
    if constexpr (Offsets)
        return vexlor_core::offset_f32_branchless(v, origin);
    else
        return static_cast<float>(v);
}

// Writes a row read by the general reader to row `r` of the columns.
void put_row(const Row& row, std::size_t r, float* x, const detail::RowColumns& out) {
    if (x != nullptr) x[r] = vexlor_core::offset_f32(row.x, origin_of(out, 0));
    for (std::size_t k = 0; k < out.ys.size(); ++k)
        out.ys[k][r] = vexlor_core::offset_f32(row.ys[k], origin_of(out, k + 1));
}

template <bool Runs, bool Offsets>
detail::RowsRead read_rows_with(Schema& schema, char sep, std::string_view text, std::size_t max_line,
                                const detail::RowColumns& out) {
    detail::RowsRead res;
    const std::size_t ncols = schema.ncols;
    // A single-column row's x is its index, numbered by the caller.
    float* const x = ncols >= 2 ? out.x : nullptr;
    const double x_origin = origin_of(out, 0);
    // The column of each field and its origin, null for one that is not
    // kept (or the date, whose seconds go to x).
    std::vector<float*> dst(ncols, nullptr);
    std::vector<double> org(ncols, 0.0);
    if (ncols >= 2) {
        if (!schema.date_x) dst[0] = x, org[0] = x_origin;
        for (std::size_t k = 0; k + 1 < ncols; ++k) dst[k + 1] = out.ys[k], org[k + 1] = origin_of(out, k + 1);
    } else if (ncols == 1) {
        dst[0] = out.ys[0], org[0] = origin_of(out, 1);
    }
    float* const* const cols = dst.data();
    const double* const origins = org.data();
    // A date row's x counts from the epoch, which the first data row fixes;
    // without one every row takes the general reader, which sets it.
    const bool fast = ncols > 0 && (!schema.date_x || schema.epoch.has_value());
    const double epoch = schema.epoch.value_or(0.0);
    const bool date_x = schema.date_x;
    Row row;
    row.ys.reserve(out.ys.size());

    const char* p = text.data();
    const char* const end = p + text.size();
    std::size_t no = 0;
    std::size_t r = 0;
    while (p < end) {
        ++no;
        const char* const line = p;
        if (*p == '\n') {  // a blank line
            ++p;
            continue;
        }
        if (fast && r < out.room) {
            double date = 0.0;
            const char* q = scan_row<Runs>(p, end, sep, ncols, date_x, date, [&](std::size_t n, double v) {
                if (float* const c = cols[n]) c[r] = offset_of<Offsets>(v, origins[n]);
            });
            // The row must fill its line, which may end in "\r\n" or with the
            // text; its length, the "\r" counted, is checked as LineReader does.
            if (q != nullptr) {
                const bool crlf = q != end && *q == '\r' && end - q >= 2 && q[1] == '\n';
                const bool line_end = q == end || *q == '\n' || crlf;
                if (line_end && static_cast<std::size_t>(q - line) + (crlf ? 1 : 0) <= max_line) {
                    if (date_x && x != nullptr) x[r] = offset_of<Offsets>(date - epoch, x_origin);
                    ++r;
                    p = q == end ? end : q + (crlf ? 2 : 1);
                    continue;
                }
            }
        }
        // Any other line: as LineReader yields it, through the general reader
        // (the one-pass reader has refused it already, or has no room left).
        const auto* nl = static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)));
        std::string_view l(line, static_cast<std::size_t>((nl != nullptr ? nl : end) - line));
        p = nl != nullptr ? nl + 1 : end;
        if (l.size() <= max_line) {
            if (nl != nullptr && !l.empty() && l.back() == '\r') l.remove_suffix(1);
            if (vexlor_core::is_blank(l)) continue;
            if (detail::parse_row_general(schema, l, no, false, row)) {
                if (r == out.room) vexlor_core::fatal("table piece holds more rows than its text can");
                put_row(row, r++, x, out);
                continue;
            }
        }
        res.failed = true;
        res.bad_line = l;
        res.bad_no = no;
        break;
    }
    res.rows = r;
    return res;
}

// A date written to a fraction of a second ("2026-12-15T11:06:19.633", with
// or without a final "Z"): it would read as a date without the fraction,
// which the date syntax does not take.
bool has_fractional_seconds(std::string_view field) {
    if (field.ends_with('Z')) field.remove_suffix(1);
    const std::size_t dot = field.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == field.size()) return false;
    if (!std::all_of(field.begin() + static_cast<std::ptrdiff_t>(dot) + 1, field.end(), detail::is_digit)) return false;
    const std::string_view whole = field.substr(0, dot);
    const std::size_t time = whole.find_first_of("T ");
    if (time == std::string_view::npos ||
        std::count(whole.begin() + static_cast<std::ptrdiff_t>(time), whole.end(), ':') != 2)
        return false;
    return detail::read_iso(whole).has_value();
}

// The -d hint for a field that does not read and holds a likely delimiter
// (";" or "|") that the table is not split on.
std::string delimiter_hint(std::string_view field) {
    const std::size_t at = field.find_first_of(";|");
    if (at == std::string_view::npos) return "";
    return fmt::format("; use -d '{0}' if '{0}' separates the fields", field[at]);
}

}  // namespace

std::expected<void, std::string> Schema::parse_row_into(std::string_view line, std::size_t line_no,
                                                        bool first_row_without_header, Row& row) {
    const bool numeric_x = ncols >= 2 && !date_x;
    row.ys.clear();
    row.x = 0.0;

    // Most rows are plain fields between one-byte delimiters: read those in
    // one pass.
    if (ncols > 0) {
        const char sep = plain_separator(delimiter);
        double t = 0.0;
        if (sep != 0 && fast_row(line, sep, ncols, numeric_x, date_x, row, t)) {
            if (date_x) {
                if (!epoch) epoch = std::floor(t / 86400.0) * 86400.0;
                row.x = t - *epoch;
            } else if (ncols < 2) {
                row.x = static_cast<double>(next_index++);
            }
            return {};
        }
    }
    // The general reader starts the row afresh.
    return detail::parse_row_general(*this, line, line_no, first_row_without_header, row);
}

std::expected<void, std::string> detail::parse_row_general(Schema& schema, std::string_view line, std::size_t line_no,
                                                           bool first_row_without_header, Row& row) {
    auto& [epoch, ncols, next_index, delimiter, date_x] = schema;
    enum class Fail : std::uint8_t { None, Date, Number };
    Fail fail = Fail::None;
    std::string_view bad;
    bool bad_x = false;  // the bad field is the x of a row with values
    double t = 0.0;
    const bool numeric_x = ncols >= 2 && !date_x;
    row.ys.clear();
    row.x = 0.0;

    // Read fields in order but report in the order count, date, numbers:
    // after the first bad field the rest are only counted.
    detail::FieldCursor cur(line, delimiter);
    std::size_t n = 0;
    for (std::string_view f; cur.next(f); ++n) {
        if (fail != Fail::None || n >= ncols) continue;
        if (n == 0 && date_x) {
            if (const auto v = detail::read_iso(f))
                t = *v;
            else
                fail = Fail::Date, bad = f, bad_x = true;
            continue;
        }
        double v;
        if (!detail::parse_f64(f, v)) {
            fail = Fail::Number, bad = f, bad_x = n == 0 && numeric_x;
        } else if (n == 0 && numeric_x) {
            row.x = v;
        } else {
            row.ys.push_back(v);
        }
    }
    if (n != ncols) return std::unexpected(fmt::format("line {}: expected {} fields, found {}", line_no, ncols, n));
    if (bad_x && has_fractional_seconds(bad))
        return std::unexpected(fmt::format("line {}: {} is a date with fractional seconds, which are not supported",
                                           line_no, vexlor_core::quote(bad)));
    if (fail == Fail::Date)
        return std::unexpected(fmt::format("line {}: {} is not an ISO-8601 date (mixed date and numeric x?){}", line_no,
                                           vexlor_core::quote(bad), delimiter_hint(bad)));
    if (date_x) {
        if (!epoch) epoch = std::floor(t / 86400.0) * 86400.0;
        row.x = t - *epoch;
    }
    if (fail == Fail::Number)
        return std::unexpected(fmt::format("line {}: {} is not a number{}{}", line_no, vexlor_core::quote(bad),
                                           first_row_without_header ? "; use -H if the first row is a header" : "",
                                           delimiter_hint(bad)));
    if (ncols < 2) row.x = static_cast<double>(next_index++);
    return {};
}

std::expected<Row, std::string> Schema::parse_row(std::string_view line, std::size_t line_no,
                                                  bool first_row_without_header) {
    Row row;
    if (auto r = parse_row_into(line, line_no, first_row_without_header, row); !r)
        return std::unexpected(std::move(r.error()));
    return row;
}

detail::RowsRead detail::read_rows(Schema schema, std::string_view text, std::size_t max_line, const RowColumns& out) {
    const char sep = plain_separator(schema.delimiter);
    const bool offsets = std::any_of(out.origins.begin(), out.origins.end(), [](double o) { return o != 0.0; });
    if (sep == ' ')
        return offsets ? read_rows_with<true, true>(schema, sep, text, max_line, out)
                       : read_rows_with<true, false>(schema, sep, text, max_line, out);
    if (sep != 0)
        return offsets ? read_rows_with<false, true>(schema, sep, text, max_line, out)
                       : read_rows_with<false, false>(schema, sep, text, max_line, out);
    return read_rows_reference(std::move(schema), text, max_line, out);
}

detail::RowsRead detail::read_rows_reference(Schema schema, std::string_view text, std::size_t max_line,
                                             const RowColumns& out) {
    RowsRead res;
    float* const x = schema.ncols >= 2 ? out.x : nullptr;
    Row row;
    row.ys.reserve(out.ys.size());
    LineReader lines(text, max_line);
    std::string_view line;
    for (std::size_t no = 0; lines.next(line, no);) {
        if (line.size() > max_line || !schema.parse_row_into(line, no, false, row)) {
            res.failed = true;
            res.bad_line = line;
            res.bad_no = no;
            break;
        }
        if (res.rows == out.room) vexlor_core::fatal("table piece holds more rows than its text can");
        put_row(row, res.rows++, x, out);
    }
    return res;
}

}  // namespace vexlor::input
