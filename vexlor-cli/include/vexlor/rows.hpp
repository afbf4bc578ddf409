// The row reader: a data line of a table read as x and one value per
// series, with the schema that the first data row fixes and every later row
// (follow mode's included) is read with.
//
// Consumed by: table input and follow mode.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexlor/delimited.hpp"

namespace vexlor::input {

// One parsed data row: x and one value per series.
struct Row {
    float x = 0.0f;
    std::vector<float> ys;
};

// How rows are read; fixed by the first data row and kept for every later one.
// A column far from zero is read as f32 offsets from a value origin
// (vexlor_core/origin.hpp): each offset is the correctly rounded f32 of the
// exact difference between the field's value and the origin.
struct Schema {
    std::optional<double> epoch;  // UTC midnight (s since 1970) of the first date row
    double x_origin = 0.0;        // numeric x and row indices count from it (dates count from the epoch)
    double value_origin = 0.0;    // every value column counts from it
    std::size_t ncols = 0;        // fields every data row must have
    std::size_t next_index = 0;   // x of the next single-column row
    Delimiter delimiter;
    bool date_x = false;  // the first field is an ISO-8601 date

    // The origin field n (0-based) of a row counts from: x_origin for a
    // numeric x, 0 for a date, value_origin for a value.
    double field_origin(std::size_t n) const {
        if (n == 0 && ncols >= 2) return date_x ? 0.0 : x_origin;
        return value_origin;
    }
    // True when some field is read as an offset from a non-zero origin.
    bool has_origins() const { return (x_origin != 0.0 && !date_x && ncols >= 2) || value_origin != 0.0; }

    // Reads one data line (`line_no` is 1-based, used in messages). Sets
    // `epoch` on the first date row and advances `next_index` for each
    // single-column row. `first_row_without_header` adds the "use -H" hint to
    // the not-a-number message.
    std::expected<Row, std::string> parse_row(std::string_view line, std::size_t line_no,
                                              bool first_row_without_header);
    // The same, writing into `row` so that a loop reuses its storage; `row` is
    // unspecified after a failure.
    std::expected<void, std::string> parse_row_into(std::string_view line, std::size_t line_no,
                                                    bool first_row_without_header, Row& row);
};

namespace detail {
// Schema::parse_row_into without its one-pass path for plain numeric rows.
std::expected<void, std::string> parse_row_general(Schema& schema, std::string_view line, std::size_t line_no,
                                                   bool first_row_without_header, Row& row);
}  // namespace detail

}  // namespace vexlor::input
