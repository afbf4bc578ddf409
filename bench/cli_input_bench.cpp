// Reading delimited tables: the first thing a user waits for.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "vexlor/build.hpp"
#include "vexlor/input.hpp"
#include "vexlor_core/render.hpp"

namespace {

// 1e6 rows of "ISO date-time,number,number" (about 45 MB), one row a second.
const std::string& dated_csv() {
    static const std::string text = [] {
        std::string s = "time,cpu,mem\n";
        std::mt19937 rng(1);
        std::uniform_real_distribution<double> u(0.0, 100.0);
        for (int i = 0; i < 1'000'000; ++i) {
            const int day = 1 + i / 86400, sec = i % 86400;
            fmt::format_to(std::back_inserter(s), "2024-03-{:02}T{:02}:{:02}:{:02},{:.4f},{:.2f}\n", day, sec / 3600,
                           sec / 60 % 60, sec % 60, u(rng), u(rng) * 1e3);
        }
        return s;
    }();
    return text;
}

// 1e6 rows of three plain numbers.
const std::string& numeric_csv() {
    static const std::string text = [] {
        std::string s;
        std::mt19937 rng(2);
        std::uniform_real_distribution<double> u(-1e3, 1e3);
        for (int i = 0; i < 1'000'000; ++i)
            fmt::format_to(std::back_inserter(s), "{},{:.6g},{:.6g}\n", i, u(rng), u(rng));
        return s;
    }();
    return text;
}

// 1e6 rows of Unix seconds with milliseconds and two values, as a logger
// writes them: x has 13 significant digits, read to the nearest double.
const std::string& epoch_csv() {
    static const std::string text = [] {
        std::string s;
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> u(0.0, 100.0);
        for (int i = 0; i < 1'000'000; ++i)
            fmt::format_to(std::back_inserter(s), "{:.3f},{:.2f},{:.1f}\n", 1797290000.0 + i * 0.001 + u(rng) * 1e-4,
                           u(rng), u(rng) * 1e3);
        return s;
    }();
    return text;
}

// `rows` rows of one x and `series` values each.
std::string wide_csv(std::size_t series, std::size_t rows) {
    std::string s;
    for (std::size_t r = 0; r < rows; ++r) {
        fmt::format_to(std::back_inserter(s), "{}", r);
        for (std::size_t k = 0; k < series; ++k) fmt::format_to(std::back_inserter(s), ",{}", (r * 7 + k) % 13);
        s += '\n';
    }
    return s;
}

void parse_text(benchmark::State& state, const std::string& text, bool header) {
    for (auto _ : state) {
        auto t = vexlor::input::parse(text, std::nullopt, header);
        if (!t) state.SkipWithError(t.error().c_str());
        benchmark::DoNotOptimize(t);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
    state.counters["rows/s"] = benchmark::Counter(1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_parse_dated_1e6(benchmark::State& state) { parse_text(state, dated_csv(), true); }

// The same numeric table parsed with at most `state.range(0)` threads at
// once (1: the one-thread path): MB/s by thread count.
void BM_parse_numeric_threads(benchmark::State& state) {
    const std::string& text = numeric_csv();
    vexlor::input::detail::ParseOptions options;
    options.threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        auto t = vexlor::input::detail::parse_with(text, std::nullopt, false, options);
        if (!t) state.SkipWithError(t.error().c_str());
        benchmark::DoNotOptimize(t);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

// A file of the numeric table, loaded (read a block at a time, each block
// parsed on up to `state.range(0)` threads) and moved into a line chart's
// traces: the whole road from file to plot but the drawing.
void BM_load_numeric_threads(benchmark::State& state) {
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() / "vexlor-cli-input-bench.csv").string();
        std::ofstream(p, std::ios::binary) << numeric_csv();
        return p;
    }();
    vexlor::input::detail::ParseOptions options;
    options.threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        auto t = vexlor::input::detail::load_with(path, std::nullopt, false, options);
        if (!t) {
            state.SkipWithError(t.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(vexlor::build::build_plot(vexlor::build::kind::Line{}, std::move(*t)));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(numeric_csv().size()));
}
void BM_parse_numeric_1e6(benchmark::State& state) { parse_text(state, numeric_csv(), false); }
void BM_parse_epoch_1e6(benchmark::State& state) { parse_text(state, epoch_csv(), false); }

// The epoch table on one thread: the per-row cost of long decimals.
void BM_parse_epoch_one_thread(benchmark::State& state) {
    const std::string& text = epoch_csv();
    vexlor::input::detail::ParseOptions options;
    options.threads = 1;
    for (auto _ : state) {
        auto t = vexlor::input::detail::parse_with(text, std::nullopt, false, options);
        if (!t) state.SkipWithError(t.error().c_str());
        benchmark::DoNotOptimize(t);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

// The widest table a chart takes, read and drawn once as a still line chart
// at 80x22 cells of 12x24 pixels: what the column limit is chosen by (goal:
// well under a second).
void BM_widest_line_chart(benchmark::State& state) {
    const std::string text = wide_csv(vexlor::input::MAX_VALUE_COLUMNS, 3);
    for (auto _ : state) {
        auto t = vexlor::input::parse(text, std::nullopt, false);
        if (!t) state.SkipWithError(t.error().c_str());
        const vexlor_core::Plot plot = vexlor::build::build_plot(vexlor::build::kind::Line{}, *t);
        vexlor_core::Framebuffer frame(960, 528);
        vexlor_core::render_at(plot, frame, 960, 528, 1.0);
        benchmark::DoNotOptimize(frame);
    }
}

// One row of four million fields (8 MB) is refused before any series is
// made: the time and memory stay proportional to the text.
void BM_refuse_wide_row(benchmark::State& state) {
    std::string text = "1";
    for (int i = 1; i < 4'000'000; ++i) text += ",1";
    text += '\n';
    for (auto _ : state) {
        auto t = vexlor::input::parse(text, std::nullopt, false);
        if (t) state.SkipWithError("a row wider than a chart was accepted");
        benchmark::DoNotOptimize(t);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

}  // namespace

BENCHMARK(BM_parse_dated_1e6)->Name("cli/input/parse_dated_csv_1e6")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_parse_numeric_1e6)->Name("cli/input/parse_numeric_csv_1e6")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_parse_epoch_1e6)->Name("cli/input/parse_epoch_csv_1e6")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_parse_epoch_one_thread)
    ->Name("cli/input/parse_epoch_csv_1e6_one_thread")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_parse_numeric_threads)
    ->Name("cli/input/parse_numeric_csv_1e6_by_threads")
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_load_numeric_threads)
    ->Name("cli/input/load_numeric_csv_1e6_to_line_plot_by_threads")
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_widest_line_chart)->Name("cli/input/widest_line_chart_1000_series")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_refuse_wide_row)->Name("cli/input/refuse_row_of_4e6_fields")->Unit(benchmark::kMillisecond);
