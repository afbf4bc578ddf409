// A seeded sweep over random charts for the text that must fit a frame: the
// legend and the crosshair readout. Charts of 1 to 30 series (2D lines and
// 3D points) with short, long, common-start, middle-differing and non-Latin
// names, in frames from 120 x 120 to 1600 x 900 px, tall and narrow ones
// among them. Every chart must show:
// - the legend inside the plot area (2D; covering no tick label, axis title
//   or chart title: the frame differs from the one without a legend only
//   there, checked in one chart of four) or inside the frame (3D);
// - no two rows of the legend or the readout reading the same for different
//   names, no row reading blank, every text inside its panel;
// - on a viewer's cell grid (cells of 8 x 16 to 12 x 30 px), a click in the
//   cell under a row's swatch or under the middle of its name hits that row;
// - the readout with every value whole, inside the plot rectangle where it
//   can be: where its narrowest form fits there (text scale 1, 5.6875 px a
//   character, 19 px of swatch and padding; rows "#N  value", the numbers
//   padded to the longest); else inside the frame.
// The count is 500 charts; VEXLOR_TEXT_SWEEP=N runs N instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "vexlor_core/crosshair.hpp"
#include "vexlor_core/draw2d.hpp"
#include "vexlor_core/frame_geometry.hpp"
#include "vexlor_core/interact.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/legend.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/utf8.hpp"
#include "vexlor_testing/render.hpp"

namespace vexlor_core {
namespace {

std::size_t sweep_count() {
    if (const char* v = std::getenv("VEXLOR_TEXT_SWEEP")) {
        const long n = std::strtol(v, nullptr, 10);
        if (n > 0) return static_cast<std::size_t>(n);
    }
    return 500;
}

// What a text reads as: each character the font has a visible glyph for,
// every other one a gap, gaps at the ends dropped.
std::u32string read_as(const std::string& text) {
    std::u32string out;
    for (const char32_t c : decode_utf8(text)) {
        const bool ink = (c > 0x20 && c < 0x7F) || c == 0x2013 || c == 0x00B7 || c == 0x00D7 || c == 0x2212;
        out.push_back(ink ? c : U' ');
    }
    const auto b = out.find_first_not_of(U' ');
    return b == std::u32string::npos ? std::u32string() : out.substr(b, out.find_last_not_of(U' ') - b + 1);
}

// The text without the dots of a cut still reads as something.
bool reads_as_something(const std::string& text) {
    std::string kept = text;
    if (const auto dots = kept.find("..."); dots != std::string::npos) kept.replace(dots, 3, " ");
    return !read_as(kept).empty();
}

struct Chart {
    Plot plot;
    std::size_t w = 0, h = 0;
    std::vector<std::string> names;  // as given, in trace order
};

std::string pick(std::mt19937& rng, const std::vector<std::string>& from) { return from[rng() % from.size()]; }

// n names of one family.
std::vector<std::string> random_names(std::mt19937& rng, std::size_t n) {
    const std::vector<std::string> words = {"cpu",    "requests", "latency", "p99",   "west",   "east", "count",
                                            "total",  "gateway",  "cluster", "bytes", "sensor", "temp", "pool",
                                            "errors", "upstream", "average", "queue", "depth",  "ms",   "rate"};
    const std::vector<std::string> firsts = {"\xC3\xB1", "\xCE\xB8", "\xD0\x94", "\xC3\xA9", "\xE2\x82\xAC"};
    const std::vector<std::string> regions = {"eu_west", "eu_east", "us_west", "us_east", "ap_south", "sa_east"};
    std::vector<std::string> out;
    const auto family = static_cast<unsigned>(rng() % 7);
    const std::string stem = pick(rng, words) + "_" + pick(rng, words) + "_" + pick(rng, words) + "_";
    for (std::size_t i = 0; i < n; ++i) {
        const std::string num = (i < 10 ? "0" : "") + std::to_string(i);
        switch (family) {
            case 0:  // short
                out.push_back(pick(rng, words) + std::to_string(i));
                break;
            case 1:  // a long common start
                out.push_back("cluster_channel_cpu_west_count_requests_" + num);
                break;
            case 2:  // sentences
                out.push_back("Average " + pick(rng, words) + " over the last " + std::to_string(i + 1) +
                              " minutes of the " + pick(rng, words) + " pool (ms)");
                break;
            case 3:  // a first letter outside the font
                out.push_back(pick(rng, firsts) + pick(rng, words) + "_" + num);
                break;
            case 4:  // differing in the middle
                out.push_back("requests_per_second_" + regions[i % regions.size()] + "_" + std::to_string(i / 6) +
                              "_total");
                break;
            case 5:  // names of any length from words
            {
                std::string name = pick(rng, words);
                for (auto k = static_cast<unsigned>(rng() % 12); k > 0; --k) name += "_" + pick(rng, words);
                out.push_back(name + num);
                break;
            }
            default:  // a random shared stem
                out.push_back(stem + num);
                break;
        }
    }
    return out;
}

Chart random_chart(std::mt19937& rng) {
    Chart c;
    const bool tall = rng() % 3 == 0;
    c.w = tall ? 120 + rng() % 281 : 120 + rng() % 1481;
    c.h = tall ? 500 + rng() % 401 : 120 + rng() % 781;
    const std::size_t n = 1 + rng() % 30;
    c.names = random_names(rng, n);
    const bool three_d = rng() % 5 == 0;
    Plot& p = c.plot;
    for (std::size_t i = 0; i < n; ++i) {
        const Rgb colour{static_cast<std::uint8_t>(30 + (i * 53) % 200), static_cast<std::uint8_t>(60 + (i * 97) % 190),
                         static_cast<std::uint8_t>(40 + (i * 31) % 210)};
        if (three_d) {
            const auto v = static_cast<float>(i);
            p.add_scatter3d({{v, 0.0f, 1.0f}, {0.0f, v, 2.0f}}, colour, 2.0f, c.names[i]);
            continue;
        }
        std::vector<float> xs, ys;
        const float scale = std::pow(10.0f, static_cast<float>(rng() % 7) - 2.0f);
        for (int k = 0; k < 40; ++k) {
            xs.push_back(static_cast<float>(k));
            ys.push_back(scale *
                         (static_cast<float>(i) + std::sin(0.3f * static_cast<float>(k + static_cast<int>(i)))));
        }
        p.add_line2d(xs, ys, colour, 2.0f, c.names[i], YAxis::Y);
    }
    if (rng() % 3 == 0) p.title = "A chart of " + std::to_string(n) + " series";
    if (rng() % 3 == 0) p.x_title = rng() % 2 ? "t" : "time since the start of the measurement run (s)";
    if (rng() % 4 == 0) p.y_title = "value";
    if (rng() % 4 == 0) p.legend_corner = LegendCorner::TopLeft;
    return c;
}

// Checks one legend: rows inside it, reading apart and never blank.
void check_rows(const LegendBox& b) {
    for (std::size_t i = 0; i < b.rows.size(); ++i) {
        const std::string& label = b.rows[i].label;
        SCOPED_TRACE(label);
        EXPECT_TRUE(reads_as_something(label));
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(read_as(label), read_as(b.rows[j].label));
        const double text_w = static_cast<double>(count_scalars(label)) * b.font_size * 0.875;
        const std::int64_t text_right = b.cell_left(i) + b.pad_x + 2 * std::int64_t{b.swatch} + std::llround(text_w);
        EXPECT_LE(text_right, std::min<std::int64_t>(b.cell_left(i) + b.column_pitch, b.x1));
    }
}

// Pixels outside the rectangle (bounds included, widened by m) where two
// frames differ.
std::size_t changed_outside(const Framebuffer& a, const Framebuffer& b, std::int64_t x0, std::int64_t y0,
                            std::int64_t x1, std::int64_t y1, std::int64_t m) {
    std::size_t n = 0;
    for (std::size_t y = 0; y < a.height(); ++y)
        for (std::size_t x = 0; x < a.width(); ++x) {
            const auto px = static_cast<std::int64_t>(x), py = static_cast<std::int64_t>(y);
            const bool in = px >= x0 - m && px <= x1 + m && py >= y0 - m && py <= y1 + m;
            if (!in && a.pixel(x, y) != b.pixel(x, y)) ++n;
        }
    return n;
}

TEST(TextFitSweep, LegendsAndReadoutsFitReadApartAndCanBeClicked) {
    struct Cell {
        std::uint16_t w, h;
    };
    const Cell cells[] = {{12, 24}, {10, 30}, {10, 20}, {11, 22}, {9, 18}, {8, 16}, {12, 30}};
    std::mt19937 rng(5501);
    const std::size_t count = sweep_count();
    for (std::size_t k = 0; k < count; ++k) {
        Chart c = random_chart(rng);
        Plot& p = c.plot;
        SCOPED_TRACE("chart " + std::to_string(k) + ": " + std::to_string(c.names.size()) + " series like \"" +
                     c.names[0] + "\" in " + std::to_string(c.w) + "x" + std::to_string(c.h));
        const FrameGeometry g = frame_geometry(p, c.w, c.h);
        ASSERT_TRUE(g.legend);
        const LegendBox& b = *g.legend;
        check_rows(b);
        if (g.frame_3d) {
            EXPECT_GE(b.x0, 0);
            EXPECT_LT(b.x1, static_cast<std::int32_t>(c.w));
            EXPECT_GE(b.y0, 0);
        } else {
            const Layout2d& l = g.layout;
            EXPECT_GE(b.x0, l.x0);
            EXPECT_LE(b.x1, l.x1);
            EXPECT_GT(b.y0, l.y0);
            EXPECT_LT(b.y1, l.y1);
            // The legend covers nothing outside the plot area (drawn and
            // compared for one chart in four, the costly part of the sweep).
            const bool pixels = k % 4 == 0;
            Framebuffer with(1, 1);
            if (pixels) {
                Plot bare = p.clone();
                bare.legend_visible = false;
                const Framebuffer plain = vexlor_testing::render(bare, c.w, c.h);
                with = vexlor_testing::render(p, c.w, c.h);
                EXPECT_EQ(changed_outside(plain, with, l.x0, l.y0, l.x1, l.y1, 0), 0u);
            }

            // The readout over a random point of the plot area.
            p.hover2d =
                static_cast<float>(l.x0 + static_cast<std::int32_t>(rng() % static_cast<unsigned>(l.x1 - l.x0)));
            const auto ro = crosshair_readout(p, l);
            if (ro && !ro->rows.empty()) {
                const auto panel = readout_panel(p, g, *ro);
                ASSERT_TRUE(panel);
                std::size_t digits = 0, widest_value = 0;
                for (const ReadoutRow& r : ro->rows) {
                    digits = std::max(digits, std::to_string(r.handle + 1).size());
                    widest_value = std::max(widest_value, count_scalars(r.value_text));
                }
                const std::size_t narrowest = std::max(count_scalars(ro->x_text), 1 + digits + 2 + widest_value);
                const bool fits = 19 + std::llround(5.6875 * static_cast<double>(narrowest)) <= l.x1 - l.x0 - 1;
                EXPECT_GE(panel->x, fits ? l.x0 : 0);
                EXPECT_LE(panel->x + panel->pw, fits ? l.x1 : static_cast<std::int32_t>(c.w) - 1);
                EXPECT_GE(panel->y, l.y0);
                EXPECT_LE(panel->y + panel->ph, l.y1);
                std::vector<std::u32string> names;
                for (std::size_t i = 0; i < panel->texts.size(); ++i) {
                    const std::string& text = panel->texts[i];
                    const std::string value = "  " + ro->rows[i].value_text;
                    ASSERT_TRUE(text.ends_with(value)) << text;
                    const std::string name = text.substr(0, text.size() - value.size());
                    EXPECT_TRUE(reads_as_something(name)) << text;
                    const std::u32string read = read_as(name);
                    EXPECT_TRUE(std::find(names.begin(), names.end(), read) == names.end()) << text;
                    names.push_back(read);
                }
                if (fits && pixels) {
                    const Framebuffer hovered = vexlor_testing::render(p, c.w, c.h);
                    EXPECT_EQ(changed_outside(with, hovered, l.x0, l.y0, l.x1, l.y1, 3 * std::int64_t{l.scale}), 0u);
                }
            }
        }

        // In a viewer of whole cells, every row is hit by a click in the
        // cell under its swatch and under the middle of its name.
        const Cell cell = cells[rng() % std::size(cells)];
        const std::size_t cols = std::max<std::size_t>(c.w / cell.w, 1), rows = std::max<std::size_t>(c.h / cell.h, 1);
        const std::size_t vw = cols * cell.w, vh = rows * cell.h;
        const FrameGeometry vg = frame_geometry(p, vw, vh, cell.h);
        ASSERT_TRUE(vg.legend);
        const LegendBox& vb = *vg.legend;
        check_rows(vb);
        for (std::size_t i = 0; i < vb.rows.size(); ++i) {
            const std::int64_t y = vb.cell_top(i) + vb.text_dy + 7 * vb.scale / 2;
            const std::int64_t swatch_x = vb.cell_left(i) + vb.pad_x + vb.swatch / 2;
            const double text_w = static_cast<double>(count_scalars(vb.rows[i].label)) * vb.font_size * 0.875;
            const std::int64_t text_x = swatch_x + 2 * vb.swatch + std::llround(text_w / 2.0);
            for (const std::int64_t x : {swatch_x, text_x}) {
                if (x < 0 || y < 0 || x >= static_cast<std::int64_t>(vw) || y >= static_cast<std::int64_t>(vh)) {
                    ADD_FAILURE() << "row " << i << " lies outside the frame";
                    continue;
                }
                const float cx = (static_cast<float>(x / cell.w) + 0.5f) * cell.w;
                const float cy = (static_cast<float>(y / cell.h) + 0.5f) * cell.h;
                EXPECT_EQ(legend_row_at(p, vg, cx, cy), vb.rows[i].index)
                    << "row " << i << " in cells of " << cell.w << "x" << cell.h;
            }
        }
    }
}

}  // namespace
}  // namespace vexlor_core
