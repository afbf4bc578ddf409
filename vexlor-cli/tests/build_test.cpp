#include "vexlor/build.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "vexlor_core/crosshair.hpp"
#include "vexlor_core/frame_geometry.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/render.hpp"
#include "vexlor_core/ticks.hpp"
#include "vexlor_testing/render.hpp"

namespace vexlor::build {
namespace {

using vexlor_core::DEFAULT_COLORWAY;
using vexlor_core::Plot;

input::Table table_of(const std::string& text, bool header) {
    auto t = input::parse(text, std::nullopt, header);
    EXPECT_TRUE(t.has_value()) << t.error();
    return std::move(*t);
}

// The values a list of stored offsets from `origin` stands for.
std::vector<double> values_of(const std::vector<float>& offsets, double origin) {
    std::vector<double> out;
    for (const float f : offsets) out.push_back(vexlor_core::with_origin(f, origin));
    return out;
}

TEST(BuildPlot, OneTracePerSeriesWithTheChartsLook) {
    const input::Table t = table_of("t,a,b,c\n1,10,20,30\n2,11,21,31\n", true);
    const std::vector<double> xs{1, 2};
    struct Case {
        const char* name;
        ChartKind kind;
    };
    const Case cases[] = {
        {"line", kind::Line{}}, {"scatter", kind::Scatter{}}, {"step", kind::Step{}}, {"bar", kind::Bar{}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Plot p = build_plot(c.kind, t);
        ASSERT_EQ(p.traces.size(), 3u);
        ASSERT_EQ(p.meta.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            const auto& tr = p.traces[k];
            EXPECT_EQ(tr.color(), DEFAULT_COLORWAY[k]);
            EXPECT_EQ(tr.name(), t.names[k]);
            EXPECT_EQ(tr.axis(), vexlor_core::YAxis::Y);
            if (const auto* l = tr.as<vexlor_core::Line2d>()) {
                EXPECT_EQ(l->width, 2.0f);
                EXPECT_EQ(values_of(l->xs, tr.x_origin()), xs);
                EXPECT_EQ(values_of(l->ys, tr.y_origin()), t.ys[k]);
                EXPECT_EQ(l->step,
                          std::string(c.name) == "step" ? vexlor_core::StepMode::Post : vexlor_core::StepMode::Linear);
                EXPECT_FALSE(l->dash.has_value());
            } else if (const auto* s = tr.as<vexlor_core::Scatter2d>()) {
                EXPECT_EQ(std::string(c.name), "scatter");
                EXPECT_EQ(s->size, 1.8f);
                EXPECT_EQ(values_of(s->xs, tr.x_origin()), xs);
                EXPECT_EQ(values_of(s->ys, tr.y_origin()), t.ys[k]);
            } else if (const auto* b = tr.as<vexlor_core::Bar2d>()) {
                EXPECT_EQ(std::string(c.name), "bar");
                EXPECT_EQ(values_of(b->xs, tr.x_origin()), xs);
                EXPECT_EQ(values_of(b->heights, tr.y_origin()), t.ys[k]);
                EXPECT_EQ(b->orientation, vexlor_core::Orientation::Vertical);
            } else {
                ADD_FAILURE() << "unexpected trace kind";
            }
        }
        EXPECT_EQ(p.barmode, vexlor_core::BarMode::Overlay);
    }
}

TEST(BuildPlot, TakingTheTableGivesTheSamePlot) {
    // The program moves the columns into the traces; the frame must not change.
    const input::Table t = table_of("t,a,b,c\n2024-03-01,10,-20,30\n2024-03-02,11,21,nan\n2024-03-04,9,22,5\n", true);
    struct Case {
        const char* name;
        ChartKind kind;
    };
    const Case cases[] = {{"line", kind::Line{}}, {"scatter", kind::Scatter{}}, {"step", kind::Step{}},
                          {"bar", kind::Bar{}},   {"hist", kind::Hist{}},       {"box", kind::Box{}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Plot copied = build_plot(c.kind, t);
        input::Table moved_from = t;
        const Plot taken = build_plot(c.kind, std::move(moved_from));
        EXPECT_EQ(taken.x_epoch, copied.x_epoch);
        ASSERT_EQ(taken.traces.size(), copied.traces.size());
        EXPECT_EQ(vexlor_testing::render(taken, 320, 200).rgba(), vexlor_testing::render(copied, 320, 200).rgba());
    }
}

TEST(BuildPlot, ColoursWrapAndUnnamedSeriesStayUnnamed) {
    std::string text;
    for (int row = 0; row < 2; ++row) {
        text += std::to_string(row);
        for (int k = 0; k < 9; ++k) text += "," + std::to_string(k);
        text += "\n";
    }
    const Plot p = build_plot(kind::Line{}, table_of(text, false));
    ASSERT_EQ(p.traces.size(), 9u);
    EXPECT_EQ(p.traces[7].color(), DEFAULT_COLORWAY[7]);
    EXPECT_EQ(p.traces[8].color(), DEFAULT_COLORWAY[0]);
    for (const auto& tr : p.traces) EXPECT_FALSE(tr.name().has_value());
}

TEST(BuildPlot, BarLayoutFlags) {
    const Plot p = build_plot(kind::Bar{true, vexlor_core::BarMode::Stack}, table_of("1,2,3\n2,3,4", false));
    EXPECT_EQ(p.barmode, vexlor_core::BarMode::Stack);
    ASSERT_EQ(p.traces.size(), 2u);
    for (const auto& tr : p.traces)
        EXPECT_EQ(tr.as<vexlor_core::Bar2d>()->orientation, vexlor_core::Orientation::Horizontal);
}

TEST(BuildPlot, DateEpochGoesToTimeAxesOnly) {
    const input::Table t = table_of("2024-03-01,5,1\n2024-03-02,6,2", false);
    ASSERT_TRUE(t.x_epoch.has_value());
    struct Case {
        const char* name;
        ChartKind kind;
        bool epoch;
    };
    const Case cases[] = {
        {"line", kind::Line{}, true}, {"scatter", kind::Scatter{}, true}, {"step", kind::Step{}, true},
        {"bar", kind::Bar{}, true},   {"hist", kind::Hist{}, false},      {"box", kind::Box{}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Plot p = build_plot(c.kind, t);
        EXPECT_EQ(p.x_epoch, c.epoch ? t.x_epoch : std::nullopt);
    }
}

TEST(BuildPlot, HistogramTakesTheValuesAndTheBinningRule) {
    struct Case {
        const char* name;
        std::string text;
        kind::Hist hist;
        vexlor_core::Bins::Kind bins;
        std::vector<double> values;
    };
    const Case cases[] = {
        {"one column, automatic", "5\n7\n9", {}, vexlor_core::Bins::Kind::Auto, {5, 7, 9}},
        {"x column ignored, count", "100,5\n200,7", {3, {}}, vexlor_core::Bins::Kind::Count, {5, 7}},
        {"width", "1,5\n2,7", {{}, 0.5}, vexlor_core::Bins::Kind::Width, {5, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Plot p = build_plot(c.hist, table_of(c.text, false));
        ASSERT_EQ(p.traces.size(), 1u);
        const auto* h = p.traces[0].as<vexlor_core::Histogram2d>();
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(values_of(h->values, p.traces[0].x_origin()), c.values);
        EXPECT_EQ(h->bins.kind, c.bins);
        if (c.hist.bins) {
            EXPECT_EQ(h->bins.count, *c.hist.bins);
        }
        if (c.hist.bin_width) {
            EXPECT_EQ(h->bins.width, *c.hist.bin_width);
        }
        EXPECT_EQ(h->color, DEFAULT_COLORWAY[0]);
    }
}

// Binning values the command line lets through must still draw.
TEST(BuildPlot, DegenerateBinningStillRenders) {
    const input::Table t = table_of("1\n2\n2\n3", false);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const kind::Hist cases[] = {{0, {}}, {{}, 0.0}, {{}, -1.0}, {{}, nan}, {{}, 1e-300}, {1'000'000'000, {}}};
    for (const auto& h : cases) {
        const Plot p = build_plot(h, t);
        const auto fb = vexlor_testing::render(p, 64, 48);
        EXPECT_EQ(fb.width(), 64u);
    }
}

TEST(BuildPlot, BoxGroupsEverySeries) {
    struct Case {
        const char* name;
        std::string text;
        bool header;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"header names", "t,a,b\n1,10,20\n2,11,21\n3,12,22", true, {"a", "b"}},
        {"numbered without header", "1,10,20\n2,11,21\n3,12,22", false, {"col 1", "col 2"}},
        {"header shorter than data", "t,a\n1,10,20\n2,11,21\n3,12,22", true, {"a", "col 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Plot p = build_plot(kind::Box{}, table_of(c.text, c.header));
        ASSERT_EQ(p.traces.size(), 1u);
        const auto* b = p.traces[0].as<vexlor_core::Box2d>();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(values_of(b->samples, p.traces[0].y_origin()), (std::vector<double>{10, 11, 12, 20, 21, 22}));
        EXPECT_EQ(b->group_starts, (std::vector<std::uint32_t>{0, 3}));
        EXPECT_EQ(b->orientation, vexlor_core::Orientation::Vertical);
        EXPECT_FALSE(b->name.has_value());
        EXPECT_EQ(b->color, DEFAULT_COLORWAY[0]);
        EXPECT_EQ(p.x_categories, c.labels);
    }
    // A single column is one group.
    const Plot one = build_plot(kind::Box{}, table_of("4\n5", false));
    EXPECT_EQ(one.traces[0].as<vexlor_core::Box2d>()->group_starts, std::vector<std::uint32_t>{0});
    EXPECT_EQ(one.x_categories, std::vector<std::string>{"col 1"});
}

// ---- values far from zero ----

// 601 rows of Unix seconds one second apart with y = i / 2, the issue's
// table: as 32-bit floats of their own the seconds step by 128.
std::string epoch_rows() {
    std::string s;
    for (int i = 0; i <= 600; ++i) s += fmt::format("{},{}\n", 1797290000 + i, i * 0.5);
    return s;
}

// The line's pixels: per column of the plot rectangle, the middle row of
// the pixels in the series' colour.
std::vector<std::pair<double, double>> line_centres(const Plot& p, std::size_t w, std::size_t h) {
    const auto fb = vexlor_testing::render(p, w, h);
    const auto geom = vexlor_core::frame_geometry(p, w, h);
    const vexlor_core::Rgb c = DEFAULT_COLORWAY[0];
    std::vector<std::pair<double, double>> out;
    for (std::int32_t x = geom.layout.x0 + 8; x <= geom.layout.x1 - 8; ++x) {
        double sum = 0.0, n = 0.0;
        for (std::int32_t y = geom.layout.y0; y <= geom.layout.y1; ++y) {
            const auto px = fb.pixel(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
            if (px == c) sum += y, n += 1.0;
        }
        if (n > 0.0) out.push_back({static_cast<double>(x), sum / n});
    }
    return out;
}

TEST(BuildPlot, ValuesFarFromZeroDrawAStraightLine) {
    struct Case {
        const char* name;
        std::string text;
    };
    std::string far_y;
    for (int i = 0; i <= 600; ++i) far_y += fmt::format("{} {:.1f}\n", i, 1797290000 + i * 0.5);
    const Case cases[] = {{"Unix seconds on x", epoch_rows()}, {"large values on y", far_y}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Plot p = build_plot(kind::Line{}, table_of(c.text, false));
        const auto centres = line_centres(p, 640, 360);
        ASSERT_GT(centres.size(), 400u);
        // A straight ramp: every column within two pixels of the chord
        // (a staircase of 128-second steps misses it by tens of pixels).
        const auto [x0, y0] = centres.front();
        const auto [x1, y1] = centres.back();
        for (const auto& [x, y] : centres) EXPECT_NEAR(y, y0 + (y1 - y0) * (x - x0) / (x1 - x0), 2.0) << x;
    }
}

TEST(BuildPlot, UnixSecondsReadBackToTheSecond) {
    Plot p = build_plot(kind::Line{}, table_of(epoch_rows(), false));
    const auto geom = vexlor_core::frame_geometry(p, 1280, 720);
    for (const int i : {0, 1, 304, 599, 600}) {
        SCOPED_TRACE(i);
        p.hover2d = static_cast<float>(geom.layout.map.x_px(1797290000.0 + i));
        const auto ro = vexlor_core::crosshair_readout(p, geom.layout);
        ASSERT_TRUE(ro.has_value());
        EXPECT_EQ(ro->header, fmt::format("x  {}", 1797290000 + i));
        ASSERT_EQ(ro->rows.size(), 1u);
        EXPECT_EQ(ro->rows[0].value_text, vexlor_core::format_value(i * 0.5));
    }
    // Ticks are laid over the seconds and labelled from them.
    for (std::size_t k = 0; k < geom.layout.x_ticks.size(); ++k) {
        const double second = geom.layout.x_ticks[k];
        EXPECT_EQ(second, std::round(second)) << k;
        EXPECT_GE(second, 1797290000.0);
        EXPECT_LE(second, 1797290600.0);
    }
}

// The axis that carries the positions of horizontal bars takes the dates
// (and their origin); the value axis keeps numbers.
TEST(BuildPlot, HorizontalBarsPutTheDatesOnTheirPositionAxis) {
    const Plot p = build_plot(kind::Bar{true, vexlor_core::BarMode::Overlay},
                              table_of("month,rev\n2024-01-01,5\n2024-02-01,7\n2024-03-01,6\n", true));
    EXPECT_FALSE(p.x_epoch.has_value());
    ASSERT_TRUE(p.y_epoch.has_value());
    const auto layout = vexlor_core::layout_2d(p, 1280, 720);
    ASSERT_FALSE(layout.y_labels.empty());
    for (const auto& l : layout.y_labels) EXPECT_NE(l.find('-'), std::string::npos) << l;  // "01-18", "2024-01-04"
    ASSERT_FALSE(layout.x_labels.empty());
    for (const auto& l : layout.x_labels) EXPECT_TRUE(input::read_number(l).has_value()) << l;
    // Far positions too: they count from an origin on y, the heights from
    // one of their own on x.
    const Plot far =
        build_plot(kind::Bar{true, vexlor_core::BarMode::Overlay}, table_of("1797290000,5\n1797290001,7", false));
    const vexlor_core::Trace& bars = far.traces[0];
    EXPECT_NE(bars.y_origin(), 0.0);
    EXPECT_EQ(values_of(bars.as<vexlor_core::Bar2d>()->xs, bars.y_origin()),
              (std::vector<double>{1797290000, 1797290001}));
    EXPECT_EQ(values_of(bars.as<vexlor_core::Bar2d>()->heights, bars.x_origin()), (std::vector<double>{5, 7}));
}

// Each column keeps its own origin, on the axis it lies on: the x column
// one for every series, each value column (bar heights too) its own, the
// positions of boxes none; every value is stored to the nearest f32 of its
// difference from its origin.
TEST(BuildPlot, EachColumnKeepsItsOwnOrigin) {
    const std::string text = "1797290000,5000000000,-7\n1797290001,5000000001.5,-8\n1797290002,5000000003,-9\n";
    struct Case {
        const char* name;
        ChartKind kind;
        std::vector<bool> x_far, y_far;  // per trace: whether its x (y) origin is far from zero
    };
    const Case cases[] = {
        {"line", kind::Line{}, {true, true}, {true, false}},
        {"bar heights on y, each series its own", kind::Bar{}, {true, true}, {true, false}},
        {"histogram values on x", kind::Hist{}, {true, false}, {false, false}},
        {"box samples on y, one origin for all", kind::Box{}, {false}, {false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto table = input::parse(text, std::nullopt, false, x_column_of(c.kind));
        ASSERT_TRUE(table.has_value());
        const Plot p = build_plot(c.kind, *table);
        ASSERT_EQ(p.traces.size(), c.x_far.size());
        for (std::size_t k = 0; k < p.traces.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(std::fabs(p.traces[k].x_origin()) > 1e6, c.x_far[k]) << p.traces[k].x_origin();
            EXPECT_EQ(std::fabs(p.traces[k].y_origin()) > 1e6, c.y_far[k]) << p.traces[k].y_origin();
        }
        if (const auto* l = p.traces[0].as<vexlor_core::Line2d>()) {
            EXPECT_EQ(values_of(l->xs, p.traces[0].x_origin()),
                      (std::vector<double>{1797290000, 1797290001, 1797290002}));
            EXPECT_EQ(values_of(l->ys, p.traces[0].y_origin()), (std::vector<double>{5e9, 5000000001.5, 5000000003}));
            EXPECT_EQ(p.traces[0].x_origin(), p.traces[1].x_origin());  // one x origin for the table
        }
        if (const auto* b = p.traces[0].as<vexlor_core::Box2d>()) {
            // -7 and 5e9 in one box trace: an origin of 0 is the one that
            // serves both groups.
            EXPECT_EQ(values_of(b->samples, p.traces[0].y_origin()),
                      (std::vector<double>{5e9, 5e9, 5000000000, -7, -8, -9}));
        }
    }
    // Two groups far from zero: one origin among all their samples keeps
    // every one exact.
    const Plot box = build_plot(kind::Box{}, table_of("1,5000000000,5000000007\n2,5000000001.5,5000000008\n", false));
    EXPECT_GT(box.traces[0].y_origin(), 4e9);
    EXPECT_EQ(values_of(box.traces[0].as<vexlor_core::Box2d>()->samples, box.traces[0].y_origin()),
              (std::vector<double>{5e9, 5000000001.5, 5000000007, 5000000008}));
}

// Bar heights far from zero keep their own origin on the value axis: three
// meters over twelve days, grouped, in a pinned range of 1400 around them,
// are stored and read at their values and drawn rising day by day, and ten
// horizontal bars just above 4 GiB keep ten lengths.
TEST(BuildPlot, BarHeightsFarFromZeroKeepTheirValues) {
    std::string text = "day,a,b,c\n";
    std::vector<std::vector<double>> meters(3);
    for (std::size_t d = 0; d < 12; ++d) {
        const double t = static_cast<double>(d);
        const double v[] = {1718000001.0 + 37 * t, 1718000042.0 + 33 * t, 1718000078.0 + 30 * t};
        text += fmt::format("{},{},{},{}\n", d, v[0], v[1], v[2]);
        for (std::size_t k = 0; k < 3; ++k) meters[k].push_back(v[k]);
    }
    Plot p = build_plot(kind::Bar{false, vexlor_core::BarMode::Group}, table_of(text, true));
    p.y_range = vexlor_core::Window{1717999800.0, 1718001200.0};
    p.legend_visible = false;
    ASSERT_EQ(p.traces.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(values_of(p.traces[k].as<vexlor_core::Bar2d>()->heights, p.traces[k].y_origin()), meters[k]);
    const auto geom = vexlor_core::frame_geometry(p, 1280, 720);
    const vexlor_core::Layout2d& layout = geom.layout;
    vexlor_core::Framebuffer fb(1280, 720);
    vexlor_core::render_at(p, fb, 1280, 720, 1.0);
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const vexlor_core::Rgb c = DEFAULT_COLORWAY[k];
        std::int32_t last = layout.y1;
        for (std::size_t d = 0; d < 12; ++d) {
            // The middle of the bar's slot, a third of 0.8 wide.
            const double centre = static_cast<double>(d) - 0.4 + (static_cast<double>(k) + 0.5) * 0.8 / 3.0;
            const auto x = static_cast<std::size_t>(std::lround(layout.map.x_px(centre)));
            std::int32_t top = layout.y1;
            for (std::int32_t y = layout.y0 + 1; y < layout.y1; ++y)
                if (fb.is_drawn(x, static_cast<std::size_t>(y)) && fb.pixel(x, static_cast<std::size_t>(y)) == c) {
                    top = y;
                    break;
                }
            EXPECT_NEAR(top, layout.map.y_px(meters[k][d]), 0.5 + 1e-6) << "day " << d;
            EXPECT_LT(top, last) << "day " << d;
            last = top;
        }
    }
    for (std::size_t d = 0; d < 12; ++d) {
        p.hover2d = static_cast<float>(layout.map.x_px(static_cast<double>(d)));
        const auto ro = vexlor_core::crosshair_readout(p, layout);
        ASSERT_TRUE(ro.has_value());
        ASSERT_EQ(ro->rows.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(ro->rows[k].value, meters[k][d]) << "day " << d;
    }

    std::string sizes;
    std::vector<double> gib;
    for (int i = 1; i <= 10; ++i) {
        gib.push_back(4294967296.0 + 97.0 * i);
        sizes += fmt::format("{},{}\n", i, gib.back());
    }
    const Plot h = build_plot(kind::Bar{true, vexlor_core::BarMode::Overlay}, table_of(sizes, false));
    EXPECT_EQ(values_of(h.traces[0].as<vexlor_core::Bar2d>()->heights, h.traces[0].x_origin()), gib);
}

// A value past the f32 range reads as a finite double but is stored as an
// infinity, of its sign, and chooses no origin.
TEST(BuildPlot, ValuesPastTheFloatRangeAreInfinities) {
    const Plot p = build_plot(kind::Line{}, table_of("1,1e50\n2,-1e39\n3,1700000000.5\n4,1700000001.5\n", false));
    const vexlor_core::Trace& t = p.traces[0];
    const auto ys = values_of(t.as<vexlor_core::Line2d>()->ys, t.y_origin());
    constexpr double INF = std::numeric_limits<double>::infinity();
    EXPECT_EQ(ys, (std::vector<double>{INF, -INF, 1700000000.5, 1700000001.5}));
}

// ---- every value where it belongs ----

// The exact values of one series, made by the test, and written into the
// table as the shortest text that reads back as them.
struct Exact {
    std::vector<double> xs, ys;
};

// A table of one or more series sharing their x values.
std::string table_text(const std::vector<Exact>& series, char sep = ',') {
    std::string s;
    for (std::size_t i = 0; i < series.front().xs.size(); ++i) {
        s += fmt::format("{}", series.front().xs[i]);
        for (const Exact& e : series) s += fmt::format("{}{}", sep, e.ys[i]);
        s += '\n';
    }
    return s;
}

// Where a frame draws sample i of a line or scatter trace: its stored
// offsets through the map of the series' own origins.
std::pair<double, double> drawn_at(const Plot& p, const vexlor_core::Layout2d& layout, std::size_t trace,
                                   std::size_t i) {
    const vexlor_core::Trace& t = p.traces[trace];
    const vexlor_core::AxisMap m = layout.map_for(t.axis()).for_origins(t.x_origin(), t.y_origin());
    if (const auto* l = t.as<vexlor_core::Line2d>()) return {m.x_px(l->xs[i]), m.y_px(l->ys[i])};
    const auto* s = t.as<vexlor_core::Scatter2d>();
    return {m.x_px(s->xs[i]), m.y_px(s->ys[i])};
}

// Tables users plot, each with values that a 32-bit float of its own, or
// one origin per axis fixed by the first row, draws and reads wrong: every
// sample is drawn within half a pixel of where its exact value belongs (in
// the view given), and the readouts asked for read the exact value to within
// `tol`.
TEST(BuildPlot, EveryValueIsDrawnAndReadWhereItBelongs) {
    struct Read {
        std::size_t trace, sample;
        double tol;  // largest difference from the exact value
    };
    struct Case {
        const char* name;
        std::vector<Exact> series;
        ChartKind kind;
        bool log_x = false, log_y = false;
        std::optional<vexlor_core::Window> x_range, y_range;
        bool all_in_view = false;  // every sample lies inside the plot rectangle
        std::vector<Read> reads;
    };
    const auto index_of = [](const std::vector<double>& v, double x) {
        return static_cast<std::size_t>(std::find(v.begin(), v.end(), x) - v.begin());
    };
    std::vector<Case> cases;
    {
        // A bacterial kill curve: for m in range(0,126,5): m, max(1, round(2.1e9*10**(-m/13))).
        Exact e;
        for (int m = 0; m <= 125; m += 5) {
            e.xs.push_back(m);
            e.ys.push_back(std::max(1.0, std::nearbyint(2.1e9 * std::pow(10.0, -m / 13.0))));
        }
        const std::size_t small = index_of(e.ys, 1.0);
        cases.push_back({"a kill curve on log y",
                         {e},
                         kind::Scatter{},
                         false,
                         true,
                         {},
                         {},
                         true,
                         {{0, small, 0.0}, {0, small - 1, 0.0}, {0, 21, 0.0}}});
    }
    {
        // Word counts by rank, the first 5.6e7, down to counts of 1.
        Exact e;
        for (int r = 1; r <= 20000; ++r) {
            e.xs.push_back(r);
            e.ys.push_back(std::max(1.0, std::nearbyint(5.6e7 / std::pow(r, 1.9))));
        }
        cases.push_back(
            {"word counts on log-log",
             {e},
             kind::Scatter{},
             true,
             true,
             {},
             {},
             true,
             {{0, index_of(e.ys, 1.0), 0.0}, {0, index_of(e.ys, 2.0), 0.0}, {0, index_of(e.ys, 3.0), 0.0}}});
    }
    {
        // Populations, largest first.
        Exact e;
        for (int k = 0; k < 40; ++k) {
            e.xs.push_back(k);
            e.ys.push_back(std::nearbyint(1.41e9 * std::pow(10.0, -k * 0.15)));
        }
        e.xs.push_back(40), e.ys.push_back(518);
        e.xs.push_back(41), e.ys.push_back(47);
        cases.push_back({"populations largest first on log y",
                         {e},
                         kind::Line{},
                         false,
                         true,
                         {},
                         {},
                         true,
                         {{0, 40, 0.0}, {0, 41, 0.0}}});
    }
    {
        // A missing first value, then Unix seconds.
        Exact e;
        e.xs.push_back(0), e.ys.push_back(std::numeric_limits<double>::quiet_NaN());
        for (int i = 1; i <= 600; ++i) e.xs.push_back(i), e.ys.push_back(1700000000.0 + i * 0.25);
        cases.push_back(
            {"nan, then Unix seconds", {e}, kind::Line{}, false, false, {}, {}, true, {{0, 1, 0.0}, {0, 377, 0.0}}});
    }
    {
        // A gauge of 0..39 before a counter of Unix seconds, seen on the counter.
        Exact gauge, counter;
        for (int i = 0; i <= 600; ++i) {
            gauge.xs.push_back(i), gauge.ys.push_back(i % 40);
            counter.xs.push_back(i), counter.ys.push_back(1700000000.0 + i * 0.5);
        }
        cases.push_back({"a small gauge before a counter",
                         {gauge, counter},
                         kind::Line{},
                         false,
                         false,
                         {},
                         vexlor_core::Window{1700000000.0, 1700000300.0},
                         false,
                         {{0, 35, 0.0}, {1, 35, 0.0}, {1, 599, 0.0}}});
    }
    {
        // A stray 0 before Unix seconds on x, seen on the seconds.
        Exact e;
        e.xs.push_back(0), e.ys.push_back(0.5);
        for (int i = 1; i <= 600; ++i) e.xs.push_back(1700000000.0 + i * 0.5), e.ys.push_back(std::sin(i * 0.02));
        cases.push_back({"a stray 0 before Unix seconds",
                         {e},
                         kind::Line{},
                         false,
                         false,
                         vexlor_core::Window{1700000000.0, 1700000300.0},
                         {},
                         false,
                         {{0, 300, 2e-7}}});
    }
    {
        // An RTK track, one fix per 1e-7 degree.
        Exact e;
        for (int k = 0; k <= 20; ++k)
            e.xs.push_back(k),
                e.ys.push_back(std::strtod(fmt::format("{:.7f}", 37.7749231 + k * 1e-7).c_str(), nullptr));
        cases.push_back({"an RTK track", {e}, kind::Scatter{}, false, false, {}, {}, true, {{0, 7, 1e-13}}});
    }
    {
        // Prices in cents.
        Exact e;
        for (int k = 0; k < 50; ++k)
            e.xs.push_back(k),
                e.ys.push_back(std::strtod(fmt::format("{:.2f}", 101234.55 + k * 0.01).c_str(), nullptr));
        cases.push_back({"prices in cents",
                         {e},
                         kind::Line{},
                         false,
                         false,
                         {},
                         {},
                         true,
                         {{0, 0, 1e-8}, {0, 1, 1e-8}, {0, 49, 1e-8}}});
    }
    {
        // 100 Hz samples from x = 500000.
        Exact e;
        for (int k = 0; k < 300; ++k)
            e.xs.push_back(std::strtod(fmt::format("{:.2f}", 500000.0 + k * 0.01).c_str(), nullptr)),
                e.ys.push_back(std::sin(k * 0.1));
        cases.push_back(
            {"100 Hz samples at 500000 s", {e}, kind::Line{}, false, false, {}, {}, true, {{0, 150, 2e-7}}});
    }
    {
        // y = 1e6 + 0.05 sin t.
        Exact e;
        for (int k = 0; k < 400; ++k)
            e.xs.push_back(k),
                e.ys.push_back(std::strtod(fmt::format("{:.5f}", 1e6 + 0.05 * std::sin(k * 0.05)).c_str(), nullptr));
        const std::size_t top = static_cast<std::size_t>(std::max_element(e.ys.begin(), e.ys.end()) - e.ys.begin());
        cases.push_back(
            {"1e6 + 0.05 sin t", {e}, kind::Line{}, false, false, {}, {}, true, {{0, top, 1e-8}, {0, 0, 1e-8}}});
    }
    {
        // A byte counter whose first row is 0, then counting on from 80486150.
        Exact e;
        e.xs.push_back(0), e.ys.push_back(0);
        for (int i = 1; i <= 600; ++i) e.xs.push_back(i), e.ys.push_back(80486150.0 + (i - 1) * 1500.0);
        cases.push_back({"a byte counter from 0, resumed at 80486150",
                         {e},
                         kind::Line{},
                         false,
                         false,
                         {},
                         vexlor_core::Window{80486150.0, 80486150.0 + 600 * 1500.0},
                         false,
                         {{0, 1, 0.0}, {0, 2, 0.0}}});
        // Climbing from 0 all the way, its bulk reaches zero: origin 0 keeps
        // seven significant digits of its span.
        Exact ramp;
        for (int i = 0; i <= 600; ++i) ramp.xs.push_back(i), ramp.ys.push_back(std::nearbyint(80486150.0 * i / 600.0));
        cases.push_back(
            {"a byte counter climbing from 0", {ramp}, kind::Line{}, false, false, {}, {}, true, {{0, 600, 8.05}}});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = input::parse(table_text(c.series), std::nullopt, false);
        ASSERT_TRUE(table.has_value()) << table.error();
        Plot p = build_plot(c.kind, std::move(*table));
        p.x_log = c.log_x, p.y_log = c.log_y;
        p.x_range = c.x_range, p.y_range = c.y_range;
        const auto geom = vexlor_core::frame_geometry(p, 1280, 720);
        const vexlor_core::Layout2d& layout = geom.layout;
        ASSERT_EQ(p.traces.size(), c.series.size());
        std::size_t shown = 0;
        for (std::size_t k = 0; k < c.series.size(); ++k) {
            SCOPED_TRACE(k);
            const Exact& e = c.series[k];
            double worst = 0.0;
            std::size_t inside = 0, finite = 0;
            for (std::size_t i = 0; i < e.xs.size(); ++i) {
                if (!std::isfinite(e.ys[i])) continue;
                ++finite;
                const double wx = layout.map.x_px(e.xs[i]), wy = layout.map.y_px(e.ys[i]);
                if (wx < layout.x0 || wx > layout.x1 || wy < layout.y0 || wy > layout.y1) continue;
                ++inside;
                const auto [x, y] = drawn_at(p, layout, k, i);
                worst = std::max({worst, std::fabs(x - wx), std::fabs(y - wy)});
            }
            EXPECT_LE(worst, 0.5);
            if (c.all_in_view) {
                EXPECT_EQ(inside, finite);
            }
            shown += inside;
        }
        EXPECT_GT(shown, 0u);
        for (const Read& r : c.reads) {
            SCOPED_TRACE(testing::Message() << "reading trace " << r.trace << " sample " << r.sample);
            const Exact& e = c.series[r.trace];
            p.hover2d = static_cast<float>(layout.map.x_px(e.xs[r.sample]));
            const auto ro = vexlor_core::crosshair_readout(p, layout);
            ASSERT_TRUE(ro.has_value());
            EXPECT_NEAR(ro->snapped, e.xs[r.sample], 1e-7 * std::fabs(e.xs.back() - e.xs[1]));
            ASSERT_EQ(ro->rows.size(), c.series.size());
            EXPECT_NEAR(ro->rows[r.trace].value, e.ys[r.sample], r.tol);
        }
    }
}

}  // namespace
}  // namespace vexlor::build
