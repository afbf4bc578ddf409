#include "vexlor/follow.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vexlor::follow {
namespace {

using vexlor_core::Plot;
using vexlor_core::Window;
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
    EXPECT_EQ(s->plot.traces[1].as<vexlor_core::Scatter2d>()->ys, (std::vector<float>{3, 6}));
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
    EXPECT_EQ(xs[12345], 12345.0f);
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
    const auto* l = p.traces[0].as<vexlor_core::Line2d>();
    std::vector<std::pair<double, double>> out;
    for (std::size_t i = l->xs.size() - n; i < l->xs.size(); ++i)
        out.push_back({vexlor_core::with_origin(l->xs[i], p.x_origin()),
                       vexlor_core::with_origin(l->ys[i], p.y_origin(vexlor_core::YAxis::Y))});
    return out;
}

// A stream that travels far from where it began: the origins follow the
// newest rows (each move at least 2^20 on), so the newest rows keep their
// halves and quarters where an origin left behind would round them away (a
// float steps by 2 or more past 2^24).
TEST(FollowDrain, OriginsFollowTheNewestRows) {
    const auto row = [](std::size_t i) {
        return fmt::format("{:.1f},{:.2f}\n", 1797290000.0 + static_cast<double>(i) * 1000000.5,
                           5e9 + static_cast<double>(i) * 1500000.25);
    };
    Fed f = started(row(0));
    EXPECT_EQ(f.plot.x_origin(), 1797290000.0);
    EXPECT_EQ(f.plot.y_origin(vexlor_core::YAxis::Y), 5e9);
    double last_x_origin = f.plot.x_origin();
    std::size_t moves = 0;
    for (std::size_t i = 1; i <= 60; ++i) {
        ASSERT_TRUE(f.tx.send(row(i)));
        // Several rows in one tick too: the pending ones move with the origin.
        if (i % 3 != 0) continue;
        EXPECT_TRUE(f.follower.drain(f.plot));
        moves += f.plot.x_origin() != last_x_origin ? 1u : 0u;
        last_x_origin = f.plot.x_origin();
        const auto got = newest_values(f.plot, 3);
        for (std::size_t k = 0; k < 3; ++k) {
            const double j = static_cast<double>(i - 2 + k);
            EXPECT_EQ(got[k].first, 1797290000.0 + j * 1000000.5) << i;
            EXPECT_EQ(got[k].second, 5e9 + j * 1500000.25) << i;
        }
    }
    EXPECT_GT(moves, 10u);
    // 60 rows travelled 6e7: at most one move per 2^20 of it.
    EXPECT_LE(moves, 60u);
    EXPECT_NEAR(f.plot.x_origin(), 1797290000.0 + 60 * 1000000.5, 2.0 * 1048576.0);
}

// A row count past 2^24, the first row starting near it: the x origin moves
// with the stream and the view rule keeps following the newest rows.
TEST(FollowDrain, ACountPastTwoToTheTwentyFourStaysExact) {
    Fed f = started("16000000,1\n");
    f.follower.tail = tail::Samples{10};
    std::string rows;
    for (std::size_t i = 16000001; i <= 16000000 + 3 * 1048576 / 2; i += 997)
        rows += fmt::format("{}.5,{}\n", i, i % 5);
    ASSERT_TRUE(f.tx.send(rows));
    while (f.follower.drain(f.plot)) {
    }
    const auto* l = f.plot.traces[0].as<vexlor_core::Line2d>();
    const std::size_t n = l->xs.size();
    const double last = vexlor_core::with_origin(l->xs[n - 1], f.plot.x_origin());
    EXPECT_EQ(last - std::floor(last), 0.5);
    EXPECT_GT(f.plot.x_origin(), 16000000.0);
    ASSERT_TRUE(f.plot.x_window.has_value());
    EXPECT_EQ(f.plot.x_window->second, static_cast<double>(l->xs[n - 1]));
    EXPECT_EQ(f.plot.x_window->first, static_cast<double>(l->xs[n - 10]));
}

// Bar heights count from zero: a bar stream moves its positions' origin only.
TEST(FollowDrain, BarHeightsKeepOriginZero) {
    Fed f = started("0,3000000000\n", build::kind::Bar{});
    ASSERT_TRUE(f.tx.send("2000000,3000000001\n"));
    EXPECT_TRUE(f.follower.drain(f.plot));
    EXPECT_EQ(f.plot.x_origin(), 2000000.0);
    EXPECT_EQ(f.plot.y_origin(vexlor_core::YAxis::Y), 0.0);
    const auto* b = f.plot.traces[0].as<vexlor_core::Bar2d>();
    EXPECT_EQ(b->xs, (std::vector<float>{-2000000.0f, 0.0f}));
    EXPECT_EQ(b->heights, (std::vector<float>{3e9f, 3000000001.0f}));
}

TEST(FollowTail, TheViewRule) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<float> xs;
        Tail tail;
        std::optional<Window> expected;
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p;
        p.add_line2d(c.xs, std::vector<float>(c.xs.size(), 1.0f), {1, 2, 3}, 2.0f, std::nullopt, vexlor_core::YAxis::Y);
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
