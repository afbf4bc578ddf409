// Start-up cost of the command line: parsing is paid on every invocation.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "vexlor/cli.hpp"

namespace {

// Parses the same argument list once per iteration. The result, success or error, is kept from
// being optimised away.
void run(benchmark::State& state, const std::vector<std::string>& args) {
    for (auto _ : state) {
        auto cli = vexlor::parse_cli(args);
        benchmark::DoNotOptimize(cli);
    }
}

void BM_parse_line_file(benchmark::State& state) { run(state, {"line", "data.csv"}); }
BENCHMARK(BM_parse_line_file)->Name("cli/cli/parse_line_file");

void BM_parse_many_options(benchmark::State& state) {
    // A full option list: short and long flags, a range given with "=", another given as a
    // separate word, a log axis, an output file and a size.
    run(state, {"scatter",   "data.csv", "-H",        "-w",    "120",       "-h",     "40",
                "--title",   "Latency",  "--x-title", "t",     "--y-title", "ms",     "--x-range=-5:5",
                "--y-range", "0.1:100",  "--log-y",   "--out", "a.png",     "--size", "1920x1080"});
}
BENCHMARK(BM_parse_many_options)->Name("cli/cli/parse_many_options");

// The size "abc" is not of the "1920x1080" form, so this times the usage-error path.
void BM_parse_usage_error(benchmark::State& state) { run(state, {"line", "--size", "abc"}); }
BENCHMARK(BM_parse_usage_error)->Name("cli/cli/parse_usage_error");

void BM_parse_span(benchmark::State& state) {
    // A fractional value in hours, with spaces around it.
    for (auto _ : state) benchmark::DoNotOptimize(vexlor::parse_span(" 1.5h "));
}
BENCHMARK(BM_parse_span)->Name("cli/cli/parse_span");

}  // namespace
