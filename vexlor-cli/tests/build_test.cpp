#include "vexlor/build.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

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

TEST(BuildPlot, OneTracePerSeriesWithTheChartsLook) {
    const input::Table t = table_of("t,a,b,c\n1,10,20,30\n2,11,21,31\n", true);
    const std::vector<float> xs{1, 2};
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
                EXPECT_EQ(l->xs, xs);
                EXPECT_EQ(l->ys, t.ys[k]);
                EXPECT_EQ(l->step,
                          std::string(c.name) == "step" ? vexlor_core::StepMode::Post : vexlor_core::StepMode::Linear);
                EXPECT_FALSE(l->dash.has_value());
            } else if (const auto* s = tr.as<vexlor_core::Scatter2d>()) {
                EXPECT_EQ(std::string(c.name), "scatter");
                EXPECT_EQ(s->size, 1.8f);
                EXPECT_EQ(s->xs, xs);
                EXPECT_EQ(s->ys, t.ys[k]);
            } else if (const auto* b = tr.as<vexlor_core::Bar2d>()) {
                EXPECT_EQ(std::string(c.name), "bar");
                EXPECT_EQ(b->xs, xs);
                EXPECT_EQ(b->heights, t.ys[k]);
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
        std::vector<float> values;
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
        EXPECT_EQ(h->values, c.values);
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
        EXPECT_EQ(b->samples, (std::vector<float>{10, 11, 12, 20, 21, 22}));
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

}  // namespace
}  // namespace vexlor::build
