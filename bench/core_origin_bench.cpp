// Converting values to offsets from an origin: the bulk form the Python
// adders use for whole arrays, against its one-value-at-a-time reference.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "vexlor_core/origin.hpp"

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

}  // namespace

BENCHMARK(BM_offsets_bulk)->Name("core/origin/offsets_f32_bulk_1e7")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_offsets_each)->Name("core/origin/offsets_f32_each_1e7")->Unit(benchmark::kMillisecond)->UseRealTime();
