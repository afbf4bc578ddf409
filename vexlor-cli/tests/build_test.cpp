#include "vexlor/build.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "vexlor_core/crosshair.hpp"
#include "vexlor_core/frame_geometry.hpp"
#include "vexlor_core/layout2d.hpp"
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
                EXPECT_EQ(values_of(b->heights, 0.0), t.ys[k]);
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
    const auto* line = p.traces[0].as<vexlor_core::Line2d>();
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
    // Far positions too: they count from an origin on y, the heights from zero.
    const Plot far =
        build_plot(kind::Bar{true, vexlor_core::BarMode::Overlay}, table_of("1797290000,5\n1797290001,7", false));
    const vexlor_core::Trace& bars = far.traces[0];
    EXPECT_EQ(bars.x_origin(), 0.0);
    EXPECT_NE(bars.y_origin(), 0.0);
    EXPECT_EQ(values_of(bars.as<vexlor_core::Bar2d>()->xs, bars.y_origin()),
              (std::vector<double>{1797290000, 1797290001}));
    EXPECT_EQ(bars.as<vexlor_core::Bar2d>()->heights, (std::vector<float>{5, 7}));
}

// Each column keeps its own origin, on the axis it lies on: the x column
// one for every series, each value column its own, bar heights and the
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
        {"bar heights count from zero", kind::Bar{}, {true, true}, {false, false}},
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

}  // namespace
}  // namespace vexlor::build
