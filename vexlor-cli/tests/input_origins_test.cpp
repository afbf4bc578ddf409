// The origins a table's columns count from are chosen from a sample of the
// rows before any value is stored: for realistic tables they must be the
// origins the whole column gives, whether the text is in memory, a file read
// by position or a stream read a block at a time, and every value must be
// stored as its offset from them.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "vexlor/input.hpp"
#include "vexlor_core/origin.hpp"

namespace vexlor::input {
namespace {

using detail::ParseOptions;

// The columns of a comma-separated text of numbers, read by strtod: the
// oracle, sharing nothing with the table reader. A first line that does not
// start with a digit or sign is a header.
std::vector<std::vector<double>> columns_of(const std::string& text) {
    std::vector<std::vector<double>> cols;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || !(std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-')) continue;
        std::size_t c = 0;
        for (const char* p = line.c_str();; ++c) {
            char* stop = nullptr;
            const double v = std::strtod(p, &stop);
            if (cols.size() <= c) cols.emplace_back();
            cols[c].push_back(v);
            if (*stop != ',') break;
            p = stop + 1;
        }
    }
    return cols;
}

struct Realistic {
    const char* name;
    std::string text;
    bool header;
};

// Tables of about 1.5 MB as they come from the field.
std::vector<Realistic> realistic_tables() {
    std::mt19937_64 rng(54);
    std::normal_distribution<double> walk(0.0, 1.0);
    std::uniform_real_distribution<double> jitter(0.0, 0.001);
    std::vector<Realistic> out;
    {
        std::string t;
        for (int i = 0; i < 60000; ++i)
            t += fmt::format("{:.3f},{:.4f}\n", 1718000000.0 + i * 0.5 + jitter(rng), 20.0 + 5.0 * std::sin(i / 500.0));
        out.push_back({"epoch seconds and a smooth reading", std::move(t), false});
    }
    {
        std::string t = "time,lat,lon\r\n";
        double lat = 37.7749231, lon = -122.4194155;
        for (int i = 0; i < 40000; ++i) {
            lat += 1e-7 * walk(rng), lon += 1e-7 * walk(rng);
            t += fmt::format("{},{:.7f},{:.7f}\r\n", 1718000000 + i, lat, lon);
        }
        out.push_back({"an RTK track in degrees, with a header and CRLF", std::move(t), true});
    }
    {
        std::string t = "0,0\n";
        for (int i = 0; i < 60000; ++i)
            t += fmt::format("{:.2f},{:.3f}\n", 1797290000.0 + i * 0.01, 1797290000.0 + std::cos(i / 300.0));
        out.push_back({"a stray first row before epoch values", std::move(t), false});
    }
    {
        std::string t;
        double cents = 9999000.0;  // the price crosses 100000.00: rows of two lengths
        for (int i = 0; i < 70000; ++i) {
            cents += std::round(3.0 * walk(rng));
            t += fmt::format("{},{:.2f}\n", i, cents / 100.0);
        }
        out.push_back({"prices in cents", std::move(t), false});
    }
    return out;
}

// Expects each column's origin to be what the whole column gives, and every
// value to be stored as its offset from it.
void expect_whole_column_origins(const Table& t, const std::vector<std::vector<double>>& cols) {
    ASSERT_EQ(cols.size(), t.ys.size() + 1);
    EXPECT_EQ(t.x_origin, vexlor_core::choose_origin(cols[0]));
    ASSERT_EQ(t.xs.size(), cols[0].size());
    for (std::size_t i = 0; i < t.xs.size(); ++i)
        ASSERT_EQ(t.xs[i], vexlor_core::offset_f32(cols[0][i], t.x_origin)) << "x " << i;
    for (std::size_t k = 0; k < t.ys.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "series " << k);
        EXPECT_EQ(t.y_origins[k], vexlor_core::choose_origin(cols[k + 1]));
        ASSERT_EQ(t.ys[k].size(), cols[k + 1].size());
        for (std::size_t i = 0; i < t.ys[k].size(); ++i)
            ASSERT_EQ(t.ys[k][i], vexlor_core::offset_f32(cols[k + 1][i], t.y_origins[k])) << i;
    }
}

class ColumnOrigins : public testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vexlor-input-origins-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string file_of(const std::string& text) {
        const std::string path = dir_ + "/t.csv";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // `load_with` of a named pipe that another thread writes `text` into.
    std::expected<Table, std::string> load_stream(const std::string& text, bool header, const ParseOptions& o,
                                                  ValueOrigins values = ValueOrigins::EachColumn) {
        const std::string path = dir_ + "/fifo";
        std::filesystem::remove(path);
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        std::thread writer([&] { std::ofstream(path, std::ios::binary) << text; });
        auto t = detail::load_with(path, std::nullopt, header, o, XColumn::Keep, values);
        writer.join();
        return t;
    }

    std::string dir_;
};

// Options that sample by position however short the text, and read a file
// a block at a time.
ParseOptions by_position() {
    ParseOptions o;
    o.exact_sample_bytes = 0;
    o.block_bytes = 64 * 1024;
    return o;
}

TEST_F(ColumnOrigins, RowsSampledByPositionGiveTheWholeColumnsOrigin) {
    for (const Realistic& r : realistic_tables()) {
        SCOPED_TRACE(r.name);
        const auto cols = columns_of(r.text);
        const auto parsed = detail::parse_with(r.text, std::nullopt, r.header, by_position());
        ASSERT_TRUE(parsed.has_value()) << parsed.error();
        expect_whole_column_origins(*parsed, cols);
        const auto loaded = detail::load_with(file_of(r.text), std::nullopt, r.header, by_position());
        ASSERT_TRUE(loaded.has_value()) << loaded.error();
        expect_whole_column_origins(*loaded, cols);
        // Read the way it reads by default (whole-column rows up to a megabyte).
        const auto plain = parse(r.text, std::nullopt, r.header);
        ASSERT_TRUE(plain.has_value()) << plain.error();
        expect_whole_column_origins(*plain, cols);
    }
}

TEST_F(ColumnOrigins, AShortStreamChoosesAsTheWholeText) {
    // Held whole until it is longer than the exact sample: the same origins
    // as the same text in memory.
    ParseOptions o;
    o.block_bytes = 4096;
    for (const Realistic& r : realistic_tables()) {
        SCOPED_TRACE(r.name);
        const std::string text = r.text.substr(0, r.text.rfind('\n', 200000) + 1);
        const auto streamed = load_stream(text, r.header, o);
        ASSERT_TRUE(streamed.has_value()) << streamed.error();
        expect_whole_column_origins(*streamed, columns_of(text));
    }
}

TEST_F(ColumnOrigins, AStreamReadABlockAtATimeKeepsItsBulkPrecise) {
    // Each piece of a block keeps the origins so far while they keep it
    // precise, takes its own otherwise, and pieces are moved to the column's
    // origin at the end: every value of the bulk stays within 2^-21 of the
    // bulk's spread, however the stream drifts or jumps, but for the rows
    // stored as the few of their piece (where the stream jumps), and the
    // origin lies among the bulk.
    struct Case {
        const char* name;
        std::size_t strays;  // leading rows near zero
        double start, step;
    };
    const Case cases[] = {
        {"epoch seconds that drift across many blocks", 0, 1718000000.0, 0.37},
        {"4000 rows near zero first, then epoch seconds", 4000, 1797290000.0, 0.01},
        {"values near zero", 0, -30.0, 0.001},
    };
    ParseOptions o;
    o.block_bytes = 16 * 1024;
    o.piece_bytes = 1024;
    o.exact_sample_bytes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        std::vector<double> xs;
        for (std::size_t i = 0; i < 60000; ++i) {
            const double x =
                i < c.strays ? static_cast<double>(i % 50) : c.start + c.step * static_cast<double>(i - c.strays);
            text += fmt::format("{},{}\n", x, i % 17);
            xs.push_back(std::strtod(fmt::format("{}", x).c_str(), nullptr));
        }
        const auto t = load_stream(text, false, o);
        ASSERT_TRUE(t.has_value()) << t.error();
        ASSERT_EQ(t->xs.size(), xs.size());
        const double spread = c.step * static_cast<double>(xs.size() - c.strays);
        EXPECT_LE(std::fabs(t->x_origin - xs[c.strays + (xs.size() - c.strays) / 2]), spread);
        std::size_t coarse = 0;
        for (std::size_t i = c.strays; i < xs.size(); ++i) coarse += std::fabs(t->x(i) - xs[i]) > spread * 0x1p-21;
        // A piece of 1 KiB holds fewer than 64 of these rows.
        EXPECT_LT(coarse, c.strays > 0 ? 64u : 1u);
    }
}

TEST_F(ColumnOrigins, BoxGroupsCountFromOneOriginOfAllTheirValues) {
    // A box's groups lie on one axis.
    std::string text;
    std::vector<double> all;
    for (int i = 0; i < 900; ++i) {
        const double a = 1718000000.0 + i, b = 1718000500.0 + 2 * i;
        text += fmt::format("{},{},{}\n", i, a, b);
    }
    const auto cols = columns_of(text);
    all = cols[1];
    all.insert(all.end(), cols[2].begin(), cols[2].end());
    for (const bool stream : {false, true}) {
        SCOPED_TRACE(stream ? "a stream" : "a file");
        ParseOptions o;
        o.block_bytes = 4096;
        const auto boxes =
            stream ? load_stream(text, false, o, ValueOrigins::Shared)
                   : detail::load_with(file_of(text), std::nullopt, false, o, XColumn::Keep, ValueOrigins::Shared);
        ASSERT_TRUE(boxes.has_value()) << boxes.error();
        const double shared = vexlor_core::choose_origin(all);
        EXPECT_NE(shared, 0.0);
        EXPECT_EQ(boxes->y_origins, (std::vector<double>{shared, shared}));
        EXPECT_EQ(boxes->ys[0][5], vexlor_core::offset_f32(cols[1][5], shared));
    }
}

}  // namespace
}  // namespace vexlor::input
