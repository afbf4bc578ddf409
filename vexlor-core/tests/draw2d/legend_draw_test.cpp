// Legend drawing, the legend hit test and the rounded panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vexlor_core/draw2d.hpp"
#include "vexlor_core/frame_geometry.hpp"
#include "vexlor_core/interact.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/legend.hpp"
#include "vexlor_core/numeric.hpp"
#include "vexlor_core/panel.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/utf8.hpp"
#include "vexlor_testing/render.hpp"

namespace vexlor_core {
namespace {

constexpr Rgb A{230, 60, 120};
constexpr Rgb B{69, 200, 209};
constexpr Rgb FILL{10, 20, 30};
constexpr Rgb EDGE{200, 200, 200};

Plot two_lines() {
    Plot p;
    p.add_line2d({0.0f, 1.0f}, {0.0f, 1.0f}, A, 2.0f, std::string("alpha"), YAxis::Y);
    p.add_line2d({0.0f, 1.0f}, {1.0f, 0.0f}, B, 2.0f, std::string("beta"), YAxis::Y);
    return p;
}

LegendBox box_of(const Plot& p, std::size_t w, std::size_t h) { return *frame_geometry(p, w, h).legend; }

// ---- hit test ------------------------------------------------------------------------

TEST(LegendHit, RowsPaddingsAndOutside) {
    Plot p = two_lines();
    const LegendBox b = box_of(p, 800, 480);
    const float mid_x = static_cast<float>(b.x0 + b.x1) / 2.0f;
    struct Case {
        const char* name;
        float x, y;
        std::optional<std::size_t> want;
    };
    const Case cases[] = {
        {"top padding hits the first row", mid_x, static_cast<float>(b.y0), 0},
        {"bottom padding hits the last row", mid_x, static_cast<float>(b.y1), 1},
        {"second row", mid_x, static_cast<float>(b.y0 + b.pad_y + b.pitch + 1), 1},
        {"left border column", static_cast<float>(b.x0), static_cast<float>(b.y0 + 2), 0},
        {"rounds to the border", static_cast<float>(b.x1) + 0.49f, static_cast<float>(b.y0 + 2), 0},
        {"just outside", static_cast<float>(b.x1) + 0.5f, static_cast<float>(b.y0 + 2), std::nullopt},
        {"above", mid_x, static_cast<float>(b.y0 - 1), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(legend_hit(p, frame_geometry(p, 800, 480), c.x, c.y), c.want);
    }
    // A muted series keeps its row and still answers, so a second click unmutes it.
    ASSERT_TRUE(p.toggle_muted(1).has_value());
    EXPECT_EQ(legend_hit(p, frame_geometry(p, 800, 480), mid_x, static_cast<float>(b.y1)), 1u);
    // Hidden: gone from the legend.
    ASSERT_TRUE(p.set_visible(0, false).has_value());
    EXPECT_EQ(legend_hit(p, frame_geometry(p, 800, 480), mid_x, static_cast<float>(b.y0)), 1u);
}

TEST(LegendHit, HostEntriesAndMissingLegend) {
    Plot p = two_lines();
    const LegendBox b = box_of(p, 800, 480);
    p.legend_entries.push_back(LegendEntry{"host", Swatch::Square, A, std::nullopt, true});
    for (int y = b.y0; y <= b.y1; y += 3)
        EXPECT_FALSE(legend_hit(p, frame_geometry(p, 800, 480), static_cast<float>(b.x0 + 5), static_cast<float>(y)));
    Plot hidden = two_lines();
    hidden.legend_visible = false;
    EXPECT_FALSE(legend_hit(hidden, frame_geometry(hidden, 800, 480), static_cast<float>(b.x0 + 5),
                            static_cast<float>(b.y0 + 5)));
}

TEST(LegendHit, ThreeDPlotsUseTheWholeFrame) {
    Plot p;
    p.add_scatter3d({{0.0f, 0.0f, 0.0f}}, A, 1.0f, std::string("cloud"));
    const auto b =
        legend_box(p, {.x0 = 0, .x1 = 799, .y0 = 0, .y1 = 479, .scale = 2, .frame_3d = true});  // 480 / 240 = scale 2
    ASSERT_TRUE(b);
    EXPECT_EQ(legend_hit(p, frame_geometry(p, 800, 480), static_cast<float>(b->x0 + 3), static_cast<float>(b->y0 + 3)),
              0u);
    EXPECT_FALSE(
        legend_hit(p, frame_geometry(p, 800, 480), static_cast<float>(b->x0 - 3), static_cast<float>(b->y0 + 3)));
}

std::size_t count(const Framebuffer& fb, Rgb c, int x0, int y0, int x1, int y1) {
    std::size_t n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (fb.is_drawn(static_cast<std::size_t>(x), static_cast<std::size_t>(y)) &&
                fb.pixel(static_cast<std::size_t>(x), static_cast<std::size_t>(y)) == c)
                ++n;
    return n;
}

// A plot of n named series without samples, each in a colour of its own,
// so that inside the legend panel a series' colour shows only in its swatch.
// The names are the stem and a number from 10, or the number first.
Plot empty_series(std::size_t n, const char* stem, bool number_first = false) {
    Plot p;
    for (std::size_t i = 0; i < n; ++i) {
        const Rgb c{static_cast<std::uint8_t>(20 + 3 * i), static_cast<std::uint8_t>(250 - 2 * i), 77};
        const std::string number = std::to_string(10 + i);
        p.add_line2d({}, {}, c, 2.0f, number_first ? number + stem : stem + number, YAxis::Y);
    }
    return p;
}

// Clicks hit the row that is drawn: for every series, a pixel of its swatch
// in the rendered frame hits that series, in one column or many, with its
// name whole or shortened; a series whose row is not drawn has no swatch;
// the "+N more" cell hits nothing. The panel lies inside the plot area.
TEST(LegendHit, EverySwatchDrawnHitsItsSeries) {
    struct Case {
        const char* name;
        std::size_t series;
        const char* stem;
        std::size_t w, h;
        std::int32_t columns;
        bool more;
        std::int32_t scale;         // the legend's text scale
        bool cut = false;           // the names are shortened
        bool number_first = false;  // names differ in their first characters
    };
    const Case cases[] = {
        {"one column", 4, "series_", 800, 450, 1, false, 2},
        {"twenty series: two columns", 20, "series_", 800, 450, 2, false, 2},
        {"twenty series in a small frame", 20, "series_", 400, 225, 2, false, 1},
        {"sixty long names: +N more", 60, "latency_host_", 800, 450, 3, true, 2},
        // 61 characters: 694 px at s = 2, too wide for the plot area, whole at s = 1.
        {"names wider than the plot: a smaller scale", 4, "request_latency_p99_milliseconds_eu_west_1_payment_gateway_",
         800, 450, 1, false, 1},
        {"names wider than the plot at every scale: shortened", 4,
         "_request_latency_p99_milliseconds_eu_west_1_payment_gateway_primary_and_secondary_replicas_of_the_"
         "database_cluster_in_the_eu_west_region_as_seen_from_the_load_balancer",
         800, 450, 1, false, 1, true, true},
        {"a narrow frame", 4, "series_", 240, 450, 1, false, 2},
        {"a narrow frame, many names: +N more", 60, "series_", 240, 450, 1, true, 2},
        {"a narrow tall frame", 3, "series_", 320, 720, 1, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Plot p = empty_series(c.series, c.stem, c.number_first);
        const FrameGeometry g = frame_geometry(p, c.w, c.h);
        ASSERT_TRUE(g.legend);
        const LegendBox& b = *g.legend;
        EXPECT_EQ(b.columns, c.columns);
        EXPECT_EQ(b.more > 0, c.more);
        EXPECT_EQ(b.scale, c.scale);
        for (std::size_t i = 0; i < b.rows.size(); ++i) {
            const std::string whole =
                c.number_first ? std::to_string(10 + i) + c.stem : c.stem + std::to_string(10 + i);
            EXPECT_EQ(b.rows[i].label != whole, c.cut) << b.rows[i].label;
        }
        EXPECT_GE(b.x0, g.layout.x0);
        EXPECT_LE(b.x1, g.layout.x1);
        EXPECT_GT(b.y0, g.layout.y0);
        EXPECT_LT(b.y1, g.layout.y1);
        const Framebuffer fb = vexlor_testing::render(p, c.w, c.h);
        std::size_t drawn = 0;
        for (std::size_t i = 0; i < c.series; ++i) {
            const Rgb colour = p.traces[i].color();
            std::optional<std::pair<int, int>> at;
            for (int y = b.y0; y <= b.y1 && !at; ++y)
                for (int x = b.x0; x <= b.x1 && !at; ++x)
                    if (fb.pixel(static_cast<std::size_t>(x), static_cast<std::size_t>(y)) == colour) at = {x, y};
            if (!at) continue;
            ++drawn;
            EXPECT_EQ(legend_hit(p, g, static_cast<float>(at->first), static_cast<float>(at->second)), i)
                << "series " << i;
        }
        EXPECT_EQ(drawn, b.rows.size());
        EXPECT_EQ(drawn + b.more, c.series);
        if (c.more) {
            // The last cell, bottom right: "+N more" in ink, hitting nothing.
            const int x = b.x1 - b.column_pitch / 2, y = b.y1 - b.pad_y - 2;
            EXPECT_FALSE(legend_hit(p, g, static_cast<float>(x), static_cast<float>(y)));
            EXPECT_GT(count(fb, p.ink, b.x1 - b.column_pitch, y - b.pitch, b.x1, y), 5u);
        }
    }
}

// The first pixel of colour `colour` inside the panel and the frame.
std::optional<std::pair<int, int>> find_colour(const Framebuffer& fb, const LegendBox& b, Rgb colour) {
    const int x_end = std::min(b.x1, static_cast<int>(fb.width()) - 1);
    const int y_end = std::min(b.y1, static_cast<int>(fb.height()) - 1);
    for (int y = std::max(b.y0, 0); y <= y_end; ++y)
        for (int x = std::max(b.x0, 0); x <= x_end; ++x)
            if (fb.pixel(static_cast<std::size_t>(x), static_cast<std::size_t>(y)) == colour) return std::pair{x, y};
    return std::nullopt;
}

// A click on the swatch of each of the first `count` series, as drawn in
// `p` at w x h, hits that series.
void expect_swatches_hit(const Plot& p, const FrameGeometry& g, std::size_t w, std::size_t h, std::size_t count) {
    const Framebuffer fb = vexlor_testing::render(p, w, h);
    for (std::size_t i = 0; i < count; ++i) {
        const auto at = find_colour(fb, *g.legend, p.traces[i].color());
        ASSERT_TRUE(at) << "series " << i;
        EXPECT_EQ(legend_hit(p, g, static_cast<float>(at->first), static_cast<float>(at->second)), i) << "series " << i;
    }
}

// Three waves, by default named as in the sample table: sine, cosine and a
// damped wave.
Plot three_waves(const std::vector<std::string>& names = {"sine", "cosine", "damped"}) {
    Plot p;
    std::vector<float> t, sine, cosine, damped;
    for (int i = 0; i <= 240; ++i) {
        const float x = 0.05f * static_cast<float>(i);
        t.push_back(x);
        sine.push_back(std::sin(x));
        cosine.push_back(std::cos(x));
        damped.push_back(std::exp(-0.2f * x) * std::sin(3.0f * x));
    }
    p.add_line2d(t, sine, A, 2.0f, names.at(0), YAxis::Y);
    p.add_line2d(t, cosine, B, 2.0f, names.at(1), YAxis::Y);
    p.add_line2d(t, damped, Rgb{240, 160, 50}, 2.0f, names.at(2), YAxis::Y);
    return p;
}

// Tall narrow frames, where the text is large for the width, keep the
// legend inside the plot area: 320 x 720 and 312 x 720 show the three names
// whole, and every frame of 8 to 26 columns of 12 x 24 pixels shows each
// name whole or as its start, "..." and maybe its end, no two alike;
// names that share their start keep their ends (whole from 20 columns);
// each swatch drawn hits its series.
TEST(LegendHit, NarrowTallFramesKeepTheLegend) {
    std::vector<std::string> names{"sine", "cosine", "damped"};
    Plot p = three_waves(names);
    const auto check = [&](std::size_t w, std::size_t h, bool whole) {
        SCOPED_TRACE(names[0] + " in " + std::to_string(w) + "x" + std::to_string(h));
        const FrameGeometry g = frame_geometry(p, w, h);
        ASSERT_TRUE(g.legend);
        ASSERT_EQ(g.legend->rows.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            const std::string& label = g.legend->rows[i].label;
            if (whole || label == names[i]) {
                EXPECT_EQ(label, names[i]);
            } else {
                const auto dots = label.find("...");
                ASSERT_NE(dots, std::string::npos) << label;
                EXPECT_TRUE(names[i].starts_with(label.substr(0, dots))) << label;
                EXPECT_TRUE(names[i].ends_with(label.substr(dots + 3))) << label;
            }
            for (std::size_t j = 0; j < i; ++j) EXPECT_NE(label, g.legend->rows[j].label);
        }
        // In 8 columns the plot area is too narrow for even one character
        // and the dots at the smallest scale; the panel then runs past its
        // right edge, still inside the frame.
        EXPECT_GE(g.legend->x0, g.layout.x0);
        EXPECT_LE(g.legend->x1, w > 96 ? g.layout.x1 : static_cast<std::int32_t>(w) - 1);
        expect_swatches_hit(p, g, w, h, 3);
    };
    check(320, 720, true);
    check(312, 720, true);
    for (std::size_t columns : {8u, 12u, 16u, 20u, 26u})
        for (std::size_t rows : {10u, 20u, 30u, 40u}) check(12 * columns, 24 * rows, false);

    names = {"signal_a", "signal_b", "signal_c"};
    p = three_waves(names);
    for (std::size_t columns : {8u, 12u, 16u, 20u, 26u})
        for (std::size_t rows : {10u, 20u, 30u, 40u}) check(12 * columns, 24 * rows, columns >= 20);
}

// The same in 3D frames, whose legend lies in the whole frame: two names
// that share their first seven characters stay whole, and a click on a
// swatch hides its series.
TEST(LegendHit, NarrowThreeDFramesKeepTheLegend) {
    Plot p;
    p.add_scatter3d({{0.0f, 0.0f, 0.0f}}, A, 1.0f, std::string("signal_a"));
    p.add_scatter3d({{1.0f, 1.0f, 1.0f}}, B, 1.0f, std::string("signal_b"));
    for (std::size_t w : {80u, 160u, 240u, 320u}) {
        for (std::size_t h : {300u, 720u}) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
            const FrameGeometry g = frame_geometry(p, w, h);
            ASSERT_TRUE(g.legend);
            ASSERT_EQ(g.legend->rows.size(), 2u);
            EXPECT_EQ(g.legend->rows[0].label, "signal_a");
            EXPECT_EQ(g.legend->rows[1].label, "signal_b");
            expect_swatches_hit(p, g, w, h, 2);
        }
    }
}

// Lines of the given names, series i at height i + 1 (so the y tick labels
// read the series' numbers) over x 0..10, each in a colour of its own.
Plot named_lines(const std::vector<std::string>& names) {
    Plot p;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto v = static_cast<float>(i + 1);
        const Rgb c{static_cast<std::uint8_t>(40 + 7 * i), static_cast<std::uint8_t>(230 - 5 * i), 90};
        p.add_line2d({0.0f, 5.0f, 10.0f}, {v, v + 0.3f, v}, c, 2.0f, names[i], YAxis::Y);
    }
    return p;
}

// Pixels that the legend changes outside the plot rectangle (bounds
// included) of a w x h frame: where it covers tick labels, titles or the
// frame's edge.
std::size_t legend_outside_plot(Plot p, std::size_t w, std::size_t h) {
    const Framebuffer with = vexlor_testing::render(p, w, h);
    p.legend_visible = false;
    const Framebuffer without = vexlor_testing::render(p, w, h);
    const Layout2d l = layout_2d(p, w, h);
    std::size_t n = 0;
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            const auto px = static_cast<std::int32_t>(x), py = static_cast<std::int32_t>(y);
            const bool inside = px >= l.x0 && px <= l.x1 && py >= l.y0 && py <= l.y1;
            if (!inside && with.pixel(x, y) != without.pixel(x, y)) ++n;
        }
    return n;
}

// What a text reads as: characters the font has a visible glyph for, every
// other character a gap, gaps at the ends dropped.
std::string read_as(const std::string& text) {
    std::string out;
    for (const char32_t c : decode_utf8(text)) out.push_back(c > 0x20 && c < 0x7F ? static_cast<char>(c) : ' ');
    const auto b = out.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : out.substr(b, out.find_last_not_of(' ') - b + 1);
}

// Legends of long names stay inside the plot area, over no tick label: three
// long names at 1200 x 700 (which covered the y labels 600 to 500), twelve
// series in kitty windows of 27 and 60 columns of 12 x 24 pixels (which hid
// the y labels 12 to 2 and 3 to 6), four names that share their first 41
// characters at 171 x 576 (a panel past the frame's right edge), thirty
// series at 120 x 120. The rows read apart, each text ends inside the
// panel, and no row reads blank.
TEST(LegendHit, LongNamesStayInsideThePlotArea) {
    const auto numbered = [](const std::string& stem, std::size_t n) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < n; ++i) out.push_back(stem + (i < 9 ? "0" : "") + std::to_string(i + 1));
        return out;
    };
    struct Case {
        const char* name;
        std::vector<std::string> names;
        std::size_t w, h;
    };
    const std::vector<std::string> long3 = {"Average request latency over the last five minutes (ms)",
                                            "Ninety-ninth percentile request latency over the last five minutes (ms)",
                                            "Requests per second served by the upstream load balancer pool"};
    const std::vector<std::string> cluster = {
        "cluster_channel_cpu_west_count_requests_00", "cluster_channel_cpu_west_count_requests_01",
        "cluster_channel_cpu_west_count_requests_02", "cluster_channel_cpu_west_count_requests_03"};
    const std::vector<std::string> foreign = {
        "\xC3\xB1"
        "andu_requests_total",
        "\xCE\xB8"
        "eta_requests_total",
        "\xD0\xA2\xD0\xB5\xD0\xBC\xD0\xBF requests total"};
    const Case cases[] = {
        {"three long names, 1200 x 700", long3, 1200, 700},
        {"twelve series, 27 columns", numbered("sensor_temperature_", 12), 324, 576},
        {"twelve series, 60 columns", numbered("sensor_temperature_reading_of_the_north_west_rack_", 12), 720, 576},
        {"a shared start, 171 x 576", cluster, 171, 576},
        {"thirty series, 120 x 120", numbered("cluster_channel_cpu_west_count_requests_", 30), 120, 120},
        {"first letters outside the font, 150 x 300", foreign, 150, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Plot p = named_lines(c.names);
        EXPECT_EQ(legend_outside_plot(p.clone(), c.w, c.h), 0u);
        const FrameGeometry g = frame_geometry(p, c.w, c.h);
        ASSERT_TRUE(g.legend);
        const LegendBox& b = *g.legend;
        ASSERT_FALSE(b.rows.empty());
        for (std::size_t i = 0; i < b.rows.size(); ++i) {
            const std::string& label = b.rows[i].label;
            SCOPED_TRACE(label);
            // Ink besides the dots of a cut.
            std::string kept = label;
            if (const auto dots = kept.find("..."); dots != std::string::npos) kept.replace(dots, 3, " ");
            EXPECT_FALSE(read_as(kept).empty());
            for (std::size_t j = 0; j < i; ++j) EXPECT_NE(read_as(label), read_as(b.rows[j].label));
            const std::int64_t text_right =
                b.cell_left(i) + b.pad_x + 2 * std::int64_t{b.swatch} +
                std::llround(static_cast<double>(count_scalars(label)) * b.font_size * 0.875);
            EXPECT_LE(text_right, b.cell_left(i) + b.column_pitch);
        }
    }
}

// ---- drawing ---------------------------------------------------------------------------

Framebuffer legend_only(const Plot& p, std::size_t w, std::size_t h) {
    Framebuffer fb(w, h);
    draw_legend(p, fb, frame_geometry(p, w, h).legend, 0.0f);
    return fb;
}

// Pixel box of row i's swatch.
struct Swatchbox {
    int x0, y0, x1, y1;
};
Swatchbox swatch_of(const LegendBox& b, std::size_t i, std::int32_t s) {
    const int ry = b.y0 + b.pad_y + static_cast<int>(i) * b.pitch;
    const int sy = ry + (8 * s - b.swatch) / 2;
    const int cx = b.x0 + b.pad_x;
    return {cx - 1, sy - 1, cx + b.swatch, sy + b.swatch};
}

TEST(LegendDraw, PanelRowsAndFadedMutedRows) {
    Plot p = two_lines();
    ASSERT_TRUE(p.toggle_muted(1).has_value());
    const Framebuffer fb = legend_only(p, 800, 480);
    const LegendBox b = box_of(p, 800, 480);
    // Border in `frame`, inside in `bg`.
    EXPECT_EQ(fb.pixel(static_cast<std::size_t>((b.x0 + b.x1) / 2), static_cast<std::size_t>(b.y0)), p.frame);
    EXPECT_EQ(fb.pixel(static_cast<std::size_t>(b.x1 - 3), static_cast<std::size_t>((b.y0 + b.y1) / 2)), p.bg);
    // Active row: its own colour; muted row: a grey 62 % of the way to bg.
    const Swatchbox s0 = swatch_of(b, 0, 2), s1 = swatch_of(b, 1, 2);
    EXPECT_GT(count(fb, A, s0.x0, s0.y0, s0.x1, s0.y1), 9u);
    EXPECT_EQ(count(fb, B, s1.x0, s1.y0, s1.x1, s1.y1), 0u);
    const float l = 0.2126f * 69 + 0.7152f * 200 + 0.0722f * 209;  // about 173
    const auto grey = [&](std::uint8_t bg) {
        const float lv = std::round(l);
        return round_channel(lv + (static_cast<float>(bg) - lv) * 0.62f);
    };
    const Rgb faded{grey(p.bg.r), grey(p.bg.g), grey(p.bg.b)};
    EXPECT_GT(count(fb, faded, s1.x0, s1.y0, s1.x1, s1.y1), 9u);
    // Texts: the bright ink in the active row only.
    const int text_x0 = b.x0 + b.pad_x + 2 * b.swatch;
    const int r0 = b.y0 + b.pad_y, r1 = r0 + b.pitch;
    EXPECT_GT(count(fb, p.ink_bright, text_x0, r0, b.x1, r0 + 14), 10u);
    EXPECT_EQ(count(fb, p.ink_bright, text_x0, r1, b.x1, r1 + 14), 0u);
}

TEST(LegendDraw, LitRowAndOutOfRangeHover) {
    Plot p = two_lines();
    const Framebuffer plain = legend_only(p, 800, 480);
    p.legend_hover = 7;  // no such row: nothing lights
    const Framebuffer none = legend_only(p, 800, 480);
    EXPECT_EQ(none.rgba(), plain.rgba());
    p.legend_hover = 1;
    const Framebuffer lit = legend_only(p, 800, 480);
    const LegendBox b = box_of(p, 800, 480);
    const auto mix = [&](std::uint8_t bg, std::uint8_t ib) {
        return round_channel(static_cast<float>(bg) + (static_cast<float>(ib) - static_cast<float>(bg)) * 0.18f);
    };
    const Rgb lit_fill{mix(p.bg.r, p.ink_bright.r), mix(p.bg.g, p.ink_bright.g), mix(p.bg.b, p.ink_bright.b)};
    const int r1 = b.y0 + b.pad_y + b.pitch;
    EXPECT_EQ(lit.pixel(static_cast<std::size_t>(b.x1 - 6), static_cast<std::size_t>(r1 + 2)), lit_fill);
    EXPECT_EQ(plain.pixel(static_cast<std::size_t>(b.x1 - 6), static_cast<std::size_t>(r1 + 2)), p.bg);
}

// In a legend of two columns the lit row is lit in its own column only:
// every pixel the hover changes lies in that row's cell.
TEST(LegendDraw, LitRowSpansItsColumn) {
    Plot p = empty_series(20, "series_");
    const LegendBox b = box_of(p, 800, 450);
    ASSERT_EQ(b.columns, 2);
    ASSERT_EQ(b.column_rows, 10);
    const Framebuffer plain = legend_only(p, 800, 450);
    p.legend_hover = 15;  // the second column's sixth row
    const Framebuffer lit = legend_only(p, 800, 450);
    const int h = 14, half = (b.pitch - h) / 2;
    const int row_y = b.y0 + b.pad_y + 5 * b.pitch;
    const int split = b.x0 + b.column_pitch;
    std::size_t changed = 0;
    for (int y = b.y0; y <= b.y1; ++y)
        for (int x = b.x0; x <= b.x1; ++x) {
            const auto ux = static_cast<std::size_t>(x), uy = static_cast<std::size_t>(y);
            if (lit.pixel(ux, uy) == plain.pixel(ux, uy)) continue;
            ++changed;
            EXPECT_GT(x, split) << x << "," << y;
            EXPECT_GE(y, row_y - half) << x << "," << y;
            EXPECT_LT(y, row_y - half + b.pitch) << x << "," << y;
        }
    EXPECT_GT(changed, 500u);
}

TEST(LegendDraw, RingsAndBordersShowInTwoDimensionalCharts) {
    // The outer shape of a ring or bordered marker used to sit just behind
    // the panel and lost the depth test; both must show.
    constexpr Rgb RING{250, 200, 0}, DISC{0, 120, 250}, BORDER{255, 255, 255}, STAR{250, 0, 250};
    Plot p;
    p.add_line2d({0.0f, 1.0f}, {0.0f, 1.0f}, A, 1.0f, std::nullopt, YAxis::Y);
    p.legend_entries = {LegendEntry{"ring", Swatch::Ring, RING, std::nullopt, true},
                        LegendEntry{"disc", Swatch::Disc, DISC, BORDER, true},
                        LegendEntry{"star", Swatch::Star, STAR, BORDER, true},
                        LegendEntry{"line", Swatch::Line, A, std::nullopt, true}};
    p.canvas = Rgb{0, 0, 0};
    const Framebuffer fb = vexlor_testing::render(p, 800, 480);
    const LegendBox b = box_of(p, 800, 480);
    const Swatchbox ring = swatch_of(b, 0, 2), disc = swatch_of(b, 1, 2), star = swatch_of(b, 2, 2);
    EXPECT_GT(count(fb, RING, ring.x0, ring.y0, ring.x1, ring.y1), 8u);
    EXPECT_GT(count(fb, p.bg, ring.x0 + 3, ring.y0 + 3, ring.x1 - 3, ring.y1 - 3), 0u);  // hollow middle
    EXPECT_GT(count(fb, BORDER, disc.x0, disc.y0, disc.x1, disc.y1), 8u);
    EXPECT_GT(count(fb, DISC, disc.x0, disc.y0, disc.x1, disc.y1), 4u);
    EXPECT_GT(count(fb, BORDER, star.x0, star.y0, star.x1, star.y1), 4u);
    // The line swatch: a bar t = round(1.5 s) = 3 rows thick.
    const Swatchbox line = swatch_of(b, 3, 2);
    EXPECT_EQ(count(fb, A, line.x0, line.y0, line.x1, line.y1), static_cast<std::size_t>(3 * b.swatch));
}

// ---- rounded panel -------------------------------------------------------------------------

TEST(RoundedPanel, SquareCornersStadiumsAndBorderBand) {
    struct Case {
        const char* name;
        float radius;
        bool corner_drawn;
    };
    for (const Case& c :
         {Case{"radius 0 covers the corners", 0.0f, true}, Case{"huge radius makes a stadium", 100.0f, false},
          Case{"NaN radius counts as 0", std::nanf(""), true}}) {
        SCOPED_TRACE(c.name);
        Framebuffer fb(40, 20);
        rounded_panel(fb, 29, 14, 10, 5, FILL, c.radius, 1.0f, 0.0f, EDGE);  // corners in either order
        EXPECT_EQ(fb.is_drawn(10, 5), c.corner_drawn);
        EXPECT_EQ(fb.is_drawn(29, 14), c.corner_drawn);
        EXPECT_FALSE(fb.is_drawn(9, 9));
        EXPECT_FALSE(fb.is_drawn(30, 9));
        EXPECT_EQ(fb.pixel(20, 5), EDGE);  // border band on the edge
        EXPECT_EQ(fb.pixel(20, 9), FILL);  // inside
        EXPECT_EQ(fb.pixel(10, 9), EDGE);  // middle of the left side
        if (c.corner_drawn) {
            EXPECT_EQ(fb.pixel(10, 5), EDGE);
        }
    }
}

TEST(RoundedPanel, EdgesBlendOverWhatIsDrawn) {
    Framebuffer fb(40, 20);
    fb.rect_fill(0, 0, 39, 19, Rgb{255, 0, 0}, 0.0f);
    rounded_panel(fb, 10, 5, 29, 14, FILL, 4.0f, 0.0f, 0.0f, FILL);
    // A pixel on the rounded corner is partly covered: a mix of red and the fill.
    const Rgb c = fb.pixel(11, 6);
    EXPECT_NE(c, (Rgb{255, 0, 0}));
    EXPECT_NE(c, FILL);
    EXPECT_GT(c.r, FILL.r);
    // Over undrawn pixels a partly covered pixel is either written whole or skipped.
    Framebuffer bare(40, 20);
    rounded_panel(bare, 10, 5, 29, 14, FILL, 4.0f, 0.0f, 0.0f, FILL);
    for (std::size_t y = 0; y < 20; ++y)
        for (std::size_t x = 0; x < 40; ++x)
            if (bare.is_drawn(x, y)) {
                EXPECT_EQ(bare.pixel(x, y), FILL);
            }
    // A pixel holding a nearer depth keeps its colour.
    Framebuffer deep(40, 20);
    deep.rect_fill(20, 9, 20, 9, Rgb{1, 1, 1}, -1.0f);
    rounded_panel(deep, 10, 5, 29, 14, FILL, 4.0f, 0.0f, 0.0f, FILL);
    EXPECT_EQ(deep.pixel(20, 9), (Rgb{1, 1, 1}));
}

}  // namespace
}  // namespace vexlor_core
