// The table builder (input/table_builder_detail.hpp), `parse` and the
// messages about a table's limits.
#include <fmt/format.h>
#include <sys/mman.h>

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

void detail::prefault(std::span<const std::pair<char*, char*>> spans, unsigned threads) {
#ifdef MADV_POPULATE_WRITE
    constexpr std::uintptr_t PAGE = 4096, CHUNK = std::uintptr_t{2} << 20;
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> chunks;
    for (const auto& [from, to] : spans) {
        const std::uintptr_t lo = (reinterpret_cast<std::uintptr_t>(from) + PAGE - 1) / PAGE * PAGE;
        const std::uintptr_t hi = reinterpret_cast<std::uintptr_t>(to) / PAGE * PAGE;
        for (std::uintptr_t a = lo; a < hi; a = (a / CHUNK + 1) * CHUNK)
            chunks.emplace_back(a, std::min(hi, (a / CHUNK + 1) * CHUNK));
    }
    std::atomic<std::size_t> next{0};
    vexlor_core::parallel_for(std::min<std::size_t>(threads, chunks.size()), [&](std::size_t) {
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < chunks.size();)
            ::madvise(reinterpret_cast<void*>(chunks[i].first), chunks[i].second - chunks[i].first,
                      MADV_POPULATE_WRITE);
    });
#else
    (void)spans;
    (void)threads;
#endif
}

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
    }
    if (stage_ == Stage::Rows) base += rows(rest, base);
    line_base_ = base;
}

std::expected<Table, std::string> TableBuilder::finish() && {
    if (error_) return std::unexpected(std::move(*error_));
    if (stage_ == Stage::First) return std::unexpected(std::string("no data on input"));
    if (stage_ == Stage::Data) return std::unexpected(std::string("no data on input (only a header row)"));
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
    append_row();
    stage_ = Stage::Rows;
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
    std::vector<std::pair<char*, char*>> spans;
    const auto add = [&](std::vector<double>& v) {
        vexlor_core::reserve_big(v, hint);
        spans.emplace_back(reinterpret_cast<char*>(v.data() + v.size()), reinterpret_cast<char*>(v.data() + likely));
    };
    if (keeps_x()) add(table_.xs);
    for (auto& s : table_.ys) add(s);
    prefault(spans, thread_count(options_));
}

bool TableBuilder::refuse_long(std::string_view line, std::size_t no) {
    if (line.size() <= options_.max_line_bytes) return false;
    error_ = line_too_long(no, options_.max_line_bytes);
    return true;
}

void TableBuilder::append_row() {
    if (keeps_x()) table_.xs.push_back(row_.x);
    for (std::size_t k = 0; k < table_.ys.size(); ++k) table_.ys[k].push_back(row_.ys[k]);
}

std::size_t TableBuilder::rows(std::string_view text, std::size_t base) {
    // Small texts and a single thread take the same road, in order on the
    // calling thread.
    const unsigned threads = thread_count(options_);
    const bool parallel = threads > 1 && text.size() >= options_.min_parallel_bytes;

    // Pieces of about `piece_bytes`, each ending right after a line feed
    // (the last one where the text ends), so no line, "\r\n" pair or
    // UTF-8 sequence is ever split.
    const std::size_t step = parallel ? std::max<std::size_t>(options_.piece_bytes, 1) : text.size() + 1;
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
    // Columns short of room grow by half (a block of a streamed input read
    // past the estimate), or to the room exactly when it is more.
    std::vector<std::vector<double>*> columns;
    if (keeps_x()) columns.push_back(&table_.xs);
    for (auto& s : table_.ys) columns.push_back(&s);
    std::vector<std::pair<char*, char*>> spans;
    for (auto* v : columns) {
        if (v->capacity() < room) vexlor_core::reserve_big(*v, std::max(room, v->capacity() + v->capacity() / 2));
        spans.emplace_back(reinterpret_cast<char*>(v->data() + first), reinterpret_cast<char*>(v->data() + room));
    }
    prefault(spans, parallel ? threads : 1);
    for (auto* v : columns) v->resize(room);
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
            for (auto* v : columns) std::memmove(v->data() + at, v->data() + p.start, p.read.rows * sizeof(double));
        at += p.read.rows;
        newlines += p.lines - 1;
    }
    for (auto* v : columns) v->resize(at);
    if (ncols < 2) {
        if (keeps_x())
            number_rows(first, at, parallel ? threads : 1);
        else
            table_.schema.next_index += at - first;
    }
    return newlines;
}

void TableBuilder::number_rows(std::size_t from, std::size_t to, unsigned threads) {
    // Each row's number is its index; the pieces only split the writing.
    constexpr std::size_t PIECE = std::size_t{1} << 18;
    const std::size_t n = to - from;
    if (n == 0) return;
    const std::size_t index = table_.schema.next_index;
    double* const xs = table_.xs.data() + from;
    const std::size_t pieces = std::clamp<std::size_t>((n + PIECE - 1) / PIECE, 1, std::max(threads, 1u));
    const auto fill = [&](std::size_t piece) {
        const std::size_t lo = n * piece / pieces, hi = n * (piece + 1) / pieces;
        for (std::size_t r = lo; r < hi; ++r) xs[r] = static_cast<double>(index + r);
    };
    if (pieces <= 1)
        fill(0);
    else
        vexlor_core::parallel_for(pieces, fill);
    table_.schema.next_index = index + n;
}

void TableBuilder::parse_piece(Piece& p) {
    std::vector<double*> ys;
    ys.reserve(table_.ys.size());
    for (auto& s : table_.ys) ys.push_back(s.data() + p.start);
    RowColumns out;
    out.x = keeps_x() && table_.schema.ncols >= 2 ? table_.xs.data() + p.start : nullptr;
    out.ys = ys;
    out.room = p.room;
    p.read = read_rows(table_.schema, p.text, options_.max_line_bytes, out);
}

}  // namespace detail

std::expected<Table, std::string> detail::parse_with(std::string_view text, const std::optional<std::string>& delimiter,
                                                     bool header, const ParseOptions& options, XColumn x) {
    TableBuilder builder(delimiter, header, options, x);
    builder.feed(text, text.size());
    return std::move(builder).finish();
}

std::expected<Table, std::string> parse(std::string_view text, const std::optional<std::string>& delimiter, bool header,
                                        XColumn x) {
    return detail::parse_with(text, delimiter, header, {}, x);
}

}  // namespace vexlor::input
