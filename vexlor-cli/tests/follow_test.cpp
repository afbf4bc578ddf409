#include "vexlor/follow.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "vexlor/build.hpp"
#include "vexlor_core/crosshair.hpp"
#include "vexlor_core/frame_geometry.hpp"
#include "vexlor_core/origin.hpp"
#include "vexlor_core/render.hpp"
#include "vexlor_testing/precision.hpp"

namespace vexlor::follow {
namespace {

using vexlor_core::Plot;
using vexlor_core::Window;
using vexlor_testing::at_least;
using vexlor_testing::narrowest_view;
using vexlor_testing::within_a_last_digit;
using vexlor_tui::KeyCode;
using vexlor_tui::PlotEvent;
using vexlor_tui::state::PlotState;
using vexlor_tui::state::PlotStateOptions;

// Every line the receiver hands out until the channel closes.
std::vector<std::string> all_lines(Receiver& rx) {
    std::vector<std::string> out;
    std::string_view line;
    while (rx.next(line) == Receiver::Poll::Line) out.emplace_back(line);
    return out;
}

// A follower fed through a channel whose sending end the test keeps.
struct Fed {
    Sender tx;
    Plot plot;
    Follower follower;
};

Fed started(const std::string& first, const build::ChartKind& kind = build::kind::Line{}, bool header = false) {
    auto [tx, rx] = channel();
    EXPECT_TRUE(tx.send(first));
    auto s = start_from(std::move(rx), kind, std::nullopt, header);
    EXPECT_TRUE(s.has_value()) << s.error();
    return Fed{std::move(tx), std::move(s->plot), std::move(s->follower)};
}

std::string numbered_rows(std::size_t lo, std::size_t hi) {
    std::string s;
    for (std::size_t i = lo; i < hi; ++i) s += std::to_string(i) + "," + std::to_string(i % 7) + "\n";
    return s;
}

std::size_t points_of(const Plot& p, std::size_t handle = 0) {
    if (const auto* l = p.traces[handle].as<vexlor_core::Line2d>()) return l->xs.size();
    if (const auto* h = p.traces[handle].as<vexlor_core::Histogram2d>()) return h->values.size();
    return 0;
}

TEST(FollowReader, SplitsLinesAcrossReadsWithCrLfAndAnUnterminatedLastLine) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    auto [tx, rx] = channel();
    spawn_reader(std::move(tx), fds[0]);
    const std::string text = "1,2\r\n\n3,4\n" + std::string(100000, '5') + "\n6,7";
    for (std::size_t at = 0; at < text.size(); at += 7777)
        ASSERT_GT(::write(fds[1], text.data() + at, std::min<std::size_t>(7777, text.size() - at)), 0);
    ::close(fds[1]);
    const std::vector<std::string> expected{"1,2", "", "3,4", std::string(100000, '5'), "6,7"};
    EXPECT_EQ(all_lines(rx), expected);
    EXPECT_EQ(rx.error(), std::nullopt);
    ::close(fds[0]);
}

TEST(FollowReader, SendsLinesLongerThanTheLimitAsLongLines) {
    // Lines over the limit (bytes before the line feed, a carriage return
    // counted) come out as LongLine in their place, the lines around them
    // whole, a line of exactly the limit as a line.
    constexpr std::size_t MAX = input::MAX_LINE_BYTES;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    auto [tx, rx] = channel();
    spawn_reader(std::move(tx), fds[0]);
    std::thread writer([fd = fds[1]] {
        const auto put = [fd](std::string_view s) {
            while (!s.empty()) {
                const ssize_t n = ::write(fd, s.data(), s.size());
                if (n <= 0) return;
                s.remove_prefix(static_cast<std::size_t>(n));
            }
        };
        const auto fill = [&](char c, std::size_t n) {
            const std::string chunk(1 << 16, c);
            for (; n >= chunk.size(); n -= chunk.size()) put(chunk);
            put(std::string_view(chunk).substr(0, n));
        };
        put("1,2\n");
        fill('x', MAX + 1);
        put("\n3,4\n");
        fill('y', MAX);
        put("\n");
        fill('z', MAX);
        put("\r\n5,6\n");
        fill('w', MAX + 5);  // and the input ends
        ::close(fd);
    });
    using Poll = Receiver::Poll;
    std::vector<std::pair<Poll, std::string>> got;  // long lines by their first byte and size
    std::string_view line;
    for (Poll p; (p = rx.next(line)) != Poll::Closed;) {
        if (p == Poll::Line && line.size() > 100)
            got.emplace_back(p, fmt::format("{} x {}", line.front(), line.size()));
        else
            got.emplace_back(p, p == Poll::Line ? std::string(line) : "");
    }
    writer.join();
    const std::vector<std::pair<Poll, std::string>> expected{
        {Poll::Line, "1,2"},  {Poll::LongLine, ""}, {Poll::Line, "3,4"},  {Poll::Line, fmt::format("y x {}", MAX)},
        {Poll::LongLine, ""}, {Poll::Line, "5,6"},  {Poll::LongLine, ""},
    };
    EXPECT_EQ(got, expected);
    EXPECT_EQ(rx.error(), std::nullopt);
    ::close(fds[0]);
}

TEST(FollowReader, WaitsOnANonBlockingPipeInsteadOfFailing) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK), 0);
    auto [tx, rx] = channel();
    spawn_reader(std::move(tx), fds[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(::write(fds[1], "1,2\n", 4), 4);
    ::close(fds[1]);
    EXPECT_EQ(all_lines(rx), std::vector<std::string>{"1,2"});
    EXPECT_EQ(rx.error(), std::nullopt);
    ::close(fds[0]);
}

TEST(FollowReader, AReadErrorClosesTheChannelWithItsMessage) {
    const int dir = ::open("/", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir, 0);
    auto [tx, rx] = channel();
    spawn_reader(std::move(tx), dir);
    EXPECT_TRUE(all_lines(rx).empty());
    EXPECT_EQ(rx.error(), "Is a directory (os error 21)");
    ::close(dir);
}

TEST(FollowChannel, BackPressureKeepsTheQueueBoundedAndLosesNothing) {
    auto queue = std::make_shared<detail::LineQueue>();
    queue->capacity = 1000;
    Receiver rx(queue);
    const std::string pad(90, 'x');
    std::thread producer([tx = Sender(queue), &pad]() mutable {
        for (int i = 0; i < 2000; ++i)
            if (!tx.send(std::to_string(i) + pad + "\n")) return;
    });
    std::string_view line;
    int next = 0;
    std::size_t most = 0;
    while (rx.next(line) == Receiver::Poll::Line) {
        ASSERT_EQ(line, std::to_string(next) + pad);
        ++next;
        std::lock_guard lock(queue->mutex);
        most = std::max(most, queue->queued_bytes);
    }
    producer.join();
    EXPECT_EQ(next, 2000);
    // A block is let in while the queue is under its budget.
    EXPECT_LT(most, 1000u + 200u);
}

TEST(FollowChannel, WhatTheReaderThrewIsRethrownAfterItsLines) {
    Fed f = started("0,0\n");
    ASSERT_TRUE(f.tx.send("1,1\n2,2\n"));
    f.tx.fail(std::make_exception_ptr(std::bad_alloc()));
    f.tx.close();  // the failure stays
    EXPECT_THROW(f.follower.drain(f.plot), std::bad_alloc);
    EXPECT_EQ(f.follower.lines, 3u);  // every line before the failure was taken
    EXPECT_THROW(f.follower.drain(f.plot), std::bad_alloc);
}

TEST(FollowChannel, SendingFailsOnceTheReceiverIsGone) {
    auto [tx, rx] = channel(10);
    EXPECT_TRUE(tx.send("0123456789abc\n"));  // over the budget: the next send would wait
    { Receiver gone = std::move(rx); }
    EXPECT_FALSE(tx.send("1\n"));
}

TEST(FollowStart, FailsWithTheTableReadersMessageForWhatArrived) {
    struct Case {
        const char* name;
        std::string input;
        bool header;
        std::string expected;
    };
    const Case cases[] = {
        {"empty", "", false, "no data on input"},
        {"blank lines only", "\n \n\t\n", false, "no data on input"},
        {"header only", "t,v\n", true, "no data on input (only a header row)"},
        {"header row without -H", "t,v\n1,2\n", false,
         "line 1: \"t\" is not a number; use -H if the first row is a header"},
        {"not UTF-8", "1,\xff\n", false, "stdin: stream did not contain valid UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [tx, rx] = channel();
        if (!c.input.empty()) {
            ASSERT_TRUE(tx.send(c.input));
        }
        tx.close();
        auto s = start_from(std::move(rx), build::kind::Line{}, std::nullopt, c.header);
        ASSERT_FALSE(s.has_value());
        EXPECT_EQ(s.error(), c.expected);
    }
}

TEST(FollowStart, RefusesALineTooLongToReadAmongTheFirstRows) {
    auto [tx, rx] = channel();
    ASSERT_TRUE(tx.send("t,v\n\n"));
    ASSERT_TRUE(tx.send_long_line());
    ASSERT_TRUE(tx.send("1,2\n"));
    auto s = start_from(std::move(rx), build::kind::Line{}, std::nullopt, true);
    ASSERT_FALSE(s.has_value());
    EXPECT_EQ(s.error(), "line 3: longer than a table line may be (at most 64 MiB)");
}

TEST(FollowStart, StopsAtTheFirstRowsAndCountsEveryLine) {
    auto [tx, rx] = channel();
    ASSERT_TRUE(tx.send("\nt,a,b\n\n1,2,3\n4,5,6\n"));
    auto s = start_from(std::move(rx), build::kind::Scatter{}, std::nullopt, true);
    ASSERT_TRUE(s.has_value()) << s.error();
    EXPECT_EQ(s->plot.traces.size(), 2u);
    EXPECT_EQ(points_of(s->plot), 0u);  // scatter: not a Line2d
    EXPECT_EQ(s->follower.handles, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(s->follower.lines, 4u);
    EXPECT_TRUE(s->follower.live);
    EXPECT_FALSE(s->follower.ended);
    // The next row is still queued for the first tick.
    EXPECT_TRUE(s->follower.drain(s->plot));
    const vexlor_core::Trace& t = s->plot.traces[1];
    const auto& ys = t.as<vexlor_core::Scatter2d>()->ys;
    ASSERT_EQ(ys.size(), 2u);
    EXPECT_EQ(vexlor_core::with_origin(ys[0], t.y_origin()), 3.0);
    EXPECT_EQ(vexlor_core::with_origin(ys[1], t.y_origin()), 6.0);
}

TEST(FollowDrain, TakesAtMostTwentyThousandRowsPerTick) {
    Fed f = started("0,0\n");
    ASSERT_TRUE(f.tx.send(numbered_rows(1, 50001)));
    f.tx.close();
    const std::size_t expected[] = {20001, 40001, 50001};
    for (std::size_t want : expected) {
        EXPECT_TRUE(f.follower.drain(f.plot));
        EXPECT_EQ(points_of(f.plot), want);
    }
    // The last batch met the end of the input.
    EXPECT_TRUE(f.follower.ended);
    EXPECT_FALSE(f.follower.drain(f.plot));
    EXPECT_EQ(f.follower.lines, 50001u);
    // The appended x values are the rows' own, in order.
    const auto& xs = f.plot.traces[0].as<vexlor_core::Line2d>()->xs;
    EXPECT_EQ(vexlor_core::with_origin(xs[12345], f.plot.traces[0].x_origin()), 12345.0);
}

TEST(FollowDrain, SaysWhenATickLeftRowsQueued) {
    // The viewer waits less after a pass that left rows in the channel.
    Fed f = started("0,0\n");
    ASSERT_TRUE(f.tx.send(numbered_rows(1, 25001)));
    EXPECT_TRUE(f.follower.drain(f.plot));
    EXPECT_TRUE(f.follower.behind());
    EXPECT_TRUE(f.follower.drain(f.plot));
    EXPECT_FALSE(f.follower.behind());
    EXPECT_EQ(points_of(f.plot), 25001u);
    EXPECT_FALSE(f.follower.drain(f.plot));
    EXPECT_FALSE(f.follower.behind());
}

TEST(FollowDrain, SkipsBadLinesCountsEveryLineAndReportsTheFirst) {
    struct Case {
        const char* name;
        std::string rows;
        std::size_t points;
        std::optional<std::string> report;
    };
    const Case cases[] = {
        {"clean", "1,1\n\n2,2\n", 3, std::nullopt},
        {"one bad line after a blank one", "1,1\n\n3,abc\n4,4\n", 3,
         "skipped 1 unparsable line — line 4: \"abc\" is not a number"},
        {"three bad lines", "1,x\n2\n3,3,3\n4,4\n", 2,
         "skipped 3 unparsable lines — first was line 2: \"x\" is not a number"},
        {"not UTF-8 in the middle", "1,\xc3\x28\n2,2\n", 2, "skipped 1 unparsable line — line 2: not valid UTF-8"},
        {"white space of any kind is blank", "\xe2\x80\x83\r\n2,2\n", 2, std::nullopt},
        {"a huge bad field is quoted short", "1," + std::string(5'000'000, 'y') + "\n2,2\n", 2,
         "skipped 1 unparsable line \u2014 line 2: \"" + std::string(200, 'y') + "\u2026\" is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fed f = started("0,0\n");
        ASSERT_TRUE(f.tx.send(c.rows));
        f.tx.close();
        while (!f.follower.ended) f.follower.drain(f.plot);
        EXPECT_EQ(points_of(f.plot), c.points);
        EXPECT_EQ(f.follower.report(), c.report);
    }
}

TEST(FollowDrain, ALineTooLongToReadIsSkippedLikeABadOne) {
    struct Case {
        const char* name;
        std::vector<std::string> sent;  // "LONG": a line too long to read
        std::size_t points;
        std::string report;
    };
    const Case cases[] = {
        {"between rows",
         {"1,1\n\n", "LONG", "4,4\n"},
         3,
         "skipped 1 unparsable line — line 4: longer than a table line may be (at most 64 MiB)"},
        {"after a bad line",
         {"1,x\n", "LONG", "LONG", "4,4\n"},
         2,
         "skipped 3 unparsable lines — first was line 2: \"x\" is not a number"},
        {"first of two",
         {"LONG", "2,x\n"},
         1,
         "skipped 2 unparsable lines — first was line 2: longer than a table line may be (at most 64 MiB)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fed f = started("0,0\n");
        for (const std::string& s : c.sent) ASSERT_TRUE(s == "LONG" ? f.tx.send_long_line() : f.tx.send(s));
        f.tx.close();
        while (!f.follower.ended) f.follower.drain(f.plot);
        EXPECT_EQ(points_of(f.plot), c.points);
        EXPECT_EQ(f.follower.report(), c.report);
    }
}

TEST(FollowDrain, AFloodOfLinesWithoutRowsWaitsForTheNextTickToo) {
    Fed f = started("0,0\n");
    std::string flood;
    for (int i = 0; i < 150000; ++i) flood += i % 2 ? "\n" : "x,y\n";
    ASSERT_TRUE(f.tx.send(flood + "1,1\n"));
    f.tx.close();
    EXPECT_FALSE(f.follower.drain(f.plot));
    EXPECT_EQ(f.follower.lines, 1u + MAX_LINES_PER_TICK);
    EXPECT_FALSE(f.follower.ended);
    EXPECT_TRUE(f.follower.drain(f.plot));
    EXPECT_TRUE(f.follower.ended);
    EXPECT_EQ(f.follower.lines, 150002u);
    EXPECT_EQ(f.follower.skipped, 75000u);
    EXPECT_EQ(points_of(f.plot), 2u);
}

TEST(FollowDrain, NothingQueuedLeavesThePlotAlone) {
    Fed f = started("0,0\n");
    EXPECT_FALSE(f.follower.drain(f.plot));
    ASSERT_TRUE(f.tx.send("\n\n"));  // blank lines only: no rows
    EXPECT_FALSE(f.follower.drain(f.plot));
    EXPECT_EQ(f.follower.lines, 3u);
    EXPECT_FALSE(f.follower.ended);
}

TEST(FollowDrain, HistogramsTakeValuesAndNeverADateEpoch) {
    Fed f = started("2024-03-01,5\n", build::kind::Hist{});
    ASSERT_TRUE(f.tx.send("2024-03-02,6\n2024-03-03,7\n"));
    EXPECT_TRUE(f.follower.drain(f.plot));
    EXPECT_EQ(points_of(f.plot), 3u);
    EXPECT_EQ(f.plot.x_epoch, std::nullopt);
    ASSERT_TRUE(f.plot.meta[0].bins.has_value());

    Fed line = started("2024-03-01,5\n", build::kind::Line{});
    ASSERT_TRUE(line.tx.send("2024-03-02,6\n"));
    EXPECT_TRUE(line.follower.drain(line.plot));
    EXPECT_EQ(line.plot.x_epoch, 1709251200.0);
}

// Horizontal bars carry their dated positions on y: the rows that follow
// keep the epoch there and leave the value axis numeric.
TEST(FollowDrain, HorizontalBarsKeepTheirDatesOnY) {
    Fed f = started("2024-03-01,5\n", build::kind::Bar{true, vexlor_core::BarMode::Overlay});
    ASSERT_TRUE(f.tx.send("2024-03-02,6\n2024-03-03,7\n"));
    EXPECT_TRUE(f.follower.drain(f.plot));
    EXPECT_EQ(f.plot.x_epoch, std::nullopt);
    EXPECT_EQ(f.plot.y_epoch, 1709251200.0);
    EXPECT_EQ(f.plot.traces[0].as<vexlor_core::Bar2d>()->xs, (std::vector<float>{0.0f, 86400.0f, 172800.0f}));
}

// The values the newest `n` points of trace 0 stand for: x and y as read.
std::vector<std::pair<double, double>> newest_values(const Plot& p, std::size_t n) {
    const vexlor_core::Trace& t = p.traces[0];
    const auto* l = t.as<vexlor_core::Line2d>();
    std::vector<std::pair<double, double>> out;
    for (std::size_t i = l->xs.size() - n; i < l->xs.size(); ++i)
        out.push_back(
            {vexlor_core::with_origin(l->xs[i], t.x_origin()), vexlor_core::with_origin(l->ys[i], t.y_origin())});
    return out;
}

// A row count past 2^24, the first row starting near it: the newest rows
// keep their halves (a float of its own steps by 2 there), and the view
// rule's window holds the values of the last samples.
TEST(FollowDrain, ACountPastTwoToTheTwentyFourStaysExact) {
    Fed f = started("16000000,1\n");
    f.follower.tail = tail::Samples{10};
    std::string rows;
    std::vector<double> xs{16000000};
    for (std::size_t i = 16000001; i <= 16000000 + 3 * 1048576 / 2; i += 997) {
        rows += fmt::format("{}.5,{}\n", i, i % 5);
        xs.push_back(static_cast<double>(i) + 0.5);
    }
    ASSERT_TRUE(f.tx.send(rows));
    while (f.follower.drain(f.plot)) {
    }
    const auto newest = newest_values(f.plot, 10);
    for (std::size_t k = 0; k < 10; ++k) EXPECT_EQ(newest[k].first, xs[xs.size() - 10 + k]) << k;
    ASSERT_TRUE(f.plot.x_window.has_value());
    EXPECT_EQ(f.plot.x_window->second, xs.back());
    EXPECT_EQ(f.plot.x_window->first, xs[xs.size() - 10]);
}

// Bar heights count from zero whatever they are; the positions follow
// their own values.
TEST(FollowDrain, BarHeightsFollowTheirOwnOrigin) {
    Fed f = started("1797290000,3000000000\n", build::kind::Bar{});
    std::string rows;
    for (int i = 1; i < 300; ++i) rows += fmt::format("{}.5,{}\n", 1797290000 + i, 3000000000 + i);
    ASSERT_TRUE(f.tx.send(rows));
    EXPECT_TRUE(f.follower.drain(f.plot));
    const vexlor_core::Trace& t = f.plot.traces[0];
    EXPECT_NE(t.y_origin(), 0.0);
    const auto* b = t.as<vexlor_core::Bar2d>();
    ASSERT_EQ(b->heights.size(), 300u);
    // Heights one apart near 3e9 stay one apart (a 32-bit float steps by 256 there).
    for (std::size_t i = 250; i < 300; ++i)
        EXPECT_EQ(vexlor_core::with_origin(b->heights[i], t.y_origin()), 3000000000.0 + static_cast<double>(i));
    EXPECT_EQ(vexlor_core::with_origin(b->xs[299], t.x_origin()), 1797290299.5);
}

// ---- the final frame of follow mode is the still frame of the same rows ----

constexpr std::size_t FRAME_W = 1280, FRAME_H = 720;

// Where a frame draws each sample of a line trace: its stored offsets
// through the layout's map of the series' own origins.
std::vector<std::pair<double, double>> sample_pixels(const Plot& p, std::size_t handle,
                                                     const vexlor_core::FrameGeometry& geom) {
    const vexlor_core::Trace& t = p.traces[handle];
    const auto* l = t.as<vexlor_core::Line2d>();
    const vexlor_core::AxisMap m = geom.layout.map_for(t.axis()).for_origins(t.x_origin(), t.y_origin());
    std::vector<std::pair<double, double>> out;
    for (std::size_t i = 0; i < l->xs.size(); ++i) out.push_back({m.x_px(l->xs[i]), m.y_px(l->ys[i])});
    return out;
}

// A followed plot, and whether an origin of its first series moved once it
// held more values than are kept exactly (so that older values were rounded
// from another origin).
struct Followed {
    Plot plot;
    bool moved_old = false;
};

// Follows `text` (the first line as the first rows, the rest in passes of
// the given sizes, cut anywhere between lines) to the end.
Followed followed(const std::string& text, std::mt19937_64& rng) {
    const std::size_t first_nl = text.find('\n');
    Fed f = started(text.substr(0, first_nl + 1));
    bool moved_old = false;
    const auto drain = [&] {
        const vexlor_core::Origin3 before = f.plot.traces[0].origin;
        const std::size_t had = points_of(f.plot);
        f.follower.drain(f.plot);
        if (f.plot.traces[0].origin != before && had > vexlor_core::OriginFollower::RECENT) moved_old = true;
    };
    std::size_t at = first_nl + 1;
    while (at < text.size()) {
        std::size_t cut = std::min(text.size(), at + 1 + rng() % 40000);
        cut = text.find('\n', cut - 1);
        cut = cut == std::string::npos ? text.size() : cut + 1;
        EXPECT_TRUE(f.tx.send(text.substr(at, cut - at)));
        at = cut;
        drain();
    }
    f.tx.close();
    while (!f.follower.ended) drain();
    return {std::move(f.plot), moved_old};
}

// The largest distance (px) between where two plots of the same rows draw
// a sample that the first draws inside its plot rectangle, both with the
// given view ranges; samples missing from either (NaN) must be missing
// from both.
double worst_sample_gap(Plot& still, Plot& follow, std::optional<Window> xr, std::optional<Window> yr) {
    still.x_range = follow.x_range = xr;
    still.y_range = follow.y_range = yr;
    const auto gs = vexlor_core::frame_geometry(still, FRAME_W, FRAME_H);
    const auto gf = vexlor_core::frame_geometry(follow, FRAME_W, FRAME_H);
    const auto a = sample_pixels(still, 0, gs);
    const auto b = sample_pixels(follow, 0, gf);
    EXPECT_EQ(a.size(), b.size());
    double worst = 0.0;
    const auto& r = gs.layout;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        const bool na = std::isnan(a[i].first) || std::isnan(a[i].second);
        const bool nb = std::isnan(b[i].first) || std::isnan(b[i].second);
        EXPECT_EQ(na, nb) << i;
        if (na || nb) continue;
        if (a[i].first < r.x0 || a[i].first > r.x1 || a[i].second < r.y0 || a[i].second > r.y1) continue;
        worst = std::max({worst, std::fabs(a[i].first - b[i].first), std::fabs(a[i].second - b[i].second)});
    }
    return worst;
}

// Random streams of the kinds that move origins: values near and far from
// zero and near 2^20, stray rows far off (0 among epoch seconds, a huge
// spike), rows alternating between two far-apart series, and missing
// values; with `gaps`, some resume far away after a gap: a tail of fewer
// than a tenth of the rows (strays to the still frame, and so to follow
// mode), or in streams of at most 500 rows (all kept exactly) anywhere.
// Rows after a gap that become the bulk of a longer stream are stored as
// precisely as the still frame of the rows then stored them, which can be
// coarser than the still frame of all of them: the newest 512 are kept
// exactly, the older ones keep the precision they had as strays.
std::string random_stream(std::mt19937_64& rng, bool gaps) {
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    const auto uniform = [&] { return std::uniform_real_distribution<double>(0.0, 1.0)(rng); };
    static constexpr double X0[] = {0.0, 1000.5, 1048575.75, 1048577.0, 1.7e9, -3e8, 5e11};
    static constexpr double DX[] = {0.01, 1.0, 37.5};
    static constexpr double Y0[] = {0.0, 1e6, 1048576.0, 1.7e9, -2e5, 37.7749231};
    static constexpr double AMP[] = {1e-6, 0.05, 1.0, 1e4};
    static constexpr double STRAY[] = {0.0, 1e9, -1e9, 1.7e9, 1e15, 42.0};
    const double x0 = X0[pick(std::size(X0))], dx = DX[pick(std::size(DX))];
    double y0 = Y0[pick(std::size(Y0))];
    const double amp = AMP[pick(std::size(AMP))];
    const bool short_stream = gaps && pick(2) == 0;
    const std::size_t rows = short_stream ? 300 + pick(200) : 300 + pick(2700);
    const double stray_p = pick(2) == 0 ? 0.0 : 0.002 + 0.05 * uniform();
    const bool alternate = pick(4) == 0;
    const double alt_x0 = X0[pick(std::size(X0))];
    const std::size_t gap_at = !gaps ? rows : short_stream ? pick(rows) : rows - 1 - pick(rows / 11);
    const double gap = std::pow(10.0, 3.0 + 6.0 * uniform());
    const double nan_p = pick(4) == 0 ? 0.01 : 0.0;
    std::vector<double> xs(rows), ys(rows);
    double xg = 0.0;
    for (std::size_t i = 0; i < rows; ++i) {
        if (i == gap_at) xg = gap, y0 += gap;
        xs[i] = x0 + xg + static_cast<double>(i) * dx;
        ys[i] = y0 + amp * std::sin(static_cast<double>(i) * 0.05);
        if (alternate && i % 2 == 1) xs[i] = alt_x0 + static_cast<double>(i) * dx;
        if (uniform() < stray_p) (pick(2) == 0 ? xs[i] : ys[i]) = STRAY[pick(std::size(STRAY))];
        if (uniform() < nan_p) ys[i] = std::numeric_limits<double>::quiet_NaN();
    }
    // Chunks of stray rows of any size, each at most a fortieth of the rows
    // before it (strays of the whole list at every moment).
    for (std::size_t k = pick(3); k > 0; --k) {
        const std::size_t from = 40 + pick(rows - 40), len = std::min(rows - from, 1 + pick(from / 40));
        std::vector<double>& v = pick(2) == 0 ? xs : ys;
        const double stray = STRAY[pick(std::size(STRAY))];
        for (std::size_t i = from; i < from + len; ++i) v[i] = stray;
    }
    std::string s;
    for (std::size_t i = 0; i < rows; ++i) s += fmt::format("{},{}\n", xs[i], ys[i]);
    return s;
}

// The readouts of two plots of the same rows, laid out alike (the same
// ranges), at a dozen columns across the frame: the same texts. Where the
// follower moved an origin once it held more values than it keeps exactly
// (`moved_old`), older values were rounded from another origin: a sample
// whose x lies apart from every other's reads to within a last digit.
void expect_same_readouts(Plot& still, Plot& follow, const std::vector<double>& xs, double least_x, bool moved_old) {
    const auto gs = vexlor_core::frame_geometry(still, FRAME_W, FRAME_H);
    follow.x_range = still.x_range = Window{gs.layout.map.x_value(gs.layout.x0), gs.layout.map.x_value(gs.layout.x1)};
    follow.y_range = still.y_range;
    const auto a = vexlor_core::frame_geometry(still, FRAME_W, FRAME_H);
    const auto b = vexlor_core::frame_geometry(follow, FRAME_W, FRAME_H);
    std::vector<double> sorted;
    for (const double x : xs)
        if (std::isfinite(x)) sorted.push_back(x);
    std::sort(sorted.begin(), sorted.end());
    for (int col = 0; col < 12; ++col) {
        still.hover2d = follow.hover2d = static_cast<float>(a.layout.x0 + (a.layout.x1 - a.layout.x0) * col / 11);
        const auto ra = vexlor_core::crosshair_readout(still, a.layout);
        const auto rb = vexlor_core::crosshair_readout(follow, b.layout);
        EXPECT_EQ(ra.has_value(), rb.has_value());
        if (!ra || !rb) continue;
        ASSERT_EQ(rb->rows.size(), ra->rows.size());
        if (!moved_old) {
            EXPECT_EQ(rb->header, ra->header);
            for (std::size_t k = 0; k < ra->rows.size(); ++k) EXPECT_EQ(rb->rows[k].value_text, ra->rows[k].value_text);
            continue;
        }
        const auto near = std::upper_bound(sorted.begin(), sorted.end(), ra->snapped + least_x) -
                          std::lower_bound(sorted.begin(), sorted.end(), ra->snapped - least_x);
        if (near != 1 || std::fabs(ra->snapped - rb->snapped) > least_x) continue;
        EXPECT_TRUE(within_a_last_digit(rb->header.substr(3), ra->header.substr(3)))
            << rb->header << " against " << ra->header;
        for (std::size_t k = 0; k < ra->rows.size(); ++k)
            EXPECT_TRUE(within_a_last_digit(rb->rows[k].value_text, ra->rows[k].value_text))
                << rb->rows[k].value_text << " against " << ra->rows[k].value_text;
    }
    still.hover2d.reset(), follow.hover2d.reset();
}

// Follows `streams` random streams and compares the final frame with the
// still frame of the same rows: the whole stream, then views of a few runs
// of rows (zoomed in on their own x and y values, as --x-range and
// --y-range would), at most as far as the precision the values are kept to;
// and the readouts there.
void expect_still_frames(std::uint64_t seed, int streams, bool gaps) {
    std::mt19937_64 rng(seed);
    for (int n = 0; n < streams; ++n) {
        const std::string text = random_stream(rng, gaps);
        SCOPED_TRACE(testing::Message() << "stream " << n << ": " << text.substr(0, 200));
        auto table = input::parse(text, std::nullopt, false);
        ASSERT_TRUE(table.has_value()) << table.error();
        std::vector<double> xs, ys;
        for (std::size_t i = 0; i < table->xs.size(); ++i) xs.push_back(table->x(i)), ys.push_back(table->y(0, i));
        const double least_x = narrowest_view(xs), least_y = narrowest_view(ys);
        Plot still = build::build_plot(build::kind::Line{}, std::move(*table));
        Followed f = followed(text, rng);
        Plot& follow = f.plot;
        EXPECT_LE(worst_sample_gap(still, follow, std::nullopt, std::nullopt), 1.0);
        expect_same_readouts(still, follow, xs, least_x, f.moved_old);
        for (int v = 0; v < 3; ++v) {
            const std::size_t lo = rng() % xs.size(), hi = std::min(xs.size(), lo + 2 + rng() % 200);
            double x_lo = INFINITY, x_hi = -INFINITY, y_lo = INFINITY, y_hi = -INFINITY;
            for (std::size_t i = lo; i < hi; ++i) {
                if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) continue;
                x_lo = std::min(x_lo, xs[i]), x_hi = std::max(x_hi, xs[i]);
                y_lo = std::min(y_lo, ys[i]), y_hi = std::max(y_hi, ys[i]);
            }
            if (!(x_lo <= x_hi && y_lo <= y_hi)) continue;
            SCOPED_TRACE(testing::Message() << "rows " << lo << " to " << hi);
            const Window xr = at_least(x_lo, x_hi, least_x), yr = at_least(y_lo, y_hi, least_y);
            EXPECT_LE(worst_sample_gap(still, follow, xr, yr), 1.0);
            expect_same_readouts(still, follow, xs, least_x, f.moved_old);
        }
    }
}

TEST(FollowDrain, TheFinalFrameDrawsEverySampleWhereTheStillFrameDoes) { expect_still_frames(48, 300, false); }

// The same with streams that resume far away after a gap.
TEST(FollowDrain, TheFinalFrameDrawsEverySampleWhereTheStillFrameDoesAfterGaps) { expect_still_frames(49, 300, true); }

// Rows (i, before + wave_i) for i < 12 and (i, after + wave_i) from then
// on, wave_i = 0.05 sin(0.05 i) to 1e-8, followed in passes of 1, 19 and 780
// rows and drawn as a still frame: the largest difference between the
// newest 700 values of y as stored and as read, in each.
struct GapErrors {
    double follow = 0.0, still = 0.0;
};
GapErrors errors_after_gap(double before, double after) {
    std::vector<double> ys;
    std::string text;
    for (std::size_t i = 0; i < 800; ++i) {
        ys.push_back((i < 12 ? before : after) + std::round(5e6 * std::sin(static_cast<double>(i) * 0.05)) / 1e8);
        text += fmt::format("{},{}\n", i, ys.back());
    }
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) starts.push_back(at);
    Fed f = started(text.substr(0, starts[1]));
    EXPECT_TRUE(f.tx.send(text.substr(starts[1], starts[20] - starts[1])));
    f.follower.drain(f.plot);
    EXPECT_TRUE(f.tx.send(text.substr(starts[20])));
    f.tx.close();
    while (!f.follower.ended) f.follower.drain(f.plot);
    const Plot still = build::build_plot(build::kind::Line{}, *input::parse(text, std::nullopt, false));
    GapErrors e;
    for (const auto& [plot, worst] : {std::pair<const Plot*, double*>{&f.plot, &e.follow}, {&still, &e.still}}) {
        const auto newest = newest_values(*plot, 700);
        for (std::size_t k = 0; k < 700; ++k) *worst = std::max(*worst, std::fabs(newest[k].second - ys[100 + k]));
    }
    return e;
}

// A stream of small values that resumes near 713093: the rows after the gap
// are stored from an origin among them, as precisely as a still frame
// stores them, whatever the passes (an origin left at 0 rounds the wave to
// steps of 1/16).
TEST(FollowDrain, AStreamResumingFarAwayIsPreciseAfterTheGap) {
    const GapErrors e = errors_after_gap(0.0, 713092.875);
    EXPECT_LT(e.follow, 1e-6);
    EXPECT_LT(e.still, 1e-6);
}

// The same at 5e11, resuming 350000 later: the origin moves to the rows
// after the gap as it does at small magnitudes (an origin 350000 away
// would store them in steps of 1/32 where the still frame's step by 1/1024).
TEST(FollowDrain, AStreamResumingFarAwayIsPreciseAfterTheGapAtAnyMagnitude) {
    const GapErrors e = errors_after_gap(5e11, 5e11 + 350000.0);
    EXPECT_LE(e.follow, 2.0 * e.still);
}

// 1000 rows of Unix seconds 10 ms apart, one stray row at x = 0, 999 more
// rows. In the view of its first 20 seconds every sample
// lies where its own value puts it: the stray row costs only itself.
TEST(FollowDrain, AStrayRowLeavesTheStreamSmooth) {
    std::string text;
    std::vector<std::pair<double, double>> want;
    const auto row = [&](std::size_t i) {
        const std::string x = fmt::format("{:.2f}", 1700000000.0 + static_cast<double>(i) * 0.01);
        const double y = std::sin(static_cast<double>(i) * 0.01);
        text += fmt::format("{},{:.6f}\n", x, y);
        want.push_back({std::strtod(x.c_str(), nullptr), std::round(y * 1e6) / 1e6});
    };
    for (std::size_t i = 0; i < 1000; ++i) row(i);
    text += "0,0.5\n";
    for (std::size_t i = 1000; i < 1999; ++i) row(i);
    std::mt19937_64 rng(7);
    for (const bool is_follow : {false, true}) {
        SCOPED_TRACE(is_follow ? "follow mode" : "still frame");
        Plot p = is_follow ? followed(text, rng).plot
                           : build::build_plot(build::kind::Line{}, *input::parse(text, std::nullopt, false));
        p.x_range = Window{1700000000.0, 1700000020.0};
        const auto geom = vexlor_core::frame_geometry(p, FRAME_W, FRAME_H);
        const auto px = sample_pixels(p, 0, geom);
        ASSERT_EQ(px.size(), want.size() + 1);
        double worst = 0.0;
        for (std::size_t i = 0, k = 0; i < px.size(); ++i) {
            if (i == 1000) continue;  // the stray row
            const auto [x, y] = want[k++];
            worst = std::max({worst, std::fabs(px[i].first - geom.layout.map.x_px(x)),
                              std::fabs(px[i].second - geom.layout.map.y_px(y))});
        }
        // 20 s over about 1200 px: a float of its own (128 s steps) or an
        // origin left at 0 would put whole seconds on one column.
        EXPECT_LE(worst, 0.5);
    }
}

// A counter that climbs from 0 past a billion and then counts on slowly:
// its bulk spans from near zero to far from it, so the still frame counts
// it from 0 and keeps about seven significant digits of that span (steps of
// 128 near 1.2e9). Follow mode stores exactly what the still frame stores,
// and its --window 1000 view draws each step where the still frame does.
TEST(FollowDrain, ACounterPastABillionIsStoredAsTheStillFrameStoresIt) {
    Fed f = started("0,0\n");
    f.follower.tail = tail::Samples{1000};
    std::mt19937_64 rng(5);
    std::vector<double> counts{0};
    std::string text = "0,0\n", rows;
    for (std::size_t i = 1; i < 8000; ++i) {
        counts.push_back(counts.back() + (i < 2000 ? 600000.0 : static_cast<double>(1 + rng() % 10)));
        rows += fmt::format("{},{}\n", i, counts.back());
    }
    text += rows;
    ASSERT_TRUE(f.tx.send(rows));
    f.tx.close();
    while (!f.follower.ended) f.follower.drain(f.plot);
    ASSERT_TRUE(f.plot.x_window.has_value());
    EXPECT_EQ(*f.plot.x_window, (Window{7000, 7999}));
    Plot still = build::build_plot(build::kind::Line{}, *input::parse(text, std::nullopt, false));
    EXPECT_EQ(still.traces[0].y_origin(), 0.0);
    EXPECT_EQ(f.plot.traces[0].origin, still.traces[0].origin);
    EXPECT_EQ(f.plot.traces[0].as<vexlor_core::Line2d>()->ys, still.traces[0].as<vexlor_core::Line2d>()->ys);
    still.x_window = f.plot.x_window;
    EXPECT_LE(worst_sample_gap(still, f.plot, std::nullopt, std::nullopt), 1e-9);
}

// How many pixels two plots' frames differ in.
std::size_t differing_pixels(const Plot& a, const Plot& b) {
    vexlor_core::Framebuffer fa(FRAME_W, FRAME_H), fb(FRAME_W, FRAME_H);
    vexlor_core::render_at(a, fa, FRAME_W, FRAME_H, 1.0);
    vexlor_core::render_at(b, fb, FRAME_W, FRAME_H, 1.0);
    std::size_t n = 0;
    for (std::size_t i = 0; i < fa.color().size(); ++i) n += fa.color()[i] == fb.color()[i] ? 0u : 1u;
    return n;
}

// A stray first row "0,0", then 10,000 rows of Unix seconds 10 ms apart with
// a smooth y, then a run of rows back near x = 0 (a counter restart), all
// written at once as `tail -n +1 -f` of an existing file sends them: follow
// mode's first pass takes the stray row, its second all the rest. In the
// view of the first 20 seconds the frame is the still frame of the same
// rows, whatever the length of the run (a pass judged by its newest values
// kept origin 0 for the epoch rows: 128-s steps, one vertical line).
TEST(FollowDrain, AStrayFirstRowAndACounterRestartDrawAsTheStillFrame) {
    for (const std::size_t back : {26u, 27u, 100u, 500u}) {
        SCOPED_TRACE(testing::Message() << back << " rows back near 0");
        std::string rest;
        for (std::size_t i = 0; i < 10000; ++i)
            rest += fmt::format("{:.2f},{:.6f}\n", 1700000000.0 + static_cast<double>(i) * 0.01,
                                std::sin(static_cast<double>(i) * 0.01));
        for (std::size_t i = 0; i < back; ++i) rest += fmt::format("{},{:.6f}\n", i, 0.5);
        Fed f = started("0,0\n");
        ASSERT_TRUE(f.tx.send(rest));
        f.tx.close();
        while (!f.follower.ended) f.follower.drain(f.plot);
        Plot still = build::build_plot(build::kind::Line{}, *input::parse("0,0\n" + rest, std::nullopt, false));
        for (Plot* p : {&f.plot, &still}) p->x_range = Window{1700000000.0, 1700000020.0};
        EXPECT_EQ(f.plot.traces[0].origin, still.traces[0].origin);
        EXPECT_EQ(differing_pixels(f.plot, still), 0u);
    }
}

// 40 rows of an ordinary series followed from the first row alone (as
// follow mode starts), the rest in passes: with the whole view, --window 10,
// --last 5 and after f, the frame is the still frame of the same rows pixel
// for pixel, and the readout reads as the still viewer does: "2.83" for
// 2.8344088, not the long form.
TEST(FollowDrain, AStreamBegunWithOneRowIsTheStillFrame) {
    std::string text;
    for (std::size_t i = 0; i < 40; ++i)
        text += fmt::format("{},{:.7f}\n", i, i == 37 ? 2.8344088 : 2.0 + std::sin(static_cast<double>(i) * 0.4));
    const Tail tails[] = {tail::Off{}, tail::Samples{10}, tail::Span{5.0}};
    for (const Tail& t : tails) {
        SCOPED_TRACE(t.index());
        Fed f = started(text.substr(0, text.find('\n') + 1));
        f.follower.tail = t;
        std::size_t at = text.find('\n') + 1;
        for (const std::size_t rows : {1u, 19u, 19u}) {
            std::size_t end = at;
            for (std::size_t k = 0; k < rows; ++k) end = text.find('\n', end) + 1;
            ASSERT_TRUE(f.tx.send(text.substr(at, end - at)));
            f.follower.drain(f.plot);
            at = end;
        }
        Plot still = build::build_plot(build::kind::Line{}, *input::parse(text, std::nullopt, false));
        still.x_window = tail_window(still, t);
        EXPECT_EQ(f.plot.x_window, still.x_window);
        EXPECT_EQ(f.plot.traces[0].origin, still.traces[0].origin);
        EXPECT_EQ(differing_pixels(f.plot, still), 0u);
        // The view moved away and brought back by the view rule (the key f):
        // still the same frame.
        if (!std::holds_alternative<tail::Off>(t)) {
            f.plot.x_window = Window{0, 5};
            f.plot.x_window = tail_window(f.plot, t);
            EXPECT_EQ(differing_pixels(f.plot, still), 0u);
        }
        const auto geom = vexlor_core::frame_geometry(still, FRAME_W, FRAME_H);
        for (Plot* p : {&f.plot, &still}) p->hover2d = static_cast<float>(geom.layout.map.x_px(37.0));
        const auto ra = vexlor_core::crosshair_readout(still, geom.layout);
        const auto rb =
            vexlor_core::crosshair_readout(f.plot, vexlor_core::frame_geometry(f.plot, FRAME_W, FRAME_H).layout);
        ASSERT_TRUE(ra && rb);
        ASSERT_EQ(ra->rows.size(), 1u);
        EXPECT_EQ(ra->rows[0].value_text, "2.83");
        EXPECT_EQ(rb->rows[0].value_text, "2.83");
        EXPECT_EQ(rb->header, ra->header);
        EXPECT_EQ(differing_pixels(f.plot, still), 0u);
    }
}

TEST(FollowTail, TheViewRule) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<float> xs;
        Tail tail;
        std::optional<Window> expected;
        double origin = 0.0;  // the x values are origin + xs
        bool horizontal_bars = false;
    };
    const Case cases[] = {
        {"off", {0, 1, 2, 3}, tail::Off{}, std::nullopt},
        {"samples: not more than n", {0, 1, 2}, tail::Samples{3}, std::nullopt},
        {"samples: the last n", {0, 1, 2, 3, 4}, tail::Samples{3}, Window{2, 4}},
        {"samples: equal x values set nothing", {0, 5, 5, 5}, tail::Samples{3}, std::nullopt},
        {"samples: NaN sets nothing", {0, 1, nan, 3}, tail::Samples{2}, std::nullopt},
        {"span: data shorter than the span", {0, 30, 60}, tail::Span{60}, std::nullopt},
        {"span: the last x units", {0, 30, 60, 90}, tail::Span{60}, Window{30, 90}},
        {"span: NaN last", {0, 30, nan}, tail::Span{10}, std::nullopt},
        {"empty", {}, tail::Samples{2}, std::nullopt},
        {"values: offsets plus the origin",
         {-0.5, 0.25, 0.5, 0.75},
         tail::Samples{2},
         Window{1.7e9 + 0.5, 1.7e9 + 0.75},
         1.7e9},
        {"horizontal bars: positions from their origin on y",
         {0, 1, 2, 3},
         tail::Span{2},
         Window{5e9 + 1, 5e9 + 3},
         5e9,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p;
        const std::vector<float> ones(c.xs.size(), 1.0f);
        if (c.horizontal_bars)
            p.add_bar2d_oriented(c.xs, ones, {1, 2, 3}, vexlor_core::Orientation::Horizontal, std::nullopt,
                                 vexlor_core::YAxis::Y, {0.0, c.origin, 0.0});
        else
            p.add_line2d(c.xs, ones, {1, 2, 3}, 2.0f, std::nullopt, vexlor_core::YAxis::Y, {c.origin, 0.0, 0.0});
        EXPECT_EQ(tail_window(p, c.tail), c.expected);
    }
    Plot hist;
    hist.add_histogram2d({1, 2, 3}, vexlor_core::Bins::automatic(), {1, 2, 3}, std::nullopt, vexlor_core::YAxis::Y);
    EXPECT_EQ(tail_window(hist, tail::Samples{2}), std::nullopt);
}

TEST(FollowHooks, AMovedViewPausesFollowingAndFResumesIt) {
    Fed f = started("0,0\n");
    auto follower = std::make_shared<Follower>(std::move(f.follower));
    follower->tail = tail::Samples{10};
    PlotStateOptions options;
    options.cell_px = std::pair<std::uint16_t, std::uint16_t>{12, 24};
    options.mode = vexlor_term::RenderMode::Unsupported;
    PlotState state(std::move(f.plot), options);
    interactive::Hooks h = hooks(follower);
    EXPECT_FALSE(h.pick);
    EXPECT_FALSE(h.spin);

    // No rows: the tick leaves the plot unchanged (nothing to recompose).
    const std::uint64_t g0 = state.generation();
    h.on_tick(state, 33.0);
    EXPECT_EQ(state.generation(), g0);

    ASSERT_TRUE(f.tx.send(numbered_rows(1, 100)));
    h.on_tick(state, 33.0);
    EXPECT_GT(state.generation(), g0);
    EXPECT_EQ(state.plot().x_window, (Window{90, 99}));

    // The user moves the view: rows keep coming, the view stays.
    state.plot_mut().x_window = Window{10, 20};
    h.on_event(state, PlotEvent{PlotEvent::XWindowChanged{Window{10, 20}}});
    EXPECT_FALSE(follower->live);
    ASSERT_TRUE(f.tx.send(numbered_rows(100, 150)));
    h.on_tick(state, 33.0);
    EXPECT_EQ(points_of(state.plot()), 150u);
    EXPECT_EQ(state.plot().x_window, (Window{10, 20}));

    // Other events and keys change nothing; f goes live and re-frames at once.
    h.on_event(state, PlotEvent{PlotEvent::HoverChanged{}});
    EXPECT_FALSE(follower->live);
    EXPECT_FALSE(h.on_key(state, KeyCode::character(U'F')));
    EXPECT_FALSE(h.on_key(state, KeyCode::character(U'g')));
    EXPECT_TRUE(h.on_key(state, KeyCode::character(U'f')));
    EXPECT_TRUE(follower->live);
    EXPECT_EQ(state.plot().x_window, (Window{140, 149}));
    // Live again: a second f has nothing to change.
    const std::uint64_t g1 = state.generation();
    EXPECT_TRUE(h.on_key(state, KeyCode::character(U'f')));
    EXPECT_EQ(state.generation(), g1);

    // Once the input has ended the tick does nothing.
    f.tx.close();
    h.on_tick(state, 33.0);
    EXPECT_TRUE(follower->ended);
}

}  // namespace
}  // namespace vexlor::follow
