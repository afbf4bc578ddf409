// A still chart from a CSV file, stage by stage, as the program draws it by
// default (80 x 22 cells of 12 x 24 pixels, the placeholder path): reading
// the file alone and parsing the text alone, then the program's own road:
// loading (reading and parsing overlapped), building the plot, rendering
// the frame and encoding it. Each stage's mean time is a counter, so one run
// gives the timeline of a whole-process run without the process start.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "vexlor/build.hpp"
#include "vexlor/input.hpp"
#include "vexlor_core/render.hpp"
#include "vexlor_term/compose.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// The files written, removed when the program ends.
struct Files {
    std::string paths[2][2];
    ~Files() {
        for (auto& row : paths)
            for (auto& p : row)
                if (!p.empty()) std::filesystem::remove(p);
    }
};

// A file of `rows` rows, written once per process: "index,value" of a random
// walk for a line, one normal value a row for a histogram.
const std::string& table_file(bool line, std::size_t rows) {
    static Files files;
    std::string& path = files.paths[line ? 1 : 0][rows > 1'000'000 ? 1 : 0];
    if (!path.empty()) return path;
    path = (std::filesystem::temp_directory_path() /
            fmt::format("vexlor-cli-still-bench-{}-{}-{}.csv", line ? "line" : "hist", rows, ::getpid()))
               .string();
    std::mt19937 rng(3);
    std::normal_distribution<double> normal(10.0, 3.0);
    std::string text;
    double walk = 0.0;
    for (std::size_t i = 0; i < rows; ++i) {
        if (line) {
            walk += normal(rng) * 0.01 - 0.1;
            fmt::format_to(std::back_inserter(text), "{},{:.6f}\n", i, walk);
        } else {
            fmt::format_to(std::back_inserter(text), "{:.6g}\n", normal(rng));
        }
    }
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

void still_stages(benchmark::State& state, bool line) {
    const auto rows = static_cast<std::size_t>(state.range(0));
    const std::string& path = table_file(line, rows);
    const vexlor::build::ChartKind kind = line ? vexlor::build::ChartKind{vexlor::build::kind::Line{}}
                                               : vexlor::build::ChartKind{vexlor::build::kind::Hist{}};
    vexlor_term::compose::FrameRequest req;
    req.cols = 80;
    req.rows = 22;
    req.mode = vexlor_term::RenderMode::Placeholder;
    const auto dims = vexlor_term::compose::frame_dims(req);
    double read_ms = 0, parse_ms = 0, load_ms = 0, build_ms = 0, render_ms = 0, encode_ms = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        auto text = vexlor::input::read_text(path, std::size_t{1} << 40);
        read_ms += ms_since(t);
        if (!text) {
            state.SkipWithError(text.error().c_str());
            break;
        }
        t = Clock::now();
        benchmark::DoNotOptimize(vexlor::input::parse(*text, std::nullopt, false, vexlor::build::x_column_of(kind)));
        parse_ms += ms_since(t);
        text = std::string();

        t = Clock::now();
        auto table = vexlor::input::load(path, std::nullopt, false, vexlor::build::x_column_of(kind));
        load_ms += ms_since(t);
        if (!table) {
            state.SkipWithError(table.error().c_str());
            break;
        }
        t = Clock::now();
        const vexlor_core::Plot plot = vexlor::build::build_plot(kind, std::move(*table));
        build_ms += ms_since(t);
        t = Clock::now();
        vexlor_core::Framebuffer fb(1, 1);
        vexlor_core::render_at(plot, fb, dims.w, dims.h, dims.scale);
        render_ms += ms_since(t);
        t = Clock::now();
        benchmark::DoNotOptimize(vexlor_term::compose::encode_frame(fb, req));
        encode_ms += ms_since(t);
    }
    const auto avg = [](double v) { return benchmark::Counter(v, benchmark::Counter::kAvgIterations); };
    state.counters["read_ms"] = avg(read_ms);
    state.counters["parse_ms"] = avg(parse_ms);
    state.counters["load_ms"] = avg(load_ms);
    state.counters["build_ms"] = avg(build_ms);
    state.counters["render_ms"] = avg(render_ms);
    state.counters["encode_ms"] = avg(encode_ms);
}

void BM_line(benchmark::State& state) { still_stages(state, true); }
void BM_hist(benchmark::State& state) { still_stages(state, false); }

// The table sizes both charts are timed at, by the wall clock.
void stage_sizes(benchmark::internal::Benchmark* b) {
    b->ArgName("rows")->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_line)->Name("cli/still/line_stages")->Apply(stage_sizes);
BENCHMARK(BM_hist)->Name("cli/still/hist_stages")->Apply(stage_sizes);
