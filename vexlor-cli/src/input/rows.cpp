#include "vexlor/rows.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>

#include "input/delimited_detail.hpp"
#include "input/numbers_detail.hpp"
#include "vexlor_core/utf8.hpp"

namespace vexlor::input {
namespace {

using detail::Decimal;
using detail::decimal_to_f32;
using detail::scan_decimal;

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
        const auto t = detail::read_iso(std::string_view(p, static_cast<std::size_t>(q - p)));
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
    detail::FieldCursor cur(line, delimiter);
    std::size_t n = 0;
    for (std::string_view f; cur.next(f); ++n) {
        if (fail != Fail::None || n >= ncols) continue;
        if (n == 0 && date_x) {
            if (const auto v = detail::read_iso(f))
                t = *v;
            else
                fail = Fail::Date, bad = f;
            continue;
        }
        float v;
        if (!detail::parse_f32(f, v)) {
            fail = Fail::Number, bad = f;
        } else if (n == 0 && numeric_x) {
            row.x = v;
        } else {
            row.ys.push_back(v);
        }
    }
    if (n != ncols) return std::unexpected(fmt::format("line {}: expected {} fields, found {}", line_no, ncols, n));
    if (fail == Fail::Date)
        return std::unexpected(fmt::format("line {}: {} is not an ISO-8601 date (mixed date and numeric x?)", line_no,
                                           vexlor_core::quote(bad)));
    if (date_x) {
        if (!epoch) epoch = std::floor(t / 86400.0) * 86400.0;
        row.x = static_cast<float>(t - *epoch);
    }
    if (fail == Fail::Number)
        return std::unexpected(fmt::format("line {}: {} is not a number{}", line_no, vexlor_core::quote(bad),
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

}  // namespace vexlor::input
