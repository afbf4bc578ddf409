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

// One parsed data row: x and one value per series, each the nearest f64 to
// its text (a date's x in seconds after the schema's epoch, a single-column
// row's x its index).
struct Row {
    double x = 0.0;
    std::vector<double> ys;
};

// How rows are read; fixed by the first data row and kept for every later one.
struct Schema {
    std::optional<double> epoch;  // UTC midnight (s since 1970) of the first date row
    std::size_t ncols = 0;        // fields every data row must have
    std::size_t next_index = 0;   // x of the next single-column row
    Delimiter delimiter;
    bool date_x = false;  // the first field is an ISO-8601 date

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
