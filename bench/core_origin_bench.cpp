// Converting values to offsets from an origin: the bulk form the Python
// adders use for whole arrays, against its one-value-at-a-time reference.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "vexlor_core/origin.hpp"
#include "vexlor_core/plot.hpp"

namespace {

// 1e7 Unix seconds with microseconds, as a float64 array of a day's samples.
const std::vector<double>& epoch_seconds() {
    static const std::vector<double> v = [] {
        std::vector<double> out(10'000'000);
        std::mt19937_64 rng(4);
        std::uniform_real_distribution<double> jitter(0.0, 1e-6);
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = 1797290000.0 + static_cast<double>(i) * 0.0086 + jitter(rng);
        return out;
    }();
    return v;
}

template <void (*Convert)(std::span<const double>, double, std::span<float>)>
void convert(benchmark::State& state) {
    const auto& v = epoch_seconds();
    std::vector<float> out(v.size());
    for (auto _ : state) {
        Convert(v, 1797290000.0, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(v.size() * (sizeof(double) + sizeof(float))));
    state.counters["values/s"] =
        benchmark::Counter(static_cast<double>(v.size()), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_offsets_bulk(benchmark::State& state) { convert<vexlor_core::offsets_f32>(state); }
void BM_offsets_each(benchmark::State& state) { convert<vexlor_core::detail::offsets_f32_reference>(state); }

// The origin of a whole list: a sample of its values, whatever its length.
void BM_choose_origin(benchmark::State& state) {
    const auto& v = epoch_seconds();
    for (auto _ : state) benchmark::DoNotOptimize(vexlor_core::choose_origin(v));
}

// A stream of 1e5 rows appended one at a time to a line, its origins
// following the rows: ordinary epoch seconds, or x alternating between far
// and near values (which must not cost more).
template <bool Alternating>
void stream_rows(benchmark::State& state) {
    constexpr int ROWS = 100000;
    for (auto _ : state) {
        vexlor_core::Plot p;
        const std::size_t h = p.add_line2d({}, {}, {1, 2, 3}, 2.0f, std::nullopt, vexlor_core::YAxis::Y);
        for (int i = 0; i < ROWS; ++i) {
            const double x = Alternating && i % 2 ? static_cast<double>(i) : 1.7e9 + i, y = i % 17;
            (void)p.extend_xy_f64(h, std::span(&x, 1), std::span(&y, 1));
        }
        benchmark::DoNotOptimize(p.traces.data());
    }
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(ROWS), benchmark::Counter::kIsIterationInvariantRate);
}
void BM_stream_ordinary(benchmark::State& state) { stream_rows<false>(state); }
void BM_stream_alternating(benchmark::State& state) { stream_rows<true>(state); }

}  // namespace

BENCHMARK(BM_choose_origin)->Name("core/origin/choose_origin_1e7")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_stream_ordinary)->Name("core/origin/stream_rows_1e5")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_stream_alternating)->Name("core/origin/stream_rows_alternating_1e5")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_offsets_bulk)->Name("core/origin/offsets_f32_bulk_1e7")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_offsets_each)->Name("core/origin/offsets_f32_each_1e7")->Unit(benchmark::kMillisecond)->UseRealTime();
