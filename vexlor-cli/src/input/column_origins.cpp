// Choosing the origins of a table's columns before their values are stored
// (input/column_origins_detail.hpp).
#include <algorithm>
#include <optional>
#include <string>

#include "input/column_origins_detail.hpp"
#include "input/delimited_detail.hpp"
#include "vexlor_core/parallel.hpp"

namespace vexlor::input::detail {

ColumnOrigins::ColumnOrigins(std::size_t nseries, bool sample_x, ValueOrigins values)
    : group_of_(1 + nseries, NO_GROUP), origins_(1 + nseries, 0.0) {
    if (sample_x) group_of_[X_COLUMN] = groups_++;
    const std::size_t shared = groups_;
    for (std::size_t k = 0; k < nseries; ++k)
        group_of_[series_column(k)] = values == ValueOrigins::Shared ? shared : groups_++;
    if (values == ValueOrigins::Shared && nseries > 0) ++groups_;
}

double ColumnOrigins::of_group(std::size_t g) const {
    for (std::size_t c = 0; c < group_of_.size(); ++c)
        if (group_of_[c] == g) return origins_[c];
    return 0.0;
}

void ColumnOrigins::set(std::size_t g, double origin) {
    for (std::size_t c = 0; c < group_of_.size(); ++c)
        if (group_of_[c] == g) origins_[c] = origin;
}

void ColumnOrigins::Sample::add(const Row& row) {
    for (std::size_t c = 0; c < group_of_.size(); ++c) {
        const std::size_t g = group_of_[c];
        if (g == NO_GROUP) continue;
        // A row the schema read has one value per series.
        values_[g].push_back(c == X_COLUMN ? row.x : row.ys[c - 1]);
    }
}

void ColumnOrigins::choose(Sample& sample) {
    // A group's sample holds the values of its rows in row order; more than
    // the rule reads of a list (a box's many columns) is read as a list.
    for (std::size_t g = 0; g < groups_; ++g) set(g, vexlor_core::origin_of_bulk(vexlor_core::bulk_of(sample.of(g))));
}

namespace {

// The row that `line` reads as with `schema`, or none (a row the table
// refuses, which it reports when it reaches it).
std::optional<Row> row_of(std::string_view line, const Schema& schema, std::size_t max_line) {
    if (line.size() > max_line) return std::nullopt;
    Schema copy = schema;
    Row row;
    if (!copy.parse_row_into(line, 0, false, row)) return std::nullopt;
    return row;
}

// Bytes of a region in memory, seen in place.
class TextBytes {
public:
    explicit TextBytes(std::string_view text) : text_(text) {}
    std::size_t size() const { return text_.size(); }
    // Up to `len` bytes from `pos` (fewer at the end).
    std::string_view at(std::size_t pos, std::size_t len) { return pos < text_.size() ? text_.substr(pos, len) : ""; }

private:
    std::string_view text_;
};

// Bytes of a region of an input read by position, `n` bytes from `from`,
// seen through a buffer.
class InputBytes {
public:
    InputBytes(const ReadAt& read, std::size_t from, std::size_t n) : read_(&read), from_(from), n_(n) {}
    std::size_t size() const { return n_; }
    std::string_view at(std::size_t pos, std::size_t len) {
        len = pos < n_ ? std::min(len, n_ - pos) : 0;
        buf_.resize(len);
        return {buf_.data(), std::min(len, (*read_)(from_ + pos, std::span<char>(buf_.data(), len)))};
    }

private:
    const ReadAt* read_;
    std::size_t from_, n_;
    std::string buf_;
};

// Where the line begins that byte position i of a region stands for: 0 for
// i = 0, else just after the first line feed at or past byte i - 1. Without
// one before the region's end, or within `max_line` + 2 bytes (the line it
// ends is one the table refuses), there is none: `found` is false and every
// position up to `end` has none either.
struct LineStart {
    bool found = false;
    std::size_t end = 0;  // the line's start, or where the look for a line feed ended
};
template <class Bytes>
LineStart line_start(Bytes& bytes, std::size_t i, std::size_t max_line) {
    if (i == 0) return {true, 0};
    const std::size_t from = i - 1, most = max_line + 2;
    std::size_t at = from;
    for (std::size_t len = 1024; at < bytes.size() && at - from < most; len *= 2) {
        len = std::min(len, most - (at - from));
        const std::string_view view = bytes.at(at, len);
        if (const std::size_t nl = view.find('\n'); nl != std::string_view::npos) return {true, at + nl + 1};
        at += view.size();
        if (view.size() < len) break;
    }
    return {false, at};
}

// The line that begins at `start` of a region, without its line ending
// (the region's last line may lack a line feed); none when it is longer
// than `max_line`.
template <class Bytes>
std::optional<std::string> line_from(Bytes& bytes, std::size_t start, std::size_t max_line) {
    std::string line;
    for (std::size_t at = start, len = 1024; at < bytes.size(); at += len, len *= 2) {
        len = std::min(len, max_line + 2 - line.size());
        const std::string_view view = bytes.at(at, len);
        const std::size_t nl = view.find('\n');
        line.append(view.substr(0, nl));
        if (nl != std::string_view::npos) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            break;
        }
        if (view.size() < len || line.size() > max_line + 1) break;
    }
    if (line.size() > max_line) return std::nullopt;
    return line;
}

// The rows at the byte positions the rule reads of a list of `nominal`
// bytes that lie in the `n` bytes of a region (make_bytes() gives a reader
// of them), handed to add(position, row) in position order: position i
// stands for the line that begins after the first line feed at or past byte
// i - 1 (byte 0: the first line), and positions that fall in one line stand
// for the same row, read once. The lines are found and read on the worker
// pool.
template <class MakeBytes, class Add>
void rows_at_positions(const MakeBytes& make_bytes, std::size_t n, std::size_t nominal, const Schema& schema,
                       std::size_t max_line, const Add& add) {
    std::vector<std::size_t> positions;
    vexlor_core::for_each_bulk_index(nominal, [&](std::size_t i) {
        if (i < n) positions.push_back(i);
    });
    constexpr std::size_t NONE = static_cast<std::size_t>(-1);
    std::vector<std::optional<Row>> rows(positions.size());
    std::vector<std::size_t> same_as(positions.size(), NONE);  // an earlier position of the same line
    constexpr std::size_t LINES_PER_PIECE = 256;
    vexlor_core::parallel_ranges(positions.size(), LINES_PER_PIECE, [&](std::size_t from, std::size_t to) {
        auto bytes = make_bytes();
        LineStart last;
        std::size_t looked = NONE;  // the last position whose line was looked for
        for (std::size_t j = from; j < to; ++j) {
            // A position at or before where that look ended stands for the same line, or none.
            if (looked != NONE && positions[j] <= last.end) {
                if (last.found) same_as[j] = looked;
                continue;
            }
            last = line_start(bytes, positions[j], max_line);
            looked = j;
            if (!last.found || last.end >= n) continue;
            if (const auto line = line_from(bytes, last.end, max_line)) rows[j] = row_of(*line, schema, max_line);
        }
    });
    for (std::size_t j = 0; j < rows.size(); ++j) {
        const auto& row = rows[same_as[j] == NONE ? j : same_as[j]];
        if (row) add(positions[j], *row);
    }
}

// The rows of rows_at_positions added to one sample.
template <class MakeBytes>
void sample_positions(const MakeBytes& make_bytes, std::size_t n, std::size_t nominal, const Schema& schema,
                      std::size_t max_line, ColumnOrigins::Sample& sample) {
    rows_at_positions(make_bytes, n, nominal, schema, max_line, [&](std::size_t, const Row& row) { sample.add(row); });
}

}  // namespace

void sample_text(std::string_view region, std::size_t exact_bytes, const Schema& schema, std::size_t max_line,
                 ColumnOrigins::Sample& sample) {
    if (region.size() > exact_bytes) {
        sample_positions([&] { return TextBytes(region); }, region.size(), region.size(), schema, max_line, sample);
        return;
    }
    // The rows are the region's non-blank lines: those the rule reads of a
    // list of as many values, found in a second walk.
    std::size_t rows = 0;
    {
        LineReader lines(region, max_line);
        std::string_view line;
        for (std::size_t no = 0; lines.next(line, no);) ++rows;
    }
    LineReader lines(region, max_line);
    std::string_view line;
    std::size_t no = 0, index = 0;
    vexlor_core::for_each_bulk_index(rows, [&](std::size_t i) {
        while (index <= i && lines.next(line, no)) ++index;
        if (const auto row = row_of(line, schema, max_line)) sample.add(*row);
    });
}

void sample_input(const ReadAt& read_at, std::size_t from, std::size_t to, std::size_t exact_bytes,
                  const Schema& schema, std::size_t max_line, ColumnOrigins::Sample& sample) {
    if (to <= from) return;
    const std::size_t n = to - from;
    if (n <= exact_bytes) {
        // Short enough to read whole, as the text in memory is read.
        std::string region(n, '\0');
        region.resize(read_at(from, region));
        sample_text(region, exact_bytes, schema, max_line, sample);
        return;
    }
    sample_positions([&] { return InputBytes(read_at, from, n); }, n, n, schema, max_line, sample);
}

void sample_block(std::string_view block, std::size_t nominal, std::span<const std::size_t> cuts, const Schema& schema,
                  std::size_t max_line, std::span<ColumnOrigins::Sample> pieces) {
    std::size_t piece = 0;
    rows_at_positions([&] { return TextBytes(block); }, block.size(), std::max(nominal, std::size_t{1}), schema,
                      max_line,
                      [&](std::size_t position, const Row& row) {
                          while (piece + 1 < cuts.size() && position >= cuts[piece + 1]) ++piece;
                          pieces[piece].add(row);
                      });
}

// ---- StreamOrigins -----------------------------------------------------------

namespace {

// Most values a stream keeps of each group's samples: past it, every other
// one is dropped (each block's sample is spread over its bytes, so what is
// left stays spread over the stream).
constexpr std::size_t KEPT_SAMPLE = 8 * vexlor_core::BULK_SAMPLE;

// Twice the spread: a block whose origin keeps the stream's bulk within it
// loses at most a bit against the stream's own origin.
constexpr double SETTLE_MARGIN = 2.0;

}  // namespace

StreamOrigins::StreamOrigins(const ColumnOrigins& origins, ColumnOrigins::Sample sample, std::size_t first)
    : current_(origins), kept_(origins) {
    record(first, current_);
    keep(sample);
}

void StreamOrigins::keep(ColumnOrigins::Sample& more) {
    for (std::size_t g = 0; g < kept_.groups(); ++g) {
        std::vector<double>& to = kept_.of(g);
        to.insert(to.end(), more.of(g).begin(), more.of(g).end());
        while (to.size() > KEPT_SAMPLE) {
            std::size_t w = 0;
            for (std::size_t j = 0; j < to.size(); j += 2) to[w++] = to[j];
            to.resize(w);
        }
    }
}

const ColumnOrigins& StreamOrigins::next(ColumnOrigins::Sample& piece) {
    for (std::size_t g = 0; g < current_.groups(); ++g) {
        const vexlor_core::Bulk b = vexlor_core::bulk_of(piece.of(g));
        if (vexlor_core::keeps_precise(current_.of_group(g), b, vexlor_core::OriginFollower::MOVE_MARGIN)) continue;
        current_.set(g, vexlor_core::origin_of_bulk(b));
    }
    return current_;
}

void StreamOrigins::record(std::size_t first, const ColumnOrigins& origins) {
    Run run{first, std::vector<double>(origins.groups())};
    for (std::size_t g = 0; g < origins.groups(); ++g) run.origins[g] = origins.of_group(g);
    if (!runs_.empty() && runs_.back().origins == run.origins) return;
    if (!runs_.empty() && runs_.back().first == first)
        runs_.back() = std::move(run);
    else
        runs_.push_back(std::move(run));
}

const ColumnOrigins& StreamOrigins::settle(std::size_t rows, std::span<std::vector<float>* const> columns) {
    for (std::size_t g = 0; g < current_.groups(); ++g) {
        const auto rows_of = [&](std::size_t r) {
            return (r + 1 < runs_.size() ? runs_[r + 1].first : rows) - runs_[r].first;
        };
        // The origin most rows count from (of two with as many, the one a
        // run took first): the runs' rows summed per origin, in one sort.
        struct Share {
            double origin;
            std::size_t first_run, rows;
        };
        std::vector<Share> shares;
        shares.reserve(runs_.size());
        for (std::size_t r = 0; r < runs_.size(); ++r) shares.push_back({runs_[r].origins[g], r, rows_of(r)});
        std::sort(shares.begin(), shares.end(), [](const Share& a, const Share& b) {
            return a.origin < b.origin || (a.origin == b.origin && a.first_run < b.first_run);
        });
        double most = runs_.front().origins[g];
        std::size_t most_rows = 0, most_first = 0;
        for (std::size_t i = 0; i < shares.size();) {
            const Share& head = shares[i];
            std::size_t n = 0;
            for (; i < shares.size() && shares[i].origin == head.origin; ++i) n += shares[i].rows;
            if (n > most_rows || (n == most_rows && n > 0 && head.first_run < most_first))
                most = head.origin, most_rows = n, most_first = head.first_run;
        }
        if (most_rows == rows) {
            current_.set(g, most);
            continue;
        }
        const vexlor_core::Bulk b = vexlor_core::bulk_of(kept_.of(g));
        const double to = vexlor_core::keeps_precise(most, b, SETTLE_MARGIN) ? most : vexlor_core::origin_of_bulk(b);
        for (std::size_t r = 0; r < runs_.size(); ++r) {
            const double from = runs_[r].origins[g];
            if (from == to) continue;
            for (std::size_t c = 0; c < columns.size(); ++c) {
                if (current_.group_of(c) != g || columns[c] == nullptr) continue;
                std::vector<float>& list = *columns[c];
                const std::size_t a = std::min(runs_[r].first, list.size());
                const std::size_t len = std::min(rows_of(r), list.size() - a);
                vexlor_core::move_offsets_on_pool(std::span<float>(list).subspan(a, len), from, to);
            }
        }
        current_.set(g, to);
    }
    return current_;
}

}  // namespace vexlor::input::detail
