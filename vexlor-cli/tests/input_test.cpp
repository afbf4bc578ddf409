/*
 * Tests how delimited numeric text is parsed into a Table and loaded from files or standard input.
 * The parse tests run tables of cases that check column values, series names, the date epoch and
 * exact error messages. A loop of random inputs checks that the table's shape holds or that an
 * error message comes back. The Load fixture makes a temporary directory for each test and writes
 * input files into it. It can point descriptor 0 at a file, or at a pipe fed one read at a time,
 * so load reads standard input and UTF-8 checks are tested across read boundaries.
 */
#include "vexlor/input.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "vexlor_core/origin.hpp"

namespace vexlor::input {
namespace {

using Names = std::vector<std::optional<std::string>>;
// The expected value both for text that overflows a double, such as 1e400, and for text spelled
// Inf.
constexpr double INF = std::numeric_limits<double>::infinity();

// 2024-03-01T00:00:00Z and 2024-01-01T00:00:00Z in seconds since 1970.
constexpr double MAR_1_2024 = 1709251200.0;
// Used as expected x_epoch values: a date x column stores each value as seconds counted from such
// a midnight.
constexpr double JAN_1_2024 = 1704067200.0;

// The table's columns hold these values (NaN where NaN is expected), each
// stored as its offset from its column's origin.
void expect_columns(const Table& t, const std::vector<double>& xs, const std::vector<std::vector<double>>& ys) {
    // ASSERT rather than EXPECT, so a length mismatch ends the check before the indexed loop reads
    // past either vector.
    ASSERT_EQ(t.xs.size(), xs.size());
    // The expected value goes through the same offset_f32 conversion against the table's own
    // x_origin, so exact equality is correct here and no tolerance is needed; the streamed index
    // names the failing row.
    for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_EQ(t.xs[i], vexlor_core::offset_f32(xs[i], t.x_origin)) << i;
    ASSERT_EQ(t.ys.size(), ys.size());
    // Each y series has its own origin, so y_origins must have exactly one entry per series.
    ASSERT_EQ(t.y_origins.size(), ys.size());
    for (std::size_t k = 0; k < ys.size(); ++k) {
        ASSERT_EQ(t.ys[k].size(), ys[k].size());
        for (std::size_t i = 0; i < ys[k].size(); ++i) {
            // NaN never compares equal, so an expected NaN is checked only with std::isnan on the
            // stored value.
            if (std::isnan(ys[k][i]))
                EXPECT_TRUE(std::isnan(t.ys[k][i]));
            else
                EXPECT_EQ(t.ys[k][i], vexlor_core::offset_f32(ys[k][i], t.y_origins[k])) << k << "," << i;
        }
    }
}

// Each case runs parse with its delimiter and header flag, then checks the values, the names and
// the epoch on both the table and its schema.
TEST(Parse, ReadsTables) {
    struct Case {
        const char* name;
        std::string text;
        // Left empty, parse chooses the delimiter itself: the cases show a tab chosen over commas,
        // and whitespace used when neither comma nor tab appears.
        std::optional<std::string> delimiter;
        // When true, the first non-blank row supplies the series names and is not read as data.
        bool header;
        std::vector<double> xs;
        // One inner vector per y series, each as long as xs.
        std::vector<std::vector<double>> ys;
        // One entry per y series; nullopt means unnamed and is distinct from an empty-string name,
        // as the empty header field case shows.
        Names names;
        // Set only when the x column was read as dates.
        std::optional<double> epoch;
    };
    // Worked numbers: a timestamp a day and a half after the epoch midnight gives 1.5 × 86400 =
    // 129600. A time of 10:30 gives 10.5 × 3600 = 37800. A noon before 1970 floors its epoch to
    // -86400, leaving 12 × 3600 = 43200. A single column gets x = 0, 1, 2 from the row index.
    const Case cases[] = {
        {"header names the y series", "x,y\n1,2\n", {}, true, {1}, {{2}}, {"y"}, {}},
        {"no header leaves series unnamed", "1,2,3\n4,5,6", {}, false, {1, 4}, {{2, 5}, {3, 6}}, {{}, {}}, {}},
        {"single column is y against the row index", "5\n7\n9\n", {}, false, {0, 1, 2}, {{5, 7, 9}}, {{}}, {}},
        {"single column with header", "v\n5\n7\n", {}, true, {0, 1}, {{5, 7}}, {"v"}, {}},
        {"fields are trimmed", "1, 2 ,3", {}, false, {1}, {{2}, {3}}, {{}, {}}, {}},
        {"irregular whitespace with -d space", "1   2\t3", "space", false, {1}, {{2}, {3}}, {{}, {}}, {}},
        {"CRLF and blank lines", "1,2\r\n\r\n  \t\r\n3,4\r\n", {}, false, {1, 3}, {{2, 4}}, {{}}, {}},
        {"last line without line feed keeps its CR", "1,2\n3,4\r", {}, false, {1, 3}, {{2, 4}}, {{}}, {}},
        {"auto tab wins over comma", "t\ta,b\n1\t2", {}, true, {1}, {{2}}, {"a,b"}, {}},
        {"auto whitespace", "1 2", {}, false, {1}, {{2}}, {{}}, {}},
        {"-d tab word", "1\t2", "tab", false, {1}, {{2}}, {{}}, {}},
        {"-d backslash t", "1\t2", "\\t", false, {1}, {{2}}, {{}}, {}},
        {"-d real tab", "1\t2", "\t", false, {1}, {{2}}, {{}}, {}},
        {"-d space word", "1 \t 2", "space", false, {1}, {{2}}, {{}}, {}},
        {"-d single space", "1  2", " ", false, {1}, {{2}}, {{}}, {}},
        {"-d semicolon", "1;2.5", ";", false, {1}, {{2.5}}, {{}}, {}},
        {"-d multi-byte character",
         "1\xE2\x86\x92"
         "2",
         "\xE2\x86\x92",
         false,
         {1},
         {{2}},
         {{}},
         {}},
        {"header shorter than data", "t,a\n1,2,3", {}, true, {1}, {{2}, {3}}, {"a", {}}, {}},
        {"empty header field is a name", "t,,b\n1,2,3", {}, true, {1}, {{2}, {3}}, {"", "b"}, {}},
        {"dates count from the first UTC midnight",
         "2024-03-01,5\n2024-03-02T12:00:00Z,6",
         {},
         false,
         {0, 129600},
         {{5, 6}},
         {{}},
         MAR_1_2024},
        {"date with a space and time", "2024-01-01 10:30,1", {}, false, {37800}, {{1}}, {{}}, JAN_1_2024},
        {"earlier dates give negative x",
         "2024-03-02,1\n2024-03-01,2",
         {},
         false,
         {0, -86400},
         {{1, 2}},
         {{}},
         MAR_1_2024 + 86400},
        {"epoch floors before 1970", "1969-12-31T12:00,1", {}, false, {43200}, {{1}}, {{}}, -86400.0},
        {"2024 is a number", "2024,5", {}, false, {2024}, {{5}}, {{}}, {}},
        {"a lone date column is no date", "5\n6", {}, false, {0, 1}, {{5, 6}}, {{}}, {}},
        {"infinities and nan", "1e400,-Inf\n2,nan", {}, false, {INF, 2}, {{-INF, NAN}}, {{}}, {}},
        {"unicode whitespace trims and blank lines",
         "1\xC2\xA0,\xE3\x80\x80"
         "2\n\xC2\x85\xE2\x80\xA8\n3,4",
         {},
         false,
         {1, 3},
         {{2, 4}},
         {{}},
         {}},
        {"unicode whitespace separates",
         "1\xE3\x80\x80"
         "2\xC2\x85"
         "3",
         {},
         false,
         {1},
         {{2}, {3}},
         {{}, {}},
         {}},
    };
    for (const auto& c : cases) {
        // The assertions below are shared by every case, so the trace tags each failure with the
        // case name.
        SCOPED_TRACE(c.name);
        const auto t = parse(c.text, c.delimiter, c.header);
        // ASSERT, so a failed parse prints its message and *t is never dereferenced.
        ASSERT_TRUE(t.has_value()) << t.error();
        expect_columns(*t, c.xs, c.ys);
        EXPECT_EQ(t->names, c.names);
        EXPECT_EQ(t->x_epoch, c.epoch);
        // The epoch is reported both on the table and on its schema, and the two must agree.
        EXPECT_EQ(t->schema.epoch, c.epoch);
    }
}

// Every value is the nearest double to its text, at any magnitude and in
// any order: Unix seconds keep their milliseconds, a GPS fix its seventh
// decimal, a price its cents, whatever comes first; a date x counts whole
// seconds from its epoch; values past the f32 range stay finite here (the
// chart stores them as infinities).
TEST(Parse, ValuesAreTheNearestDoubles) {
    struct Case {
        const char* name;
        std::string text;
        // Keep treats the first column as x. The Drop case expects xs to be empty and every
        // remaining field to become a y series.
        XColumn x = XColumn::Keep;
        std::vector<double> xs;
        std::vector<std::vector<double>> ys;
    };
    // In the dates case the first row is 86399 s after its own midnight, which becomes the epoch;
    // the second row lies 365 days and one second after that midnight.
    const Case cases[] = {
        {"epoch milliseconds", "1797290000.125,1\n1797290000.126,2", {}, {1797290000.125, 1797290000.126}, {{1, 2}}},
        {"a stray 0 before epoch seconds", "0,1\n1700000000.01,2", {}, {0, 1700000000.01}, {{1, 2}}},
        {"a GPS track", "1,37.7749231\n2,37.7749232", {}, {1, 2}, {{37.7749231, 37.7749232}}},
        {"cents", "1,101234.55\n2,101234.56", {}, {1, 2}, {{101234.55, 101234.56}}},
        {"a large first value leaves the small ones", "0 2100000000\n5 1", {}, {0, 5}, {{2100000000, 1}}},
        {"dates to the second", "2024-03-01T23:59:59,1\n2025-03-01T00:00:01,2", {}, {86399, 365 * 86400 + 1}, {{1, 2}}},
        {"a single column counts its rows", "1797290000\n1797290001.5", {}, {0, 1}, {{1797290000, 1797290001.5}}},
        {"past the f32 range", "1e39,-3e38", {}, {1e39}, {{-3e38}}},
        {"a dropped x", "1797290000,1797290304.25\n", XColumn::Drop, {}, {{1797290304.25}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No delimiter and no header, so detection and number parsing run unaided on every case.
        const auto t = parse(c.text, std::nullopt, false, c.x);
        ASSERT_TRUE(t.has_value()) << t.error();
        expect_columns(*t, c.xs, c.ys);
    }
    // A message about a later row names that row and its own text.
    const auto bad = parse("1797290000,1\n1797290001,x\n", std::nullopt, false);
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error(), "line 2: \"x\" is not a number");
}

TEST(Parse, ReportsErrorsWithLineNumbers) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> delimiter;
        bool header;
        std::string message;
    };
    // The cases append this only when the failing row is the first data row and the header flag is
    // off.
    const std::string hint = "; use -H if the first row is a header";
    const std::string bad_delim = " (use a single character, \"tab\", or \"space\")";
    // The cases fix an order of checks. No data is reported before a bad delimiter, and a bad
    // delimiter before a header-only input. A field count is checked before values, and a date
    // error before value errors. Line numbers count blank and CRLF lines as physical lines.
    const Case cases[] = {
        {"empty input", "", {}, false, "no data on input"},
        {"only blank lines", "\n  \r\n\t\n", {}, false, "no data on input"},
        {"no data beats a bad delimiter", "", "ab", false, "no data on input"},
        {"only a header", "x,y\n\n", {}, true, "no data on input (only a header row)"},
        {"bad delimiter before header check", "x,y\n", "ab", true, "unrecognized delimiter \"ab\"" + bad_delim},
        {"empty delimiter", "1", "", false, "unrecognized delimiter \"\"" + bad_delim},
        {"words are case-sensitive", "1", "TAB", false, "unrecognized delimiter \"TAB\"" + bad_delim},
        {"delimiter quoted with escapes", "1", "\"\\\n", false, "unrecognized delimiter \"\\\"\\\\\\n\"" + bad_delim},
        {"header row without -H", "x,y\n1,2", {}, false, "line 1: \"x\" is not a number" + hint},
        {"hint only on the first data row", "1,2\n3,abc", {}, false, "line 2: \"abc\" is not a number"},
        {"no hint with a header", "a,b\n1,x", {}, true, "line 2: \"x\" is not a number"},
        {"auto tab splits at tabs only", "1   2\t3", {}, false, "line 1: \"1   2\" is not a number" + hint},
        {"empty field", "1,,2", {}, false, "line 1: \"\" is not a number" + hint},
        {"field count with blank lines counted", "1,2\n\n1,2,3", {}, false, "line 3: expected 2 fields, found 3"},
        {"count is checked before values", "1,2\nx", {}, false, "line 2: expected 2 fields, found 1"},
        {"CRLF line numbers", "1,2\r\n\r\n   \r\n5,x\r\n", {}, false, "line 4: \"x\" is not a number"},
        {"numeric x after dates",
         "2024-03-01,5\n7,8",
         {},
         false,
         "line 2: \"7\" is not an ISO-8601 date (mixed date and numeric x?)"},
        {"date error comes before value errors",
         "2024-03-01,5\nx,y",
         {},
         false,
         "line 2: \"x\" is not an ISO-8601 date (mixed date and numeric x?)"},
        {"offsets are no dates",
         "2024-01-01T10:30:00+01:00,1",
         {},
         false,
         "line 1: \"2024-01-01T10:30:00+01:00\" is not a number" + hint},
        {"hour 24 is no date", "2024-01-01T24:00,1", {}, false, "line 1: \"2024-01-01T24:00\" is not a number" + hint},
        {"quotes and controls are escaped",
         "1,\"a\x01\"",
         {},
         false,
         "line 1: \"\\\"a\\u{1}\\\"\" is not a number" + hint},
        {"hex refused", "1,0x10", {}, false, "line 1: \"0x10\" is not a number" + hint},
        {"nan payload refused", "1,nan(1)", {}, false, "line 1: \"nan(1)\" is not a number" + hint},
        {"thousands separator refused", "1\t1,000", {}, false, "line 1: \"1,000\" is not a number" + hint},
        {"inner space refused", "1,1 000", {}, false, "line 1: \"1 000\" is not a number" + hint},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto t = parse(c.text, c.delimiter, c.header);
        ASSERT_FALSE(t.has_value());
        // The whole message is compared, so the wording, the quoting and the escapes of control
        // characters all count.
        EXPECT_EQ(t.error(), c.message);
    }
}

// Any bytes give a table or a message, and a table keeps its invariants.
TEST(Parse, SurvivesRandomBytes) {
    // Digits, separators, line ends, letters found in number and date spellings, a quote, and a
    // few high bytes that are not valid UTF-8 on their own.
    const std::string alphabet = "0123456789,.;\t \r\n-+eEinfaZT:x\"\xC2\xA0\xE3\x80\xFF";
    // A fixed seed makes every run produce the same 20000 inputs, so a failure can be reproduced.
    std::mt19937 rng(7);
    // Lengths from 0 to 80, so empty input is among the cases.
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1), len(0, 80);
    // Cycled by n % 4: automatic, comma, the space word, and a one-byte non-ASCII delimiter.
    const std::optional<std::string> delims[] = {{}, ",", "space", "\xFF"};
    for (int n = 0; n < 20000; ++n) {
        std::string text;
        for (std::size_t i = len(rng); i > 0; --i) text += alphabet[pick(rng)];
        // The header flag is on for every third input.
        const auto t = parse(text, delims[n % 4], n % 3 == 0);
        if (!t) {
            // A rejected input must still come with a non-empty message.
            EXPECT_FALSE(t.error().empty());
            continue;
        }
        ASSERT_EQ(t->ys.size(), t->names.size());
        // With two or more columns the first is x and the rest are y series, giving ncols - 1
        // series; otherwise there is exactly one series against the row index.
        ASSERT_EQ(t->ys.size(), t->schema.ncols >= 2 ? t->schema.ncols - 1 : 1);
        // Every series has one value per x.
        for (const auto& s : t->ys) ASSERT_EQ(s.size(), t->xs.size());
    }
}

// ---- load ----------------------------------------------------------------------

class Load : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so after the call tmpl holds the created
        // directory's path.
        char tmpl[] = "/tmp/vexlor-input-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    // Deletes the directory together with every file that write put in it.
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = dir_ + "/" + name;
        // Binary mode keeps CR and invalid UTF-8 bytes as written. The temporary stream closes at
        // the end of this statement, so the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Runs `load` on standard input that holds `bytes`.
    std::expected<Table, std::string> load_stdin(const std::string& bytes, const std::optional<std::string>& path) {
        const std::string file = write("stdin", bytes);
        // Keeps the real standard input so it can be put back after load.
        const int saved = ::dup(0);
        FILE* f = std::fopen(file.c_str(), "rb");
        ::dup2(::fileno(f), 0);
        // The path is nullopt or "-", both of which make load read standard input.
        auto t = load(path, std::nullopt, false);
        ::dup2(saved, 0);
        ::close(saved);
        // Closes the file's own descriptor; descriptor 0 already points back at the saved one.
        std::fclose(f);
        return t;
    }
    // Runs `load` on standard input that is a pipe receiving `pieces` one
    // read at a time: each piece is written only once the previous one has
    // been read, so every piece boundary is the end of one read.
    std::expected<Table, std::string> load_pieces(const std::vector<std::string>& pieces) {
        ::signal(SIGPIPE, SIG_IGN);  // a reader that stops early fails the write instead
        // fds[0] is the read end and fds[1] the write end.
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        // Writing happens on a second thread because load blocks on the main thread until the pipe
        // is closed.
        std::thread writer([&] {
            const auto reader_gone = [&] {
                pollfd p{fds[1], 0, 0};
                // A 1 ms poll of the write end: POLLERR there means the read end is closed, so
                // waiting for the queue to drain would never end.
                return ::poll(&p, 1, 1) > 0 && (p.revents & POLLERR) != 0;
            };
            for (const auto& piece : pieces) {
                int queued = 0;
                // FIONREAD reports the bytes still unread. The loop waits until it is zero, which
                // is what makes each piece arrive as a separate read.
                while (::ioctl(fds[1], FIONREAD, &queued) == 0 && queued > 0)
                    if (reader_gone()) break;
                // A short or failed write (EPIPE, since SIGPIPE is ignored) means the reader has
                // stopped, so the remaining pieces are dropped.
                if (::write(fds[1], piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) break;
            }
            ::close(fds[1]);
        });
        const int saved = ::dup(0);
        ::dup2(fds[0], 0);
        // Reads until the writer closes its end or load stops early.
        auto t = load(std::nullopt, std::nullopt, false);
        ::dup2(saved, 0);
        ::close(saved);
        ::close(fds[0]);
        // The read end is closed by now, so a writer still waiting sees POLLERR or a failed write
        // and exits, and join cannot hang.
        writer.join();
        return t;
    }
    std::string dir_;
};

// A file with a header, then standard input twice: once with no path and once with the path "-".
TEST_F(Load, ReadsFilesAndStdin) {
    const auto t = load(write("a.csv", "x,y\n1,2\n"), std::nullopt, true);
    ASSERT_TRUE(t.has_value()) << t.error();
    EXPECT_EQ(t->names, Names{"y"});
    for (const std::optional<std::string>& p : {std::optional<std::string>{}, std::optional<std::string>{"-"}}) {
        const auto s = load_stdin("4\n5\n", p);
        ASSERT_TRUE(s.has_value()) << s.error();
        ASSERT_EQ(s->ys[0].size(), 2u);
        // y(series, row) returns the original value, not the stored offset.
        EXPECT_EQ(s->y(0, 0), 4.0);
        EXPECT_EQ(s->y(0, 1), 5.0);
    }
}

// The message begins with the path exactly as passed in, followed by the system's text and errno.
TEST_F(Load, ReportsReadErrorsWithThePathAsGiven) {
    const std::string missing = dir_ + "/missing.csv";
    EXPECT_EQ(load(missing, std::nullopt, false).error(), missing + ": No such file or directory (os error 2)");
    EXPECT_EQ(load(dir_, std::nullopt, false).error(), dir_ + ": Is a directory (os error 21)");
    const std::string bad = write("bad.csv", "1,2\n\xFF\n");
    // One invalid byte anywhere fails the whole load with the UTF-8 message, even after a valid
    // data line.
    EXPECT_EQ(load(bad, std::nullopt, false).error(), bad + ": stream did not contain valid UTF-8");
    // Standard input is labelled "stdin" in the message; here the input ends partway through a
    // multi-byte sequence.
    EXPECT_EQ(load_stdin("1\n\xC3", std::nullopt).error(), "stdin: stream did not contain valid UTF-8");
    // Errors of the table itself come through unchanged.
    EXPECT_EQ(load(write("blank.csv", "\n\n"), std::nullopt, false).error(), "no data on input");
}

TEST_F(Load, AcceptsOnlyWellFormedUtf8) {
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
    };
    // Only the UTF-8 message counts as failure here: a well-formed input that gets some other
    // table error still passes. The long case puts a multi-byte character after 100 ASCII bytes.
    const Case cases[] = {
        {"two-byte", "1\n\xC3\xA9 2", true},  // well-formed; the table error is not a UTF-8 error
        {"three and four bytes in a header", "\xE2\x82\xAC,\xF0\x9F\x98\x80\n1,2", true},
        {"long ASCII run then multi-byte",
         std::string(100, '1') + "\n\xE2\x82\xAC"
                                 ",1\n1,2",
         true},
        {"overlong NUL", "1\n\xC0\x80", false},
        {"surrogate", "1\n\xED\xA0\x80", false},
        {"above U+10FFFF", "1\n\xF4\x90\x80\x80", false},
        {"truncated at the end", "1\n\xE2\x82", false},
        {"stray continuation", "1\n\x80", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write("u.csv", c.bytes);
        const auto t = load(path, std::nullopt, true);
        // Success and every other error count alike as well-formed input.
        const bool utf8_error = !t && t.error() == path + ": stream did not contain valid UTF-8";
        EXPECT_EQ(utf8_error, !c.ok);
    }
}

TEST_F(Load, ChecksUtf8AcrossReads) {
    // A character cut by the end of one read is whole with the next; a bad
    // byte ends the read at once. Expected: the error, or "" for a table.
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::string error;
    };
    const std::string hint = "; use -H if the first row is a header";
    const std::string not_utf8 = "stdin: stream did not contain valid UTF-8";
    // In the first two cases the characters rejoin across reads, so the message quotes the whole
    // character as the field's text.
    const Case cases[] = {
        {"three-byte character over two reads", {"1,\xE2", "\x82\xAC\n"}, "line 1: \"\u20AC\" is not a number" + hint},
        {"four-byte character over three reads",
         {"\xF0\x9F", "\x98", "\x80\n1\n"},
         "line 1: \"\U0001F600\" is not a number" + hint},
        {"cut at the end of the input", {"1\n", "\xE2\x82"}, not_utf8},
        {"bad second byte in the next read", {"1\n\xE2", "z\n"}, not_utf8},
        {"valid in many reads", {"1", ",2\n", "3,4\n"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto t = load_pieces(c.pieces);
        EXPECT_EQ(t ? std::string() : t.error(), c.error);
    }
}

}  // namespace
}  // namespace vexlor::input
