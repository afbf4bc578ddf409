#include "vexlor/rows.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../support/decimal_cases.hpp"
#include "input/rows_detail.hpp"
#include "vexlor/input.hpp"

namespace vexlor::input {
namespace {

TEST(ParseRow, FollowModeKeepsTheSchema) {
    auto t = parse("2024-03-01,1", std::nullopt, false);
    ASSERT_TRUE(t.has_value());
    Schema& s = t->schema;
    const auto r = s.parse_row("2024-03-01T00:00:10,2", 7, false);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->x, 10.0);
    EXPECT_EQ(r->ys, std::vector<double>{2.0});
    const auto bad = s.parse_row("2024-03-01,x", 8, false);
    EXPECT_EQ(bad.error(), "line 8: \"x\" is not a number");

    auto single = parse("5\n6", std::nullopt, false);
    ASSERT_TRUE(single.has_value());
    EXPECT_EQ(single->schema.parse_row("7", 3, false)->x, 2.0);
    EXPECT_EQ(single->schema.next_index, 3u);
    EXPECT_FALSE(single->schema.parse_row("x", 4, false).has_value());
    EXPECT_EQ(single->schema.next_index, 3u);  // a failed row takes no index
}

// The one-pass reader of plain numeric rows agrees with the general reader
// on rows that are nearly plain: stray spaces, empty fields, signs, words,
// exponents, wrong counts.
TEST(ParseRow, FastPathMatchesTheGeneralReader) {
    const std::string alphabet = "0123456789012345.,,, \t\t-+eEinfx;|\rTZ:-";
    const Delimiter delims[] = {Delimiter::character(','), Delimiter::whitespace(), Delimiter::character('\t'),
                                Delimiter::character(';'), Delimiter::character('|')};
    std::mt19937 rng(11);
    for (int n = 0; n < 100000; ++n) {
        std::string line;
        const bool dated = n % 3 == 0;
        if (dated) line = n % 2 ? "2024-03-0" : "1969-12-31T23:5";
        for (int k = static_cast<int>(rng() % 16); k > 0; --k) line += alphabet[rng() % alphabet.size()];
        Schema fast;
        fast.date_x = dated && n % 4 != 0;
        if (n % 8 == 3) fast.epoch = 86400.0;
        fast.delimiter = delims[static_cast<std::size_t>(n) % 5];
        fast.ncols = (fast.date_x ? 2 : 1) + static_cast<std::size_t>(n / 5) % 3;
        fast.next_index = 5;
        Schema general = fast;
        Row a, b;
        const auto ra = fast.parse_row_into(line, 3, n % 2 == 0, a);
        const auto rb = detail::parse_row_general(general, line, 3, n % 2 == 0, b);
        SCOPED_TRACE(line);
        ASSERT_EQ(ra.has_value(), rb.has_value());
        if (!ra) {
            ASSERT_EQ(ra.error(), rb.error());
            continue;
        }
        ASSERT_EQ(std::memcmp(&a.x, &b.x, sizeof(double)), 0);
        ASSERT_EQ(a.ys.size(), b.ys.size());
        for (std::size_t i = 0; i < a.ys.size(); ++i) {
            if (std::isnan(a.ys[i])) {
                ASSERT_TRUE(std::isnan(b.ys[i]));
            } else {
                ASSERT_EQ(std::memcmp(&a.ys[i], &b.ys[i], sizeof(double)), 0);
            }
        }
        ASSERT_EQ(fast.next_index, general.next_index);
        ASSERT_EQ(fast.epoch, general.epoch);
    }
}

// Reads `text` with read_rows and with read_rows_reference into columns of
// its own each (with an x column or without), each column counting from an
// origin of its own (0, or far from the values: `far`), and expects the same
// rows, the same bits in every column and the same first bad line.
void expect_same_rows(const Schema& schema, const std::string& text, std::size_t max_line, bool keep_x, bool far) {
    const std::size_t room = text.size() + 1;
    const std::size_t nseries = schema.ncols >= 2 ? schema.ncols - 1 : 1;
    std::vector<double> origins(1 + nseries, 0.0);
    if (far)
        for (std::size_t c = 0; c < origins.size(); ++c)
            origins[c] = c % 2 ? 1797290000.0 : -0.3125 * static_cast<double>(c);
    std::vector<float> x[2] = {std::vector<float>(room, -1.0f), std::vector<float>(room, -1.0f)};
    std::vector<std::vector<float>> ys[2];
    std::vector<float*> ptrs[2];
    detail::RowsRead read[2];
    for (int k = 0; k < 2; ++k) {
        ys[k].assign(nseries, std::vector<float>(room, -1.0f));
        for (auto& col : ys[k]) ptrs[k].push_back(col.data());
        const detail::RowColumns out{keep_x ? x[k].data() : nullptr, ptrs[k], room, origins};
        read[k] = k == 0 ? detail::read_rows(schema, text, max_line, out)
                         : detail::read_rows_reference(schema, text, max_line, out);
    }
    ASSERT_EQ(read[0].rows, read[1].rows);
    ASSERT_EQ(read[0].failed, read[1].failed);
    ASSERT_EQ(read[0].bad_no, read[1].bad_no);
    ASSERT_EQ(read[0].bad_line, read[1].bad_line);
    const auto bits = [](const std::vector<float>& v, std::size_t rows) {
        std::vector<std::uint32_t> b(rows);
        if (rows != 0) std::memcpy(b.data(), v.data(), rows * sizeof(float));
        return b;
    };
    ASSERT_EQ(bits(x[0], read[0].rows), bits(x[1], read[1].rows));
    for (std::size_t k = 0; k < ys[0].size(); ++k)
        ASSERT_EQ(bits(ys[0][k], read[0].rows), bits(ys[1][k], read[1].rows));
}

// The one-pass reader of a run of rows against reading it line by line:
// random runs of plain rows mixed with blank lines, "\r\n" endings, stray
// spaces, wrong counts, bad fields and long lines give the same rows, the
// same columns and the same first bad line.
TEST(ReadRows, MatchesReadingLineByLine) {
    const std::string plain[] = {"12", "-3.5", "0.000125", "1e3", "+7", "98765.4321", "-0", "inf", "nan", "1.5E-2"};
    const std::string odd[] = {"",
                               " ",
                               "\r",
                               "x",
                               "1 ",
                               " 2",
                               "1e",
                               ".",
                               "--1",
                               "1,,2",
                               "2024-03-01",
                               "\xC2\xA0"
                               "5"};
    const Delimiter delims[] = {Delimiter::character(','), Delimiter::whitespace(),   Delimiter::character('\t'),
                                Delimiter::character(';'), Delimiter::character('|'), Delimiter::character(':')};
    const char seps[] = {',', ' ', '\t', ';', '|', ':'};
    std::mt19937 rng(17);
    for (int n = 0; n < 3000; ++n) {
        SCOPED_TRACE(n);
        Schema schema;
        const std::size_t d = static_cast<std::size_t>(n) % std::size(delims);
        schema.delimiter = delims[d];
        schema.date_x = n % 5 == 0;
        schema.ncols = (schema.date_x ? 2 : 1) + static_cast<std::size_t>(rng() % 3);
        if (schema.date_x && n % 10 != 5) schema.epoch = 1709251200.0;
        schema.next_index = 4;
        std::string text;
        for (int line = static_cast<int>(rng() % 40); line > 0; --line) {
            const unsigned kind = rng() % 16;
            if (kind == 0) {
                text += odd[rng() % std::size(odd)];
            } else {
                for (std::size_t f = 0; f < schema.ncols + (kind == 1 ? 1 : 0); ++f) {
                    if (f > 0) text += seps[d];
                    if (f == 0 && schema.date_x)
                        text += rng() % 2 ? "2024-03-02" : "2024-03-01T10:20:30";
                    else
                        text += kind == 2 && rng() % 2 ? odd[rng() % std::size(odd)] : plain[rng() % std::size(plain)];
                }
            }
            if (kind == 3) text += "   ";
            if (line > 1 || rng() % 2) text += kind == 4 ? "\r\n" : "\n";
        }
        const std::size_t max_line = n % 7 == 0 ? 12 : MAX_LINE_BYTES;
        SCOPED_TRACE(text);
        expect_same_rows(schema, text, max_line, n % 3 != 0, n % 2 == 0);
        if (HasFatalFailure()) return;
    }
}

// The same on long tables: plain rows of the numbers tables hold and of
// hard numbers, with
// every few rows a line the fast readers refuse (quoted or padded fields,
// empty fields, too many or too few fields, rows split over two lines,
// blank lines, "\r\n" and stray "\r", bad UTF-8, a line over the limit),
// near the text's end too, with and without a last line feed.
TEST(ReadRows, MatchesReadingLineByLineOnLongTables) {
    const std::string odd[] = {"\"1.5\"",
                               " 2",
                               "3 ",
                               "",
                               "\t4",
                               "1e",
                               "--1",
                               "\r",
                               "\xff\xfe",
                               "\xC2\xA0"
                               "5",
                               "0x10",
                               "1..2",
                               "inf",
                               "NaN",
                               "1,5",
                               "\"a,b\"",
                               "9\n9",
                               "\r\n"};
    const Delimiter delims[] = {Delimiter::character(','), Delimiter::character('\t'), Delimiter::character(';'),
                                Delimiter::character('|')};
    const char seps[] = {',', '\t', ';', '|'};
    vexlor::testing::DecimalCases hard(23);
    std::mt19937 rng(29);
    for (int n = 0; n < 400; ++n) {
        SCOPED_TRACE(n);
        Schema schema;
        const std::size_t d = static_cast<std::size_t>(n) % std::size(delims);
        schema.delimiter = delims[d];
        schema.ncols = 1 + static_cast<std::size_t>(rng() % 5);
        schema.next_index = 4;
        // Seldom odd lines in some tables, often in others.
        const unsigned odd_every = n % 2 == 0 ? 200 : 8;
        std::string text;
        for (int line = 1 + static_cast<int>(rng() % 300); line > 0; --line) {
            const bool odd_line = rng() % odd_every == 0;
            const std::size_t row_start = text.size();
            std::size_t fields = schema.ncols;
            if (odd_line && rng() % 4 == 0) fields = rng() % 2 ? fields + 1 : fields - 1;
            for (std::size_t f = 0; f < fields; ++f) {
                if (f > 0) text += seps[d];
                if (odd_line && rng() % 2 == 0)
                    text += odd[rng() % std::size(odd)];
                else if (rng() % 4 == 0)
                    text += hard.next();
                else
                    text +=
                        fmt::format("{:.{}g}", std::uniform_real_distribution<double>(-1e4, 1e4)(rng), 1 + rng() % 9);
            }
            // A row split in two: a line feed in place of its last separator.
            if (const std::size_t cut = text.rfind(seps[d]);
                odd_line && rng() % 3 == 0 && cut != std::string::npos && cut >= row_start)
                text[cut] = '\n';
            if (odd_line && rng() % 8 == 0) text += "\n";
            if (line > 1 || n % 3 != 0) text += rng() % 6 == 0 ? "\r\n" : "\n";
        }
        const std::size_t max_line = n % 5 == 0 ? 24 : MAX_LINE_BYTES;
        expect_same_rows(schema, text, max_line, n % 7 != 0, n % 2 == 1);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace vexlor::input
