// Follow mode ingesting rows from a pipe while the viewer draws, at 200 x 50
// cells of 12 x 24 pixels (a 2400 x 1200 frame).
//
// ingest: a producer thread writes rows "i,y" into a pipe as fast as it can;
// the reader thread, the bounded channel and the follower take them; every
// pass drains (at most 20,000 rows) and composes the frame (render,
// compress, encode), as the viewer loop does; with --window 1000, or (0) with
// no view rule, the whole history in view. Counters: rows_per_s with the
// passes back to back, paced_rows_per_s with each pass taking at least the
// viewer's 33 ms, ms_per_pass, plot_bytes_per_row (the series' storage) and
// peak_rss_MB (the process's high-water mark; run this case alone to read
// it for follow mode only).
//
// pass_vs_history: one pass (1,000 new rows, drain, compose) on a line that
// already holds `history` rows, with --window 1000: the frame time must not
// grow with history. pass_vs_history_<kind>: the same for a scatter, a
// step, bars and a histogram (automatic bins; rows whose rebinning takes
// long wait as the viewer's tick holds them). summary_bytes_per_row counts
// what the overview summary adds to the series' columns (which ingest's
// plot_bytes_per_row counts). pass_whole_history: the line's pass with no
// view rule, every row in view.
//
// append: one tick's 20,000 rows (x after the earlier rows) appended to a
// series that already holds `history` values, per chart kind.
//
// read_rows: 1e6 rows "x,y" read through the channel and appended a
// tick's worth at a time, as follow mode does, without drawing: ordinary
// rows (x = 1.7e9 + i) against rows whose x alternates between 1.7e9 + i
// and i, which keep asking the series' origin to move.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <expected>
#include <string>
#include <thread>
#include <vector>

#include "vexlor/follow.hpp"
#include "vexlor_tui/state.hpp"

namespace {

using vexlor::follow::Follower;
using vexlor_tui::state::PlotState;

constexpr std::uint16_t COLS = 200;
constexpr std::uint16_t ROWS = 50;
constexpr double PASS_MS = 1000.0 / 30.0;

PlotState viewer_state(vexlor_core::Plot plot) {
    vexlor_tui::state::PlotStateOptions o;
    o.mode = vexlor_term::RenderMode::Placeholder;
    o.cell_px = std::pair<std::uint16_t, std::uint16_t>{12, 24};
    o.image_id = 4242;
    PlotState s(std::move(plot), o);
    s.in_tmux = false;
    return s;
}

float wave(std::size_t i) {
    return std::sin(static_cast<float>(i) * 0.001f) + 0.1f * std::sin(static_cast<float>(i) * 0.37f);
}

// Rows lo..hi-1 as CSV text.
std::string rows_text(std::size_t lo, std::size_t hi) {
    std::string s;
    s.reserve((hi - lo) * 20);
    char buf[64];
    for (std::size_t i = lo; i < hi; ++i) {
        const int n = std::snprintf(buf, sizeof buf, "%zu,%.5f\n", i, static_cast<double>(wave(i)));
        s.append(buf, static_cast<std::size_t>(n));
    }
    return s;
}

double peak_rss_mb() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Writes all of `text` to fd; false when the reader went away.
bool write_all(int fd, const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

// Starts following a line chart read from fd. On failure the benchmark is
// marked skipped and the producer thread joined.
std::expected<vexlor::follow::Started, std::string> follow_line(int fd, benchmark::State& st, std::thread& producer) {
    auto [tx, rx] = vexlor::follow::channel();
    vexlor::follow::spawn_reader(std::move(tx), fd);
    auto started = vexlor::follow::start_from(std::move(rx), vexlor::build::kind::Line{}, std::nullopt, false);
    if (!started) {
        st.SkipWithError(started.error().c_str());
        producer.join();
    }
    return started;
}

void BM_Ingest(benchmark::State& st) {
    const std::size_t total = static_cast<std::size_t>(st.range(0));
    for (auto _ : st) {
        int fds[2];
        if (::pipe(fds) != 0) {
            st.SkipWithError("pipe");
            return;
        }
        std::thread producer([fd = fds[1], total] {
            constexpr std::size_t BATCH = 50000;
            for (std::size_t lo = 0; lo < total; lo += BATCH) {
                if (!write_all(fd, rows_text(lo, std::min(total, lo + BATCH)))) return;
            }
            ::close(fd);
        });
        const auto t0 = std::chrono::steady_clock::now();
        auto started = follow_line(fds[0], st, producer);
        if (!started) return;
        Follower follower = std::move(started->follower);
        // A window of 1000 samples, or (0) no view rule: the whole history in view.
        const auto window = static_cast<std::size_t>(st.range(1));
        if (window > 0) follower.tail = vexlor::follow::tail::Samples{window};
        started->plot.range_slider = true;
        PlotState state = viewer_state(std::move(started->plot));
        std::size_t passes = 0;
        double paced_ms = 0.0;
        auto prev = std::chrono::steady_clock::now();
        while (!follower.ended) {
            if (follower.collect() > 0) follower.append_collected(state.plot_mut());
            state.ensure_frame(COLS, ROWS);
            ++passes;
            const auto now = std::chrono::steady_clock::now();
            paced_ms += std::max(PASS_MS, std::chrono::duration<double, std::milli>(now - prev).count());
            prev = now;
        }
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        producer.join();
        ::close(fds[0]);
        const auto* line = state.plot().traces[0].as<vexlor_core::Line2d>();
        const std::size_t rows = line->xs.size();
        if (rows != total) st.SkipWithError("rows lost");
        st.counters["rows_per_s"] = static_cast<double>(rows) / secs;
        st.counters["paced_rows_per_s"] = static_cast<double>(rows) / (paced_ms / 1000.0);
        st.counters["ms_per_pass"] = secs * 1000.0 / static_cast<double>(passes);
        st.counters["plot_bytes_per_row"] =
            static_cast<double>((line->xs.capacity() + line->ys.capacity()) * sizeof(float)) /
            static_cast<double>(rows);
        st.counters["peak_rss_MB"] = peak_rss_mb();
    }
}
BENCHMARK(BM_Ingest)
    ->Name("cli/follow/ingest")
    ->Args({3000000, 1000})
    ->Args({3000000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// A follower whose plot already holds `history` rows, fed by a channel the
// benchmark keeps.
struct Primed {
    vexlor::follow::Sender tx;
    PlotState state;
    Follower follower;
    std::size_t next;
};

Primed primed(std::size_t history, vexlor::follow::Tail tail, const vexlor::build::ChartKind& kind) {
    auto [tx, rx] = vexlor::follow::channel(std::size_t{1} << 30);
    tx.send(rows_text(0, 1));
    auto s = vexlor::follow::start_from(std::move(rx), kind, std::nullopt, false);
    std::vector<float> xs(history), ys(history);
    for (std::size_t i = 1; i < history; ++i) xs[i - 1] = static_cast<float>(i), ys[i - 1] = wave(i);
    xs.resize(history - 1);
    ys.resize(history - 1);
    // Room for the rows the benchmark adds: a pass measures drawing, not the
    // occasional regrowth of the series (amortised over many ticks).
    vexlor_core::Trace& t = s->plot.traces[0];
    const auto room = [&](std::vector<float>& v) { v.reserve(history + 2000000); };
    if (auto* h = t.as<vexlor_core::Histogram2d>()) {
        (void)s->plot.extend_values(0, ys);
        room(h->values);
    } else {
        (void)s->plot.extend_xy(0, xs, ys);
        std::visit(
            [&](auto& k) {
                if constexpr (requires { k.ys; }) room(k.xs), room(k.ys);
                if constexpr (requires { k.heights; }) room(k.xs), room(k.heights);
            },
            t.kind);
    }
    s->follower.tail = tail;
    s->plot.range_slider = true;
    return Primed{std::move(tx), viewer_state(std::move(s->plot)), std::move(s->follower), history};
}

template <class Kind>
void pass_vs_history(benchmark::State& st, Kind kind, vexlor::follow::Tail tail = vexlor::follow::tail::Samples{1000}) {
    Primed p = primed(static_cast<std::size_t>(st.range(0)), tail, kind);
    constexpr std::size_t NEW = 1000;
    for (auto _ : st) {
        st.PauseTiming();
        p.tx.send(rows_text(p.next, p.next + NEW));
        p.next += NEW;
        st.ResumeTiming();
        // As the viewer's tick does.
        if (p.follower.collect() > 0 && p.follower.due()) p.follower.append_collected(p.state.plot_mut());
        p.state.ensure_frame(COLS, ROWS);
    }
    const vexlor_core::TraceMeta& m = p.state.plot().meta[0];
    st.counters["summary_bytes_per_row"] = static_cast<double>(m.summaries.bytes()) / static_cast<double>(p.next);
}

void BM_PassVsHistory(benchmark::State& st) { pass_vs_history(st, vexlor::build::kind::Line{}); }
// The same pass without a view rule: the whole history in view, so the
// frame must cost its pixel columns, not the rows it shows.
void BM_PassWholeHistory(benchmark::State& st) {
    pass_vs_history(st, vexlor::build::kind::Line{}, vexlor::follow::tail::Off{});
}
void BM_PassScatter(benchmark::State& st) { pass_vs_history(st, vexlor::build::kind::Scatter{}); }
void BM_PassStep(benchmark::State& st) { pass_vs_history(st, vexlor::build::kind::Step{}); }
void BM_PassBar(benchmark::State& st) { pass_vs_history(st, vexlor::build::kind::Bar{}); }
void BM_PassHist(benchmark::State& st) { pass_vs_history(st, vexlor::build::kind::Hist{}); }
BENCHMARK(BM_PassVsHistory)
    ->Name("cli/follow/pass_vs_history")
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(3000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassScatter)
    ->Name("cli/follow/pass_vs_history_scatter")
    ->Arg(10000)
    ->Arg(3000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassStep)
    ->Name("cli/follow/pass_vs_history_step")
    ->Arg(10000)
    ->Arg(3000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassWholeHistory)
    ->Name("cli/follow/pass_whole_history")
    ->Arg(10000)
    ->Arg(3000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassBar)->Name("cli/follow/pass_vs_history_bar")->Arg(10000)->Arg(3000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassHist)
    ->Name("cli/follow/pass_vs_history_hist")
    ->Arg(10000)
    ->Arg(3000000)
    ->Unit(benchmark::kMillisecond);

// One tick's rows appended to a series of `history` values (no drawing); the
// series grows by 20,000 values per iteration, as it does in follow mode.
template <class Add>
void append_bench(benchmark::State& st, Add add, bool values) {
    const std::size_t history = static_cast<std::size_t>(st.range(0));
    constexpr std::size_t NEW = 20000;
    std::vector<float> xs(history), ys(history);
    for (std::size_t i = 0; i < history; ++i) xs[i] = static_cast<float>(i), ys[i] = wave(i);
    std::vector<float> nx(NEW), ny(NEW);
    for (std::size_t i = 0; i < NEW; ++i) nx[i] = static_cast<float>(history + i), ny[i] = wave(history + i);
    vexlor_core::Plot p;
    add(p, xs, ys);
    for (auto _ : st) {
        if (values)
            (void)p.extend_values(0, ny);
        else
            (void)p.extend_xy(0, nx, ny);
        benchmark::DoNotOptimize(p.meta);
        // The next rows come after these, as a stream's do.
        st.PauseTiming();
        for (float& x : nx) x += static_cast<float>(NEW);
        st.ResumeTiming();
    }
}

void BM_AppendLine(benchmark::State& st) {
    append_bench(
        st,
        [](vexlor_core::Plot& p, const std::vector<float>& xs, const std::vector<float>& ys) {
            p.add_line2d(xs, ys, {1, 2, 3}, 2.0f, std::nullopt, vexlor_core::YAxis::Y);
        },
        false);
}
void BM_AppendBar(benchmark::State& st) {
    append_bench(
        st,
        [](vexlor_core::Plot& p, const std::vector<float>& xs, const std::vector<float>& ys) {
            p.add_bar2d_oriented(xs, ys, {1, 2, 3}, vexlor_core::Orientation::Vertical, std::nullopt,
                                 vexlor_core::YAxis::Y);
        },
        false);
}
void BM_AppendHist(benchmark::State& st) {
    append_bench(
        st,
        [](vexlor_core::Plot& p, const std::vector<float>&, const std::vector<float>& ys) {
            p.add_histogram2d(ys, vexlor_core::Bins::automatic(), {1, 2, 3}, std::nullopt, vexlor_core::YAxis::Y);
        },
        true);
}
BENCHMARK(BM_AppendLine)
    ->Name("cli/follow/append/line")
    ->Arg(100000)
    ->Arg(3000000)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendBar)
    ->Name("cli/follow/append/bar")
    ->Arg(100000)
    ->Arg(3000000)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendHist)
    ->Name("cli/follow/append/hist")
    ->Arg(100000)
    ->Arg(3000000)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// Rows i in [lo, hi) of "x,y" with x = 1.7e9 + i, or with every odd row's
// x = i when `alternate`.
std::string epoch_rows_text(std::size_t lo, std::size_t hi, bool alternate) {
    std::string s;
    s.reserve((hi - lo) * 28);
    char buf[64];
    for (std::size_t i = lo; i < hi; ++i) {
        const double x = alternate && i % 2 == 1 ? static_cast<double>(i) : 1.7e9 + static_cast<double>(i);
        const int n = std::snprintf(buf, sizeof buf, "%.0f,%.5f\n", x, static_cast<double>(wave(i)));
        s.append(buf, static_cast<std::size_t>(n));
    }
    return s;
}

void BM_ReadRows(benchmark::State& st) {
    const auto rows = static_cast<std::size_t>(st.range(0));
    const bool alternate = st.range(1) != 0;
    const std::string text = epoch_rows_text(0, rows, alternate);
    for (auto _ : st) {
        int fds[2];
        if (::pipe(fds) != 0) {
            st.SkipWithError("pipe");
            return;
        }
        std::thread producer([fd = fds[1], &text] {
            write_all(fd, text);
            ::close(fd);
        });
        auto started = follow_line(fds[0], st, producer);
        if (!started) return;
        Follower follower = std::move(started->follower);
        vexlor_core::Plot plot = std::move(started->plot);
        while (!follower.ended)
            if (follower.collect() > 0) follower.append_collected(plot);
        producer.join();
        ::close(fds[0]);
        if (plot.traces[0].as<vexlor_core::Line2d>()->xs.size() != rows) st.SkipWithError("rows lost");
        benchmark::DoNotOptimize(plot.meta);
    }
    st.counters["rows_per_s"] =
        benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadRows)
    ->Name("cli/follow/read_rows")
    ->ArgNames({"rows", "alternating"})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
