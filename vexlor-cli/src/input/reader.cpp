// Reading a table's input, `read_text` and `load` (vexlor/input.hpp): a
// file or standard input, a block at a time, checked as UTF-8 as it arrives
// and handed to the table builder in runs of whole lines.
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "input/table_builder_detail.hpp"
#include "vexlor/input.hpp"
#include "vexlor/io_error.hpp"
#include "vexlor_core/big_buffer.hpp"
#include "vexlor_core/fatal.hpp"
#include "vexlor_core/parallel.hpp"
#include "vexlor_core/utf8.hpp"

namespace vexlor::input {

namespace {

// Bytes read from the input and not yet parsed: whole lines, then at most one
// partial line. `checked` bytes at the front are known to be whole UTF-8
// sequences.
struct Block {
    std::unique_ptr<char[]> data;
    std::size_t cap = 0;
    std::size_t used = 0;
    std::size_t checked = 0;
    std::size_t line_start = 0;  // start of the line that the `scanned` bytes end in
    std::size_t scanned = 0;     // bytes that `long_line` has looked at

    // Reads until less than `min_read` bytes of room are left or the input
    // ends (`eof`), checking UTF-8 as the bytes arrive: the first byte that
    // cannot be UTF-8 ends the read, so an endless stream of binary data is
    // refused after one block. The error text on failure.
    std::optional<std::string> fill(int fd, std::size_t min_read, bool& eof) {
        while (cap - used >= min_read) {
            const ssize_t n = ::read(fd, data.get() + used, cap - used);
            if (n < 0) {
                if (errno == EINTR) continue;
                return io_error_from_errno(errno).message;
            }
            if (n == 0) {
                eof = true;
                break;
            }
            used += static_cast<std::size_t>(n);
            // A sequence cut by the end of this read is looked at again after the next one.
            const vexlor_core::Utf8Scan scan =
                vexlor_core::scan_utf8(std::string_view(data.get() + checked, used - checked));
            checked += scan.valid;
            if (checked < used && !scan.truncated) return std::string("stream did not contain valid UTF-8");
        }
        if (eof && checked < used) return std::string("stream did not contain valid UTF-8");
        return std::nullopt;
    }

    // True when the bytes before `limit` (at most `used`) are UTF-8, a
    // sequence cut at `limit` aside.
    bool clean_before(std::size_t limit) const {
        if (checked >= limit) return true;
        const vexlor_core::Utf8Scan scan =
            vexlor_core::scan_utf8(std::string_view(data.get() + checked, limit - checked));
        return scan.valid == limit - checked || scan.truncated;
    }

    // Where the first line of more than `max_line` bytes before its line feed
    // (the block starts at a line's start) runs past the limit: `max_line` + 1
    // bytes after its start. None while every line read so far, the partial
    // last one included, is within the limit. Each byte is looked at once
    // however the block fills up.
    std::optional<std::size_t> long_line(std::size_t max_line) {
        for (;;) {
            const std::size_t limit = line_start + max_line + 1;
            const std::size_t end = std::min(used, limit);
            const std::size_t from = std::max(scanned, line_start);
            // Every line that ends at or before the last line feed here is within the limit.
            const void* nl = from < end ? ::memrchr(data.get() + from, '\n', end - from) : nullptr;
            scanned = std::max(scanned, end);
            if (nl == nullptr) return end == limit ? std::optional<std::size_t>(limit) : std::nullopt;
            line_start = static_cast<std::size_t>(static_cast<const char*>(nl) - data.get()) + 1;
        }
    }

    // The end of the last whole line that is known to be UTF-8 (0: none).
    std::size_t whole_lines() const {
        const void* nl = ::memrchr(data.get(), '\n', checked);
        return nl == nullptr ? 0 : static_cast<std::size_t>(static_cast<const char*>(nl) - data.get()) + 1;
    }

    void grow(std::size_t bigger) {
        auto grown = std::make_unique_for_overwrite<char[]>(bigger);
        if (used > 0) std::memcpy(grown.get(), data.get(), used);  // an empty block has no storage yet
        data = std::move(grown);
        cap = bigger;
    }
};

// Reads all of `fd`, checking UTF-8 as the bytes arrive (see Block::fill),
// up to `max_bytes`: once more has arrived, reading stops and the text is
// refused as too large (unless its first `max_bytes` are not UTF-8). The
// error text on failure.
std::expected<std::string, std::string> read_all(int fd, std::size_t max_bytes) {
    constexpr std::size_t MIN_READ = 65536;
    // Room enough to see that the text is too large.
    const std::size_t most = max_bytes + 1 + MIN_READ;
    Block b;
    struct stat st {};
    // Room for the whole file plus the one read that finds its end: a buffer
    // that grew only then would copy the file into one twice its size.
    const bool sized = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
    b.grow(std::min(sized ? static_cast<std::size_t>(st.st_size) + MIN_READ : 2 * MIN_READ, most));
    for (bool eof = false;;) {
        auto failed = b.fill(fd, MIN_READ, eof);
        if (b.used > max_bytes && b.clean_before(max_bytes))
            return std::unexpected(
                fmt::format("larger than {}, the most this command reads", detail::size_text(max_bytes)));
        if (failed) return std::unexpected(std::move(*failed));
        if (eof) break;
        // Short of room only while at most `max_bytes` are in.
        b.grow(std::min(2 * b.cap, most));
    }
    return std::string(b.data.get(), b.used);
}

// The path as the reader's messages name it: cut after QUOTED_CHARS_MAX
// characters, control characters escaped.
std::string shown_path(std::string_view path) { return vexlor_core::quote(path, vexlor_core::QuoteStyle::Typed); }

// Opens the file at `path` (as typed) for reading; the failure is
// "{path}: {description} (os error {n})".
std::expected<int, std::string> open_input(const std::string& path) {
    if (path.find('\0') != std::string::npos)
        return std::unexpected(fmt::format("{}: {}", shown_path(path), io_error_from_errno(EINVAL).message));
    int fd;
    do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::unexpected(fmt::format("{}: {}", shown_path(path), io_error_from_errno(errno).message));
    return fd;
}

// Runs `read(fd, name)` on standard input when `path` is none or "-", else
// on the file at `path`, closed after; `name` is "stdin" or the path as
// shown_path writes it, for the reader's messages. A file that cannot be opened gives
// open_input's message.
template <class Read>
auto read_input(const std::optional<std::string>& path, Read&& read) -> decltype(read(0, std::string_view())) {
    if (!path || *path == "-") return read(STDIN_FILENO, "stdin");
    const auto opened = open_input(*path);
    if (!opened) return std::unexpected(opened.error());
    auto result = read(*opened, shown_path(*path));
    ::close(*opened);
    return result;
}

}  // namespace

std::expected<std::string, std::string> read_text(const std::optional<std::string>& path, std::size_t max_bytes) {
    return read_input(path, [&](int fd, std::string_view name) -> std::expected<std::string, std::string> {
        auto text = read_all(fd, max_bytes);
        if (!text) return std::unexpected(fmt::format("{}: {}", name, text.error()));
        return text;
    });
}

namespace {

// A failure of `load`: reading (or UTF-8) failures get the input's name in
// front, table failures do not.
struct LoadFailure {
    std::string message;
    bool reading = false;
};

// Reads all of `fd` a block at a time and hands each run of whole lines to
// the table builder, so the input is never held whole; with more than one
// thread the next block is read while the last one is parsed. A read failure
// or a byte that cannot be UTF-8 anywhere in the input wins over a table
// failure found before it: after a table failure the rest is still read and
// checked. Reading stops at the first line longer than a table line may be,
// once `max_line_bytes` + 1 of its bytes are in: the builder gets the text up
// to there and refuses that line (or keeps the error of an earlier one), so
// a block never grows much past the limit.
std::expected<Table, LoadFailure> load_fd(int fd, const std::optional<std::string>& delimiter, bool header,
                                          const detail::ParseOptions& options, XColumn x) {
    const auto fail_read = [](std::string m) { return std::unexpected(LoadFailure{std::move(m), true}); };
    // Reads ask for at least this much room (less only for tiny test blocks).
    const std::size_t min_read = std::clamp<std::size_t>(options.block_bytes / 4, 1, 65536);
    const std::size_t max_line = options.max_line_bytes;
    const unsigned threads = detail::thread_count(options);
    std::size_t total = 0;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) total = static_cast<std::size_t>(st.st_size);
    // A file that fits in one block is read whole, with room for the read that finds its end.
    Block cur;
    cur.cap = std::max(options.block_bytes, 2 * min_read);
    if (total != 0 && total < cur.cap) cur.cap = total + min_read;
    cur.data = std::make_unique_for_overwrite<char[]>(cur.cap);
    vexlor_core::advise_huge_pages(cur.data.get(), cur.cap);
    // A block faulted in by the reads alone comes one page at a time on one
    // thread; the pool backs it far sooner.
    const auto back = [threads](Block& b) {
        const std::pair<char*, char*> span{b.data.get(), b.data.get() + b.cap};
        detail::prefault(std::span(&span, 1), threads);
    };
    back(cur);
    Block next;
    detail::TableBuilder builder(delimiter, header, options, x);
    // Where the last fill of `b` leaves the load: at a line too long to read
    // unless a byte that is not UTF-8 comes before it, else at the read's own
    // failure; none when reading goes on. The builder has had every line
    // before `b`.
    const auto stop = [&](Block& b,
                          std::optional<std::string> failed) -> std::optional<std::expected<Table, LoadFailure>> {
        if (const auto at = b.long_line(max_line); at && b.clean_before(*at)) {
            builder.feed(std::string_view(b.data.get(), *at), total);
            auto table = std::move(builder).finish();
            if (table) vexlor_core::fatal("a line longer than a table line may be was read as a row");
            return std::unexpected(LoadFailure{std::move(table.error()), false});
        }
        if (failed) return fail_read(std::move(*failed));
        return std::nullopt;
    };
    bool eof = false;
    if (auto end = stop(cur, cur.fill(fd, min_read, eof))) return std::move(*end);
    while (!eof) {
        const std::size_t cut = cur.whole_lines();
        if (cut == 0) {
            // One line longer than the block: make room for it, up to the
            // longest line that can be read (straight there from half of it,
            // so that the last step copies half the limit, not all of it).
            const std::size_t most = max_line + 1 + min_read;
            const std::size_t bigger = cur.cap * 4 > most ? most : cur.cap * 2;
            if (bigger <= cur.cap) vexlor_core::fatal("a block without a line feed holds a line within the limit");
            cur.grow(bigger);
            if (auto end = stop(cur, cur.fill(fd, min_read, eof))) return std::move(*end);
            continue;
        }
        // The partial last line starts the next block, which is read while
        // the whole lines of this one are parsed.
        if (next.cap < cur.cap) {
            next.data = std::make_unique_for_overwrite<char[]>(cur.cap);
            vexlor_core::advise_huge_pages(next.data.get(), cur.cap);
            next.cap = cur.cap;
            back(next);
        }
        std::memcpy(next.data.get(), cur.data.get() + cut, cur.used - cut);
        next.used = cur.used - cut;
        next.checked = cur.checked - cut;
        next.line_start = cur.line_start - cut;
        next.scanned = cur.scanned - cut;
        const std::string_view lines(cur.data.get(), cut);
        std::optional<std::string> read_error;
        if (threads <= 1 || builder.failed()) {
            builder.feed(lines, total);
            read_error = next.fill(fd, min_read, eof);
        } else {
            vexlor_core::parallel_for(2, [&](std::size_t i) {
                if (i == 0)
                    read_error = next.fill(fd, min_read, eof);
                else
                    builder.feed(lines, total);
            });
        }
        if (auto end = stop(next, std::move(read_error))) return std::move(*end);
        std::swap(cur, next);
    }
    next = Block{};
    builder.feed(std::string_view(cur.data.get(), cur.used), total);
    cur = Block{};
    auto table = std::move(builder).finish();
    if (!table) return std::unexpected(LoadFailure{std::move(table.error()), false});
    return std::move(*table);
}

}  // namespace

std::expected<Table, std::string> detail::load_with(const std::optional<std::string>& path,
                                                    const std::optional<std::string>& delimiter, bool header,
                                                    const ParseOptions& options, XColumn x) {
    return read_input(path, [&](int fd, std::string_view name) -> std::expected<Table, std::string> {
        auto table = load_fd(fd, delimiter, header, options, x);
        if (table) return std::move(*table);
        if (table.error().reading) return std::unexpected(fmt::format("{}: {}", name, table.error().message));
        return std::unexpected(std::move(table.error().message));
    });
}

std::expected<Table, std::string> load(const std::optional<std::string>& path,
                                       const std::optional<std::string>& delimiter, bool header, XColumn x) {
    return detail::load_with(path, delimiter, header, {}, x);
}

}  // namespace vexlor::input
