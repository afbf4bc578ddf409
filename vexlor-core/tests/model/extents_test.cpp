/*
 * Checks how a Plot sizes its 2D axes (x, y, y2, y3) through bounds_2d_in, and where a bar sits
 * and spans through bar_geometry. Table tests build a fresh Plot per row, fill it in a setup
 * lambda and compare all four axes with a relative tolerance. Randomised tests compare the fast
 * paths with slow references written here: a plain pass over point pairs, a rescan through
 * bar_geometry for every bar, and a copy of the plot with the x order flag cleared. Three paths
 * are compared: the cached extents, the computed path (taken for log axes or stacked bars) and the
 * window path.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "vexlor_core/plot.hpp"
#include "vexlor_core/stats.hpp"

namespace vexlor_core {
namespace {

const float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr Rgb RED{255, 0, 0};
using Pair = std::pair<double, double>;

// The tolerance scales with the expected value but never drops below 1e-6: for a want of 1000 it
// is 1e-3, for 0.5 it stays 1e-6.
void expect_pair(const Pair& got, const Pair& want, const char* axis) {
    SCOPED_TRACE(axis);
    // Bar half widths are f32, so allow for f32 rounding.
    EXPECT_NEAR(got.first, want.first, 1e-6 * std::max(1.0, std::fabs(want.first)));
    EXPECT_NEAR(got.second, want.second, 1e-6 * std::max(1.0, std::fabs(want.second)));
}

// Returns the trace handle that add_scatter2d gives, on the Y axis unless told otherwise.
std::size_t scatter(Plot& p, std::vector<float> xs, std::vector<float> ys, YAxis axis = YAxis::Y) {
    return p.add_scatter2d(std::move(xs), std::move(ys), RED, 1, {}, axis);
}
// Adds a bar series of positions and heights, vertical on Y by default, and returns its handle.
std::size_t bars(Plot& p, std::vector<float> xs, std::vector<float> hs, Orientation o = Orientation::Vertical,
                 YAxis axis = YAxis::Y) {
    return p.add_bar2d_oriented(std::move(xs), std::move(hs), RED, o, {}, axis);
}

// What a linear axis falls back to when nothing sizes it.
const Pair UNIT{-1, 1};
// The fallback of a log axis that has no positive data.
const Pair DECADE{1, 10};

// One table row: the setup fills the plot, the window (if any) goes to bounds_2d_in. y2 and y3
// default to UNIT so rows that use only Y need not list them.
struct Case {
    const char* name;
    std::function<void(Plot&)> setup;
    std::optional<Window> window;
    Pair x, y, y2 = UNIT, y3 = UNIT;
};

// Each case gets its own Plot so no setup leaks into the next row.
template <std::size_t N>
void run_cases(const Case (&cases)[N]) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p;
        c.setup(p);
        const Bounds2d b = p.bounds_2d_in(c.window);
        expect_pair(b.x, c.x, "x");
        expect_pair(b.y, c.y, "y");
        expect_pair(b.y2, c.y2, "y2");
        expect_pair(b.y3, c.y3, "y3");
    }
}

TEST(Bounds2d, AssemblyAndPadding) {
    const Case cases[] = {
        {"empty plot", [](Plot&) {}, {}, UNIT, UNIT},
        {"empty plot on log axes", [](Plot& p) { p.x_log = p.y_log = true; }, {}, DECADE, DECADE},
        {"two points",
         [](Plot& p) {
             // x spans 10 and is padded by 5% of that, 0.5 each side; y spans 5 and gets 0.25.
             scatter(p, {0, 10}, {0, 5});
         },
         {},
         {-0.5, 10.5},
         {-0.25, 5.25}},
        {"single point", [](Plot& p) { scatter(p, {3}, {3}); }, {}, {2, 4}, {2, 4}},
        {"log x over two decades",
         [](Plot& p) {
             p.x_log = true;
             // log10 of 1 and 100 are 0 and 2; a 5% pad of the 2 decades is 0.1 decade each side.
             // y 0..2 gets 0.1.
             scatter(p, {1, 100}, {0, 2});
         },
         {},
         {std::pow(10.0, -0.1), std::pow(10.0, 2.1)},
         {-0.1, 2.1}},
        {"log x single value",
         [](Plot& p) {
             p.x_log = true;
             // A single value on a log axis is padded by half a decade (log10 10 = 1, so
             // 0.5..1.5); the single y 1 is padded by 1 to 0..2.
             scatter(p, {10}, {1});
         },
         {},
         {std::pow(10.0, 0.5), std::pow(10.0, 1.5)},
         {0, 2}},
        {"log x drops points with x <= 0 from both axes",
         [](Plot& p) {
             p.x_log = true;
             // Whole pairs are dropped, so the y values 100 and 50 go with their x and only (10,
             // 1) is left, the same bounds as the single value above.
             scatter(p, {-1, 0, 10}, {100, 50, 1});
         },
         {},
         {std::pow(10.0, 0.5), std::pow(10.0, 1.5)},
         {0, 2}},
        {"categories make the log flag ineffective",
         [](Plot& p) {
             p.x_log = true;
             p.x_categories = std::vector<std::string>{"a"};
             // With the log flag off, x -1..1 is padded by 0.1; the all-zero y has no span and is
             // padded by 1.
             scatter(p, {-1, 1}, {0, 0});
         },
         {},
         {-1.1, 1.1},
         {-1, 1}},
        {"an epoch makes log x ineffective",
         [](Plot& p) {
             p.x_log = true;
             p.x_epoch = 0;
             // An epoch set to 0 is still set: x stays linear as with categories.
             scatter(p, {-1, 1}, {0, 0});
         },
         {},
         {-1.1, 1.1},
         {-1, 1}},
        {"pinned x range is used unchanged",
         [](Plot& p) {
             p.x_range = Window{0, 1};
             // The pinned x range stands unchanged; y, one value of 1, is padded by 1.
             scatter(p, {5, 6}, {1, 1});
         },
         {},
         {0, 1},
         {0, 2}},
        {"a window wins over the pinned x range",
         [](Plot& p) {
             p.x_range = Window{0, 1};
             // No point has x in 2..3, so nothing sizes y and it falls back to UNIT.
             scatter(p, {5, 6}, {1, 1});
         },
         Window{2, 3},
         {2, 3},
         UNIT},
        {"window keeps only the y values over it",
         [](Plot& p) {
             // Only x 2.5 lies in the closed window, so y is 5 alone, padded by 1 to 4..6.
             scatter(p, {1, 2.5f, 4}, {100, 5, -100});
         },
         Window{2, 3},
         {2, 3},
         {4, 6}},
        {"pinned y range also applies with a window",
         [](Plot& p) {
             p.y_range = Window{-7, 7};
             scatter(p, {1, 2.5f}, {100, 5});
         },
         Window{2, 3},
         {2, 3},
         {-7, 7}},
        {"y2 and y3 are always linear and never pinned",
         [](Plot& p) {
             // Y holds no data yet shows its pinned 1..2; y2 -5..5 is padded by 0.5; the single y3
             // value 0 is padded by 1; x pools both traces, 0..1 padded by 0.05.
             p.y_log = true;
             p.y_range = Window{1, 2};
             scatter(p, {0, 1}, {-5, 5}, YAxis::Y2);
             scatter(p, {0, 1}, {0, 0}, YAxis::Y3);
         },
         {},
         {-0.05, 1.05},
         {1, 2},
         {-5.5, 5.5},
         {-1, 1}},
        {"log y without positive data falls back to a decade",
         [](Plot& p) {
             p.y_log = true;
             // Dropping the pairs with y <= 0 also leaves x empty, so x falls back to UNIT.
             scatter(p, {0, 1}, {-5, 0});
         },
         {},
         UNIT,
         DECADE},
        {"histogram",
         [](Plot& p) {
             // Three bins over 1..3: the bin edges 1 and 3 padded by 0.1 size x; counts of 1 over
             // a base of 0 give y 0..1 padded by 0.05.
             p.add_histogram2d({1, 2, 3}, Bins::with_count(3), RED, {}, YAxis::Y);
         },
         {},
         {0.9, 3.1},
         {-0.05, 1.05}},
        {"3D traces contribute nothing",
         [](Plot& p) {
             p.add_scatter3d({{50, 50, 50}}, RED, 1, {});
         },
         {},
         UNIT,
         UNIT},
        {"non-finite samples are skipped",
         [](Plot& p) {
             p.x_log = true;
             // The NaN and infinite x go with their y values 5 and 9, leaving x 1 and 10 (log
             // 0..1, padded by 0.05 decade) and y 0..1.
             scatter(p, {1, NaN, 10, std::numeric_limits<float>::infinity()}, {0, 5, 1, 9});
         },
         {},
         {std::pow(10.0, -0.05), std::pow(10.0, 1.05)},
         {-0.05, 1.05}},
    };
    run_cases(cases);
}

// Error bars are part of the cached extent only; the computed path (here
// forced by a log x axis) looks at the points alone.
TEST(Bounds2d, ErrorBarsOnlyOnTheCachedPath) {
    Plot p;
    auto h = scatter(p, {1, 2}, {1, 2});
    // Only one error value is given; it widens the first point to -9..11 and the second point 2
    // lies inside.
    std::get<Scatter2d>(p.traces[h].kind).y_err = ErrBars{{10}, std::nullopt};
    // The trace is edited in place, so its metadata is rebuilt before the cached extent is read.
    p.rebuild_meta(h);
    // The span -9..11 is 20, padded by 1 each side.
    expect_pair(p.bounds_2d_in({}).y, {-10, 12}, "cached");
    p.x_log = true;
    // Points 1..2 padded by 0.05, with no error bars in sight.
    expect_pair(p.bounds_2d_in({}).y, {0.95, 2.05}, "computed");
}

// Point series are scanned several samples at a time; the result must equal
// a plain pass over the pairs, for every kind of awkward value.
TEST(Bounds2d, PointSeriesMatchAPlainPass) {
    std::mt19937 rng(5);
    const float specials[] = {NaN,
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              0.0f,
                              -0.0f,
                              std::numeric_limits<float>::max(),
                              -1e-30f,
                              1e-30f};
    std::uniform_real_distribution<float> u(-1000, 1000);
    // About one value in five is a special, the rest uniform in -1000..1000.
    auto value = [&]() { return rng() % 5 == 0 ? specials[rng() % std::size(specials)] : u(rng); };
    // Windows include a zero-width one, one wider than any float and an inverted one that no x can
    // fall into.
    const std::optional<Window> windows[] = {std::nullopt, Window{-100.5, 250.25}, Window{0.1, 0.1},
                                             Window{-1e300, 1e300}, Window{5, -5}};
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        // The two lengths are drawn apart, so pairing up to the shorter list is exercised, empty
        // lists included.
        std::vector<float> xs(rng() % 40), ys(rng() % 40);
        for (auto& v : xs) v = value();
        for (auto& v : ys) v = value();
        Plot p;
        p.x_log = round % 3 == 0;
        p.y_log = round % 4 == 0;
        p.add_line2d(xs, ys, RED, 1, {}, YAxis::Y);
        const std::optional<Window> win = windows[rng() % std::size(windows)];

        Range x, y;
        for (std::size_t k = 0; k < std::min(xs.size(), ys.size()); ++k) {
            const double px = xs[k], py = ys[k];
            // On a log y axis a y <= 0 drops the whole pair, from x as well.
            const bool y_ok = std::isfinite(py) && (!p.y_log || py > 0);
            // In a window only y is gathered, from samples whose x lies in the closed window; the
            // x log filter does not apply there.
            if (win) {
                if (std::isfinite(px) && px >= win->first && px <= win->second && y_ok) y.take(py);
            } else if (std::isfinite(px) && (!p.x_log || px > 0) && y_ok) {
                x.take(px);
                y.take(py);
            }
        }
        const Bounds2d got = p.bounds_2d_in(win);
        // A two-point scatter at x.lo and x.hi gives the same raw range, so its padded x tests the
        // plain pass through the assembly alone; it sits on Y2 because only its x is read.
        Plot oracle;  // the same ranges through the assembly alone
        oracle.x_log = p.x_log;
        oracle.y_log = p.y_log;
        // With nothing taken (lo > hi) nothing is added and the oracle shows the fallback.
        if (!win && x.lo <= x.hi)
            oracle.add_scatter2d({static_cast<float>(x.lo), static_cast<float>(x.hi)}, {1, 1}, RED, 1, {}, YAxis::Y2);
        const Bounds2d want_x = oracle.bounds_2d_in(win);
        EXPECT_EQ(got.x, want_x.x);
        // Does the same for y: a two-point series at the gathered lo and hi on Y, with the plot's
        // y log flag.
        const auto log_assembled = [&](const Range& r) {
            Plot q;
            q.y_log = p.y_log;
            if (r.lo <= r.hi)
                q.add_scatter2d({1, 1}, {static_cast<float>(r.lo), static_cast<float>(r.hi)}, RED, 1, {}, YAxis::Y);
            return q.bounds_2d_in({}).y;
        };
        EXPECT_EQ(got.y, log_assembled(y));
    }
}

// Hidden series count nowhere; muted series count only on the cached path.
TEST(Bounds2d, HiddenAndMutedSeriesPerPath) {
    struct PathCase {
        const char* name;
        std::function<void(Plot&)> setup;
        std::optional<Window> window;
        bool muted_counts;
    };
    // Each row picks a path; muted_counts says whether a muted series still sizes that path.
    const PathCase paths[] = {
        {"cached", [](Plot&) {}, {}, true},
        {"computed (log y)", [](Plot& p) { p.y_log = true; }, {}, false},
        {"computed (stacked bars)",
         [](Plot& p) {
             p.barmode = BarMode::Stack;
             // A bar of height 1 at 0 forces the stacked path without nearing the 100 threshold.
             bars(p, {0}, {1});
         },
         {},
         false},
        {"window", [](Plot&) {}, Window{0, 1}, false},
    };
    for (const auto& pc : paths) {
        SCOPED_TRACE(pc.name);
        for (bool hide : {false, true}) {
            Plot p;
            scatter(p, {0, 1}, {1, 10});
            // Only this series reaches above 100, so y.second > 100 tells whether it was counted.
            auto big = scatter(p, {0, 1}, {1, 1000});
            if (hide)
                ASSERT_TRUE(p.set_visible(big, false));
            else
                ASSERT_TRUE(p.toggle_muted(big));
            pc.setup(p);
            // A hidden series never counts; a muted one counts only on the cached path.
            const bool counted = !hide && pc.muted_counts;
            EXPECT_EQ(p.bounds_2d_in(pc.window).y.second > 100, counted) << (hide ? "hidden" : "muted");
        }
    }
}

// The computed path must agree with the cached extents wherever the two
// describe the same thing (linear axes, overlay bars, no error bars).
TEST(Bounds2d, ComputedPathMatchesCachedExtents) {
    Plot p;
    // The NaN x drops its y of 8 on both paths.
    scatter(p, {0, 1, NaN}, {3, -2, 8});
    p.add_line2d({-3, 4}, {0, 1}, RED, 1, {}, YAxis::Y2);
    p.push_trace(Band2d{{10, 11}, {-4, 0}, {2, 6}, {}, YAxis::Y3, RED});
    bars(p, {0, 1, 3}, {2, -5, 1});
    bars(p, {20, 21}, {2, -5}, Orientation::Horizontal, YAxis::Y2);
    p.add_box2d({1, 2, 3, 40, 5, 6}, {0, 4}, RED, Orientation::Horizontal, {}, YAxis::Y3);
    p.add_histogram2d({-7, 0, 1, 2, 30}, Bins::automatic(), RED, {}, YAxis::Y);
    p.push_trace(Heatmap2d{{5, 5.5f, 7}, {1, 2}, {1, 2, 3, 4, NaN, 6}, {}, Colormap::Viridis});
    p.add_graph2d({{-9, 1}, {-8, 1}}, {"", ""}, {}, {}, false, {}, {}, {}, {});
    // Read before barmode changes, on the cached path.
    const Bounds2d cached = p.bounds_2d_in({});
    // Stacking takes the computed path; with one series per bar family it
    // moves no bar.
    p.barmode = BarMode::Stack;
    const Bounds2d computed = p.bounds_2d_in({});
    EXPECT_EQ(cached.x, computed.x);
    EXPECT_EQ(cached.y, computed.y);
    EXPECT_EQ(cached.y2, computed.y2);
    EXPECT_EQ(cached.y3, computed.y3);
}

TEST(Bounds2d, WindowPathPerKind) {
    const Case cases[] = {
        {"band",
         [](Plot& p) {
             // Only the sample at x 1 lies in 0.5..1.5; its band -2..2 is padded by 0.2.
             p.push_trace(Band2d{{0, 1, 2}, {-1, -2, -3}, {1, 2, 3}, {}, YAxis::Y, RED});
         },
         Window{0.5, 1.5},
         {0.5, 1.5},
         {-2.2, 2.2}},
        {"vertical bars whose span meets the window",
         [](Plot& p) {
             // With half width 0.4 only the bar at 1 (0.6..1.4) meets the window; its value span
             // -3..0 is padded by 0.15.
             bars(p, {0, 1, 2}, {5, -3, 9});
         },
         Window{0.5, 0.7},
         {0.5, 0.7},
         {-3.15, 0.15}},
        {"horizontal bars whose value span meets the window",
         [](Plot& p) {
             // Only the first bar's value span 0..5 meets 4..6; its position span -0.4..0.4 is
             // padded by 0.04.
             bars(p, {0, 1}, {5, -3}, Orientation::Horizontal);
         },
         Window{4, 6},
         {4, 6},
         {-0.44, 0.44}},
        {"vertical box groups over the window",
         [](Plot& p) {
             // The expected y is a 10..20 span padded by 0.5.
             p.add_box2d({1, 2, 3, 4, 10, 20}, {0, 4}, RED, Orientation::Vertical, {}, YAxis::Y);
         },
         Window{0.8, 1.2},
         {0.8, 1.2},
         {9.5, 20.5}},
        {"horizontal box statistics inside the window",
         [](Plot& p) {
             p.add_box2d({1, 2, 3, 4, 10, 20}, {0, 4}, RED, Orientation::Horizontal, {}, YAxis::Y);
         },
         Window{9, 11},
         {9, 11},
         {0.67, 1.33}},
        {"histogram bins over the window",
         [](Plot& p) {
             // Bins of width 2/3 from 1 hold 1, 1 and 2; only the last, 2.33..3, meets the window,
             // so y is 0..2 padded by 0.1.
             p.add_histogram2d({1, 2, 3, 3}, Bins::with_count(3), RED, {}, YAxis::Y);
         },
         Window{2.5, 10},
         {2.5, 10},
         {-0.1, 2.1}},
        {"histogram on a log y axis skips the base and zero counts",
         [](Plot& p) {
             p.y_log = true;
             // Counts 1, 0 and 2 all meet the window; the base and the zero count are skipped on
             // log y, leaving 1..2, that is 0..log10 2, padded by 5%.
             p.add_histogram2d({1, 3, 3}, Bins::with_count(3), RED, {}, YAxis::Y);
         },
         Window{1.5, 2.5},
         {1.5, 2.5},
         {std::pow(10.0, -0.05 * std::log10(2.0)), std::pow(10.0, 1.05 * std::log10(2.0))}},
        {"window on a log y axis drops values <= 0",
         [](Plot& p) {
             p.y_log = true;
             // -5 and 0 are dropped; 10 alone is padded by half a decade.
             scatter(p, {1, 1, 1}, {-5, 0, 10});
         },
         Window{0, 2},
         {0, 2},
         {std::pow(10.0, 0.5), std::pow(10.0, 1.5)}},
        {"heatmap cells over the window",
         [](Plot& p) {
             p.push_trace(Heatmap2d{{0, 1, 2}, {0, 10}, {1, 1, 1, NaN, NaN, NaN}, {}, Colormap::Viridis});
         },
         Window{1.4, 1.6},
         {1.4, 1.6},
         {-5.5, 5.5}},
        {"graph box meeting the window",
         [](Plot& p) {
             // The node box spans x 0..4 and meets 3..9, so its y 0..8 is padded by 0.4.
             p.add_graph2d({{0, 0}, {4, 8}}, {"", ""}, {}, {}, false, {}, {}, {}, {});
         },
         Window{3, 9},
         {3, 9},
         {-0.4, 8.4}},
        {"graph box off the window",
         [](Plot& p) {
             // The box 0..4 ends before the window, so y falls back to UNIT.
             p.add_graph2d({{0, 0}, {4, 8}}, {"", ""}, {}, {}, false, {}, {}, {}, {});
         },
         Window{5, 9},
         {5, 9},
         UNIT},
    };
    run_cases(cases);
}

// ---- bars ------------------------------------------------------------------------

TEST(BarGeometry, ModesFamiliesAndStacking) {
    struct BarCase {
        const char* name;
        BarMode mode;
        // The expected array holds the position span low and high, then the value span low and
        // high.
        std::function<void(Plot&)> setup;  // adds series; the probe asks about the last one unless `handle` says
        std::size_t handle;
        float position;
        double height;
        std::array<double, 4> expected;
    };
    auto two_at_one = [](Plot& p) {
        bars(p, {1}, {2});
        bars(p, {1}, {3});
    };
    auto stack_three = [](Plot& p) {
        bars(p, {2}, {3});
        bars(p, {2}, {-1});
        bars(p, {2}, {2});
    };
    // With the half width 0.4 a full bar at 1 spans 0.6..1.4; in Group mode two series split it
    // into halves.
    const BarCase cases[] = {
        {"overlay", BarMode::Overlay, two_at_one, 1, 1, 3, {0.6, 1.4, 0, 3}},
        {"overlay negative", BarMode::Overlay, two_at_one, 1, 1, -3, {0.6, 1.4, -3, 0}},
        {"group first slot", BarMode::Group, two_at_one, 0, 1, 2, {0.6, 1.0, 0, 2}},
        {"group second slot", BarMode::Group, two_at_one, 1, 1, 3, {1.0, 1.4, 0, 3}},
        {"group ignores a hidden series",
         BarMode::Group,
         [&](Plot& p) {
             two_at_one(p);
             // With series 0 hidden, series 1 is alone in its group and gets the full width.
             ASSERT_TRUE(p.set_visible(0, false));
         },
         1,
         1,
         3,
         {0.6, 1.4, 0, 3}},
        {"group per orientation and axis",
         BarMode::Group,
         [](Plot& p) {
             bars(p, {1}, {1}, Orientation::Horizontal);
             bars(p, {1}, {1}, Orientation::Vertical, YAxis::Y2);
             bars(p, {1}, {1});
             // Only the last two series share orientation and axis Y, so handle 2 takes the first
             // half.
             bars(p, {1}, {1});
         },
         2,
         1,
         1,
         {0.6, 1.0, 0, 1}},
        {"group on a handle that is no bar series",
         BarMode::Group,
         [](Plot& p) {
             bars(p, {1}, {1});
             // Handle 1 is a scatter, so it gets no slot and keeps the full width.
             scatter(p, {1}, {1});
         },
         1,
         1,
         1,
         {0.6, 1.4, 0, 1}},
        {"stack positive on positive", BarMode::Stack, stack_three, 2, 2, 2, {1.6, 2.4, 3, 5}},
        {"stack negative on negative", BarMode::Stack, stack_three, 1, 2, -1, {1.6, 2.4, -1, 0}},
        {"stack first series", BarMode::Stack, stack_three, 0, 2, 3, {1.6, 2.4, 0, 3}},
        {"stack only at the same position, earlier and shown series",
         BarMode::Stack,
         [](Plot& p) {
             // Handle 3 stacks on the earlier shown series on Y at 2: 1 + 4 = 5. The muted 100,
             // the Y2 7 and the later 1000 are left out, so its 1 spans 5..6.
             bars(p, {2, 3, 2}, {1, 50, 4});  // both bars at 2 count
             auto muted = bars(p, {2}, {100});
             ASSERT_TRUE(p.toggle_muted(muted));
             bars(p, {2}, {7}, Orientation::Vertical, YAxis::Y2);
             bars(p, {2, 2}, {1, 1});
             bars(p, {2}, {1000});  // later: never counts
         },
         3,
         2,
         1,
         {1.6, 2.4, 5, 6}},
        {"stack with an out of range handle", BarMode::Stack, stack_three, 7, 2, 2, {1.6, 2.4, 0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p;
        p.barmode = c.mode;
        c.setup(p);
        const auto g = p.bar_geometry(c.handle, c.position, c.height, 0.4);
        // Geometry is plain double arithmetic, so the tolerance is near exact.
        for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(g[i], c.expected[i], 1e-12) << i;
    }
}

// A log axis drops values <= 0 of its own coordinate only: the base of a
// bar or histogram bin must not take the bar's position out of the other axis.
// A histogram bin that lies wholly at or left of 0 on a log x axis cannot be
// drawn, so its count does not count either.
TEST(Bounds2d, LogAxisKeepsBarAndBinEdges) {
    const Case cases[] = {
        {"vertical bars on log y",
         [](Plot& p) {
             p.y_log = true;
             // The base 0 is dropped from y only; 10..100 is 1..2 decades padded by 0.05, and x
             // 0.6..2.4 is padded by 0.09.
             bars(p, {1, 2}, {10, 100});
         },
         {},
         {0.51, 2.49},
         {std::pow(10.0, 0.95), std::pow(10.0, 2.05)}},
        {"horizontal bars on log x",
         [](Plot& p) {
             p.x_log = true;
             bars(p, {1, 2}, {10, 100}, Orientation::Horizontal);
         },
         {},
         {std::pow(10.0, 0.95), std::pow(10.0, 2.05)},
         {0.51, 2.49}},
        {"stacked bars on log y",
         [](Plot& p) {
             p.y_log = true;
             p.barmode = BarMode::Stack;
             // Stacked tops are 100 and 1000 over bases 10 and 0; with 0 dropped, y spans
             // 10..1000, 1..3 decades padded by 0.1.
             bars(p, {1, 2}, {10, 10});
             bars(p, {1, 2}, {90, 990});
         },
         {},
         {0.51, 2.49},
         {std::pow(10.0, 0.9), std::pow(10.0, 3.1)}},
        {"histogram on log y",
         [](Plot& p) {
             p.y_log = true;
             // Each count is 1 and the base 0 is dropped, so y is the single value 1, half a
             // decade either side.
             p.add_histogram2d({1, 2, 3}, Bins::with_count(3), RED, {}, YAxis::Y);
         },
         {},
         {0.9, 3.1},
         {std::pow(10.0, -0.5), std::pow(10.0, 0.5)}},
        {"histogram on log x: bins at or left of 0 do not size y",
         [](Plot& p) {
             // Only the last bin, -2..10, reaches right of 0, so y is its count 2 over a base of
             // 0, padded by 0.1; on x only the edge 10 is positive, half a decade either side.
             p.x_log = true;
             // Bins of width 12 from -50: counts 7, 1, 0, 0 and 2 in [-2, 10].
             p.add_histogram2d({-50, -49, -48, -47, -46, -45, -44, -30, 2, 10}, Bins::with_count(5), RED, {}, YAxis::Y);
         },
         {},
         {std::pow(10.0, 0.5), std::pow(10.0, 1.5)},
         {-0.1, 2.1}},
        {"grouped bars use their slots",
         [](Plot& p) {
             p.barmode = BarMode::Group;
             // Two series share each position, so the slots cover -0.4..1.4 (padded by 0.09) and y
             // spans -1..4 (padded by 0.25).
             bars(p, {0, 1}, {1, 2});
             bars(p, {0, 1}, {-1, 4});
         },
         {},
         {-0.49, 1.49},
         {-1.25, 4.25}},
    };
    run_cases(cases);
}

// The linear assembly rule, restated for the oracle below.
Pair padded_range(const Range& r) {
    // Any end that is not finite gives UNIT; equal ends are padded by 1, else by 5% of the span,
    // so 0..10 becomes -0.5..10.5.
    if (!std::isfinite(r.lo) || !std::isfinite(r.hi)) return {-1, 1};
    const double pad = r.hi > r.lo ? 0.05 * (r.hi - r.lo) : 1.0;
    return {r.lo - pad, r.hi + pad};
}

// Bar bounds straight from bar_geometry, which rescans the earlier series for
// every bar: the slow reference for the single-pass planner.
Bounds2d reference_bar_bounds(const Plot& p, std::optional<Window> win) {
    Range x;
    std::array<Range, 3> y;
    for (std::size_t i = 0; i < p.traces.size(); ++i) {
        const auto* b = p.traces[i].as<Bar2d>();
        // Only bar series that are shown enter.
        if (!b || !p.is_shown(i)) continue;
        const double w = bar_halfwidth(b->xs);
        const bool vertical = b->orientation == Orientation::Vertical;
        // The axis enum indexes y, the same order as y, y2 and y3 in Bounds2d.
        Range& yr = y[static_cast<std::size_t>(b->axis)];
        for (std::size_t k = 0; k < std::min(b->xs.size(), b->heights.size()); ++k) {
            if (!std::isfinite(b->xs[k]) || !std::isfinite(b->heights[k])) continue;
            // g holds the position span then the value span, as in the BarGeometry table.
            const auto g = p.bar_geometry(i, b->xs[k], b->heights[k], w);
            const Pair pos{g[0], g[1]}, val{g[2], g[3]};
            if (!win) {
                // Vertical bars put their position along x and their value along y; horizontal
                // bars swap them.
                const Pair& along_x = vertical ? pos : val;
                const Pair& along_y = vertical ? val : pos;
                x.take_lo_hi(along_x.first, along_x.second);
                yr.take_lo_hi(along_y.first, along_y.second);
                continue;
            }
            const Pair& over = vertical ? pos : val;
            const Pair& give = vertical ? val : pos;
            // The bar counts when its span along x overlaps the closed window; it then gives the
            // other span to its y axis.
            if (over.first <= win->second && over.second >= win->first) yr.take_lo_hi(give.first, give.second);
        }
    }
    // A window replaces x outright, unpadded.
    return {win ? *win : padded_range(x), padded_range(y[0]), padded_range(y[1]), padded_range(y[2])};
}

TEST(Bounds2d, GroupedAndStackedBarsMatchTheRescanExactly) {
    std::mt19937 rng(11);
    // Both zeros, near duplicates and NaN stress the grouping of equal positions.
    const float positions[] = {0.0f, -0.0f, 1.0f, 2.0f, 2.5f, 1e-3f, NaN};
    const float heights[] = {0.1f, 0.2f, 0.7f, -0.3f, -0.0f, 3.0f, 1e7f, -1e-7f, NaN};
    auto pick = [&](const auto& arr) { return arr[rng() % std::size(arr)]; };
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        Plot p;
        // Odd rounds stack, even ones group.
        p.barmode = round % 2 ? BarMode::Stack : BarMode::Group;
        const int series = 1 + static_cast<int>(rng() % 8);
        for (int s = 0; s < series; ++s) {
            std::vector<float> xs(rng() % 12), hs(rng() % 12);
            for (auto& v : xs) v = pick(positions);
            for (auto& v : hs) v = pick(heights);
            auto h = bars(p, xs, hs, rng() % 4 ? Orientation::Vertical : Orientation::Horizontal,
                          static_cast<YAxis>(rng() % 3 == 0 ? 1 : 0));
            if (rng() % 6 == 0) {
                ASSERT_TRUE(p.toggle_muted(h));
            }
            if (rng() % 8 == 0) {
                ASSERT_TRUE(p.set_visible(h, false));
            }
        }
        // Each plot is checked without a window and with one; equality must be exact.
        for (std::optional<Window> win : {std::optional<Window>{}, std::optional<Window>{Window{0.5, 2.1}}}) {
            const Bounds2d want = reference_bar_bounds(p, win);
            const Bounds2d got = p.bounds_2d_in(win);
            EXPECT_EQ(got.x, want.x);
            EXPECT_EQ(got.y, want.y);
            EXPECT_EQ(got.y2, want.y2);
            EXPECT_EQ(got.y3, want.y3);
        }
    }
}

}  // namespace
}  // namespace vexlor_core

namespace vexlor_core {
namespace {

TEST(Bounds2d, WindowOverOrderedSeriesMatchesTheFullScan) {
    // With x in order the window path bisects to the samples over the
    // window; it must take in exactly what scanning every sample does
    // (NaN x, duplicates, infinite y, bars of every mode on both axes).
    std::mt19937 rng(91);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    // x never falls: it stays put with chance 0.2, so duplicates occur; about 2% of x are NaN and
    // 1% of y infinite.
    const auto ordered = [&](std::size_t n) {
        std::vector<float> xs(n), ys(n);
        float x = -50.0f;
        for (std::size_t i = 0; i < n; ++i) {
            x += u(rng) < 0.2f ? 0.0f : u(rng);
            xs[i] = u(rng) < 0.02f ? NaN : x;
            ys[i] = u(rng) < 0.01f ? std::numeric_limits<float>::infinity() : (u(rng) - 0.3f) * 100.0f;
        }
        return std::pair{xs, ys};
    };
    // Windows cover the start near -50, one past every sample and a zero-width one.
    const Window windows[] = {{-60.0, -40.0}, {0.0, 0.5}, {10.0, 200.0}, {1e6, 2e6}, {3.25, 3.25}};
    for (const BarMode mode : {BarMode::Overlay, BarMode::Group, BarMode::Stack}) {
        Plot p;
        p.barmode = mode;
        auto [lx, ly] = ordered(3000);
        p.add_line2d(lx, ly, RED, 1.0f, std::nullopt, YAxis::Y);
        auto [sx, sy] = ordered(2000);
        p.add_scatter2d(sx, sy, RED, 1.0f, std::nullopt, YAxis::Y2);
        for (int k = 0; k < 2; ++k) {
            auto [bx, by] = ordered(1000);
            p.add_bar2d_oriented(bx, by, RED, Orientation::Vertical, std::nullopt, YAxis::Y);
        }
        // The copy with the rising flag cleared takes the full scan and serves as the reference.
        Plot walked = p.clone();
        for (TraceMeta& m : walked.meta) m.x_order.rising = false;
        for (const Window& w : windows) {
            SCOPED_TRACE(std::to_string(static_cast<int>(mode)) + " window " + std::to_string(w.first));
            const Bounds2d got = p.bounds_2d_in(w), want = walked.bounds_2d_in(w);
            EXPECT_EQ(got.y, want.y);
            EXPECT_EQ(got.y2, want.y2);
        }
    }
}

}  // namespace
}  // namespace vexlor_core
