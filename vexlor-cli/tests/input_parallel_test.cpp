// Tables parsed in pieces on several threads, and read a block at a time,
// must come out exactly as a parse of the whole text on one thread: the same
// columns bit for bit, the same schema, and the same first error. Lines longer
// than the limit are tried with limits low enough to meet them often.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "input/rows_detail.hpp"
#include "vexlor/input.hpp"
#include "vexlor_core/utf8.hpp"

namespace vexlor::input {
namespace {

using detail::ParseOptions;

// The columns as bit patterns, so that NaNs and signed zeros compare exactly.
std::vector<std::uint32_t> bits(const std::vector<float>& v) {
    std::vector<std::uint32_t> out;
    out.reserve(v.size());
    for (float f : v) out.push_back(std::bit_cast<std::uint32_t>(f));
    return out;
}

// The whole result as text-free values: the error, or every field of the table.
void expect_same(const std::expected<Table, std::string>& got, const std::expected<Table, std::string>& want) {
    ASSERT_EQ(got.has_value(), want.has_value()) << (got ? want.error() : got.error());
    if (!want) {
        EXPECT_EQ(got.error(), want.error());
        return;
    }
    EXPECT_EQ(bits(got->xs), bits(want->xs));
    EXPECT_EQ(got->x_origin, want->x_origin);
    EXPECT_EQ(got->y_origins, want->y_origins);
    ASSERT_EQ(got->ys.size(), want->ys.size());
    for (std::size_t k = 0; k < want->ys.size(); ++k) EXPECT_EQ(bits(got->ys[k]), bits(want->ys[k])) << "series " << k;
    EXPECT_EQ(got->names, want->names);
    EXPECT_EQ(got->x_epoch, want->x_epoch);
    EXPECT_EQ(got->schema.epoch, want->schema.epoch);
    EXPECT_EQ(got->schema.ncols, want->schema.ncols);
    EXPECT_EQ(got->schema.next_index, want->schema.next_index);
    EXPECT_EQ(got->schema.delimiter, want->schema.delimiter);
    EXPECT_EQ(got->schema.date_x, want->schema.date_x);
}

// A random table text with the troubles that piece and block boundaries can
// meet: CRLF, blank and whitespace-only lines (some with multi-byte spaces),
// multi-byte characters in names, fields and delimiters, no final line feed,
// dates, single columns, columns far from zero, and now and then one or two
// bad lines.
struct RandomTable {
    std::string text;
    std::optional<std::string> delimiter;
    bool header = false;
};

RandomTable random_table(std::mt19937& rng) {
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
    RandomTable t;
    enum Kind { Numeric, Single, Dates, Spaces, Broken, Tab, Far, KINDS };
    const int kind = pick(KINDS);
    std::string sep = ",";
    if (kind == Spaces) sep = chance(0.5) ? " " : "\t \xE3\x80\x80";  // U+3000 is white space too
    if (kind == Tab) sep = "\t";
    if (kind == Broken) {
        sep = "\xC2\xA6";  // U+00A6, two bytes
        t.delimiter = sep;
    }
    const int cols = kind == Single || (kind == Far && pick(4) == 0) ? 1 : 2 + pick(3);
    // Far: Unix seconds with fractions, or values in the billions.
    const double far_base = pick(2) == 0 ? 1797290000.0 : -5.0e9 - pick(1000);
    const int rows = pick(4) == 0 ? pick(5) : pick(400);
    const bool crlf = chance(0.5);
    const auto end_line = [&] { t.text += crlf && chance(0.8) ? "\r\n" : "\n"; };
    const auto number = [&]() -> std::string {
        switch (pick(8)) {
            case 0:
                return std::to_string(pick(1000));
            case 1:
                return "-0";
            case 2:
                return chance(0.5) ? "nan" : "-Inf";
            case 3:
                return "1e" + std::to_string(pick(90) - 45);
            default: {
                char buf[32];
                std::snprintf(buf, sizeof buf, "%.*g", 1 + pick(9),
                              std::uniform_real_distribution<double>(-1e4, 1e4)(rng));
                return buf;
            }
        }
    };
    const auto blank = [&] {
        switch (pick(4)) {
            case 0:
                break;
            case 1:
                t.text += "  \t";
                break;
            case 2:
                t.text += "\xC2\xA0";
                break;  // no-break space
            default:
                t.text += "\xE3\x80\x80";
                break;
        }
        end_line();
    };
    while (chance(0.2)) blank();
    if (chance(0.5)) {
        t.header = true;
        for (int c = 0; c < cols; ++c) {
            if (c) t.text += sep;
            t.text += c == 0 ? "time"
                             : "temp\xC2\xB0"
                               "C" +
                                   std::to_string(c);
        }
        end_line();
    }
    const int bad = chance(0.5) ? pick(rows + 1) : -1;
    const int bad2 = chance(0.3) ? pick(rows + 1) : -1;
    for (int r = 0; r < rows; ++r) {
        while (chance(0.05)) blank();
        if (r == bad || r == bad2) {
            switch (pick(4)) {
                case 0:
                    t.text += "oops";
                    break;
                case 1:
                    t.text += "1" + sep + "\xE2\x82\xAC";
                    break;  // a euro sign where a number goes
                case 2:
                    t.text += "7";
                    break;
                default:
                    t.text += "2024-13-01" + sep + "1" + sep + "2";
                    break;
            }
            end_line();
            continue;
        }
        for (int c = 0; c < cols; ++c) {
            if (c) t.text += sep;
            if (c == 0 && kind == Dates) {
                const int month = 1 + pick(12), day = 1 + pick(28), hour = pick(24), minute = pick(60),
                          second = pick(60);
                t.text += fmt::format("2024-{:02}-{:02}T{:02}:{:02}:{:02}Z", month, day, hour, minute, second);
            } else if (kind == Far && pick(10) != 0) {
                const double v = far_base + r * (pick(2) ? 0.001 : 1000.5) + pick(3000) / 1024.0;
                t.text += fmt::format("{:.{}f}", v, pick(12));
            } else {
                t.text += number();
            }
            if (kind != Spaces && chance(0.05)) t.text += "\xC2\xA0";  // trimmed from the field
        }
        if (r + 1 < rows || chance(0.7)) end_line();
    }
    return t;
}

ParseOptions sequential(std::size_t max_line_bytes = MAX_LINE_BYTES) {
    ParseOptions o;
    o.threads = 1;
    o.max_line_bytes = max_line_bytes;
    return o;
}

// The line limit of a random case: the real one half of the time, else one
// that the lines of a random table often pass.
std::size_t random_line_limit(std::mt19937& rng) { return rng() % 2 ? MAX_LINE_BYTES : 8 + rng() % 80; }

// Many small pieces on several threads, parallel even for tiny texts.
ParseOptions in_pieces(std::size_t piece_bytes, unsigned threads) {
    ParseOptions o;
    o.threads = threads;
    o.piece_bytes = piece_bytes;
    o.min_parallel_bytes = 0;
    return o;
}

TEST(ParseInPieces, MatchesTheSequentialParseOnRandomTables) {
    std::mt19937 rng(28), limits(29);
    const std::size_t piece_sizes[] = {1, 5, 64, 1000};
    for (int i = 0; i < 400; ++i) {
        const RandomTable t = random_table(rng);
        const std::size_t max_line = random_line_limit(limits);
        SCOPED_TRACE(testing::Message() << "table " << i << ", line limit " << max_line << ":\n" << t.text);
        const auto want = detail::parse_with(t.text, t.delimiter, t.header, sequential(max_line));
        for (std::size_t piece : piece_sizes) {
            SCOPED_TRACE(testing::Message() << "piece bytes " << piece);
            ParseOptions o = in_pieces(piece, static_cast<unsigned>(2 + rng() % 7));
            o.max_line_bytes = max_line;
            expect_same(detail::parse_with(t.text, t.delimiter, t.header, o), want);
        }
    }
}

// The one-pass row reader against the line-by-line one on whole random
// tables (header and first row included, which both meet as rows), with the
// schema of the table's first rows.
TEST(ParseInPieces, RowsReadAsLineByLineOnRandomTables) {
    std::mt19937 rng(31), limits(32);
    int compared = 0;
    for (int i = 0; i < 400; ++i) {
        const RandomTable t = random_table(rng);
        std::optional<Schema> schema;
        for (std::size_t cut = t.text.find('\n'); cut != std::string::npos && !schema;
             cut = t.text.find('\n', cut + 1)) {
            const auto head = detail::parse_with(t.text.substr(0, cut + 1), t.delimiter, t.header, sequential());
            if (head) schema = head->schema;
            if (!head && !head.error().starts_with("no data on input")) break;
        }
        if (!schema) continue;
        schema->next_index = 0;
        ++compared;
        const std::size_t max_line = random_line_limit(limits);
        SCOPED_TRACE(testing::Message() << "table " << i << ", line limit " << max_line << ":\n" << t.text);
        const std::size_t room = t.text.size() + 1;
        std::vector<float> cols[2][6];
        detail::RowsRead read[2];
        for (int k = 0; k < 2; ++k) {
            std::vector<float*> ys;
            for (std::size_t c = 0; c < 6; ++c) cols[k][c].assign(room, -1.0f);
            for (std::size_t c = 1; c < std::max<std::size_t>(schema->ncols, 2); ++c) ys.push_back(cols[k][c].data());
            const detail::RowColumns out{cols[k][0].data(), ys, room, {}};
            read[k] = k == 0 ? detail::read_rows(*schema, t.text, max_line, out)
                             : detail::read_rows_reference(*schema, t.text, max_line, out);
        }
        ASSERT_EQ(read[0].rows, read[1].rows);
        ASSERT_EQ(read[0].failed, read[1].failed);
        ASSERT_EQ(read[0].bad_no, read[1].bad_no);
        ASSERT_EQ(read[0].bad_line, read[1].bad_line);
        for (std::size_t c = 0; c < 6; ++c) {
            cols[0][c].resize(read[0].rows);
            cols[1][c].resize(read[1].rows);
            ASSERT_EQ(bits(cols[0][c]), bits(cols[1][c])) << "column " << c;
        }
    }
    EXPECT_GT(compared, 200);
}

// Dropping the x column changes nothing else: the series, the schema (the
// running index included) and every error are those of a table that keeps
// it, in one piece or many.
TEST(ParseInPieces, DroppingXKeepsEverythingElse) {
    std::mt19937 rng(33);
    for (int i = 0; i < 300; ++i) {
        const RandomTable t = random_table(rng);
        SCOPED_TRACE(testing::Message() << "table " << i << ":\n" << t.text);
        auto want = detail::parse_with(t.text, t.delimiter, t.header, sequential());
        if (want) want->xs.clear(), want->x_origin = 0.0;
        expect_same(detail::parse_with(t.text, t.delimiter, t.header, sequential(), XColumn::Drop), want);
        expect_same(detail::parse_with(t.text, t.delimiter, t.header, in_pieces(7, 4), XColumn::Drop), want);
    }
}

TEST(ParseInPieces, ReportsTheEarliestBadLine) {
    // The bad line of the first piece is found last when the later pieces
    // are short: the order of finishing must not matter.
    struct Case {
        const char* name;
        std::string text;
        std::string error;
    };
    std::string many;
    for (int i = 0; i < 200; ++i) many += "1,2\n";
    const Case cases[] = {
        {"first line of the data bad", "1,2\n" + std::string("x,1\n") + many + "y,2\n",
         "line 2: \"x\" is not a number"},
        {"bad field count late, bad number later", many + "1\n" + many + "z,1\n",
         "line 201: expected 2 fields, found 1"},
        {"CRLF lines and a blank run", "1,2\r\n\r\n \r\n" + many + "1,2,3\r\n", "line 204: expected 2 fields, found 3"},
        {"bad last line without a line feed", many + "1,\xE2\x82\xAC", "line 201: \"\u20AC\" is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto want = detail::parse_with(c.text, std::nullopt, false, sequential());
        ASSERT_FALSE(want.has_value());
        EXPECT_EQ(want.error(), c.error);
        for (std::size_t piece : {1u, 3u, 17u, 300u}) {
            SCOPED_TRACE(piece);
            expect_same(detail::parse_with(c.text, std::nullopt, false, in_pieces(piece, 8)), want);
        }
    }
}

TEST(ParseInPieces, KeepsTheRunningIndexAndTheDateEpoch) {
    std::string single, dates = "when,v\n";
    for (int i = 0; i < 500; ++i) {
        single += std::to_string(i * 3) + (i % 7 == 0 ? "\r\n\n" : "\n");
        dates += "2024-03-" + std::to_string(10 + i % 20) + "T00:00:0" + std::to_string(i % 10) + "," +
                 std::to_string(i) + "\n";
    }
    const auto s = detail::parse_with(single, std::nullopt, false, in_pieces(13, 4));
    ASSERT_TRUE(s.has_value()) << s.error();
    ASSERT_EQ(s->xs.size(), 500u);
    EXPECT_EQ(s->xs[499], 499.0f);
    EXPECT_EQ(s->ys[0][499], 1497.0f);
    EXPECT_EQ(s->schema.next_index, 500u);
    const auto d = detail::parse_with(dates, std::nullopt, true, in_pieces(13, 4));
    ASSERT_TRUE(d.has_value()) << d.error();
    EXPECT_EQ(d->x_epoch, 1710028800.0);    // 2024-03-10, the first row's day
    EXPECT_EQ(d->xs[21], 86400.0f + 1.0f);  // 2024-03-11T00:00:01
    EXPECT_EQ(d->names, (std::vector<std::optional<std::string>>{"v"}));
}

TEST(ParseInPieces, BlankLinesAfterAWideRowTakeNoRoom) {
    // Room for a row per line would be a gigabyte here.
    std::string text = "0";
    for (std::size_t k = 0; k < MAX_VALUE_COLUMNS; ++k) text += ",1";
    text += std::string(250'000, '\n') + "1";
    for (std::size_t k = 0; k < MAX_VALUE_COLUMNS; ++k) text += ",2";
    const auto t = detail::parse_with(text, std::nullopt, false, in_pieces(4096, 4));
    ASSERT_TRUE(t.has_value()) << t.error();
    EXPECT_EQ(t->xs, (std::vector<float>{0, 1}));
    EXPECT_EQ(t->ys.back(), (std::vector<float>{1, 2}));
}

TEST(ParseInPieces, DefaultOptionsMatchOnABigTable) {
    // Large enough for the default piece size and threshold.
    std::string text = "x,a,b\n";
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1e3, 1e3);
    while (text.size() < (3u << 20)) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%.7g,%.5g,%.9g%s", u(rng), u(rng), u(rng), rng() % 3 ? "\n" : "\r\n");
        text += buf;
    }
    expect_same(parse(text, std::nullopt, true), detail::parse_with(text, std::nullopt, true, sequential()));
    text.insert(text.size() - 10, "x");
    expect_same(parse(text, std::nullopt, true), detail::parse_with(text, std::nullopt, true, sequential()));
}

class LoadInBlocks : public testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vexlor-input-parallel-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string write(const std::string& bytes) {
        const std::string path = dir_ + "/t.csv";
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The reference: the whole file at once, up to where reading stops (a
    // line longer than `max_line` bytes before its line feed, once max_line
    // + 1 of its bytes are in); that text must be UTF-8 (a character cut at
    // the stop aside), then one parse on one thread.
    static std::expected<Table, std::string> whole(const std::string& path, const RandomTable& t,
                                                   std::size_t max_line = MAX_LINE_BYTES) {
        std::ifstream in(path, std::ios::binary);
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        bool stopped = false;
        for (std::size_t start = 0; start < text.size() && !stopped;) {
            const std::size_t nl = std::min(text.find('\n', start), text.size());
            if (nl - start > max_line) {
                text.resize(start + max_line + 1);
                stopped = true;
            }
            start = nl + 1;
        }
        const vexlor_core::Utf8Scan scan = vexlor_core::scan_utf8(text);
        if (scan.valid != text.size() && !(stopped && scan.truncated))
            return std::unexpected(path + ": stream did not contain valid UTF-8");
        return detail::parse_with(text, t.delimiter, t.header, sequential(max_line));
    }
    std::string dir_;
};

TEST_F(LoadInBlocks, MatchesReadingTheWholeFile) {
    std::mt19937 rng(2028), limits(2029);
    for (int i = 0; i < 200; ++i) {
        RandomTable t = random_table(rng);
        // Now and then a byte that is not UTF-8, before or after a bad line.
        if (!t.text.empty() && rng() % 5 == 0) t.text.insert(rng() % t.text.size(), rng() % 2 ? "\xFF" : "\xE2\x82");
        const std::size_t max_line = random_line_limit(limits);
        SCOPED_TRACE(testing::Message() << "table " << i << ", line limit " << max_line << ":\n" << t.text);
        const std::string path = write(t.text);
        const auto want = whole(path, t, max_line);
        for (std::size_t block : {8u, 33u, 256u, 4096u}) {
            SCOPED_TRACE(testing::Message() << "block bytes " << block);
            ParseOptions o = in_pieces(1 + rng() % 40, static_cast<unsigned>(1 + rng() % 6));
            o.block_bytes = block;
            o.max_line_bytes = max_line;
            expect_same(detail::load_with(path, t.delimiter, t.header, o), want);
        }
    }
}

TEST_F(LoadInBlocks, StopsAtTheFirstLineLongerThanTheLimit) {
    // With a limit of 10 bytes: the line's refusal, or the error that comes
    // before it; nothing past its 11th byte is read. "" for a table.
    struct Case {
        const char* name;
        std::string text;
        std::string error;  // "{path}" stands for the file's path
    };
    const std::string too_long = "longer than a table line may be (at most 10 bytes)";
    const std::string not_utf8 = "{path}: stream did not contain valid UTF-8";
    const Case cases[] = {
        {"the first line", "12345678901\n1,2\n", "line 1: " + too_long},
        {"a row of exactly the limit", "1,23456789\n3,4\n", ""},
        {"a carriage return counts", "1,2\n1,23456789\r\n", "line 2: " + too_long},
        {"within the limit with its carriage return", "1,2\n1,2345678\r\n", ""},
        {"blank lines are no exception", "1,2\n" + std::string(11, ' ') + "\n3,4\n", "line 2: " + too_long},
        {"an earlier table error stands", "1,2\nx,1\n\n" + std::string(40, '9') + "\n",
         "line 2: \"x\" is not a number"},
        {"a byte that is not UTF-8 before it wins", "1,2\n\xFF\n" + std::string(40, '9'), not_utf8},
        {"bytes past the limit are never read", "1,2\n3,4567890123\xFF\n", "line 2: " + too_long},
        {"a character cut at the limit", "1,2\n123456789\xE2\x82\xAC\n", "line 2: " + too_long},
        {"a character bad only past the limit", "1,2\n123456789\xE2\x82z\n", "line 2: " + too_long},
        {"a character bad before the limit", "1,2\n12345678\xE2z9\n", not_utf8},
        {"a last line without a line feed", "1,2\n" + std::string(1000, '5'), "line 2: " + too_long},
        {"a last line at the limit", "1,2\n3,45678901", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.text);
        std::string error = c.error;
        if (const auto at = error.find("{path}"); at != std::string::npos) error.replace(at, 6, path);
        const RandomTable t{c.text, std::nullopt, false};
        const auto want = whole(path, t, 10);
        EXPECT_EQ(want ? std::string() : want.error(), error);
        for (std::size_t block : {8u, 33u, 4096u})
            for (unsigned threads : {1u, 4u}) {
                SCOPED_TRACE(testing::Message() << "block bytes " << block << ", threads " << threads);
                ParseOptions o = in_pieces(3, threads);
                o.block_bytes = block;
                o.max_line_bytes = 10;
                expect_same(detail::load_with(path, std::nullopt, false, o), want);
            }
    }
}

TEST_F(LoadInBlocks, ReadingFailuresWinOverEarlierTableErrors) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> delimiter;
        bool not_utf8;
    };
    std::string rows;
    for (int i = 0; i < 300; ++i) rows += "1,2\n";
    const Case cases[] = {
        {"bad row, then a stray byte far later", "x,1\n" + rows + "\xFF\n", std::nullopt, true},
        {"bad delimiter text, then a cut character", rows + "\xE2\x82", "ab", true},
        {"a row wider than a chart, no UTF-8 fault",
         "\n\n1" +
             [] {
                 std::string s;
                 for (std::size_t i = 0; i <= MAX_VALUE_COLUMNS; ++i) s += ",1";
                 return s;
             }() +
             "\n" + rows,
         std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.text);
        ParseOptions o = in_pieces(7, 4);
        o.block_bytes = 64;
        const RandomTable t{c.text, c.delimiter, false};
        const auto got = detail::load_with(path, t.delimiter, false, o);
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error() == path + ": stream did not contain valid UTF-8", c.not_utf8) << got.error();
        expect_same(got, whole(path, t));
    }
}

}  // namespace
}  // namespace vexlor::input
