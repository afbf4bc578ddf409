// Encoding one chart frame for the terminal: RGBA export, zlib, base64 and
// the complete escapes, on 960x576 and 1600x1000 frames of three kinds: a 2D
// line chart on a transparent background (the default), the same chart on
// an opaque canvas, and a shaded 3D surface.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "vexlor_core/framebuffer.hpp"
#include "vexlor_protocol/deflate.hpp"
#include "vexlor_protocol/kitty.hpp"
#include "vexlor_protocol/payload.hpp"

namespace {

using vexlor_core::Framebuffer;
using vexlor_core::Rgb;

// Glyph-like noise, 5 x 7 blocks of s x s pixels per character like the font at text scale s.
void text(Framebuffer& fb, std::mt19937& rng, int x, int y, int chars, int s, Rgb ink) {
    // Each character advances six block widths, five for the glyph and one for the gap, and each
    // block is lit with probability 2 in 5 (rng() % 5 < 2); for s = 2 and c = 1, column gx = 3
    // starts at x + (6 + 3) * 2 = x + 18.
    for (int c = 0; c < chars; ++c)
        for (int gy = 0; gy < 7; ++gy)
            for (int gx = 0; gx < 5; ++gx)
                if (rng() % 5 < 2) {
                    const int px = x + (c * 6 + gx) * s, py = y + gy * s;
                    // The far corner is px + s - 1, py + s - 1, so one block covers s by s pixels.
                    fb.rect_fill(px, py, px + s - 1, py + s - 1, ink, 0.0f);
                }
}

// Grid rows, axis lines, tick labels, a title, three noisy series two text
// pixels wide, 300 scatter discs and a legend box.
Framebuffer chart_2d(int w, int h, bool opaque) {
    // The frame is left as constructed unless opaque, which is how the default "2d" kind keeps a
    // transparent background.
    Framebuffer fb(static_cast<std::size_t>(w), static_cast<std::size_t>(h));
    // A fixed seed makes every call draw the same pixels, so compressed sizes can be compared from
    // run to run.
    std::mt19937 rng(42);
    const Rgb bg{26, 30, 44}, frame{70, 78, 96}, grid{45, 50, 66}, ink{150, 156, 170};
    if (opaque) fb.rect_fill(0, 0, w - 1, h - 1, bg, 0.0f);
    // The text scale follows the height: 576 / 240 = 2.4 rounds to 2, and 1000 / 240 = 4.17 rounds
    // to 4, which is also the clamp's upper end.
    const int s = std::clamp(static_cast<int>(std::lround(h / 240.0)), 1, 4);
    // At 960x576 with s = 2 the plot area runs from (120, 40) to (920, 516).
    const int x0 = 60 * s, y0 = 20 * s, x1 = w - 20 * s, y1 = h - 30 * s;
    // Only the five inner rows, i = 1 to 5, are drawn; the bottom edge is the axis drawn next. At
    // 960x576 the first row lies at 40 + 476 / 6 = 119.
    for (int i = 1; i < 6; ++i) fb.rect_fill(x0, y0 + (y1 - y0) * i / 6, x1, y0 + (y1 - y0) * i / 6, grid, 0.0f);
    fb.rect_fill(x0, y1, x1, y1, frame, 0.0f);
    fb.rect_fill(x0, y0, x0, y1, frame, 0.0f);
    // Seven y labels, one per sixth of the height. They sit 45 * s left of the axis and are raised
    // 3 * s, about half a glyph's seven rows.
    for (int i = 0; i <= 6; ++i) text(fb, rng, x0 - 45 * s, y0 + (y1 - y0) * i / 6 - 3 * s, 5, s, ink);
    // Nine x labels at eighths. The 12 * s shift is half the width of four characters at six units
    // each.
    for (int i = 0; i <= 8; ++i) text(fb, rng, x0 + (x1 - x0) * i / 8 - 12 * s, y1 + 6 * s, 4, s, ink);
    // Twenty characters span 120 units, so starting at w / 2 - 60 * s centres the title.
    text(fb, rng, w / 2 - 60 * s, 4 * s, 20, s, Rgb{205, 210, 220});
    const Rgb colors[4] = {{230, 60, 120}, {69, 200, 209}, {240, 161, 60}, {144, 133, 233}};
    std::normal_distribution<float> noise(0.0f, 0.02f);
    for (int k = 0; k < 3; ++k) {
        float px = 0.0f, py = 0.0f;
        // There are 401 samples and 400 segments per series.
        for (int i = 0; i <= 400; ++i) {
            const float t = static_cast<float>(i) / 400.0f;
            // The value swings 0.3 around 0.5 at 4 + k radians per unit t with phase k, plus noise
            // of deviation 0.02.
            const float v = 0.5f + 0.3f * std::sin(t * static_cast<float>(4 + k) + static_cast<float>(k)) + noise(rng);
            const float x = static_cast<float>(x0) + t * static_cast<float>(x1 - x0);
            // Screen y grows downward, so v = 0 lands on the bottom axis y1 and v = 1 on y0.
            const float y = static_cast<float>(y1) - v * static_cast<float>(y1 - y0);
            // The first sample only seeds px and py. The s copies, each one pixel lower, make the
            // stroke s pixels thick.
            if (i > 0)
                for (int d = 0; d < s; ++d)
                    fb.line({px, py + static_cast<float>(d), 0.0f}, {x, y + static_cast<float>(d), 0.0f}, colors[k]);
            px = x;
            py = y;
        }
    }
    std::uniform_real_distribution<float> ux(static_cast<float>(x0), static_cast<float>(x1));
    std::uniform_real_distribution<float> uy(static_cast<float>(y0), static_cast<float>(y1));
    // The 300 discs of radius 2.5 * s fall uniformly over the plot area and are drawn over the
    // series.
    for (int i = 0; i < 300; ++i) fb.disc(ux(rng), uy(rng), 0.0f, 2.5f * static_cast<float>(s), colors[3]);
    // The legend box is filled with bg even on a transparent frame, covering whatever lies under
    // it.
    fb.rect_fill(x1 - 120 * s, y0 + 5 * s, x1 - 5 * s, y0 + 45 * s, bg, 0.0f);
    // There are four legend lines, each 9 * s below the last.
    for (int i = 0; i < 4; ++i) text(fb, rng, x1 - 100 * s, y0 + (9 + 9 * i) * s, 12, s, ink);
    return fb;
}

// A lit sphere of 48 x 48 quads, Gouraud-shaded, on a transparent background.
Framebuffer scene_3d(int w, int h) {
    Framebuffer fb(static_cast<std::size_t>(w), static_cast<std::size_t>(h));
    // 48 x 48 quads, each split into two triangles, give 4608 triangles.
    constexpr int n = 48;
    const float cx = static_cast<float>(w) / 2.0f, cy = static_cast<float>(h) / 2.0f;
    // A radius of 0.42 * h makes the sphere 0.84 of the frame's height.
    const float r = static_cast<float>(h) * 0.42f;
    const auto vert = [&](int i, int j) {
        // th runs from 0 to pi down the sphere and ph once around it; j = n gives the same point
        // as j = 0, which closes the seam.
        const float th = 3.14159265f * static_cast<float>(i) / n, ph = 6.2831853f * static_cast<float>(j) / n;
        const float x = std::sin(th) * std::cos(ph), y = std::cos(th), z = std::sin(th) * std::sin(ph);
        // Brightness is 0.25 plus 0.75 times the normal's dot with (0.4, 0.5, 0.77), clamped to
        // [0, 1]. At the top pole (0, 1, 0) this gives 0.25 + 0.375 = 0.625.
        const float lit = std::clamp(0.25f + 0.75f * (0.4f * x + 0.5f * y + 0.77f * z), 0.0f, 1.0f);
        // The screen y is flipped about cy, and -z is passed as the vertex's third value. The
        // channels top out at 240, 160 and 240, so each fits a byte.
        return vexlor_core::ShadedVertex{
            cx + r * x, cy - r * y, -z,
            Rgb{static_cast<std::uint8_t>(60.0f + 180.0f * lit), static_cast<std::uint8_t>(40.0f + 120.0f * lit),
                static_cast<std::uint8_t>(90.0f + 150.0f * lit)}};
    };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            fb.tri_shaded(vert(i, j), vert(i + 1, j), vert(i + 1, j + 1));
            fb.tri_shaded(vert(i, j), vert(i + 1, j + 1), vert(i, j + 1));
        }
    return fb;
}

struct FrameKind {
    const char* name;
    std::function<Framebuffer(int, int)> make;
};

// Each name becomes the suffix of a benchmark's tag.
const FrameKind KINDS[] = {
    {"2d", [](int w, int h) { return chart_2d(w, h, false); }},
    {"2d_opaque", [](int w, int h) { return chart_2d(w, h, true); }},
    {"3d", [](int w, int h) { return scene_3d(w, h); }},
};

struct Size {
    int w, h;
    std::uint16_t cols, rows;  // the cell region: 12 x 24 cells for 960x576, 20 x 20 for 1600x1000
};
const Size SIZES[] = {{960, 576, 80, 24}, {1600, 1000, 80, 50}};

void register_all() {
    for (const Size& size : SIZES) {
        for (const FrameKind& kind : KINDS) {
            const std::string tag = std::to_string(size.w) + "x" + std::to_string(size.h) + "_" + kind.name;
            // The frame is drawn once, outside the timing, and shared by every benchmark
            // registered for this size and kind through the captured shared_ptr.
            const auto frame = std::make_shared<Framebuffer>(kind.make(size.w, size.h));
            benchmark::RegisterBenchmark(("protocol/kitty/rgba/" + tag).c_str(), [frame](benchmark::State& st) {
                for (auto _ : st) benchmark::DoNotOptimize(frame->rgba());
            })->Unit(benchmark::kMillisecond);
            // As the encoders do it: a bound-sized buffer, pixels converted strip by strip.
            benchmark::RegisterBenchmark(("protocol/kitty/compress/" + tag).c_str(), [frame](benchmark::State& st) {
                // For example, 960 * 576 * 4 = 2,211,840 bytes of RGBA.
                const std::size_t raw = frame->width() * frame->height() * 4;
                std::size_t out = 0;
                for (auto _ : st) {
                    const std::size_t bound = vexlor_protocol::zlib_bound(raw);
                    // The bound and the buffer are redone each iteration, so allocation counts in
                    // the time. The _for_overwrite form leaves the bytes unzeroed.
                    const auto buf = std::make_unique_for_overwrite<std::uint8_t[]>(bound);
                    out = vexlor_protocol::compress_frame_into(*frame, {buf.get(), bound});
                    benchmark::DoNotOptimize(buf.get());
                }
                // zlib_bytes is the size from the last iteration.
                st.counters["zlib_bytes"] = static_cast<double>(out);
                // Throughput is measured in uncompressed RGBA bytes, not compressed output.
                st.SetBytesProcessed(static_cast<std::int64_t>(static_cast<std::size_t>(st.iterations()) * raw));
            })->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("protocol/kitty/base64/" + tag).c_str(), [frame](benchmark::State& st) {
                // The frame is compressed once before the loop, so only the base64 step is timed;
                // its throughput counts compressed bytes.
                const std::vector<std::uint8_t> z = vexlor_protocol::compress_zlib(frame->rgba());
                for (auto _ : st) benchmark::DoNotOptimize(vexlor_protocol::base64_encode(z));
                st.SetBytesProcessed(static_cast<std::int64_t>(static_cast<std::size_t>(st.iterations()) * z.size()));
            })->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("protocol/kitty/escape/" + tag).c_str(), [frame, size](benchmark::State& st) {
                std::size_t len = 0;
                for (auto _ : st)
                    len = vexlor_protocol::kitty_compat_with_id(*frame, size.cols, size.rows, true, 4242).size();
                // escape_bytes is the length of the last escape produced.
                st.counters["escape_bytes"] = static_cast<double>(len);
            })->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(
                ("protocol/kitty/placeholder_cells/" + tag).c_str(),
                [frame, size](benchmark::State& st) {
                    for (auto _ : st)
                        benchmark::DoNotOptimize(
                            vexlor_protocol::kitty_placeholder_cells_with_id(*frame, size.cols, size.rows, 4242));
                })
                ->Unit(benchmark::kMillisecond);
        }
    }
}

// Compress and base64 of one frame as the encoders do it: "sequential" is
// the reference stream (zlib, on the caller), "parallel" the strips (igzip,
// on the shared pool; on one thread under VEXLOR_THREADS=1).
void register_compress_base64() {
    // The 2400x1200 frame is 200 x 50 cells of 12 x 24 pixels.
    const Size sizes[] = {{1600, 1000, 80, 50}, {2400, 1200, 200, 50}};
    for (const Size& size : sizes) {
        for (const FrameKind& kind : KINDS) {
            const auto frame = std::make_shared<Framebuffer>(kind.make(size.w, size.h));
            // threads chooses only the name and the Deflation mode; it is not passed to the calls.
            for (const unsigned threads : {1u, std::thread::hardware_concurrency()}) {
                const std::string name = "protocol/kitty/compress_base64/" + std::to_string(size.w) + "x" +
                                         std::to_string(size.h) + "_" + kind.name + "/" +
                                         (threads == 1 ? "sequential" : "parallel");
                benchmark::RegisterBenchmark(
                    name.c_str(),
                    [frame, how = threads == 1 ? vexlor_protocol::Deflation::Reference
                                               : vexlor_protocol::Deflation::Strips](benchmark::State& st) {
                        const std::size_t raw = frame->width() * frame->height() * 4;
                        const std::size_t bound = vexlor_protocol::zlib_bound(raw);
                        std::size_t z = 0;
                        for (auto _ : st) {
                            const auto buf = std::make_unique_for_overwrite<std::uint8_t[]>(bound);
                            z = vexlor_protocol::compress_frame_into(*frame, {buf.get(), bound}, how);
                            // The string is sized by base64_len(z) and then written in place.
                            std::string text(vexlor_protocol::base64_len(z), '\0');
                            vexlor_protocol::write_base64({buf.get(), z}, text.data());
                            benchmark::DoNotOptimize(text.data());
                        }
                        st.counters["zlib_bytes"] = static_cast<double>(z);
                        st.SetBytesProcessed(
                            static_cast<std::int64_t>(static_cast<std::size_t>(st.iterations()) * raw));
                    })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
        }
    }
}

// The cell strings alone for 80x24 and 200x50 regions, on a 1 x 1 frame.
void cells_only(benchmark::State& st) {
    // A 1 x 1 frame keeps pixel encoding negligible, so the cell strings dominate.
    const Framebuffer tiny(1, 1);
    const auto cols = static_cast<std::uint16_t>(st.range(0)), rows = static_cast<std::uint16_t>(st.range(1));
    for (auto _ : st)
        benchmark::DoNotOptimize(vexlor_protocol::kitty_placeholder_cells_with_id(tiny, cols, rows, 4242));
}
BENCHMARK(cells_only)->Name("protocol/kitty/cells_only")->Args({80, 24})->Args({200, 50});

// The comma expression runs both registrations during static initialisation, before main, in this
// order; the value 0 itself goes unused.
const int REGISTERED = (register_all(), register_compress_base64(), 0);

}  // namespace
