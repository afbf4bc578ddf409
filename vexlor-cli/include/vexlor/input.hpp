// Delimited-text tables for the chart subcommands: reading the input (a file
// or standard input, a block at a time), and building the table from it:
// line numbering, an optional header row, the columns, parsed in pieces on
// the worker pool. The parts have their own headers, included here so that
// callers find everything through this one: delimited text (lines, fields,
// the delimiter) in vexlor/delimited.hpp, numbers and ISO-8601 dates in
// vexlor/numbers.hpp, the row reader that follow mode keeps using after the
// first rows in vexlor/rows.hpp.
//
// Sources: src/input/ (reader.cpp reads, table_builder.cpp builds).
//
// Every function is pure except `read_text` and `load`, which read a file or
// standard input. Failures are one human-readable message (the entry prints
// "vexlor: {}" and exits with 2); nothing is printed here and no partial
// table is returned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexlor/delimited.hpp"
#include "vexlor/numbers.hpp"
#include "vexlor/rows.hpp"

namespace vexlor::input {

// Whether a table keeps its x column. A chart of the values alone
// (histogram, box) drops it: each row's x is still read and checked, and
// only not kept.
enum class XColumn : std::uint8_t { Keep, Drop };

// Where a table's value columns count from, as the chart they are read for
// places them: each column from an origin of its own values (lines, points,
// histograms, bar heights), or all of them from one origin of all their
// values (the groups of a box series, drawn on one axis). The x column
// always counts from its own origin.
enum class ValueOrigins : std::uint8_t { EachColumn, Shared };

// The parsed input. `names` and `ys` have one entry per series (ncols - 1, or
// 1 for single-column data, whose x is the row index); every series is as
// long as `xs`, which is empty when the x column was dropped. Each column
// holds its values as 32-bit offsets (vexlor_core::offset_f32) from the
// column's origin, chosen by the one origin rule (vexlor_core/origin.hpp)
// from the bulk of the column's values, read where that rule reads a list
// before any value is stored: at the rows it would read for a text of a
// megabyte or less, elsewhere at the rows found at as many evenly spaced
// bytes of the input. A date x counts seconds after `x_epoch`; a
// single-column table's x (the row index) counts from 0.
struct Table {
    std::optional<double> x_epoch;  // the schema's epoch after the last row (date x only)
    Schema schema;
    std::vector<std::optional<std::string>> names;
    double x_origin = 0.0;
    std::vector<float> xs;
    std::vector<double> y_origins;  // one per series
    std::vector<std::vector<float>> ys;

    // The value of row i of the x column, and of series k.
    double x(std::size_t i) const;
    double y(std::size_t k, std::size_t i) const;
};

// The whole of standard input (no path, or "-") or of the file at `path` (as
// typed), which must be valid UTF-8 and at most `max_bytes` long (a whole
// number of MiB): reading stops once the text is longer, so an endless input
// ends. Failures: "stdin: {}" or "{path}: {}" with "{description} (os error
// {n})", "stream did not contain valid UTF-8" (in the first `max_bytes`), or
// "larger than {n} MiB, the most this command reads".
std::expected<std::string, std::string> read_text(const std::optional<std::string>& path, std::size_t max_bytes);

// Longest line a table may have, in bytes before its line feed (a carriage
// return before the line feed counted): far above any real row, yet an input
// without line feeds (a device, a binary file) is refused after this much
// instead of filling memory.
inline constexpr std::size_t MAX_LINE_BYTES = std::size_t{64} << 20;
// The refusal of a line longer than MAX_LINE_BYTES (or the limit given):
// "line {}: longer than a table line may be (at most 64 MiB)".
std::string line_too_long(std::size_t line_no, std::size_t max_line_bytes = MAX_LINE_BYTES);

// Most value columns (series) a table may have. Every series costs a trace
// and a legend row and is drawn over the whole plot: 1000 series still draw
// in well under a second at the default size, far more would only fill
// memory and time (and no chart shows them apart).
inline constexpr std::size_t MAX_VALUE_COLUMNS = 1000;

// Reads standard input (no path, or "-") or the file at `path` (as typed),
// which must be valid UTF-8, then `parse`. Read failures: "stdin: {}" or
// "{path}: {}" with "{description} (os error {n})" or
// "stream did not contain valid UTF-8". The input is read and parsed a block
// at a time and never held whole; a read failure or invalid UTF-8 anywhere
// in it still wins over a table error found before it. Reading stops at the
// first line longer than MAX_LINE_BYTES, after its first MAX_LINE_BYTES + 1
// bytes: the result is that of `parse` on the text up to there (a character
// cut there is no UTF-8 error), so an endless line ends with its refusal.
std::expected<Table, std::string> load(const std::optional<std::string>& path,
                                       const std::optional<std::string>& delimiter, bool header,
                                       XColumn x = XColumn::Keep, ValueOrigins values = ValueOrigins::EachColumn);

// Parses a whole text. `delimiter` is the -d text ("tab", "\t", a tab,
// "space", " ", or any one character); none picks tab, comma or whitespace
// from the first non-blank line. `header` takes that line as series names.
// A first data row with more than MAX_VALUE_COLUMNS value columns is refused
// with "line {}: {} value columns are more than a chart can show (at most {})"
// before any series is made; a line longer than MAX_LINE_BYTES, blank or not,
// with `line_too_long`. A large text is parsed in pieces on the worker pool;
// the result (the first error included) is that of one pass in order.
std::expected<Table, std::string> parse(std::string_view text, const std::optional<std::string>& delimiter, bool header,
                                        XColumn x = XColumn::Keep, ValueOrigins values = ValueOrigins::EachColumn);

namespace detail {
// How a table is read: how many threads parse at once and how the text is
// cut. The defaults suit the machine; tests force many small pieces.
struct ParseOptions {
    unsigned threads = 0;                         // 0: every worker thread; 1: one thread, in order
    std::size_t piece_bytes = 256 * 1024;         // text a thread takes at a time (cut after a line feed)
    std::size_t min_parallel_bytes = 1 << 20;     // less text than this is parsed on the calling thread
    std::size_t block_bytes = 8 * 1024 * 1024;    // `load` reads the input this much at a time
    std::size_t max_line_bytes = MAX_LINE_BYTES;  // longer lines are refused (tests lower it)
    std::size_t exact_sample_bytes = 1 << 20;     // up to this much text, origins read rows as the rule does
};
// `parse` and `load` with explicit options; the results are the same for
// every choice of options.
std::expected<Table, std::string> parse_with(std::string_view text, const std::optional<std::string>& delimiter,
                                             bool header, const ParseOptions& options, XColumn x = XColumn::Keep,
                                             ValueOrigins values = ValueOrigins::EachColumn);
std::expected<Table, std::string> load_with(const std::optional<std::string>& path,
                                            const std::optional<std::string>& delimiter, bool header,
                                            const ParseOptions& options, XColumn x = XColumn::Keep,
                                            ValueOrigins values = ValueOrigins::EachColumn);
}  // namespace detail

}  // namespace vexlor::input
