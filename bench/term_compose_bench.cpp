// One frame end to end: render the plot, compress, encode and chunk. The
// render_* benchmarks time the rasteriser alone, so compose minus render is
// the encoding share. Sizes: 80x24 cells of 12x24 px (960x576) and 80x50
// cells of 20x20 px (1600x1000). The stage/ benchmarks split a direct frame
// of the line chart at 1600x1000 and 2400x1200 into its steps, each reusing
// its buffers as a viewer does from frame to frame: render, RGBA
// conversion alone (the compressor fuses it with deflate), deflate, base64
// and chunk framing, the whole escape from a drawn frame, and render plus
// escape.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "vexlor_core/parallel.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/render.hpp"
#include "vexlor_protocol/deflate.hpp"
#include "vexlor_protocol/payload.hpp"
#include "vexlor_term/compose.hpp"

namespace {

using vexlor_core::Plot;
using vexlor_term::RenderMode;
using vexlor_term::compose::FrameRequest;

// Three noisy line series of 2000 points each.
Plot line_chart() {
    Plot plot;
    std::mt19937 rng(1);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    for (int k = 0; k < 3; ++k) {
        std::vector<float> xs, ys;
        for (int i = 0; i < 2000; ++i) {
            xs.push_back(static_cast<float>(i));
            ys.push_back(std::sin(static_cast<float>(i) * 0.01f * static_cast<float>(k + 1)) + noise(rng));
        }
        plot.add_line2d(std::move(xs), std::move(ys), plot.resolve_color(std::nullopt), 2.0f,
                        "series " + std::to_string(k), vexlor_core::YAxis::Y);
    }
    return plot;
}

// A 20000-point 3D point cloud.
Plot point_cloud() {
    Plot plot;
    std::mt19937 rng(2);
    std::normal_distribution<float> n(0.0f, 1.0f);
    std::vector<vexlor_core::P3> pts;
    for (int i = 0; i < 20000; ++i) pts.push_back({n(rng), n(rng), n(rng) * 0.5f});
    plot.add_scatter3d(std::move(pts), vexlor_core::Rgb{69, 200, 209}, 2.0f, "cloud");
    return plot;
}

struct Region {
    const char* name;
    std::uint16_t cols, rows, cell_w, cell_h;
};
const Region REGIONS[] = {{"960x576", 80, 24, 12, 24}, {"1600x1000", 80, 50, 20, 20}};

struct Scene {
    const char* name;
    Plot (*make)();
};
const Scene SCENES[] = {{"lines2d", line_chart}, {"cloud3d", point_cloud}};

void register_all() {
    for (const Scene& scene : SCENES) {
        const auto plot = std::make_shared<const Plot>(scene.make());
        for (const Region& r : REGIONS) {
            const std::string tag = std::string(scene.name) + "_" + r.name;
            const std::size_t w = std::size_t{r.cols} * r.cell_w, h = std::size_t{r.rows} * r.cell_h;
            benchmark::RegisterBenchmark(("term/compose/render/" + tag).c_str(), [plot, w, h](benchmark::State& st) {
                for (auto _ : st) {
                    vexlor_core::Framebuffer fb(w, h);
                    vexlor_core::render_at(*plot, fb, w, h, 1.0);
                    benchmark::DoNotOptimize(fb);
                }
            })->Unit(benchmark::kMillisecond);
            for (const RenderMode mode : {RenderMode::Direct, RenderMode::Placeholder}) {
                const std::string path = mode == RenderMode::Direct ? "direct/" : "placeholder/";
                FrameRequest req;
                req.mode = mode;
                req.cols = r.cols;
                req.rows = r.rows;
                req.cell_w = r.cell_w;
                req.cell_h = r.cell_h;
                benchmark::RegisterBenchmark(("term/compose/" + path + tag).c_str(), [plot, req](benchmark::State& st) {
                    for (auto _ : st) benchmark::DoNotOptimize(vexlor_term::compose::compose_frame(*plot, req));
                })->Unit(benchmark::kMillisecond);
            }
        }
    }
}

// The direct frame of the line chart split into its steps, on the shared
// pool and on one thread (threads = 1 keeps every step sequential).
void register_stages() {
    const auto plot = std::make_shared<const Plot>(line_chart());
    const Region regions[] = {{"1600x1000", 80, 50, 20, 20}, {"2400x1200", 200, 50, 12, 24}};
    for (const Region& r : regions) {
        const std::size_t w = std::size_t{r.cols} * r.cell_w, h = std::size_t{r.rows} * r.cell_h;
        auto drawn = std::make_shared<vexlor_core::Framebuffer>(w, h);
        vexlor_core::render_at(*plot, *drawn, w, h, 1.0);
        const std::shared_ptr<const vexlor_core::Framebuffer> frame = std::move(drawn);
        const std::size_t raw = w * h * 4;
        const auto zlib = std::make_shared<std::vector<std::uint8_t>>(vexlor_protocol::zlib_bound(raw));
        zlib->resize(vexlor_protocol::compress_frame_into(*frame, *zlib));
        FrameRequest req;
        req.mode = RenderMode::Direct;
        req.cols = r.cols;
        req.rows = r.rows;
        req.cell_w = r.cell_w;
        req.cell_h = r.cell_h;
        const std::string tag = std::string("lines2d_") + r.name;
        const auto add = [&](const std::string& stage, auto fn) {
            benchmark::RegisterBenchmark(("term/compose/stage/" + stage + "/" + tag).c_str(), fn)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        };
        add("render", [plot, w, h](benchmark::State& st) {
            vexlor_core::Framebuffer fb(1, 1);
            for (auto _ : st) vexlor_core::render_at(*plot, fb, w, h, 1.0);
        });
        add("rgba", [frame, raw](benchmark::State& st) {
            std::vector<std::uint8_t> out(raw);
            for (auto _ : st) {
                frame->rgba_into(out);
                benchmark::DoNotOptimize(out.data());
            }
        });
        for (const unsigned threads : {1u, vexlor_core::worker_threads()}) {
            const std::string how_name = threads == 1 ? "/sequential" : "/parallel";
            // The reference stream on the caller, or the strips on the pool.
            add("deflate" + how_name, [frame, raw,
                                       how = threads == 1 ? vexlor_protocol::Deflation::Reference
                                                          : vexlor_protocol::Deflation::Strips](benchmark::State& st) {
                std::vector<std::uint8_t> out(vexlor_protocol::zlib_bound(raw));
                std::size_t n = 0;
                for (auto _ : st) n = vexlor_protocol::compress_frame_into(*frame, out, how);
                st.counters["zlib_bytes"] = static_cast<double>(n);
            });
            add("base64_chunks" + how_name, [zlib, threads](benchmark::State& st) {
                const std::string keys = "q=2,i=4242,";
                std::string out(vexlor_protocol::chunks_len(zlib->size(), keys.size(), keys.size()), '\0');
                for (auto _ : st) {
                    vexlor_protocol::write_chunks(out.data(), *zlib, keys, keys, threads);
                    benchmark::DoNotOptimize(out.data());
                }
                st.counters["escape_bytes"] = static_cast<double>(out.size());
            });
            // The payload of a frame that hardly compresses (noise, photographs):
            // w x h x 4 bytes.
            add("base64_chunks_noise" + how_name, [raw, threads](benchmark::State& st) {
                std::vector<std::uint8_t> payload(raw);
                std::mt19937 rng(7);
                for (auto& b : payload) b = static_cast<std::uint8_t>(rng());
                const std::string keys = "q=2,i=4242,";
                std::string out(vexlor_protocol::chunks_len(payload.size(), keys.size(), keys.size()), '\0');
                for (auto _ : st) {
                    vexlor_protocol::write_chunks(out.data(), payload, keys, keys, threads);
                    benchmark::DoNotOptimize(out.data());
                }
            });
        }
        add("escape", [frame, req](benchmark::State& st) {
            for (auto _ : st) benchmark::DoNotOptimize(vexlor_term::compose::encode_frame(*frame, req));
        });
        add("compose", [plot, req](benchmark::State& st) {
            vexlor_core::Framebuffer fb(1, 1);
            for (auto _ : st) benchmark::DoNotOptimize(vexlor_term::compose::compose_frame(*plot, req, fb));
        });
    }
}

const int REGISTERED = (register_all(), register_stages(), 0);

}  // namespace
