#include "vexlor/rows.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "input/delimited_detail.hpp"
#include "input/numbers_detail.hpp"
#include "input/rows_detail.hpp"
#include "vexlor_core/fatal.hpp"
#include "vexlor_core/utf8.hpp"

namespace vexlor::input {
namespace {

using detail::scan_f32;

inline bool is_blank_byte(char c) { return c == ' ' || c == '\t'; }

// Reads a row of plain fields separated by a one-byte delimiter (or by runs
// of spaces and tabs, `Runs`) in one pass, without trimming or splitting
// first: an optional leading ISO date (`date` gets its seconds), then
// numbers, each handed to put(field, value). Returns where the row's fields
// end (after trailing spaces and tabs with `Runs`), or null whenever the row
// is not of that simple shape; the general reader then reads it again from
// scratch and gives the same result. The caller checks what comes next: the
// end of a line, or of the text. A date field ends at a line feed too, so
// that a row is never read past its line. With `Offsets`, field n is read as
// its offset from origins[n] (scan_offset_f32).
template <bool Runs, bool Offsets = false, class Put>
inline const char* scan_row(const char* p, const char* const end, char sep, std::size_t ncols, bool date_x,
                            double& date, Put&& put, const double* origins = nullptr) {
    const auto skip_blanks = [&] {
        while (p < end && is_blank_byte(*p)) ++p;
    };
    // After a field that is not the last: the separator.
    const auto next_field = [&] {
        if constexpr (Runs) {
            if (p == end || !is_blank_byte(*p)) return false;
            skip_blanks();
            return true;
        } else {
            if (p == end || *p != sep) return false;
            ++p;
            return true;
        }
    };
    if constexpr (Runs) skip_blanks();
    std::size_t n = 0;
    if (date_x) {
        const char* q = p;
        if constexpr (Runs)
            while (q < end && !is_blank_byte(*q) && *q != '\n') ++q;
        else
            while (q < end && *q != sep && *q != '\n') ++q;
        const auto t = detail::read_iso(std::string_view(p, static_cast<std::size_t>(q - p)));
        if (!t) return nullptr;
        date = *t;
        p = q;
        if (++n < ncols && !next_field()) return nullptr;
    }
    for (; n < ncols; ++n) {
        float v;
        const char* stop;
        if constexpr (Offsets)
            stop = detail::scan_offset_f32(p, end, origins[n], v);
        else
            stop = scan_f32(p, end, v);
        if (stop == nullptr) return nullptr;
        put(n, v);
        p = stop;
        if (n + 1 < ncols && !next_field()) return nullptr;
    }
    if constexpr (Runs) skip_blanks();
    return p;
}

// scan_row over a whole line into `row`; false unless the fields fill it.
// `origins` (one per field) when some field counts from an origin, else null.
inline bool fast_row(std::string_view line, char sep, std::size_t ncols, bool x_first, bool date_x, Row& row,
                     double& date, const double* origins) {
    const char* const end = line.data() + line.size();
    const auto put = [&](std::size_t n, float v) {
        if (n == 0 && x_first)
            row.x = v;
        else
            row.ys.push_back(v);
    };
    const char* stop;
    if (origins != nullptr)
        stop = sep == ' ' ? scan_row<true, true>(line.data(), end, sep, ncols, date_x, date, put, origins)
                          : scan_row<false, true>(line.data(), end, sep, ncols, date_x, date, put, origins);
    else
        stop = sep == ' ' ? scan_row<true>(line.data(), end, sep, ncols, date_x, date, put)
                          : scan_row<false>(line.data(), end, sep, ncols, date_x, date, put);
    return stop == end;
}

// A single-column row's x: its index as an offset from the x origin.
float row_index(std::size_t index, double x_origin) {
    return vexlor_core::offset_f32(static_cast<double>(index), x_origin);
}

// The origin of each of the schema's fields, or an empty list when none is
// read as an offset.
std::vector<double> field_origins(const Schema& schema) {
    if (!schema.has_origins()) return {};
    std::vector<double> out(schema.ncols);
    for (std::size_t n = 0; n < schema.ncols; ++n) out[n] = schema.field_origin(n);
    return out;
}

// The one-byte delimiter that the one-pass reader takes (" " for runs of
// whitespace), or 0: delimiters that can be part of a number, a date or of
// whitespace trimming always take the general reader.
char plain_separator(const Delimiter& delimiter) {
    if (!delimiter.ch) return ' ';
    if (*delimiter.ch == ',' || *delimiter.ch == ';' || *delimiter.ch == '\t' || *delimiter.ch == '|')
        return static_cast<char>(*delimiter.ch);
    return 0;
}

// Where the field ends of a stretch of text are: every separator and line
// feed, found 64 bytes at a time with vector compares, as offsets from
// `base`. With a row's field ends known before any of its numbers is read,
// each number reads on its own instead of starting where the last one
// stopped, and the processor works on several at once.
class FieldEnds {
public:
    // Offsets per fill: a stretch of at most STRETCH bytes, and room for a
    // whole 64-byte group written past the last one.
    static constexpr std::size_t STRETCH = 4096;

    explicit FieldEnds(char sep) : sep_(sep) {}

    // The field ends in [from, limit), limit - from <= STRETCH, where the 64
    // bytes from every group start below `limit` may be read.
    void fill(const char* from, const char* limit) {
        base_ = from;
        count_ = 0;
        next_ = 0;
        const auto len = static_cast<std::size_t>(limit - from);
        for (std::size_t at = 0; at < len; at += 64) {
            std::uint64_t m = stops(from + at);
            if (len - at < 64) m &= (std::uint64_t{1} << (len - at)) - 1;
            // Eight offsets written whatever the count, then the rest: most
            // groups of table text hold at most eight field ends.
            const std::size_t n = count_bits(m);
            std::uint32_t* const out = at_ + count_;
            const auto off = static_cast<std::uint32_t>(at);
            for (std::size_t i = 0; i < 8; ++i) {
                out[i] = off + lowest_bit(m);
                m &= m - 1;
            }
            for (std::size_t i = 8; i < n; ++i) {
                out[i] = off + lowest_bit(m);
                m &= m - 1;
            }
            count_ += n;
        }
    }

    // Skips the field ends before `p`.
    void seek(const char* p) {
        while (next_ < count_ && base_ + at_[next_] < p) ++next_;
    }

    std::size_t left() const { return count_ - next_; }
    const char* at(std::size_t k) const { return base_ + at_[next_ + k]; }
    void take(std::size_t n) { next_ += n; }

private:
    // The index of the lowest bit set in m, without std::countr_zero's test
    // for zero: a garbage index then, which the caller does not count.
    [[gnu::always_inline]] static std::uint32_t lowest_bit(std::uint64_t m) {
        return static_cast<std::uint32_t>(std::countr_zero(m | std::uint64_t{1} << 63));
    }

    // std::popcount, which is a library call on processors that may lack
    // the instruction.
    [[gnu::always_inline]] static std::size_t count_bits(std::uint64_t m) {
#if defined(__POPCNT__)
        return static_cast<std::size_t>(std::popcount(m));
#else
        m -= (m >> 1) & 0x5555555555555555ull;
        m = (m & 0x3333333333333333ull) + ((m >> 2) & 0x3333333333333333ull);
        m = (m + (m >> 4)) & 0x0F0F0F0F0F0F0F0Full;
        return static_cast<std::size_t>((m * 0x0101010101010101ull) >> 56);
#endif
    }

    // Bit i set where byte i of the 64 at p is the separator or a line feed.
    std::uint64_t stops(const char* p) const {
#if defined(__SSE2__)
        const __m128i sep = _mm_set1_epi8(sep_);
        const __m128i lf = _mm_set1_epi8('\n');
        std::uint64_t m = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, sep), _mm_cmpeq_epi8(v, lf));
            m |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(hit))} << (16 * k);
        }
        return m;
#else
        std::uint64_t m = 0;
        for (unsigned i = 0; i < 64; ++i) m |= std::uint64_t{p[i] == sep_ || p[i] == '\n'} << i;
        return m;
#endif
    }

    char sep_;
    const char* base_ = nullptr;
    std::size_t count_ = 0;
    std::size_t next_ = 0;
    std::uint32_t at_[STRETCH + 64];
};

// Reads plain rows of numbers at `p` from the field ends ahead, into row r
// on of `cols` (as read_rows_with's one-pass loop, `no` and `r` counted on),
// and returns where it stopped: at the text's last FAST_NUMBER_READ bytes,
// at the room's end, or at the first line that is not a row of exactly
// `ncols` numbers the fast number reader takes. Every value it stores, the
// loop behind it would store too, from the same bytes. `Cols` is ncols when
// the compiler may unroll the fields, else 0. With `Offsets`, field n is
// read as its offset from origins[n].
template <std::size_t Cols, bool Offsets>
const char* read_plain_rows(FieldEnds& ends, const char* p, const char* const end, char sep, std::size_t ncols,
                            std::size_t max_line, float* const* cols, std::size_t room, std::size_t& r, std::size_t& no,
                            const double* origins) {
    if constexpr (Cols != 0) ncols = Cols;
    // Every number read must have FAST_NUMBER_READ bytes from its start.
    if (end - p <= detail::FAST_NUMBER_READ) return p;
    const char* const last = end - detail::FAST_NUMBER_READ;
    ends.seek(p);
    while (r < room) {
        if (ends.left() < ncols) {
            ends.fill(p, std::min(last, p + FieldEnds::STRETCH));
            if (ends.left() < ncols) return p;
        }
        const char* f = p;
        bool ok = true;
        const auto field = [&](std::size_t n) __attribute__((always_inline)) {
            const char* const e = ends.at(n);
            // The number ends where its field does, but for the "\r" of a
            // line that ends in "\r\n"; the row ends its line, and its
            // length, the "\r" counted, is checked as LineReader does.
            const char* stop = e;
            if (n + 1 < ncols) {
                ok &= *e == sep;
            } else {
                ok &= (*e == '\n') & (static_cast<std::size_t>(e - p) <= max_line);
                if (e != f && e[-1] == '\r') --stop;
            }
            float v = 0.0f;
            if constexpr (Offsets) {
                if (origins[n] != 0.0)
                    ok &= detail::scan_offset_f32(f, stop, origins[n], v) == stop;
                else if (!detail::read_short_field(f, stop, v))
                    ok &= detail::scan_f32_short(f, v) == stop;
            } else if (!detail::read_short_field(f, stop, v)) {
                ok &= detail::scan_f32_short(f, v) == stop;
            }
            if (float* const c = cols[n]) c[r] = v;
            f = e + 1;
        };
        if constexpr (Cols != 0) {
            static_assert(Cols <= 4);
            field(0);
            if constexpr (Cols > 1) field(1);
            if constexpr (Cols > 2) field(2);
            if constexpr (Cols > 3) field(3);
        } else {
            for (std::size_t n = 0; n < ncols; ++n) field(n);
        }
        if (!ok) return p;
        ends.take(ncols);
        ++no;
        ++r;
        p = f;
    }
    return p;
}

// read_plain_rows for any number of fields, the usual few unrolled.
template <bool Offsets>
const char* read_plain_rows_any(FieldEnds& ends, const char* p, const char* const end, char sep, std::size_t ncols,
                                std::size_t max_line, float* const* cols, std::size_t room, std::size_t& r,
                                std::size_t& no, const double* origins) {
    switch (ncols) {
        case 1:
            return read_plain_rows<1, Offsets>(ends, p, end, sep, ncols, max_line, cols, room, r, no, origins);
        case 2:
            return read_plain_rows<2, Offsets>(ends, p, end, sep, ncols, max_line, cols, room, r, no, origins);
        case 3:
            return read_plain_rows<3, Offsets>(ends, p, end, sep, ncols, max_line, cols, room, r, no, origins);
        case 4:
            return read_plain_rows<4, Offsets>(ends, p, end, sep, ncols, max_line, cols, room, r, no, origins);
        default:
            return read_plain_rows<0, Offsets>(ends, p, end, sep, ncols, max_line, cols, room, r, no, origins);
    }
}

// Writes a row read by the general reader to row `r` of the columns.
void put_row(const Row& row, std::size_t r, float* x, const detail::RowColumns& out) {
    if (x != nullptr) x[r] = row.x;
    for (std::size_t k = 0; k < out.ys.size(); ++k) out.ys[k][r] = row.ys[k];
}

template <bool Runs, bool Offsets>
detail::RowsRead read_rows_with(Schema& schema, char sep, std::string_view text, std::size_t max_line,
                                const detail::RowColumns& out) {
    detail::RowsRead res;
    const std::size_t ncols = schema.ncols;
    // A single-column row's x is its index, numbered by the caller.
    float* const x = ncols >= 2 ? out.x : nullptr;
    // The column of each field, null for one that is not kept (or the date,
    // whose seconds go to x).
    std::vector<float*> dst(ncols, nullptr);
    if (ncols >= 2) {
        if (!schema.date_x) dst[0] = x;
        for (std::size_t k = 0; k + 1 < ncols; ++k) dst[k + 1] = out.ys[k];
    } else if (ncols == 1) {
        dst[0] = out.ys[0];
    }
    float* const* const cols = dst.data();
    const std::vector<double> origins = field_origins(schema);
    const double* const org = origins.data();
    // A date row's x counts from the epoch, which the first data row fixes;
    // without one every row takes the general reader, which sets it.
    const bool fast = ncols > 0 && (!schema.date_x || schema.epoch.has_value());
    const double epoch = schema.epoch.value_or(0.0);
    const bool date_x = schema.date_x;
    Row row;
    row.ys.reserve(out.ys.size());

    const char* p = text.data();
    const char* const end = p + text.size();
    std::size_t no = 0;
    std::size_t r = 0;
    // Rows of a few plain numbers between one-byte separators are read with
    // their field ends found ahead; the loop below takes the line that stops
    // them, and they go on after it. A text whose lines keep stopping them
    // (padded or quoted fields, say) is left to the loop below.
    bool ahead = !Runs && fast && !date_x && ncols <= 32;
    std::optional<FieldEnds> ends;
    if (ahead) ends.emplace(sep);
    unsigned misses = 0;
    while (p < end) {
        if (ahead) {
            const std::size_t before = r;
            p = read_plain_rows_any<Offsets>(*ends, p, end, sep, ncols, max_line, cols, out.room, r, no, org);
            if (p == end) break;
            misses = r != before ? 0 : misses + 1;
            ahead = misses < 16;
        }
        ++no;
        const char* const line = p;
        if (*p == '\n') {  // a blank line
            ++p;
            continue;
        }
        if (fast && r < out.room) {
            double date = 0.0;
            const char* q = scan_row<Runs, Offsets>(
                p, end, sep, ncols, date_x, date,
                [&](std::size_t n, float v) {
                    if (float* const c = cols[n]) c[r] = v;
                },
                org);
            // The row must fill its line, which may end in "\r\n" or with the
            // text; its length, the "\r" counted, is checked as LineReader does.
            if (q != nullptr) {
                const bool crlf = q != end && *q == '\r' && end - q >= 2 && q[1] == '\n';
                const bool line_end = q == end || *q == '\n' || crlf;
                if (line_end && static_cast<std::size_t>(q - line) + (crlf ? 1 : 0) <= max_line) {
                    if (date_x && x != nullptr) x[r] = static_cast<float>(date - epoch);
                    ++r;
                    p = q == end ? end : q + (crlf ? 2 : 1);
                    continue;
                }
            }
        }
        // Any other line: as LineReader yields it, through the general reader
        // (the one-pass reader has refused it already, or has no room left).
        const auto* nl = static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)));
        std::string_view l(line, static_cast<std::size_t>((nl != nullptr ? nl : end) - line));
        p = nl != nullptr ? nl + 1 : end;
        if (l.size() <= max_line) {
            if (nl != nullptr && !l.empty() && l.back() == '\r') l.remove_suffix(1);
            if (vexlor_core::is_blank(l)) continue;
            if (detail::parse_row_general(schema, l, no, false, row)) {
                if (r == out.room) vexlor_core::fatal("table piece holds more rows than its text can");
                put_row(row, r++, x, out);
                continue;
            }
        }
        res.failed = true;
        res.bad_line = l;
        res.bad_no = no;
        break;
    }
    res.rows = r;
    return res;
}

}  // namespace

std::expected<void, std::string> Schema::parse_row_into(std::string_view line, std::size_t line_no,
                                                        bool first_row_without_header, Row& row) {
    const bool numeric_x = ncols >= 2 && !date_x;
    row.ys.clear();
    row.x = 0.0f;

    // Most rows are plain fields between one-byte delimiters: read those in
    // one pass.
    if (ncols > 0) {
        const char sep = plain_separator(delimiter);
        double t = 0.0;
        if (sep != 0) {
            // Each field's origin, on the stack for the usual few fields:
            // follow mode reads its rows one at a time.
            double few[16];
            std::vector<double> many;
            const double* origins = nullptr;
            if (has_origins()) {
                double* o = ncols <= std::size(few) ? few : (many.resize(ncols), many.data());
                for (std::size_t n = 0; n < ncols; ++n) o[n] = field_origin(n);
                origins = o;
            }
            if (fast_row(line, sep, ncols, numeric_x, date_x, row, t, origins)) {
                if (date_x) {
                    if (!epoch) epoch = std::floor(t / 86400.0) * 86400.0;
                    row.x = static_cast<float>(t - *epoch);
                } else if (ncols < 2) {
                    row.x = row_index(next_index++, x_origin);
                }
                return {};
            }
        }
    }
    // The general reader starts the row afresh.
    return detail::parse_row_general(*this, line, line_no, first_row_without_header, row);
}

std::expected<void, std::string> detail::parse_row_general(Schema& schema, std::string_view line, std::size_t line_no,
                                                           bool first_row_without_header, Row& row) {
    auto& [epoch, x_origin, value_origin, ncols, next_index, delimiter, date_x] = schema;
    enum class Fail : std::uint8_t { None, Date, Number };
    Fail fail = Fail::None;
    std::string_view bad;
    double t = 0.0;
    const bool numeric_x = ncols >= 2 && !date_x;
    row.ys.clear();
    row.x = 0.0f;

    // Read fields in order but report in the order count, date, numbers:
    // after the first bad field the rest are only counted.
    detail::FieldCursor cur(line, delimiter);
    std::size_t n = 0;
    for (std::string_view f; cur.next(f); ++n) {
        if (fail != Fail::None || n >= ncols) continue;
        if (n == 0 && date_x) {
            if (const auto v = detail::read_iso(f))
                t = *v;
            else
                fail = Fail::Date, bad = f;
            continue;
        }
        float v;
        if (!detail::parse_offset_f32(f, schema.field_origin(n), v)) {
            fail = Fail::Number, bad = f;
        } else if (n == 0 && numeric_x) {
            row.x = v;
        } else {
            row.ys.push_back(v);
        }
    }
    if (n != ncols) return std::unexpected(fmt::format("line {}: expected {} fields, found {}", line_no, ncols, n));
    if (fail == Fail::Date)
        return std::unexpected(fmt::format("line {}: {} is not an ISO-8601 date (mixed date and numeric x?)", line_no,
                                           vexlor_core::quote(bad)));
    if (date_x) {
        if (!epoch) epoch = std::floor(t / 86400.0) * 86400.0;
        row.x = static_cast<float>(t - *epoch);
    }
    if (fail == Fail::Number)
        return std::unexpected(fmt::format("line {}: {} is not a number{}", line_no, vexlor_core::quote(bad),
                                           first_row_without_header ? "; use -H if the first row is a header" : ""));
    if (ncols < 2) row.x = row_index(next_index++, schema.x_origin);
    return {};
}

std::expected<Row, std::string> Schema::parse_row(std::string_view line, std::size_t line_no,
                                                  bool first_row_without_header) {
    Row row;
    if (auto r = parse_row_into(line, line_no, first_row_without_header, row); !r)
        return std::unexpected(std::move(r.error()));
    return row;
}

detail::RowsRead detail::read_rows(Schema schema, std::string_view text, std::size_t max_line, const RowColumns& out) {
    const char sep = plain_separator(schema.delimiter);
    if (schema.has_origins()) {
        if (sep == ' ') return read_rows_with<true, true>(schema, sep, text, max_line, out);
        if (sep != 0) return read_rows_with<false, true>(schema, sep, text, max_line, out);
    } else {
        if (sep == ' ') return read_rows_with<true, false>(schema, sep, text, max_line, out);
        if (sep != 0) return read_rows_with<false, false>(schema, sep, text, max_line, out);
    }
    return read_rows_reference(std::move(schema), text, max_line, out);
}

detail::RowsRead detail::read_rows_reference(Schema schema, std::string_view text, std::size_t max_line,
                                             const RowColumns& out) {
    RowsRead res;
    float* const x = schema.ncols >= 2 ? out.x : nullptr;
    Row row;
    row.ys.reserve(out.ys.size());
    LineReader lines(text, max_line);
    std::string_view line;
    for (std::size_t no = 0; lines.next(line, no);) {
        if (line.size() > max_line || !schema.parse_row_into(line, no, false, row)) {
            res.failed = true;
            res.bad_line = line;
            res.bad_no = no;
            break;
        }
        if (res.rows == out.room) vexlor_core::fatal("table piece holds more rows than its text can");
        put_row(row, res.rows++, x, out);
    }
    return res;
}

}  // namespace vexlor::input
