// Text drawing cost of one frame: tick labels, titles and readouts.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "vexlor_core/font.hpp"
#include "vexlor_core/framebuffer.hpp"

namespace {

using vexlor_core::Framebuffer;
using vexlor_core::Rgb;
namespace font = vexlor_core::font;

// INK is the foreground colour for all three text paths; BG is passed only by the blending
// variant.
constexpr Rgb INK{230, 232, 238};
constexpr Rgb BG{18, 20, 26};

// 60 eight-character labels spread over a 1600 x 1000 frame, like the tick
// labels of a chart with several axes.
std::vector<std::string> labels() {
    const char* samples[] = {"-12.5e6 ", "0.000125", "2024-03-",          "12:30:45", "1500000 ",
                             "Latency ", "-0.05 ms", "y\u00d7x \u2212 1", "99.99 % ", "Requests"};
    std::vector<std::string> out;
    // Cycles the ten samples six times, so label i is samples[i % 10] and the order is the same on
    // every run.
    for (int i = 0; i < 60; ++i) out.emplace_back(samples[i % 10]);
    return out;
}

template <typename Draw>
void run_labels(benchmark::State& state, Draw draw) {
    Framebuffer fb(1600, 1000);
    const auto text = labels();
    for (auto _ : state) {
        for (int i = 0; i < 60; ++i) {
            // Six columns 250 px apart, each nudged right by i so no two labels start at the same
            // x: i = 13 gives 40 + 1*250 + 13 = 303, and the largest, i = 59, gives 1349.
            const int x = 40 + (i % 6) * 250 + i;
            // Ten rows 95 px apart, nudged by i % 3: i = 13 gives 30 + 2*95 + 1 = 221, and i = 59
            // gives 887, inside the 1000 px frame.
            const int y = 30 + (i / 6) * 95 + (i % 3);
            draw(fb, x, y, text[static_cast<std::size_t>(i)]);
        }
        // Marking the colour buffer as used and clobbering memory stops the compiler from dropping
        // the glyph writes as dead stores.
        benchmark::DoNotOptimize(fb.color().data());
        benchmark::ClobberMemory();
    }
    // Counts each frame as 60 labels of eight characters, so items per second reads as characters
    // per second.
    state.SetItemsProcessed(state.iterations() * 60 * 8);
}

void labels_60x8(benchmark::State& state) {
    // The registered argument is the integer glyph scale: 1, 2 or 4.
    const int scale = static_cast<int>(state.range(0));
    run_labels(state, [scale](Framebuffer& fb, int x, int y, const std::string& t) {
        font::draw_text(fb, x, y, t, scale, 0.0f, INK);
    });
}

void labels_60x8_rot90(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    run_labels(state, [scale](Framebuffer& fb, int x, int y, const std::string& t) {
        // Each label is anchored 90 px below its grid point, still inside the 95 px row pitch.
        font::draw_text_rot90(fb, x, y + 90, t, scale, 0.0f, INK);
    });
}

// Free-size outline text with blending, as 3D labels and readouts use it.
void labels_60x8_blend(benchmark::State& state) {
    // Here the argument is a free float size (14 or 28), not an integer scale.
    const float size = static_cast<float>(state.range(0));
    run_labels(state, [size](Framebuffer& fb, int x, int y, const std::string& t) {
        font::draw(fb, x, y, t, size, 0.0f, INK, BG, false);
    });
}

}  // namespace

BENCHMARK(labels_60x8)->Name("core/font/labels_60x8")->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(labels_60x8_rot90)->Name("core/font/labels_60x8_rot90")->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(labels_60x8_blend)->Name("core/font/labels_60x8_blend")->Arg(14)->Arg(28)->Unit(benchmark::kMicrosecond);
