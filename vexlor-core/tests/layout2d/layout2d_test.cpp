// The 2D frame layout: text scale, bands, the two horizontal passes, axis
// maps, ticks, titles, the strip, the colorbar and graph fitting.
#include "vexlor_core/layout2d.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "vexlor_core/frame_geometry.hpp"
#include "vexlor_core/graph2d.hpp"
#include "vexlor_core/legend.hpp"
#include "vexlor_core/plot.hpp"

namespace vexlor_core {
namespace {

constexpr Rgb C{10, 20, 30};

// A line over fixed ranges x 0..3 and y 0..20 (no automatic padding).
Plot line_plot() {
    Plot p;
    p.add_line2d({0.0f, 1.0f, 2.0f, 3.0f}, {0.0f, 10.0f, 5.0f, 20.0f}, C, 2.0f, std::nullopt, YAxis::Y);
    p.x_range = Window{0.0, 3.0};
    p.y_range = Window{0.0, 20.0};
    return p;
}

Plot graph_plot(std::vector<P2> pos, std::vector<std::string> labels) {
    Plot p;
    p.add_graph2d(std::move(pos), std::move(labels), {}, {}, false, std::nullopt, std::nullopt, std::nullopt,
                  std::nullopt);
    return p;
}

std::int64_t widest(const std::vector<std::string>& labels, std::int32_t s) {
    std::int64_t m = 0;
    for (const auto& l : labels) m = std::max(m, text_width(l, s));
    return m;
}

TEST(Layout2d, TextScaleFollowsTheFrameHeight) {
    struct Case {
        std::size_t h;
        std::uint32_t s;
    };
    for (const Case c : {Case{0, 1}, Case{240, 1}, Case{359, 1}, Case{360, 2}, Case{599, 2}, Case{600, 3}, Case{960, 4},
                         Case{5000, 4}}) {
        SCOPED_TRACE(c.h);
        EXPECT_EQ(text_scale_2d(c.h), c.s);
        EXPECT_EQ(layout_2d(line_plot(), 400, c.h).scale, c.s);
    }
}

TEST(Layout2d, ReferenceFrame800x480) {
    const Plot p = line_plot();
    const Layout2d l = layout_2d(p, 800, 480);
    EXPECT_EQ(l.scale, 2u);
    EXPECT_EQ(l.y0, 12);
    EXPECT_EQ(l.y1, 449);                         // 480 - 1 - min(160, 30)
    EXPECT_EQ(l.x1, 787);                         // 800 - 1 - 6s
    EXPECT_EQ(l.x0, widest(l.y_labels, 2) + 16);  // widest y label + 8s
    EXPECT_FALSE(l.has_y2);
    EXPECT_FALSE(l.slider);
    EXPECT_FALSE(l.colorbar);
    // Tick counts: nx = (x1 - x0) / 120 = 6 wanted over 0..3, ny = 437 / 42 = 10 over 0..20.
    EXPECT_EQ(l.x_labels, (std::vector<std::string>{"0.0", "0.5", "1.0", "1.5", "2.0", "2.5", "3.0"}));
    EXPECT_EQ(l.y_ticks.size(), 11u);
    // The map puts the data range on the rectangle's edges.
    EXPECT_DOUBLE_EQ(l.map.x_px(0.0), l.x0);
    EXPECT_DOUBLE_EQ(l.map.x_px(3.0), l.x1);
    EXPECT_DOUBLE_EQ(l.map.y_px(0.0), l.y1);
    EXPECT_DOUBLE_EQ(l.map.y_px(20.0), l.y0);
    EXPECT_EQ(l.map.x_floor, -std::numeric_limits<double>::infinity());
}

TEST(Layout2d, BandThresholds) {
    struct Case {
        const char* name;
        std::size_t w, h;
        bool title, x_title, y_title, strip;
    };
    // Scale 1 below 360 px: title from 48, x title from 3 x (15 + 10) = 75,
    // strip from 160, y title from 126 px wide (and its text must fit the height).
    const Case cases[] = {
        {"tiny", 125, 47, false, false, false, false},
        {"title only", 125, 48, true, false, false, false},
        {"x title too", 126, 75, true, true, true, false},
        {"strip", 200, 160, true, true, true, true},
        {"just short of the strip", 200, 159, true, true, true, false},
        {"scale 2 always has room", 800, 480, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p = line_plot();
        p.title = "T";
        p.x_title = "X";
        p.y_title = "Y";
        p.range_slider = true;
        const Layout2d l = layout_2d(p, c.w, c.h);
        EXPECT_EQ(l.title.has_value(), c.title);
        EXPECT_EQ(l.x_title.has_value(), c.x_title);
        EXPECT_EQ(l.y_title.has_value(), c.y_title);
        EXPECT_EQ(l.slider.has_value(), c.strip);
    }
}

TEST(Layout2d, TitlesShapeTheBands) {
    Plot p = line_plot();
    const Layout2d plain = layout_2d(p, 800, 480);
    p.title = "Title";
    p.x_title = "x";
    p.y_title = "y";
    const Layout2d titled = layout_2d(p, 800, 480);
    EXPECT_EQ(titled.y0, plain.y0 + 20);  // 10s for the title
    EXPECT_EQ(titled.y1, plain.y1 - 20);  // 10s for the x title
    EXPECT_EQ(titled.x0, plain.x0 + 26);  // the 13s y title column
    // A y title longer than the height allows is cut to the plot's rows
    // (32 to 429: 33 characters of 12 px) and keeps its column.
    p.y_title = std::string(200, 'y');
    const Layout2d long_y = layout_2d(p, 800, 480);
    EXPECT_EQ(long_y.y_title, std::string(30, 'y') + "...");
    EXPECT_EQ(long_y.x0, titled.x0);
}

// A title that fits is kept as it is (the chart and x titles within the
// frame's width, the y title within its height less 6s); a longer one is cut
// and ends in "...": the chart and x titles to the frame's width, the y
// title to the plot's rows. Where not even one character and the dots fit,
// the title is dropped with its row.
TEST(Layout2d, LongTitlesAreCutWithAnEllipsis) {
    const std::string e70 = [] {
        std::string t;
        for (int i = 0; i < 70; ++i) t += "\xC3\xA9";  // e-acute, two bytes
        return t;
    }();
    std::string e63;
    for (int i = 0; i < 63; ++i) e63 += "\xC3\xA9";
    struct Case {
        const char* name;
        std::size_t w, h;
        std::optional<std::string> title, x_title, y_title;
        std::optional<std::string> want_title, want_x, want_y;
    };
    // 400 x 240 at s = 1: 66 characters across, 39 up the frame; with both
    // titles the plot's rows 16 to 214 hold 33.
    const Case cases[] = {
        {"all fit", 400, 240, std::string(66, 't'), std::string(66, 'x'), std::string(39, 'y'), std::string(66, 't'),
         std::string(66, 'x'), std::string(39, 'y')},
        {"one character too many", 400, 240, std::string(67, 't'), std::string(67, 'x'), std::string(40, 'y'),
         std::string(63, 't') + "...", std::string(63, 'x') + "...", std::string(30, 'y') + "..."},
        {"cut between characters, not bytes", 400, 240, e70, std::nullopt, std::nullopt, e63 + "...", std::nullopt,
         std::nullopt},
        {"too narrow for a character and the dots", 20, 240, std::string(5, 't'), std::string(5, 'x'), std::nullopt,
         std::nullopt, std::nullopt, std::nullopt},
        {"four cells: one character and the dots", 24, 240, std::string(5, 't'), std::nullopt, std::nullopt,
         std::string("t..."), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p = line_plot();
        p.title = c.title;
        p.x_title = c.x_title;
        p.y_title = c.y_title;
        const Layout2d l = layout_2d(p, c.w, c.h);
        EXPECT_EQ(l.title, c.want_title);
        EXPECT_EQ(l.x_title, c.want_x);
        EXPECT_EQ(l.y_title, c.want_y);
        // The title row is there exactly when a title is drawn in it.
        EXPECT_EQ(l.y0, c.want_title ? 16 : 6);
    }
}

// The shortening the titles and the legend share, by characters.
TEST(Layout2d, FitChars) {
    struct Case {
        const char* name;
        std::string text;
        std::int64_t chars;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {"fits exactly", "abcdef", 6, "abcdef"},
        {"one too many", "abcdefg", 6, "abc..."},
        {"one character and the dots", "abcdefg", 4, "a..."},
        {"not even that", "abcdefg", 3, std::nullopt},
        {"no room", "abc", 0, std::nullopt},
        {"negative room", "abc", -1, std::nullopt},
        {"empty text in no room", "", 0, ""},
        {"empty text in negative room", "", -1, std::nullopt},
        {"characters, not bytes", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 4, "\xC3\xA9..."},
        {"a malformed byte is one character", "\xFF\xC3\xA9xyzw", 5, "\xFF\xC3\xA9..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fit_chars(c.text, c.chars), c.want);
    }
}

TEST(Layout2d, SecondPassKeepsTheFirstPassMargins) {
    // A wide graph drawn with axes: the fitted scale follows the rectangle's
    // width, and the y range and labels follow the scale. The first pass, in
    // the initial rectangle (left margin 48s), lists labels down to "-100";
    // the second pass runs with the margin that measured (4 characters + 8s)
    // and, wider, lists only "-80" to "100". Its own measure (3 characters +
    // 8s) is discarded: the margin stays the first pass's.
    Plot p = graph_plot({{0.0f, 0.0f}, {320.0f, 6.0f}}, {"n", "n"});
    p.show_axes = true;
    const Layout2d l = layout_2d(p, 400, 240);
    ASSERT_EQ(l.scale, 1u);
    EXPECT_EQ(l.y_labels.front(), "-80");
    EXPECT_EQ(widest(l.y_labels, 1) + 8, 26);
    EXPECT_EQ(l.x0, 4 * 6 + 8);
}

// Where each drawn tick label lies along its axis, placed as the label pass
// draws it: x labels centred on the tick and kept inside the frame, y labels
// 7s high centred on the tick; ticks outside the plot draw nothing.
struct Span {
    std::int64_t lo, hi;
};
std::vector<Span> x_spans(const Layout2d& l, std::int64_t frame_w) {
    std::vector<Span> out;
    const std::int64_t s = l.scale;
    for (std::size_t i = 0; i < l.x_ticks.size(); ++i) {
        const double px = std::round(l.map.x_px(l.x_ticks[i]));
        if (px < l.x0 || px > l.x1) continue;
        const auto w = static_cast<std::int64_t>(l.x_labels[i].size()) * 6 * s;  // ASCII labels
        std::int64_t left = static_cast<std::int64_t>(px) - w / 2;
        left = std::max<std::int64_t>(std::min(left, frame_w - w), 0);
        out.push_back({left, left + w});
    }
    return out;
}
std::vector<Span> y_spans(const Layout2d& l) {
    std::vector<Span> out;
    const std::int64_t s = l.scale;
    for (std::size_t i = 0; i < l.y_ticks.size(); ++i) {
        const double py = std::round(l.map.y_px(l.y_ticks[i]));
        if (py < l.y0 || py > l.y1) continue;
        const auto top = static_cast<std::int64_t>(py) - 7 * s / 2;
        out.push_back({top, top + 7 * s});
    }
    std::sort(out.begin(), out.end(), [](const Span& a, const Span& b) { return a.lo < b.lo; });
    return out;
}
// The least gap between neighbouring spans (a large number for fewer than two).
std::int64_t least_gap(const std::vector<Span>& spans) {
    std::int64_t g = std::numeric_limits<std::int64_t>::max();
    for (std::size_t k = 1; k < spans.size(); ++k) g = std::min(g, spans[k].lo - spans[k - 1].hi);
    return g;
}

// Labels that would overlap or touch take the next coarser step of their
// axis's rule: x labels keep one text cell (6s) apart, y labels 3s.
TEST(Layout2d, TickLabelsKeepTheirGap) {
    const double jan1 = 1735689600.0;  // 2025-01-01
    std::vector<float> days, values;
    for (int i = 0; i < 120; ++i) {
        days.push_back(static_cast<float>(i) * 86400.0f);
        values.push_back(static_cast<float>(i % 7));
    }
    Plot daily;
    daily.add_line2d(days, values, C, 2.0f, std::nullopt, YAxis::Y);
    daily.x_epoch = jan1;

    Plot boxes;
    boxes.add_box2d({1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 3, 6}, C, Orientation::Vertical, std::nullopt, YAxis::Y);
    boxes.x_categories = std::vector<std::string>{"requests per second", "p99 latency in ms", "open connections"};

    Plot narrow = line_plot();
    narrow.x_range = Window{-1.12413e6, 530949.0};

    Plot log_x = line_plot();
    log_x.x_log = true;
    log_x.x_range = Window{8.73245e7, 5.42137e8};

    Plot log_y = line_plot();
    log_y.y_log = true;
    log_y.y_range = Window{3.44894e11, 3.09288e12};

    struct Case {
        const char* name;
        const Plot* plot;
        std::size_t w, h;
        std::vector<std::string> x_labels, y_labels;  // empty: not checked
    };
    const Case cases[] = {
        {"120 daily rows: months, not two weeks",
         &daily,
         1280,
         720,
         {"2025-01", "2025-02", "2025-03", "2025-04", "2025-05"},
         {}},
        {"labels that fit keep their step",
         &daily,
         640,
         360,
         {"2025-01", "2025-02", "2025-03", "2025-04", "2025-05"},
         {}},
        {"long category names", &boxes, 640, 360, {"requests per second", "open connections"}, {}},
        {"numeric labels in a narrow frame", &narrow, 194, 705, {"0"}, {}},
        {"log x axis below a decade", &log_x, 1537, 656, {"1.0e8", "2.0e8", "3.0e8", "4.0e8", "5.0e8"}, {}},
        {"log y axis below a decade",
         &log_y,
         336,
         948,
         {},
         {"5.0e11", "1.0e12", "1.5e12", "2.0e12", "2.5e12", "3.0e12"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Layout2d l = layout_2d(*c.plot, c.w, c.h);
        const std::int64_t s = l.scale;
        const auto xs = x_spans(l, static_cast<std::int64_t>(c.w));
        EXPECT_GE(xs.size(), 1u);
        EXPECT_GE(least_gap(xs), 6 * s);
        EXPECT_GE(least_gap(y_spans(l)), 3 * s);
        if (!c.x_labels.empty()) {
            EXPECT_EQ(l.x_labels, c.x_labels);
        }
        if (!c.y_labels.empty()) {
            EXPECT_EQ(l.y_labels, c.y_labels);
        }
    }
}

// Seeded ranges and frame sizes, linear and logarithmic: no two drawn
// labels of an axis come closer than their gap, and every axis that had a
// label keeps at least one.
TEST(Layout2d, RandomAxesKeepTheirLabelsApart) {
    std::mt19937_64 rng(9);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int i = 0; i < 3000; ++i) {
        Plot p = line_plot();
        const bool log = u(rng) < 0.4;
        const double e = -8.0 + 20.0 * u(rng);
        double lo, hi;
        if (log) {
            lo = std::pow(10.0, e);
            hi = lo * std::pow(10.0, 0.2 + u(rng) * 6.0);
        } else {
            lo = (2.0 * u(rng) - 1.0) * std::pow(10.0, e + 3.0 * u(rng));
            hi = lo + std::pow(10.0, e) * (0.5 + u(rng));
        }
        const bool on_x = u(rng) < 0.5;
        (on_x ? p.x_log : p.y_log) = log;
        (on_x ? p.x_range : p.y_range) = Window{lo, hi};
        const std::size_t w = 150 + static_cast<std::size_t>(u(rng) * 2000.0);
        const std::size_t h = 100 + static_cast<std::size_t>(u(rng) * 1100.0);
        SCOPED_TRACE(testing::Message() << (on_x ? "x " : "y ") << (log ? "log " : "") << lo << " " << hi << " " << w
                                        << "x" << h);
        const Layout2d l = layout_2d(p, w, h);
        const std::int64_t s = l.scale;
        EXPECT_GE(least_gap(x_spans(l, static_cast<std::int64_t>(w))), 6 * s);
        EXPECT_GE(least_gap(y_spans(l)), 3 * s);
        EXPECT_FALSE(x_spans(l, static_cast<std::int64_t>(w)).empty());
    }
}

TEST(Layout2d, LogAxisRangesAreRepaired) {
    struct Case {
        const char* name;
        std::pair<double, double> range;
        double lo, hi;
    };
    for (const Case& c : {Case{"low end zero", {0.0, 100.0}, 10.0, 100.0},
                          Case{"all non-positive", {-5.0, -1.0}, 1.0, 10.0}, Case{"fine", {2.0, 50.0}, 2.0, 50.0}}) {
        SCOPED_TRACE(c.name);
        Plot p = line_plot();
        p.x_log = true;
        p.x_range = c.range;
        const Layout2d l = layout_2d(p, 800, 480);
        EXPECT_TRUE(l.map.x_log);
        EXPECT_NEAR(l.map.x_px(c.lo), l.x0, 1e-9);
        EXPECT_NEAR(l.map.x_px(c.hi), l.x1, 1e-9);
        const double ul = std::log10(c.lo), uh = std::log10(c.hi);
        EXPECT_DOUBLE_EQ(l.map.x_floor, ul - std::max(uh - ul, 1.0));
        // Non-positive values sit on the floor; NaN stays missing.
        EXPECT_EQ(l.map.x_unit(-3.0), l.map.x_floor);
        EXPECT_EQ(l.map.x_unit(0.0), l.map.x_floor);
        EXPECT_TRUE(std::isnan(l.map.x_unit(std::nan(""))));
    }
    // Categories and dates switch the log flag off.
    Plot p = line_plot();
    p.x_log = true;
    p.x_epoch = 0.0;
    EXPECT_FALSE(layout_2d(p, 800, 480).map.x_log);
}

// Mappings from laid-out frames: linear, log on either axis, zoomed and
// panned, a secondary axis and the slider strip, each with data values inside
// its ranges (on a log axis above the floor).
struct MapCase {
    const char* name;
    AxisMap map;
    std::vector<double> xs, ys;
};

std::vector<MapCase> map_cases() {
    std::vector<MapCase> out;
    const std::vector<double> lin_x{0.0, 0.25, 1.0, 2.9, 3.0, -1.5, 7.0};
    const std::vector<double> lin_y{0.0, 0.1, 10.0, 19.5, 20.0, -4.0};
    out.push_back({"linear", layout_2d(line_plot(), 800, 480).map, lin_x, lin_y});
    Plot lg = line_plot();
    lg.x_log = lg.y_log = true;
    lg.x_range = Window{1.0, 1000.0};
    lg.y_range = Window{0.5, 20.0};
    const std::vector<double> log_x{1.0, 2.0, 10.0, 123.456, 1000.0, 5e4};
    const std::vector<double> log_y{0.5, 0.7, 3.0, 20.0, 400.0};
    out.push_back({"log x and y", layout_2d(lg, 800, 480).map, log_x, log_y});
    Plot zp = line_plot();
    zp.camera.zoom = 2.5;
    zp.camera.pan_x = -37.25;
    zp.camera.pan_y = 12.5;
    out.push_back({"zoomed and panned", layout_2d(zp, 1600, 1000).map, lin_x, lin_y});
    Plot y2 = line_plot();
    y2.add_line2d({0.0f, 3.0f}, {-50.0f, 1000.0f}, C, 1.0f, std::nullopt, YAxis::Y2);
    out.push_back({"secondary axis", layout_2d(y2, 800, 480).map_y2, lin_x, {-50.0, 0.0, 333.3, 1000.0}});
    Plot sl = line_plot();
    sl.x_log = true;
    sl.x_range = Window{0.1, 100.0};
    sl.range_slider = true;
    sl.x_window = Window{1.0, 10.0};
    out.push_back({"log slider strip",
                   layout_2d(sl, 800, 480).slider.value_or(SliderLayout{}).map,
                   {0.1, 1.0, 42.0, 100.0},
                   lin_y});
    return out;
}

TEST(Layout2d, InverseMappingRoundTrips) {
    for (const MapCase& c : map_cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.map.sx, 0.0);
        for (double v : c.xs) EXPECT_NEAR(c.map.x_value(c.map.x_px(v)), v, 1e-12 * std::max(1.0, std::fabs(v)));
        for (double v : c.ys) EXPECT_NEAR(c.map.y_value(c.map.y_px(v)), v, 1e-12 * std::max(1.0, std::fabs(v)));
    }
}

TEST(Layout2d, InverseMappingMatchesTheDirectFormulaBitForBit) {
    // Picking, hover snapping, node drags and the x-window gestures turn a
    // pointer pixel into data with exactly this arithmetic; any change in the
    // last bit could move a pick or a snapped sample.
    const auto direct = [](double p, double o, double scale, bool log) {
        const double u = (p - o) / scale;
        return log ? std::pow(10.0, u) : u;
    };
    const std::vector<double> pixels{0.0, 0.5, 1.0, 77.25, 199.999, 400.0, 479.0, 799.0, -12.0, 1e4};
    for (const MapCase& c : map_cases()) {
        SCOPED_TRACE(c.name);
        for (double px : pixels) {
            // A float pointer position as the hosts pass it, and a drag offset added in double.
            for (double p : {px, static_cast<double>(static_cast<float>(px) + 0.3f), px + 0.1}) {
                SCOPED_TRACE(p);
                const double want_x = direct(p, c.map.ox, c.map.sx, c.map.x_log);
                const double want_y = direct(p, c.map.oy, c.map.sy, c.map.y_log);
                EXPECT_EQ(std::bit_cast<std::uint64_t>(c.map.x_value(p)), std::bit_cast<std::uint64_t>(want_x));
                EXPECT_EQ(std::bit_cast<std::uint64_t>(c.map.y_value(p)), std::bit_cast<std::uint64_t>(want_y));
            }
        }
    }
}

TEST(Layout2d, WhichAxesAreLogarithmic) {
    struct Case {
        const char* name;
        bool x_log, y_log, x_categories, y_categories, x_epoch;
        bool want_x, want_y;
    };
    for (const Case& c : {Case{"linear", false, false, false, false, false, false, false},
                          Case{"both log", true, true, false, false, false, true, true},
                          Case{"x categories", true, true, true, false, false, false, true},
                          Case{"y categories", true, true, false, true, false, true, false},
                          Case{"dates on x", true, true, false, false, true, false, true}}) {
        SCOPED_TRACE(c.name);
        Plot p = line_plot();
        p.x_log = c.x_log;
        p.y_log = c.y_log;
        if (c.x_categories) p.x_categories = std::vector<std::string>{"a", "b"};
        if (c.y_categories) p.y_categories = std::vector<std::string>{"a", "b"};
        if (c.x_epoch) p.x_epoch = 1.7e9;
        EXPECT_EQ(p.x_axis_is_log(), c.want_x);
        EXPECT_EQ(p.y_axis_is_log(), c.want_y);
        const Layout2d l = layout_2d(p, 800, 480);
        EXPECT_EQ(l.map.x_log, c.want_x);
        EXPECT_EQ(l.map.y_log, c.want_y);
    }
}

TEST(Layout2d, ZoomPanAndTheXWindow) {
    Plot p = line_plot();
    p.camera.zoom = 2.0;
    p.camera.pan_x = 40.0;
    const Layout2d zoomed = layout_2d(p, 800, 480);
    const Layout2d plain = layout_2d(line_plot(), 800, 480);
    EXPECT_DOUBLE_EQ(zoomed.map.sx, plain.map.sx * 2.0);
    // The visible x range is narrower, so the ticks follow it.
    EXPECT_LT(zoomed.x_ticks.back() - zoomed.x_ticks.front(), plain.x_ticks.back() - plain.x_ticks.front());
    // With an x window the camera has no effect.
    p.x_window = Window{0.5, 2.5};
    Plot q = line_plot();
    q.x_window = Window{0.5, 2.5};
    const Layout2d a = layout_2d(p, 800, 480), b = layout_2d(q, 800, 480);
    EXPECT_EQ(a.map.sx, b.map.sx);
    EXPECT_EQ(a.map.ox, b.map.ox);
    EXPECT_EQ(a.map.oy, b.map.oy);
    EXPECT_EQ(a.x_labels, b.x_labels);
}

TEST(Layout2d, SecondaryAxesTakeLabelColumnsOnTheRight) {
    Plot p = line_plot();
    p.add_line2d({0.0f, 3.0f}, {0.0f, 1000.0f}, C, 1.0f, std::nullopt, YAxis::Y2);
    p.add_line2d({0.0f, 3.0f}, {0.0f, 5.0f}, C, 1.0f, std::nullopt, YAxis::Y3);
    p.y2_unit = "kg";
    const Layout2d l = layout_2d(p, 800, 480);
    ASSERT_TRUE(l.has_y2 && l.has_y3);
    EXPECT_EQ(l.y2_labels.back(), "1000kg");
    EXPECT_EQ(l.y2_label_dx, 10);                                // 5s
    EXPECT_EQ(l.y3_label_dx, 10 + 12 + widest(l.y2_labels, 2));  // + 6s + widest y2 label
    const std::int64_t end = l.y3_label_dx + 12 + widest(l.y3_labels, 2);
    EXPECT_EQ(l.x1, 799 - (end - 6));  // right margin: final offset - 3s
    EXPECT_DOUBLE_EQ(l.map_y2.sx, l.map.sx);
    const auto y2 = p.bounds_2d_in(std::nullopt).y2;
    EXPECT_NEAR(l.map_y2.y_px(y2.second), l.y0, 1e-9);
    EXPECT_NEAR(l.map_y2.y_px(y2.first), l.y1, 1e-9);
    EXPECT_FALSE(l.map_y3.y_log);
    // Muting the y3 series hides its axis.
    p.meta[2].muted = true;
    const Layout2d m = layout_2d(p, 800, 480);
    EXPECT_FALSE(m.has_y3);
    EXPECT_EQ(m.map_y3.sy, 0.0);
}

TEST(Layout2d, ColorbarTicksRectangleAndLabelBand) {
    Plot p = line_plot();
    p.colorbar = Colorbar{std::nullopt, {0.0, 1.0}, Colormap::Viridis};
    const Layout2d l = layout_2d(p, 800, 480);
    ASSERT_TRUE(l.colorbar);
    EXPECT_FALSE(l.colorbar->ticks.empty());
    EXPECT_EQ(l.colorbar->x0, l.x1 + 12 + 6);  // x1 + R + 3s
    EXPECT_EQ(l.colorbar->x1, l.colorbar->x0 + 6);
    EXPECT_EQ(l.colorbar->y0, l.y0);
    EXPECT_EQ(l.colorbar->y1, l.y1);
    EXPECT_EQ(l.x1, 799 - (widest(l.colorbar->labels, 2) + 22 + 12));
    p.colorbar->label = "K";
    EXPECT_EQ(layout_2d(p, 800, 480).y0, l.y0 + 20);
}

TEST(Layout2d, RangeSliderStripAndHandles) {
    Plot p = line_plot();
    p.range_slider = true;
    Layout2d l = layout_2d(p, 800, 480);
    ASSERT_TRUE(l.slider);
    EXPECT_EQ(l.slider->y1, 479 - 6);
    EXPECT_EQ(l.slider->y0, 479 - 6 - 48);
    EXPECT_EQ(l.slider->x0, l.x0);
    EXPECT_EQ(l.slider->x1, l.x1);
    EXPECT_EQ(l.y1, 479 - 54 - 30);  // 27s above the bottom band
    EXPECT_EQ(l.slider->handle_x0, l.x0);
    EXPECT_EQ(l.slider->handle_x1, l.x1);
    p.x_window = Window{1.0, 2.0};
    l = layout_2d(p, 800, 480);
    EXPECT_EQ(l.slider->lo, 0.0);
    EXPECT_EQ(l.slider->hi, 3.0);
    EXPECT_NEAR(l.slider->handle_x0, l.x0 + (l.x1 - l.x0) / 3.0, 1e-9);
    EXPECT_NEAR(l.slider->handle_x1, l.x0 + 2.0 * (l.x1 - l.x0) / 3.0, 1e-9);
    EXPECT_DOUBLE_EQ(l.slider->map.y_px(0.0), l.slider->y1);
    EXPECT_DOUBLE_EQ(l.slider->map.y_px(20.0), l.slider->y0);
}

TEST(Layout2d, GraphsHideAxesUntilAnotherSeriesShows) {
    Plot p = graph_plot({{0.0f, 0.0f}, {1.0f, 1.0f}}, {"a", "b"});
    EXPECT_TRUE(layout_2d(p, 800, 480).x_labels.empty());
    EXPECT_TRUE(layout_2d(p, 800, 480).y_labels.empty());
    const auto h = p.add_scatter2d({0.0f, 1.0f}, {0.0f, 1.0f}, C, 1.0f, std::nullopt, YAxis::Y);
    EXPECT_FALSE(layout_2d(p, 800, 480).x_labels.empty());
    ASSERT_TRUE(p.toggle_muted(h).has_value());
    EXPECT_TRUE(layout_2d(p, 800, 480).x_labels.empty());
}

TEST(Layout2d, GraphBoxInset) {
    struct Case {
        const char* name;
        std::vector<std::string> labels;
        std::int32_t s;
        std::pair<std::int32_t, std::int32_t> want;
    };
    const Case cases[] = {
        {"no labels, scale 1", {}, 1, {3 + 4, 3 + 7}},                     // bw 8 -> 4; bh (13 + 1) / 2 = 7
        {"three characters, scale 2", {"abc", "x"}, 2, {6 + 26, 6 + 13}},  // bw 16 + 36 = 52 -> 26
        {"odd width rounds up", {"ab"}, 1, {3 + 10, 3 + 7}},               // bw 8 + 12 = 20 -> 10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Plot p = graph_plot({{0.0f, 0.0f}, {1.0f, 1.0f}}, c.labels);
        EXPECT_EQ(graph_box_inset(p, c.s), c.want);
    }
    EXPECT_EQ(graph_box_inset(line_plot(), 2), (std::pair<std::int32_t, std::int32_t>{0, 0}));
    Plot hidden = graph_plot({{0.0f, 0.0f}}, {"a"});
    ASSERT_TRUE(hidden.set_visible(0, false).has_value());
    EXPECT_EQ(graph_box_inset(hidden, 2), (std::pair<std::int32_t, std::int32_t>{0, 0}));
}

TEST(Layout2d, GraphScaleFloorKnownPairs) {
    struct Case {
        const char* name;
        std::vector<P2> pos;
        std::vector<std::string> labels;
        double want;
    };
    const double nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"side by side", {{0, 0}, {1, 0}}, {}, 8.0},                                   // (4 + 4) / 1, apart in y never
        {"stacked", {{0, 0}, {0, 2}}, {}, 6.5},                                        // 13 / 2
        {"diagonal takes the easier direction", {{0, 0}, {1, 1}}, {}, 8.0},            // min(8, 13)
        {"labels widen the boxes", {{0, 0}, {2, 0}}, {"abc", "a"}, (13.0 + 7.0) / 2},  // half widths 26/2, 14/2
        {"coincident centres never constrain", {{3, 3}, {3, 3}}, {}, 0.0},
        {"non-finite nodes are left out", {{0, 0}, {static_cast<float>(nan), 0}}, {}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Plot p = graph_plot(c.pos, c.labels);
        EXPECT_DOUBLE_EQ(graph_scale_floor(p, 1), c.want);
        EXPECT_DOUBLE_EQ(detail::graph_scale_floor_reference(p, 1), c.want);
    }
}

TEST(Layout2d, GraphScaleFloorSweepMatchesAllPairs) {
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> u(0.0f, seed % 3 == 0 ? 5.0f : 60.0f);
        std::uniform_int_distribution<int> len(0, seed % 2 ? 3 : 30), grid(0, 9);
        std::vector<P2> pos;
        std::vector<std::string> labels;
        for (int i = 0; i < 300; ++i) {
            // Mix free positions with rows and columns on a grid and repeats.
            if (i % 4 == 0)
                pos.push_back({static_cast<float>(grid(rng)), static_cast<float>(grid(rng))});
            else if (i % 7 == 0 && !pos.empty())
                pos.push_back(pos[static_cast<std::size_t>(i) / 2]);
            else
                pos.push_back({u(rng), u(rng)});
            labels.push_back(std::string(static_cast<std::size_t>(len(rng)), 'n'));
        }
        Plot p = graph_plot(pos, labels);
        // A second, muted graph must not count.
        p.add_graph2d({{0.1f, 0.1f}}, {"zzz"}, {}, {}, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        ASSERT_TRUE(p.toggle_muted(1).has_value());
        for (std::int32_t s = 0; s <= 4; ++s)
            EXPECT_EQ(graph_scale_floor(p, s), detail::graph_scale_floor_reference(p, s));
    }
}

// A graph plot keeps its nodes clear of the legend it draws, also when the
// legend spreads over columns: the reserve is the drawn legend's width. (A
// row of nodes as wide as the plot: the width decides the graph's scale.)
TEST(Layout2d, GraphNodesStayClearOfALegendInColumns) {
    Plot p;
    for (int i = 0; i < 24; ++i)
        p.add_graph2d({{10.0f * static_cast<float>(i), 0.0f}}, {"n"}, {}, {}, false, std::nullopt, std::nullopt,
                      std::nullopt, "group " + std::to_string(i));
    const FrameGeometry g = frame_geometry(p, 800, 240);
    ASSERT_TRUE(g.legend);
    EXPECT_GE(g.legend->columns, 2);
    for (std::size_t t = 0; t < p.traces.size(); ++t)
        for (const NodeBox& b : graph2d_boxes(p.traces, t, g.layout))
            EXPECT_LT(b.cx + b.hw, g.legend->x0) << "graph " << t;
}

TEST(Layout2d, GraphFittingFallsBackToSmallerText) {
    // A row of long-labelled nodes too wide for scale 4 in a 1000 px frame.
    std::vector<P2> pos;
    std::vector<std::string> labels;
    for (int i = 0; i < 8; ++i) pos.push_back({static_cast<float>(i), 0.0f}), labels.push_back("long label");
    const Plot p = graph_plot(pos, labels);
    const Layout2d small = layout_2d(p, 1000, 1000);
    EXPECT_LT(small.scale, 4u);
    EXPECT_EQ(layout_2d(p, 4000, 1000).scale, 4u);
    // Both directions share one scale, and no two boxes overlap.
    EXPECT_DOUBLE_EQ(small.map.sx, -small.map.sy);
    EXPECT_GE(small.map.sx, graph_scale_floor(p, static_cast<std::int32_t>(small.scale)));
}

}  // namespace
}  // namespace vexlor_core
