// The crosshair readout: rows and their labels, order and rules, the header,
// row alignment, panel placement, and the drawing at the end of the 2D pass.
#include "vexlor_core/crosshair.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vexlor_core/frame_geometry.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/legend.hpp"
#include "vexlor_core/origin.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_testing/render.hpp"

namespace vexlor_core {
namespace {

constexpr std::size_t W = 800, H = 480;
const std::string EN_DASH = "\xE2\x80\x93";

// The readout of a W x H frame with the pointer over data x.
std::optional<Readout> readout_at(Plot& p, double x) {
    const Layout2d l = layout_2d(p, W, H);
    p.hover2d = static_cast<float>(l.map.x_px(x));
    return crosshair_readout(p, layout_2d(p, W, H));
}

std::vector<std::string> labels(const Readout& r) {
    std::vector<std::string> out;
    for (const auto& row : r.rows) out.push_back(row.label + "=" + row.value_text);
    return out;
}

std::size_t line(Plot& p, std::vector<float> xs, std::vector<float> ys, std::optional<std::string> name,
                 YAxis axis = YAxis::Y) {
    return p.add_line2d(std::move(xs), std::move(ys), Rgb{10, 20, 30}, 1.0f, std::move(name), axis);
}

TEST(Readout, RowsPerKind) {
    struct Case {
        const char* name;
        void (*build)(Plot&);
        double x;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"unnamed series: handle + 1 whatever comes before",
         [](Plot& p) {
             line(p, {0, 1}, {5, 6}, std::nullopt);
             p.add_box2d({1, 2, 3}, {0}, {}, Orientation::Vertical, {}, YAxis::Y);
             p.add_scatter2d({0, 1}, {7, 8}, {}, 1, {}, YAxis::Y);
         },
         1.0,
         {"series 1=6", "series 3=8"}},
        {"first occurrence of the snapped x",
         [](Plot& p) {
             p.add_scatter2d({0, 1, 1}, {5, 6, 9}, {}, 1, std::string("s"), YAxis::Y);
         },
         1.0,
         {"s=6"}},
        {"unit appended without a space",
         [](Plot& p) {
             p.y_unit = "ms";
             line(p, {0, 1}, {5, 12.5f}, std::string("lat"));
         },
         1.0,
         {"lat=12.5ms"}},
        {"band: low en-dash high and unit, no marker",
         [](Plot& p) {
             p.y2_unit = "%";
             p.add_band2d({0, 1}, {2, 2}, {1, 1}, {}, std::string("b"), YAxis::Y2);
         },
         0.0,
         {"b=1" + EN_DASH + "2%"}},
        {"histogram: the bin and its count",
         [](Plot& p) {
             p.add_histogram2d({0, 1, 1, 3, 4}, Bins::with_count(2), {}, std::string("h"), YAxis::Y);
         },
         1.0,
         {"[0, 2)=3"}},
        {"vertical bars read their height, horizontal ones nothing",
         [](Plot& p) {
             p.add_bar2d_oriented({0, 1}, {3, 4}, {}, Orientation::Vertical, std::string("v"), YAxis::Y);
             p.add_bar2d_oriented({1}, {9}, {}, Orientation::Horizontal, std::string("h"), YAxis::Y);
         },
         1.0,
         {"v=4"}},
        {"ys too short: no row",
         [](Plot& p) {
             line(p, {0, 1, 2}, {5}, std::string("short"));
             line(p, {0, 1, 2}, {5, 6, 7}, std::string("ok"));
         },
         2.0,
         {"ok=7"}},
        {"non-finite value: no row",
         [](Plot& p) {
             line(p, {0, 1}, {5, NAN}, std::string("nan"));
             line(p, {0, 1}, {5, 6}, std::string("ok"));
         },
         1.0,
         {"ok=6"}},
        {"hidden and muted series: no row",
         [](Plot& p) {
             line(p, {0, 1}, {5, 6}, std::string("a"));
             line(p, {0, 1}, {5, 7}, std::string("b"));
             line(p, {0, 1}, {5, 8}, std::string("c"));
             (void)p.set_visible(0, false);
             (void)p.toggle_muted(2);
         },
         1.0,
         {"b=7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p;
        c.build(p);
        const auto r = readout_at(p, c.x);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(labels(*r), c.want);
    }
}

TEST(Readout, OrderAndRules) {
    struct Case {
        const char* name;
        ReadoutOrder order;
        bool split;
        std::vector<std::pair<float, YAxis>> series;  // value at x = 1 and axis, named a, b, c, ...
        std::vector<std::string> want;
        std::vector<std::size_t> rules;
    };
    const Case cases[] = {
        {"trace order",
         ReadoutOrder::Traces,
         false,
         {{1, YAxis::Y}, {3, YAxis::Y}, {2, YAxis::Y}},
         {"a", "b", "c"},
         {}},
        {"descending; y2 follows unsorted",
         ReadoutOrder::Descending,
         false,
         {{1, YAxis::Y}, {3, YAxis::Y}, {9, YAxis::Y2}, {2, YAxis::Y}},
         {"b", "d", "a", "c"},
         {}},
        {"ascending",
         ReadoutOrder::Ascending,
         false,
         {{1, YAxis::Y}, {3, YAxis::Y}, {2, YAxis::Y}},
         {"a", "c", "b"},
         {}},
        {"equal values keep trace order",
         ReadoutOrder::Descending,
         false,
         {{2, YAxis::Y}, {5, YAxis::Y}, {2, YAxis::Y}},
         {"b", "a", "c"},
         {}},
        {"split: y and y3, one rule", ReadoutOrder::Traces, true, {{1, YAxis::Y3}, {2, YAxis::Y}}, {"b", "a"}, {1}},
        {"split: one axis only, no rule", ReadoutOrder::Traces, true, {{1, YAxis::Y2}, {2, YAxis::Y2}}, {"a", "b"}, {}},
        {"split: three groups, two rules",
         ReadoutOrder::Ascending,
         true,
         {{5, YAxis::Y3}, {4, YAxis::Y2}, {3, YAxis::Y}, {1, YAxis::Y}},
         {"d", "c", "b", "a"},
         {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p;
        p.readout_order = c.order;
        p.readout_split_axes = c.split;
        char name = 'a';
        for (const auto& [v, axis] : c.series) line(p, {0, 1}, {0, v}, std::string(1, name++), axis);
        const auto r = readout_at(p, 1.0);
        ASSERT_TRUE(r.has_value());
        std::vector<std::string> got;
        for (const auto& row : r->rows) got.push_back(row.label);
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(r->rules_before, c.rules);
    }
}

TEST(Readout, Header) {
    struct Case {
        const char* name;
        void (*setup)(Plot&);
        std::vector<float> xs;
        double x;
        std::string want;
    };
    const Case cases[] = {
        {"default name x", [](Plot&) {}, {0, 12.5f}, 12.5, "x  12.5"},
        {"x title", [](Plot& p) { p.x_title = "time"; }, {0, 3}, 3.0, "time  3"},
        {"readout label wins",
         [](Plot& p) {
             p.x_title = "time";
             p.readout_x_label = "t";
         },
         {0, 3},
         3.0,
         "t  3"},
        {"category",
         [](Plot& p) {
             p.x_categories = std::vector<std::string>{"mon", "tue"};
         },
         {0, 1},
         1.0,
         "x  tue"},
        {"between categories: a number",
         [](Plot& p) {
             p.x_categories = std::vector<std::string>{"mon", "tue"};
         },
         {0, 1.5f},
         1.5,
         "x  1.5"},
        {"past the categories: a number",
         [](Plot& p) { p.x_categories = std::vector<std::string>{"mon"}; },
         {0, 1},
         1.0,
         "x  1"},
        {"epoch: a date", [](Plot& p) { p.x_epoch = 1710374400.0; }, {0, 86400}, 86400.0, "x  2024-03-15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p;
        c.setup(p);
        line(p, c.xs, std::vector<float>(c.xs.size(), 1.0f), std::string("s"));
        const auto r = readout_at(p, c.x);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->header, c.want);
    }
}

// ---- value texts ----

// A line of values stored as a whole list is: each coordinate counts from
// the origin chosen from all its values.
std::size_t line_of_values(Plot& p, const std::vector<double>& xs, const std::vector<double>& ys, std::string name) {
    const double ox = choose_origin(xs), oy = choose_origin(ys);
    std::vector<float> fx(xs.size()), fy(ys.size());
    offsets_f32(xs, ox, fx);
    offsets_f32(ys, oy, fy);
    return p.add_line2d(std::move(fx), std::move(fy), Rgb{10, 20, 30}, 1.0f, std::move(name), YAxis::Y, {ox, oy, 0.0});
}

std::vector<double> steps_of(double at, double step, std::size_t n) {
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = at + step * static_cast<double>(i);
    return v;
}

// Readouts of ordinary series keep the short form of format_value; a series
// far from zero for its spread reads every digit its stored offsets hold;
// no readout shows a digit the stored value does not hold. Expected texts
// are worked out by hand from the values.
TEST(Readout, ValueTexts) {
    struct Case {
        const char* name;
        std::vector<double> ys;
        std::size_t at;  // the sample read (x = at)
        const char* want;
    };
    std::vector<double> zeros_near_1e6 = steps_of(999999.6, 0.001, 900);
    zeros_near_1e6[100] = 1000000.318;
    zeros_near_1e6[200] = 999999.990;
    for (const std::size_t k : {5u, 333u, 601u, 877u}) zeros_near_1e6[k] = 0.0;  // sensor drop-outs
    std::vector<double> no_zeros = zeros_near_1e6;
    for (const std::size_t k : {5u, 333u, 601u, 877u}) no_zeros[k] = 999999.9;
    const Case cases[] = {
        {"15 to 25 in thirds", steps_of(15.0, 1.0 / 3.0, 31), 10, "18.3"},
        {"995 to 1005 in thirds", steps_of(995.0, 1.0 / 3.0, 31), 10, "998"},
        {"ordinary small values", steps_of(0.5, 0.01, 100), 37, "0.87"},
        {"prices of 4.70 to 4.80 count from a non-zero origin", steps_of(4.70, 0.01, 11), 9, "4.79"},
        {"and 4.72 to 4.80 in thirds of a cent", steps_of(4.72, 0.01 / 3.0, 25), 21, "4.79"},
        {"a counter from 0 to 1e8 keeps the digits an f32 holds", steps_of(0.0, 80486150.0 / 40.0, 51), 40, "80486150"},
        {"far from zero for its spread: every digit held", steps_of(999999.95, 0.001, 101), 87, "1000000.037"},
        {"exact zeros cost only their own digits: 1000000.318", zeros_near_1e6, 100, "1000000.318"},
        {"and 999999.99", zeros_near_1e6, 200, "999999.99"},
        {"the zero itself", zeros_near_1e6, 333, "0"},
        {"without the zeros", no_zeros, 100, "1000000.318"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p;
        std::vector<double> xs(c.ys.size());
        for (std::size_t i = 0; i < xs.size(); ++i) xs[i] = static_cast<double>(i);
        line_of_values(p, xs, c.ys, "s");
        const auto r = readout_at(p, static_cast<double>(c.at));
        ASSERT_TRUE(r.has_value());
        ASSERT_EQ(r->rows.size(), 1u);
        EXPECT_EQ(r->rows[0].value_text, c.want);
    }
}

// The header's x follows the same rules: numbers as the rows, times to the
// second where the seconds are held, finer where the series lies within a
// second or two, and rounded to the minute where the seconds are not held.
TEST(Readout, HeaderValueTexts) {
    struct Case {
        const char* name;
        std::vector<double> xs;
        std::optional<double> epoch;
        std::size_t at;
        const char* want;
    };
    // 2024-03-14 00:00:00 UTC.
    const double day = 1710374400.0;
    const Case cases[] = {
        {"ordinary x", steps_of(15.0, 1.0 / 3.0, 31), std::nullopt, 10, "x  18.3"},
        {"far x", steps_of(1e6 - 0.05, 0.001, 101), std::nullopt, 87, "x  1000000.037"},
        {"times a second apart", steps_of(4 * 3600 + 9 * 60, 1.0, 100), day, 33, "x  2024-03-14 04:09:33"},
        {"times a millisecond apart", steps_of(23 * 3600, 0.001, 40), day, 13, "x  2024-03-14 23:00:00.013"},
        {"nine years of times, a day apart: the minute", steps_of(5950.0, 86400.0 + 3.0, 3300), day, 3000,
         "x  2032-05-31 04:09"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p;
        p.x_epoch = c.epoch;
        line_of_values(p, c.xs, std::vector<double>(c.xs.size(), 1.0), "s");
        const auto r = readout_at(p, c.xs[c.at]);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->header, c.want);
    }
}

TEST(Readout, GuideAndMarkers) {
    Plot p;
    line(p, {0, 1, 2}, {0, 1, 2}, std::string("a"));
    p.y_range = Window{0, 1.5};
    line(p, {0, 1, 2}, {0, 1, 100}, std::string("b"));
    const auto r = readout_at(p, 2.0);
    ASSERT_TRUE(r.has_value());
    const Layout2d l = layout_2d(p, W, H);
    EXPECT_EQ(r->gx, static_cast<std::int32_t>(std::lround(l.map.x_px(2.0))));
    // Both values (2 and 100) lie above y = 1.5: no marker, both rows stay.
    EXPECT_TRUE(r->markers.empty());
    EXPECT_EQ(r->rows.size(), 2u);
    const auto r1 = readout_at(p, 1.0);
    ASSERT_EQ(r1->markers.size(), 2u);
    EXPECT_EQ(r1->markers[0].y, static_cast<std::int32_t>(std::lround(l.map.y_px(1.0))));

    // No hover, no sample, a snapped x outside the plot rectangle: none.
    Plot q;
    line(q, {0, 1}, {0, 1}, std::string("a"));
    EXPECT_FALSE(crosshair_readout(q, layout_2d(q, W, H)).has_value());
    q.x_range = Window{0.5, 0.9};
    EXPECT_FALSE(readout_at(q, 0.9).has_value());  // snaps to 1, right of the rectangle
    Plot e;
    e.add_box2d({1, 2}, {0}, {}, Orientation::Vertical, {}, YAxis::Y);
    EXPECT_FALSE(readout_at(e, 0.0).has_value());
}

TEST(Readout, AlignRows) {
    const std::vector<ReadoutRow> rows{
        {"a", "1", {}, 0, YAxis::Y}, {"bbbb", "22", {}, 0, YAxis::Y}, {"\xC3\xA9", "3", {}, 0, YAxis::Y}};
    EXPECT_EQ(align_readout_rows(rows), (std::vector<std::string>{"a     1", "bbbb  22", "\xC3\xA9     3"}));
    // A label beyond the supported length is not padded to, nor does it pad the others to its size.
    const std::vector<ReadoutRow> huge{{std::string(70000, 'x'), "1", {}, 0, YAxis::Y}, {"ab", "2", {}, 0, YAxis::Y}};
    const auto out = align_readout_rows(huge);
    EXPECT_EQ(out[0].size(), 70003u);
    EXPECT_EQ(out[1], "ab  2");
}

TEST(Readout, Slot) {
    const PixelRect rect{100, 20, 700, 400};  // mid y = 210
    const std::int32_t pw = 120, ph = 60, m = 10;
    struct Case {
        const char* name;
        std::int32_t gx;
        std::vector<PixelRect> obstacles;
        std::vector<std::int32_t> markers;
        std::pair<std::int32_t, std::int32_t> want;
    };
    const Case cases[] = {
        {"markers in the lower half: right, top", 300, {}, {300, 350}, {310, 30}},
        {"markers in the upper half: right, bottom", 300, {}, {50}, {310, 400 - 60 - 10}},
        {"mean exactly at the middle counts as upper", 300, {}, {200, 220}, {310, 330}},
        {"no markers: top first", 300, {}, {}, {310, 30}},
        {"legend over the right place: left", 300, {{300, 20, 700, 120}}, {300}, {170, 30}},
        {"near the right edge the left place wins", 650, {}, {}, {520, 30}},
        {"inside beats outside even over the legend", 650, {{100, 0, 700, 400}}, {}, {520, 30}},
        {"equal overlaps: the earlier candidate", 300, {{0, 0, 800, 480}}, {}, {310, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readout_slot(rect, c.obstacles, c.gx, pw, ph, m, c.markers), c.want);
    }
    // A panel larger than the rectangle: top-left inner corner.
    EXPECT_EQ(readout_slot(rect, {}, 300, 1000, 1000, m, {}), std::make_pair(101, 20));
}

TEST(Readout, DrawnPanelAndGuide) {
    Plot p;
    line(p, {0, 1, 2}, {0, 0.2f, 2}, std::string("alpha"));  // the marker in the lower half: panel at the top
    const Layout2d l = layout_2d(p, W, H);
    p.hover2d = static_cast<float>(l.map.x_px(1.0));
    const Framebuffer fb = vexlor_testing::render(p, W, H);
    const auto gx = static_cast<std::size_t>(std::lround(l.map.x_px(1.0)));
    // The guide runs through the plot rectangle; above and below the marker it is ink.
    EXPECT_EQ(fb.pixel(gx, static_cast<std::size_t>(l.y1 - 2)), p.ink);
    // The marker: a white ring around the series colour.
    const auto my = static_cast<std::size_t>(std::lround(l.map.y_px(0.2f)));
    EXPECT_EQ(fb.pixel(gx, my), (Rgb{10, 20, 30}));
    // The panel lies right of the guide; its background is bg.
    const Layout2d l2 = layout_2d(p, W, H);
    const std::int32_t s = static_cast<std::int32_t>(l2.scale);
    std::size_t bg_px = 0;
    for (std::size_t x = gx + 20; x < gx + 60; ++x)
        for (std::size_t y = static_cast<std::size_t>(l2.y0); y < static_cast<std::size_t>(l2.y0 + 30 * s); ++y)
            bg_px += fb.pixel(x, y) == p.bg;
    EXPECT_GT(bg_px, 100u);
}

// At s = 1 (h 7, pitch 12, margins 4, half pitch 6) a panel of n rows and r
// rules is 15 + 12n + 6r px high; at s = 2 (pitch 25, margins 8, half pitch
// 12) 30 + 25n + 12r.
TEST(Readout, FitRows) {
    struct Case {
        const char* name;
        std::size_t rows;
        std::vector<std::size_t> rules;
        std::int32_t s;
        std::int64_t room;
        std::optional<std::pair<std::size_t, std::size_t>> want;  // shown, more
    };
    const Case cases[] = {
        {"every row fits exactly", 5, {}, 1, 75, {{5, 0}}},
        {"one pixel less: three rows and +2 more", 5, {}, 1, 74, {{3, 2}}},
        {"rules count", 5, {2}, 1, 81, {{5, 0}}},
        {"a rule before a shown row takes room", 5, {2}, 1, 69, {{3, 2}}},
        {"a rule before the first hidden row does not", 5, {2}, 1, 68, {{2, 3}}},
        {"only the header and +N more", 5, {}, 1, 27, {{0, 5}}},
        {"not even that: no panel", 5, {}, 1, 26, std::nullopt},
        {"twenty rows at s = 2", 20, {}, 2, 400, {{13, 7}}},
        {"two rules, twenty rows", 20, {3, 10}, 2, 400, {{12, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = fit_readout_rows(c.rows, c.rules, c.s, c.room);
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (!got) continue;
        EXPECT_EQ(std::make_pair(got->shown, got->more), *c.want);
    }
}

// Whatever the rows, the readout draws only inside the plot rectangle (and
// markers on its edge): a frame with the pointer over the plot differs from
// the one without only there. Many series in a short frame show the rows
// that fit and "+N more".
TEST(Readout, PanelStaysInsideThePlotRectangle) {
    struct Case {
        const char* name;
        std::size_t series;
        std::size_t w, h;
        void (*setup)(Plot&);
    };
    const auto none = [](Plot&) {};
    const Case cases[] = {
        {"three series: the panel fits", 3, 800, 450, none},
        {"twenty series at 800 x 450", 20, 800, 450, none},
        {"twenty series at 1400 x 900", 20, 1400, 900, none},
        {"sixty series, a short wide frame", 60, 1200, 200, none},
        {"split over three axes", 21, 800, 450,
         [](Plot& p) {
             p.readout_split_axes = true;
             p.y2_unit = "%";
             p.y3_unit = "ms";
         }},
        {"descending, with an x label and dates", 20, 800, 450,
         [](Plot& p) {
             p.readout_order = ReadoutOrder::Descending;
             p.readout_x_label = "time";
             p.x_epoch = 1.7e9;
         }},
        {"a frame too short for a row", 20, 400, 40, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p;
        c.setup(p);
        const YAxis axes[] = {YAxis::Y, YAxis::Y2, YAxis::Y3};
        for (std::size_t i = 0; i < c.series; ++i) {
            const float v = static_cast<float>(i);
            const YAxis axis = p.readout_split_axes ? axes[i % 3] : YAxis::Y;
            line(p, {0, 60, 120}, {v, v + 1.5f, v * 0.5f}, "series_" + std::to_string(i), axis);
        }
        const Framebuffer plain = vexlor_testing::render(p, c.w, c.h);
        const Layout2d l = layout_2d(p, c.w, c.h);
        p.hover2d = static_cast<float>(l.map.x_px(60.0));
        const Framebuffer hovered = vexlor_testing::render(p, c.w, c.h);
        // A marker on the rectangle's edge may reach past it by its radius, 2.6s.
        const auto m = static_cast<std::int64_t>(3 * l.scale);
        std::size_t outside = 0, inside = 0;
        for (std::size_t y = 0; y < c.h; ++y)
            for (std::size_t x = 0; x < c.w; ++x) {
                const auto px = static_cast<std::int64_t>(x), py = static_cast<std::int64_t>(y);
                const bool in = px >= l.x0 - m && px <= l.x1 + m && py >= l.y0 - m && py <= l.y1 + m;
                const bool same = plain.pixel(x, y) == hovered.pixel(x, y);
                (in ? inside : outside) += same ? 0 : 1;
            }
        EXPECT_EQ(outside, 0u);
        EXPECT_GT(inside, 0u);
    }
}

// Six series of a dashboard: four request rates whose names share their
// first 20 characters, an error count and a latency.
Plot dashboard() {
    Plot p;
    const char* names[] = {"requests_per_second_eu_west",
                           "requests_per_second_eu_east",
                           "requests_per_second_us_west",
                           "requests_per_second_us_east",
                           "errors",
                           "p99_latency_ms"};
    for (int k = 0; k < 6; ++k) {
        std::vector<float> xs, ys;
        for (int i = 0; i < 60; ++i) {
            xs.push_back(static_cast<float>(i));
            ys.push_back(k == 4 ? static_cast<float>(i % 5)
                                : 1200.0f - 150.0f * static_cast<float>(k) + static_cast<float>((i * 37 + k) % 100));
        }
        const Rgb c{static_cast<std::uint8_t>(40 * k + 20), 200, static_cast<std::uint8_t>(230 - 30 * k)};
        p.add_line2d(xs, ys, c, 2.0f, std::string(names[k]), YAxis::Y);
    }
    return p;
}

// Pixels that differ between two frames outside the plot rectangle widened
// by m.
std::size_t changed_outside(const Framebuffer& a, const Framebuffer& b, const Layout2d& l, std::int64_t m) {
    std::size_t n = 0;
    for (std::size_t y = 0; y < a.height(); ++y)
        for (std::size_t x = 0; x < a.width(); ++x) {
            const auto px = static_cast<std::int64_t>(x), py = static_cast<std::int64_t>(y);
            const bool in = px >= l.x0 - m && px <= l.x1 + m && py >= l.y0 - m && py <= l.y1 + m;
            if (!in && a.pixel(x, y) != b.pixel(x, y)) ++n;
        }
    return n;
}

// In narrow windows the readout keeps inside the plot rectangle and shows
// every value whole, the names told apart and readable: kitty windows of 27
// columns (rows that read "requests" four times and no value), 60 (names
// cut at "..._eu_wes" by the frame's edge, no value) and 142 columns of 12 x
// 24 pixels, 24 and 40 rows high.
TEST(Readout, NarrowWindowsShowEveryValueWhole) {
    for (const std::size_t cols : {27u, 40u, 60u, 142u}) {
        for (const std::size_t rows : {24u, 40u}) {
            const std::size_t w = 12 * cols, h = 24 * rows;
            SCOPED_TRACE(std::to_string(cols) + " x " + std::to_string(rows) + " cells");
            Plot p = dashboard();
            const Framebuffer plain = vexlor_testing::render(p, w, h);
            const Layout2d l = layout_2d(p, w, h);
            p.hover2d = static_cast<float>(l.map.x_px(20.0));
            const Framebuffer hovered = vexlor_testing::render(p, w, h);
            // A marker on the rectangle's edge may reach past it by its radius, 2.6s.
            EXPECT_EQ(changed_outside(plain, hovered, l, 3 * static_cast<std::int64_t>(l.scale)), 0u);

            const auto ro = crosshair_readout(p, l);
            ASSERT_TRUE(ro);
            const auto panel = readout_panel(p, frame_geometry(p, w, h), *ro);
            ASSERT_TRUE(panel);
            ASSERT_EQ(panel->texts.size(), 6u);
            EXPECT_GE(panel->x, l.x0);
            EXPECT_LE(panel->x + panel->pw, l.x1);
            std::vector<std::string> names;
            for (std::size_t i = 0; i < 6; ++i) {
                const std::string& text = panel->texts[i];
                const std::string value = "  " + ro->rows[i].value_text;
                ASSERT_TRUE(text.ends_with(value)) << text;
                const std::string name = text.substr(0, text.find_last_not_of(' ', text.size() - value.size()) + 1);
                EXPECT_FALSE(name.empty()) << text;
                EXPECT_TRUE(std::find(names.begin(), names.end(), name) == names.end()) << text;
                names.push_back(name);
            }
            EXPECT_TRUE(panel->header.ends_with("  20")) << panel->header;
        }
    }
}

TEST(Readout, AbsurdLabelsDoNotCrash) {
    Plot p;
    line(p, {0, 1}, {0, 1}, std::string(200000, 'w'));
    line(p, {0, 1}, {0, 2}, std::string("short"));
    p.readout_x_label = std::string(100000, 'x');
    p.keep_out = {{0.1f, 0.1f, 0.9f, 0.9f}, {NAN, -1e30f, 1e30f, INFINITY}};
    const Layout2d l = layout_2d(p, W, H);
    p.hover2d = static_cast<float>(l.map.x_px(1.0));
    const Framebuffer fb = vexlor_testing::render(p, W, H);
    EXPECT_EQ(fb.width(), W);
}

}  // namespace
}  // namespace vexlor_core
