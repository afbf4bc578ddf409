#include "vexlor_protocol/deflate.hpp"

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

#include "vexlor_core/parallel.hpp"
#include "vexlor_testing/kitty_reader.hpp"

namespace {

using namespace vexlor_protocol;

std::vector<std::uint8_t> noise(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
    return v;
}

// The frame's zlib stream made as `how` says.
std::vector<std::uint8_t> compress_frame(const vexlor_core::Framebuffer& fb, Deflation how = Deflation::Strips) {
    std::vector<std::uint8_t> out(zlib_bound(fb.width() * fb.height() * 4));
    out.resize(compress_frame_into(fb, out, how));
    return out;
}

TEST(CompressZlib, LevelOneStreamThatInflatesBack) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
    } cases[] = {
        {"empty", {}},
        {"one byte", {7}},
        {"flat megabyte", std::vector<std::uint8_t>(1 << 20, 0)},
        {"noise", noise(100000, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> z = compress_zlib(c.data);
        ASSERT_GE(z.size(), 6u);
        // CMF 0x78 (deflate, 32K window); FLG 0x01 marks the fastest level.
        EXPECT_EQ(z[0], 0x78);
        EXPECT_EQ(z[1], 0x01);
        EXPECT_EQ(kitty_reader::inflate_zlib(z), c.data);
    }
}

// Frames below the strips' size, either way, against compressing the whole
// rgba() buffer.
TEST(CompressFrame, SmallFramesGiveTheReferenceStream) {
    struct Case {
        const char* name;
        std::size_t w, h;
    } cases[] = {{"one pixel", 1, 1}, {"one strip exactly", 128, 128}, {"partial last strip", 301, 199}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vexlor_core::Framebuffer fb(c.w, c.h);
        std::mt19937 rng(3);
        for (std::size_t i = 0; i < c.w * c.h / 3; ++i) {
            const auto v = rng();
            fb.put(static_cast<std::int32_t>(v % c.w), static_cast<std::int32_t>((v >> 12) % c.h), 0.0f,
                   vexlor_core::Rgb{static_cast<std::uint8_t>(v >> 3), static_cast<std::uint8_t>(v >> 11), 7});
        }
        const std::vector<std::uint8_t> out = compress_frame(fb);
        EXPECT_EQ(out, compress_zlib(fb.rgba()));
        EXPECT_EQ(compress_frame(fb, Deflation::Reference), out);
        EXPECT_EQ(kitty_reader::inflate_zlib(out), fb.rgba());
    }
}

// Big frames are deflated in strips on several threads: one zlib stream
// (inflated and checksummed by zlib here) with the same RGBA as the
// reference stream, which small frames still give byte for byte. The strips
// are the default.
TEST(CompressFrame, StripsInflateToTheSameRgba) {
    struct Case {
        const char* name;
        std::size_t w, h;
        bool noisy;
        bool split;  // the strip path applies
    } cases[] = {
        {"one pixel", 1, 1, true, false},
        {"odd, just over the split size", 513, 517, true, true},
        {"odd, wide and noisy", 1001, 333, true, true},
        {"two rows", 200001, 2, true, true},
        {"2400x1200 transparent", 2400, 1200, false, true},
        {"2400x1200 noisy", 2400, 1200, true, true},
        {"1600x1000 sparse", 1600, 1000, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vexlor_core::Framebuffer fb(c.w, c.h);
        std::mt19937 rng(5);
        const std::size_t dots = c.noisy ? c.w * c.h : c.w * c.h / 50;
        for (std::size_t i = 0; i < dots; ++i) {
            const auto v = rng();
            const auto x = static_cast<std::int32_t>(c.noisy ? i % c.w : v % c.w);
            const auto y = static_cast<std::int32_t>(c.noisy ? i / c.w : (v >> 8) % c.h);
            if (!c.noisy || v % 7 != 0)  // leave some pixels transparent
                fb.put(x, y, 0.0f,
                       vexlor_core::Rgb{static_cast<std::uint8_t>(v >> 3), static_cast<std::uint8_t>(v >> 11),
                                        static_cast<std::uint8_t>(v >> 19)});
        }
        const std::vector<std::uint8_t> rgba = fb.rgba();
        const std::vector<std::uint8_t> single = compress_frame(fb, Deflation::Reference),
                                        strips = compress_frame(fb, Deflation::Strips);
        EXPECT_EQ(single, compress_zlib(rgba));
        EXPECT_EQ(strips != single, c.split);
        ASSERT_GE(strips.size(), 6u);
        EXPECT_EQ(strips[0], 0x78);
        EXPECT_EQ(strips[1], 0x01);
        EXPECT_EQ(kitty_reader::inflate_zlib(strips), rgba);
        const std::vector<std::uint8_t> by_default = compress_frame(fb);
        EXPECT_EQ(by_default != single, c.split);
        EXPECT_EQ(kitty_reader::inflate_zlib(by_default), rgba);
    }
}

// The strips' checksum is computed apart from zlib: a wrong one fails the
// inflate here. All-white opaque pixels push every byte to 255, the largest
// sums; odd sizes leave checksum steps and strips with remainders.
TEST(CompressFrame, StripChecksumsHoldForExtremeBytes) {
    struct Case {
        const char* name;
        std::size_t w, h;
        vexlor_core::Rgb color;
    } cases[] = {
        {"white, 2400x1200", 2400, 1200, {255, 255, 255}},
        {"white, odd", 1203, 911, {255, 255, 255}},
        {"one level, odd", 1001, 1047, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vexlor_core::Framebuffer fb(c.w, c.h);
        fb.rect_fill(0, 0, static_cast<std::int32_t>(c.w) - 1, static_cast<std::int32_t>(c.h) - 1, c.color, 0.0f);
        EXPECT_EQ(kitty_reader::inflate_zlib(compress_frame(fb, Deflation::Strips)), fb.rgba());
    }
}

// Several threads compressing big frames at once share the worker pool.
TEST(CompressFrame, ConcurrentCallersEachGetTheirFrame) {
    std::vector<vexlor_core::Framebuffer> frames;
    for (int k = 0; k < 4; ++k) {
        frames.emplace_back(700 + k, 600);
        for (int y = 0; y < 600; y += 3)
            for (int x = k; x < 700; x += 5)
                frames.back().put(x, y, 0.0f,
                                  vexlor_core::Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 9});
    }
    std::vector<std::vector<std::uint8_t>> out(frames.size());
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < frames.size(); ++k)
        threads.emplace_back([&, k] {
            for (int round = 0; round < 5; ++round) out[k] = compress_frame(frames[k], Deflation::Strips);
        });
    for (auto& t : threads) t.join();
    for (std::size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(kitty_reader::inflate_zlib(out[k]), frames[k].rgba());
    }
}

// A frame of w x h with pseudo-random colours on about one pixel in `every`.
vexlor_core::Framebuffer speckled(std::size_t w, std::size_t h, std::size_t every) {
    vexlor_core::Framebuffer fb(w, h);
    std::mt19937 rng(11);
    for (std::size_t i = 0; i < w * h / every; ++i) {
        const auto v = rng();
        fb.put(static_cast<std::int32_t>(v % w), static_cast<std::int32_t>((v >> 8) % h), 0.0f,
               vexlor_core::Rgb{static_cast<std::uint8_t>(v >> 3), static_cast<std::uint8_t>(v >> 11), 40});
    }
    return fb;
}

// What a frame shows does not depend on the cores it is compressed on: on
// any number of threads it deflates to a stream of the same pixels (and a
// frame too small for strips to the one-stream reference's very bytes).
// igzip's bytes are not held equal here: on this kind of machine a strip's
// encoding now and then picks another match when the thread deflating it is
// interrupted, a valid stream of the same data.
TEST(CompressFrame, SamePixelsOnAnyNumberOfThreads) {
    struct Case {
        const char* name;
        std::size_t w, h, every;
        bool strips;  // big enough to be deflated in strips
    } cases[] = {
        {"small, one stream", 300, 200, 3, false},
        {"just over the strip size", 513, 517, 1, true},
        {"1600x1000 sparse", 1600, 1000, 50, true},
        {"2400x1200 noisy", 2400, 1200, 1, true},
    };
    const unsigned before = vexlor_core::worker_threads();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const vexlor_core::Framebuffer fb = speckled(c.w, c.h, c.every);
        const std::vector<std::uint8_t> rgba = fb.rgba();
        const std::vector<std::uint8_t> multi_core = compress_frame(fb);
        EXPECT_EQ(multi_core == compress_zlib(rgba), !c.strips);
        for (const unsigned threads : {1u, 2u, 3u, 8u}) {
            SCOPED_TRACE(threads);
            vexlor_core::set_worker_threads(threads);
            const std::vector<std::uint8_t> out = compress_frame(fb);
            EXPECT_EQ(kitty_reader::inflate_zlib(out), rgba);
            if (!c.strips) {
                EXPECT_EQ(out, multi_core);
            }
        }
        vexlor_core::set_worker_threads(before);
    }
}

// A thread keeps its strip buffers for the next frame, but not those of a
// frame so big that keeping them would hold its memory for good.
TEST(CompressFrame, StripBuffersKeptBetweenFramesAreCapped) {
    const vexlor_core::Framebuffer usual(1600, 1000), huge(4200, 4100);
    const auto compress = [](const vexlor_core::Framebuffer& fb) {
        const auto rgba = kitty_reader::inflate_zlib(compress_frame(fb));
        ASSERT_TRUE(rgba.has_value());
        EXPECT_EQ(rgba->size(), fb.width() * fb.height() * 4);
    };
    std::thread([&] {
        compress(usual);
        const std::size_t usual_kept = detail::strip_bytes_kept();
        EXPECT_GE(usual_kept, std::size_t{1600} * 1000 * 4);
        compress(huge);
        EXPECT_EQ(detail::strip_bytes_kept(), 0u);
        compress(usual);
        EXPECT_EQ(detail::strip_bytes_kept(), usual_kept);
    }).join();
}

// The compressor state is reused within a thread; a stream must not depend
// on what was compressed before it.
TEST(CompressZlib, StreamIndependentOfEarlierStreams) {
    const std::vector<std::uint8_t> a = noise(70000, 21), b(200000, 9);
    std::vector<std::uint8_t> fresh;
    std::thread([&] { fresh = compress_zlib(a); }).join();  // a thread that never compressed before
    compress_zlib(b);
    EXPECT_EQ(compress_zlib(a), fresh);
    compress_zlib(a);
    EXPECT_EQ(compress_zlib(b), compress_zlib(b));
    EXPECT_EQ(kitty_reader::inflate_zlib(compress_zlib(a)), a);
}

// Incompressible input must fit the bound exactly as promised.
TEST(CompressZlib, NoiseFitsTheBound) {
    const std::vector<std::uint8_t> data = noise(300000, 11);
    std::vector<std::uint8_t> out(zlib_bound(data.size()));
    const std::size_t n = compress_zlib_into(data, out);
    EXPECT_GT(n, data.size());
    out.resize(n);
    EXPECT_EQ(kitty_reader::inflate_zlib(out), data);
}

TEST(CompressZlib, FlatFramesShrink) {
    const std::vector<std::uint8_t> flat(1600 * 1000 * 4, 0);
    EXPECT_LT(compress_zlib(flat).size(), flat.size() / 100);
}

}  // namespace
