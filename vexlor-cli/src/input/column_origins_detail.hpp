// The origins a table's columns count from, chosen before any value is
// stored: each column's values are written once, straight to their 32-bit
// offsets, so the origin rule (vexlor_core/origin.hpp) reads the rows it
// needs first. A text of at most ParseOptions::exact_sample_bytes is read at
// the rows the rule reads of a list (the same origins as the whole column
// would give); a longer input at the rows found at the bytes the rule would
// read of a list as long as the input (a file by position, without reading
// the rest first). Standard input that is not a file is held until it is
// longer than that, then read a block at a time: each piece of a block
// keeps the origins so far while they keep its rows precise and takes its
// own otherwise, and the pieces whose origin differs from the column's at
// the end are moved to it then.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "vexlor/input.hpp"
#include "vexlor_core/origin.hpp"

namespace vexlor::input::detail {

// Reads up to buf.size() bytes at `pos` bytes from the start of the input
// into `buf`; the count read (fewer only at the input's end, or where the
// input cannot be read there).
using ReadAt = std::function<std::size_t(std::size_t pos, std::span<char> buf)>;

// The table's columns: 0 is x, 1 + k series k.
inline constexpr std::size_t X_COLUMN = 0;
inline std::size_t series_column(std::size_t k) { return k + 1; }

// Which columns count from one origin together (a group), and the origin
// of each column.
class ColumnOrigins {
public:
    // A column in no group: it counts from zero.
    static constexpr std::size_t NO_GROUP = static_cast<std::size_t>(-1);

    ColumnOrigins() = default;
    // `nseries` value columns; `sample_x`: the x column is read from the
    // rows (kept, and not a row index); `values` as ValueOrigins says.
    ColumnOrigins(std::size_t nseries, bool sample_x, ValueOrigins values);

    // The origin of column c (0 for a column in no group).
    double of(std::size_t c) const { return origins_[c]; }
    std::span<const double> all() const { return origins_; }

    std::size_t groups() const { return groups_; }
    // The group of column c, or NO_GROUP.
    std::size_t group_of(std::size_t c) const { return group_of_[c]; }
    // The origin of group g's columns.
    double of_group(std::size_t g) const;
    void set(std::size_t g, double origin);

    // Values of rows, per group: every value of the group's columns in the
    // rows added.
    class Sample {
    public:
        Sample() = default;
        explicit Sample(const ColumnOrigins& plan) : group_of_(plan.group_of_), values_(plan.groups_) {}
        void add(const Row& row);
        std::vector<double>& of(std::size_t g) { return values_[g]; }
        std::size_t groups() const { return values_.size(); }

    private:
        std::vector<std::size_t> group_of_;
        std::vector<std::vector<double>> values_;
    };

    // Each group's origin: origin_of_bulk of the bulk of its sample.
    void choose(Sample& sample);

private:
    std::size_t groups_ = 0;
    std::vector<std::size_t> group_of_;  // per column
    std::vector<double> origins_;        // per column
};

// Adds to `sample` the rows of `region` (text from the start of a data row
// to the end of the input) that the origin rule reads: with at most
// `exact_bytes` of text, its non-blank lines at the indices it reads of a
// list as long; beyond, the line that starts after the first line feed at or
// past each byte position it reads of a list as long as the region (byte 0:
// the first line). Lines that do not read as rows with `schema` (or are
// longer than `max_line`) are passed over.
void sample_text(std::string_view region, std::size_t exact_bytes, const Schema& schema, std::size_t max_line,
                 ColumnOrigins::Sample& sample);
// The same for the bytes [from, to) of an input read by position, as
// sample_text would read the same bytes in memory.
void sample_input(const ReadAt& read_at, std::size_t from, std::size_t to, std::size_t exact_bytes,
                  const Schema& schema, std::size_t max_line, ColumnOrigins::Sample& sample);
// The rows at the byte positions the rule reads of a list of `nominal`
// bytes that lie in `block` (a block of a stream, `nominal` its usual size),
// added to the sample of the piece each lies in: pieces[j] holds the rows
// of the block's bytes from cuts[j] (cuts[0] is 0, and cuts ascend).
void sample_block(std::string_view block, std::size_t nominal, std::span<const std::size_t> cuts, const Schema& schema,
                  std::size_t max_line, std::span<ColumnOrigins::Sample> pieces);

// The origins of a table read as a stream: the rows of each piece counted
// from origins of their own where the origins so far do not keep them
// precise, and a sample of the whole stream, so that the columns' origins
// can be settled at the end.
class StreamOrigins {
public:
    StreamOrigins() = default;
    // Rows from `first` on count from `origins`, chosen from `sample`.
    StreamOrigins(const ColumnOrigins& origins, ColumnOrigins::Sample sample, std::size_t first);

    // The origins for the next piece of the stream, from a sample of its
    // rows: per group, the origins so far while they keep the piece's bulk
    // precise (within OriginFollower::MOVE_MARGIN), else the piece's own.
    // They become the origins so far.
    const ColumnOrigins& next(ColumnOrigins::Sample& piece);
    // Rows from `first` on count from `origins` (as next gave them).
    void record(std::size_t first, const ColumnOrigins& origins);
    // Adds a sample of more of the stream to the whole stream's, which is
    // thinned to a bounded size (every other value dropped) as it grows.
    void keep(ColumnOrigins::Sample& more);

    // Settles the columns' origins once every row is in (`rows` of them):
    // per group, the origin that most rows count from where it keeps the
    // whole stream's bulk precise (within twice its spread), else the whole
    // stream's own; then moves every run of rows that counts from another
    // origin to it, in the columns given (null: a column not kept).
    const ColumnOrigins& settle(std::size_t rows, std::span<std::vector<float>* const> columns);

private:
    // Rows from `first` on (to the next run's first) count from `origins` (per group).
    struct Run {
        std::size_t first = 0;
        std::vector<double> origins;
    };

    ColumnOrigins current_;
    std::vector<Run> runs_;
    ColumnOrigins::Sample kept_;  // of the whole stream
};

}  // namespace vexlor::input::detail
