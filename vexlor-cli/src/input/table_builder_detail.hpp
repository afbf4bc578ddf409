// The table builder behind `parse` and `load`: text handed over a run of
// whole lines at a time becomes the table's columns, parsed in pieces on the
// worker pool once the first rows have fixed the schema.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "input/column_origins_detail.hpp"
#include "input/rows_detail.hpp"
#include "vexlor/input.hpp"

namespace vexlor::input::detail {

// The threads that `options` asks for: every worker thread when it names none.
unsigned thread_count(const ParseOptions& options);

// A size limit as messages name it: "64 MiB", or "{n} bytes" when it is not
// a whole number of MiB (only tests set such limits).
std::string size_text(std::size_t bytes);

// Builds a table from text given a run of whole lines at a time, in input
// order (the last run may end without a line feed). The first non-blank line
// fixes the delimiter (and is the header when asked), the next one the
// schema and, from a sample of the rows (input/column_origins_detail.hpp),
// the columns' origins; later runs of enough text are cut into pieces at
// line feeds and parsed on the worker pool straight into the columns'
// offsets, then joined in order. The first failure ends the parse: later
// text is ignored, and `finish` returns its message.
class TableBuilder {
public:
    TableBuilder(const std::optional<std::string>& delimiter, bool header, const ParseOptions& options,
                 XColumn x = XColumn::Keep, ValueOrigins values = ValueOrigins::EachColumn)
        : delimiter_(delimiter), header_(header), keep_x_(x == XColumn::Keep), values_(values), options_(options) {}

    // The input can also be read by position (a file): its rows are sampled
    // there, wherever the runs in hand end. `total_bytes` must then be the
    // input's size.
    void read_by_position(ReadAt read_at) { read_at_ = std::move(read_at); }

    bool failed() const { return error_.has_value(); }

    // `total_bytes`: the size of the whole input when known (0: unknown), to
    // reserve the columns once instead of growing them, and to read the
    // origins' rows from the whole input.
    void feed(std::string_view text, std::size_t total_bytes);

    std::expected<Table, std::string> finish() &&;

private:
    enum class Stage : std::uint8_t { First, Data, Rows };

    // One piece of text parsed on a worker thread, straight into the table's
    // columns from row `start` on, where `room` rows are set aside for it.
    struct Piece {
        std::string_view text;
        std::size_t lines = 0;  // physical lines: line feeds + 1
        std::size_t start = 0;
        std::size_t room = 0;   // rows it may write
        RowsRead read;          // the rows it wrote, or the first line that failed
        ColumnOrigins origins;  // a piece of a stream's block: the origins its rows count from
    };

    // The first non-blank line: the delimiter, and the names when it is a header.
    void first_line(std::string_view line);

    // The first data row: the schema, the columns, their origins (unless
    // the input is held until they can be chosen) and the row itself.
    // `after` is the text of this run after the row.
    void data_line(std::string_view line, std::size_t no, std::string_view text, std::string_view after,
                   std::size_t total_bytes);

    // Chooses the columns' origins from `sample` and stores the first data
    // row (`row_`) with them.
    void start_columns(ColumnOrigins::Sample& sample);

    // Chooses the origins of a stream held so far from all of it, stores
    // its rows, and goes on reading it a block at a time (`more`: more text
    // may follow).
    void release_held(bool more);

    // Reserves the columns for the rows ahead: at most one per remaining line,
    // and never more than the input could hold, so a hostile input cannot ask
    // for a huge allocation. When only part of the input is in hand, the
    // count is estimated from the rows of the first megabyte, with slack.
    void reserve(std::string_view text, std::string_view after, std::size_t total_bytes);

    // Sets the refusal of a line longer than a table line may be; true when
    // `line` is one.
    bool refuse_long(std::string_view line, std::size_t no);

    void append_row();

    // True when the table keeps an x column: asked for, and either read from
    // the rows or (single-column) numbered.
    bool keeps_x() const { return keep_x_; }

    // Parses the data rows of `text`, whose first line is line `base` + 1;
    // returns the number of line feeds in it. `block`: a block of a stream,
    // whose rows may take origins of their own.
    std::size_t rows(std::string_view text, std::size_t base, bool block);

    // The table's columns (null for x when it keeps none), in the order
    // that ColumnOrigins counts them.
    std::vector<std::vector<float>*> columns();

    // Parses one piece with its own copy of the schema (the epoch is already
    // fixed by the first data row; single-column x is set when joined).
    void parse_piece(Piece& p);

    // Numbers the rows [from, to) of a single-column table's x.
    void number_rows(std::size_t from, std::size_t to, unsigned threads);

    std::optional<std::string> delimiter_;
    bool header_;
    bool keep_x_;
    ValueOrigins values_;
    ParseOptions options_;
    ReadAt read_at_;
    Stage stage_ = Stage::First;
    std::optional<std::string> error_;
    std::size_t line_base_ = 0;  // lines of the runs before this one
    std::size_t fed_ = 0;        // bytes of the runs before this one
    std::vector<std::string> header_names_;
    Table table_;
    Row row_;
    std::vector<Piece> pieces_;
    ColumnOrigins origins_;
    // A stream of unknown length: held from its first data row on until it
    // is longer than ParseOptions::exact_sample_bytes (or ends), then read a
    // block at a time, its origins settled at the end.
    bool holding_ = false;
    std::string held_;           // the first data row's line and a line feed, then the text after it
    std::size_t held_rows_ = 0;  // where the rows after the first start in held_
    std::size_t held_base_ = 0;  // lines before those rows
    std::optional<StreamOrigins> stream_;
};

}  // namespace vexlor::input::detail
