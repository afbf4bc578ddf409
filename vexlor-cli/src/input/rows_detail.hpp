// Reading a run of data rows at once, straight into a table's columns: the
// table builder's inner loop, with the line-by-line reader as its reference.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "vexlor/rows.hpp"

namespace vexlor::input::detail {

// Where rows go: row r's x to x[r] and series k's value to ys[k][r], for r
// below `room`, each as its offset (vexlor_core::offset_f32) from its
// column's origin: origins[0] for x, origins[1 + k] for series k (no
// origins: every column counts from zero). A null x keeps no x (a
// single-column table's x is its row index, which the caller numbers; a
// chart of values alone drops x).
struct RowColumns {
    float* x = nullptr;
    std::span<float* const> ys;
    std::size_t room = 0;
    std::span<const double> origins;
};

// What a run of rows gave: the rows written, and the first line that did not
// read (longer than the limit, or a row the schema refuses) with its 1-based
// number within the run.
struct RowsRead {
    std::size_t rows = 0;
    bool failed = false;
    std::string_view bad_line;
    std::size_t bad_no = 0;
};

// Reads the lines of `text` (whole lines; the last may lack its line feed)
// as LineReader and Schema::parse_row_into do, one after another, into
// `out`, stopping at the first line that does not read. `schema` is a copy:
// single-column rows advance its next index and nothing else. Plain rows of
// numbers (and a leading date) are read in one pass over the bytes; anything
// else goes through the general row reader, with the same result. More rows
// than `out.room` is a fatal error.
RowsRead read_rows(Schema schema, std::string_view text, std::size_t max_line, const RowColumns& out);

// read_rows line by line through LineReader and Schema::parse_row_into: the
// reference read_rows must agree with.
RowsRead read_rows_reference(Schema schema, std::string_view text, std::size_t max_line, const RowColumns& out);

}  // namespace vexlor::input::detail
