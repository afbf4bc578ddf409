// The table builder (input/table_builder_detail.hpp), `parse` and the
// messages about a table's limits.
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "input/delimited_detail.hpp"
#include "input/table_builder_detail.hpp"
#include "vexlor_core/big_buffer.hpp"
#include "vexlor_core/fatal.hpp"
#include "vexlor_core/parallel.hpp"

namespace vexlor::input {
namespace {

// Most rows `bytes` of text can hold: each data field takes at least a byte
// and a separator.
std::size_t most_rows(std::size_t bytes, std::size_t ncols) { return bytes / (2 * ncols + 1) + 1; }

}  // namespace

unsigned detail::thread_count(const ParseOptions& options) {
    return options.threads != 0 ? options.threads : vexlor_core::worker_threads();
}

std::string detail::size_text(std::size_t bytes) {
    constexpr std::size_t MIB = std::size_t{1} << 20;
    if (bytes % MIB == 0) return fmt::format("{} MiB", bytes / MIB);
    return fmt::format("{} bytes", bytes);
}

double Table::x(std::size_t i) const { return vexlor_core::with_origin(xs[i], x_origin); }

double Table::y(std::size_t k, std::size_t i) const { return vexlor_core::with_origin(ys[k][i], y_origins[k]); }

std::string line_too_long(std::size_t line_no, std::size_t max_line_bytes) {
    return fmt::format("line {}: longer than a table line may be (at most {})", line_no,
                       detail::size_text(max_line_bytes));
}

namespace detail {

void TableBuilder::feed(std::string_view text, std::size_t total_bytes) {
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
        if (holding_ && stage_ == Stage::Rows) held_base_ = base;
    }
    if (stage_ == Stage::Rows) {
        if (holding_) {
            held_.append(rest);
            base += count_newlines(rest);
            if (held_.size() > options_.exact_sample_bytes) release_held(true);
        } else {
            base += rows(rest, base, stream_.has_value());
        }
    }
    line_base_ = base;
    fed_ += text.size();
}

std::expected<Table, std::string> TableBuilder::finish() && {
    if (!error_ && holding_) release_held(false);
    if (error_) return std::unexpected(std::move(*error_));
    if (stage_ == Stage::First) return std::unexpected(std::string("no data on input"));
    if (stage_ == Stage::Data) return std::unexpected(std::string("no data on input (only a header row)"));
    if (stream_) origins_ = stream_->settle(table_.ys.front().size(), columns());
    table_.x_origin = origins_.of(X_COLUMN);
    table_.y_origins.resize(table_.ys.size());
    for (std::size_t k = 0; k < table_.ys.size(); ++k) table_.y_origins[k] = origins_.of(series_column(k));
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

void TableBuilder::first_line(std::string_view line) {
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

void TableBuilder::data_line(std::string_view line, std::size_t no, std::string_view text, std::string_view after,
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
    stage_ = Stage::Rows;
    // The origins come from the rows from here to the end of the input: in
    // hand, readable by position, or to be held until there are enough.
    origins_ = ColumnOrigins(nseries, keeps_x() && schema.ncols >= 2, values_);
    ColumnOrigins::Sample sample(origins_);
    const std::size_t at = static_cast<std::size_t>(line.data() - text.data());
    if (total_bytes != 0 && fed_ == 0 && total_bytes <= text.size()) {
        sample_text(text.substr(at), options_.exact_sample_bytes, schema, options_.max_line_bytes, sample);
    } else if (total_bytes != 0 && read_at_) {
        sample_input(read_at_, fed_ + at, total_bytes, options_.exact_sample_bytes, schema, options_.max_line_bytes,
                     sample);
    } else {
        holding_ = true;
        held_.assign(line);
        held_ += '\n';
        held_rows_ = held_.size();
        return;
    }
    start_columns(sample);
}

void TableBuilder::start_columns(ColumnOrigins::Sample& sample) {
    origins_.choose(sample);
    append_row();
}

void TableBuilder::release_held(bool more) {
    holding_ = false;
    ColumnOrigins::Sample sample(origins_);
    sample_text(held_, options_.exact_sample_bytes, table_.schema, options_.max_line_bytes, sample);
    start_columns(sample);
    if (more) stream_.emplace(origins_, std::move(sample), 0);
    std::string held = std::move(held_);
    held_ = {};
    rows(std::string_view(held).substr(held_rows_), held_base_, false);
}

void TableBuilder::reserve(std::string_view text, std::string_view after, std::size_t total_bytes) {
    // With the whole text in hand, the rows' pass counts its lines anyway
    // and reserves exactly.
    if (total_bytes <= text.size()) return;
    const std::size_t ncols = table_.schema.ncols;
    std::size_t hint = 0, likely = 0;
    {
        std::string_view sample = after.substr(0, std::size_t{1} << 20);
        if (const std::size_t nl = sample.rfind('\n'); nl != std::string_view::npos) sample = sample.substr(0, nl + 1);
        const double per_byte =
            sample.empty() ? 0.0 : static_cast<double>(count_newlines(sample)) / static_cast<double>(sample.size());
        const double rows = per_byte * static_cast<double>(total_bytes);
        const double estimate = rows * 1.125 + 64.0;
        const std::size_t most = most_rows(total_bytes, ncols);
        hint = estimate >= static_cast<double>(most) ? most : static_cast<std::size_t>(estimate);
        likely = std::min(hint, static_cast<std::size_t>(rows * 0.875));
    }
    // Seven eighths of the rows the sample promises are backed now, every
    // column at once on every thread (while the next block is read), rather
    // than block by block on one thread each; the rest as rows arrive there,
    // so a sample of shorter rows than the file's backs no memory for nothing.
    const auto add = [&](std::vector<float>& v) {
        vexlor_core::reserve_big(v, hint);
        if (likely > v.size()) vexlor_core::fault_in_on_pool(v.data() + v.size(), (likely - v.size()) * sizeof(float));
    };
    if (keeps_x()) add(table_.xs);
    for (auto& s : table_.ys) add(s);
}

bool TableBuilder::refuse_long(std::string_view line, std::size_t no) {
    if (line.size() <= options_.max_line_bytes) return false;
    error_ = line_too_long(no, options_.max_line_bytes);
    return true;
}

void TableBuilder::append_row() {
    if (keeps_x()) table_.xs.push_back(vexlor_core::offset_f32(row_.x, origins_.of(X_COLUMN)));
    for (std::size_t k = 0; k < table_.ys.size(); ++k)
        table_.ys[k].push_back(vexlor_core::offset_f32(row_.ys[k], origins_.of(series_column(k))));
}

std::vector<std::vector<float>*> TableBuilder::columns() {
    std::vector<std::vector<float>*> out;
    out.push_back(keeps_x() ? &table_.xs : nullptr);
    for (auto& s : table_.ys) out.push_back(&s);
    return out;
}

std::size_t TableBuilder::rows(std::string_view text, std::size_t base, bool block) {
    // Small texts and a single thread take the same road, in order on the
    // calling thread.
    const unsigned threads = thread_count(options_);
    const bool parallel = threads > 1 && text.size() >= options_.min_parallel_bytes;

    // Pieces of about `piece_bytes`, each ending right after a line feed
    // (the last one where the text ends), so no line, "\r\n" pair or
    // UTF-8 sequence is ever split. A stream's block is cut so on one
    // thread too: its pieces choose their origins.
    const std::size_t step = parallel || block ? std::max<std::size_t>(options_.piece_bytes, 1) : text.size() + 1;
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
        if (!parallel || count == 1) {
            for (std::size_t i = 0; i < count; ++i) fn(pieces_[i]);
            return;
        }
        std::atomic<std::size_t> next{0};
        vexlor_core::parallel_for(std::min<std::size_t>(threads, count), [&](std::size_t) {
            for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) fn(pieces_[i]);
        });
    };

    // Room for one row per line, each piece's rows after the previous
    // piece's room; the gaps that blank lines leave are closed below. A
    // piece that ends with its line feed has no line after it, so pieces of
    // rows alone leave no gaps and nothing moves. A row that reads takes at
    // least two bytes a field (a character and a separator or the line
    // feed), so a run of blank lines after a wide first row asks for no
    // more room than its text could fill.
    const std::size_t ncols = table_.schema.ncols;
    run([ncols](Piece& p) {
        p.lines = count_newlines(p.text) + 1;
        const std::size_t last_line = !p.text.empty() && p.text.back() == '\n' ? 0 : 1;
        p.room = std::min(p.lines - 1 + last_line, p.text.size() / (2 * ncols - 1) + 1);
    });
    const std::size_t first = table_.ys.front().size();
    std::size_t room = first;
    for (std::size_t i = 0; i < count; ++i) {
        pieces_[i].start = room;
        room += pieces_[i].room;
    }
    // Each piece of a stream's block keeps the origins so far while they
    // keep its rows precise.
    if (block && count > 0) {
        std::vector<std::size_t> cuts(count);
        for (std::size_t i = 0; i < count; ++i)
            cuts[i] = static_cast<std::size_t>(pieces_[i].text.data() - text.data());
        std::vector<ColumnOrigins::Sample> samples(count, ColumnOrigins::Sample(origins_));
        sample_block(text, options_.block_bytes, cuts, table_.schema, options_.max_line_bytes, samples);
        for (std::size_t i = 0; i < count; ++i) {
            pieces_[i].origins = stream_->next(samples[i]);
            stream_->keep(samples[i]);
        }
        origins_ = pieces_[count - 1].origins;
    } else {
        for (std::size_t i = 0; i < count; ++i) pieces_[i].origins = origins_;
    }
    // The pieces write their rows straight into the columns' spare room,
    // made their elements once joined. Columns short of room grow by half
    // (a block of a streamed input read past the estimate), or to the room
    // exactly when it is more.
    std::vector<std::vector<float>*> columns;
    for (auto* v : this->columns())
        if (v != nullptr) columns.push_back(v);
    for (auto* v : columns) {
        if (v->capacity() < room) vexlor_core::reserve_big(*v, std::max(room, v->capacity() + v->capacity() / 2));
        (void)vexlor_core::spare_room(*v, room - first);
    }
    run([&](Piece& p) { parse_piece(p); });

    // In input order: the first piece that failed holds the earliest bad
    // line. Its message is made again with the line's number in the
    // whole input (the row reader's messages depend on nothing else).
    std::size_t newlines = 0;
    std::size_t at = first;
    for (std::size_t i = 0; i < count && !error_; ++i) {
        const Piece& p = pieces_[i];
        if (p.read.failed) {
            const std::size_t no = base + newlines + p.read.bad_no;
            if (refuse_long(p.read.bad_line, no)) break;
            Schema schema = table_.schema;
            auto r = schema.parse_row_into(p.read.bad_line, no, false, row_);
            error_ = r ? fmt::format("line {}: unreadable row", no) : std::move(r.error());
            break;
        }
        if (at != p.start)
            for (auto* v : columns) std::memmove(v->data() + at, v->data() + p.start, p.read.rows * sizeof(float));
        if (block) stream_->record(at, p.origins);
        at += p.read.rows;
        newlines += p.lines - 1;
    }
    if (ncols < 2) {
        if (keeps_x())
            number_rows(first, at, parallel ? threads : 1);
        else
            table_.schema.next_index += at - first;
    }
    for (auto* v : columns) vexlor_core::keep_written(*v, at - first);
    return newlines;
}

void TableBuilder::number_rows(std::size_t from, std::size_t to, unsigned threads) {
    // Each row's number is its index; the pieces only split the writing.
    constexpr std::size_t PIECE = std::size_t{1} << 18;
    const std::size_t n = to - from;
    if (n == 0) return;
    const std::size_t index = table_.schema.next_index;
    // The x of a single-column table counts from 0: each row's number as a float.
    float* const xs = table_.xs.data() + from;
    const std::size_t pieces = std::clamp<std::size_t>((n + PIECE - 1) / PIECE, 1, std::max(threads, 1u));
    const auto fill = [&](std::size_t piece) {
        const std::size_t lo = n * piece / pieces, hi = n * (piece + 1) / pieces;
        for (std::size_t r = lo; r < hi; ++r) xs[r] = static_cast<float>(index + r);
    };
    if (pieces <= 1)
        fill(0);
    else
        vexlor_core::parallel_for(pieces, fill);
    table_.schema.next_index = index + n;
}

void TableBuilder::parse_piece(Piece& p) {
    std::vector<float*> ys;
    ys.reserve(table_.ys.size());
    for (auto& s : table_.ys) ys.push_back(s.data() + p.start);
    RowColumns out;
    out.x = keeps_x() && table_.schema.ncols >= 2 ? table_.xs.data() + p.start : nullptr;
    out.ys = ys;
    out.room = p.room;
    out.origins = p.origins.all();
    p.read = read_rows(table_.schema, p.text, options_.max_line_bytes, out);
}

}  // namespace detail

std::expected<Table, std::string> detail::parse_with(std::string_view text, const std::optional<std::string>& delimiter,
                                                     bool header, const ParseOptions& options, XColumn x,
                                                     ValueOrigins values) {
    TableBuilder builder(delimiter, header, options, x, values);
    builder.feed(text, text.size());
    return std::move(builder).finish();
}

std::expected<Table, std::string> parse(std::string_view text, const std::optional<std::string>& delimiter, bool header,
                                        XColumn x, ValueOrigins values) {
    return detail::parse_with(text, delimiter, header, {}, x, values);
}

}  // namespace vexlor::input
