// What huge-page placement earns: the first touch of fresh memory, a 64 MB
// table column and the planes of a 1600x1000 frame, placed by the big-buffer
// helper (huge_pages) and by plain malloc (small_pages). Where transparent
// huge pages are refused, or page faults are cheap, the two come out alike.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "vexlor_core/big_buffer.hpp"
#include "vexlor_core/color.hpp"
#include "vexlor_core/framebuffer.hpp"
#include "vexlor_core/parallel.hpp"

namespace {

// Every block of a MiB or more comes fresh from the system and goes back
// when freed, as in a program that fills its buffers once: otherwise malloc
// hands the next iteration pages that are already faulted in.
const bool FRESH_PAGES = [] { return mallopt(M_MMAP_THRESHOLD, 1 << 20) == 1; }();

constexpr std::size_t COLUMN = std::size_t{16} << 20;  // floats: 64 MiB
constexpr std::size_t FRAME = 1600 * 1000;             // pixels

void column_huge_pages(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<float> v;
        vexlor_core::reserve_big(v, COLUMN);
        v.resize(COLUMN, 1.0f);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(static_cast<std::size_t>(state.iterations()) * COLUMN * sizeof(float)));
}
BENCHMARK(column_huge_pages)->Name("core/big_buffer/column_64MB/huge_pages")->Unit(benchmark::kMillisecond);

void column_small_pages(benchmark::State& state) {
    benchmark::DoNotOptimize(FRESH_PAGES);
    for (auto _ : state) {
        std::vector<float> v;
        v.reserve(COLUMN);
        v.resize(COLUMN, 1.0f);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(static_cast<std::size_t>(state.iterations()) * COLUMN * sizeof(float)));
}
BENCHMARK(column_small_pages)->Name("core/big_buffer/column_64MB/small_pages")->Unit(benchmark::kMillisecond);

// A frame's three planes (colour, depth, drawn flag) made and cleared.
template <template <class> class Planes>
void frame_first_touch(benchmark::State& state) {
    for (auto _ : state) {
        Planes<vexlor_core::Rgb> color(FRAME);
        Planes<float> depth(FRAME);
        Planes<std::uint8_t> drawn(FRAME);
        std::fill(color.data(), color.data() + FRAME, vexlor_core::Rgb{0, 0, 0});
        std::fill(depth.data(), depth.data() + FRAME, std::numeric_limits<float>::infinity());
        std::fill(drawn.data(), drawn.data() + FRAME, std::uint8_t{0});
        benchmark::DoNotOptimize(color.data());
        benchmark::DoNotOptimize(depth.data());
        benchmark::DoNotOptimize(drawn.data());
    }
}

template <class T>
struct MallocPlanes {
    explicit MallocPlanes(std::size_t n) : p(std::make_unique_for_overwrite<T[]>(n)) {}
    T* data() { return p.get(); }
    std::unique_ptr<T[]> p;
};

BENCHMARK(frame_first_touch<vexlor_core::BigBuffer>)
    ->Name("core/big_buffer/frame_1600x1000/huge_pages")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(frame_first_touch<MallocPlanes>)
    ->Name("core/big_buffer/frame_1600x1000/small_pages")
    ->Unit(benchmark::kMillisecond);

// The frame as the engine makes it (its planes through the helper, cleared
// on the worker threads).
void framebuffer_new(benchmark::State& state) {
    for (auto _ : state) {
        vexlor_core::Framebuffer fb(1600, 1000);
        benchmark::DoNotOptimize(fb.color().data());
    }
}
BENCHMARK(framebuffer_new)->Name("core/big_buffer/framebuffer_1600x1000")->Unit(benchmark::kMillisecond);

// A list grown by the helpers as the Python adders and the plot's appends
// grow theirs: 1e7 floats (40 MB) into a fresh list, made to size and then
// written in pieces on the worker pool (resize_big), or appended from
// another list (append_big), also onto a list that already holds as many.
constexpr std::size_t LIST = 10'000'000;

void resize_big_then_pool_write(benchmark::State& state) {
    benchmark::DoNotOptimize(FRESH_PAGES);
    for (auto _ : state) {
        std::vector<float> v;
        vexlor_core::resize_big(v, LIST);
        constexpr std::size_t PIECE = std::size_t{1} << 16;
        vexlor_core::parallel_for((LIST + PIECE - 1) / PIECE, [&](std::size_t q) {
            for (std::size_t i = q * PIECE; i < std::min(LIST, (q + 1) * PIECE); ++i) v[i] = static_cast<float>(i);
        });
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(resize_big_then_pool_write)
    ->Name("core/big_buffer/resize_big_1e7_then_pool_write")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void append_big_list(benchmark::State& state) {
    benchmark::DoNotOptimize(FRESH_PAGES);
    const std::vector<float> items(LIST, 1.5f);
    const auto had = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<float> v(had, 0.5f);
        state.ResumeTiming();
        vexlor_core::append_big(v, std::span<const float>(items));
        benchmark::DoNotOptimize(v.data());
        state.PauseTiming();
        v = {};
        state.ResumeTiming();
    }
}
BENCHMARK(append_big_list)
    ->Name("core/big_buffer/append_big_1e7_onto")
    ->Arg(0)
    ->Arg(LIST)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
