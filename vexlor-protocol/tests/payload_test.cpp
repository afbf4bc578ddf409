#include "vexlor_protocol/payload.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "vexlor_core/parallel.hpp"
#include "vexlor_testing/kitty_reader.hpp"

namespace {

using namespace vexlor_protocol;

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

// write_chunks with the thread count of this machine.
std::string write_chunks_default(std::span<const std::uint8_t> payload, std::string_view first_keys,
                                 std::string_view later_keys) {
    std::string out(chunks_len(payload.size(), first_keys.size(), later_keys.size()), '\0');
    write_chunks(out.data(), payload, first_keys, later_keys);
    return out;
}

std::vector<std::uint8_t> noise(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
    return v;
}

TEST(Base64, KnownVectors) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xfb\xff\xbf", "+/+/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(base64_encode(bytes(c.in)), c.out);
        EXPECT_EQ(base64_len(std::string_view(c.in).size()), std::string_view(c.out).size());
    }
}

TEST(Base64, EveryByteValueAtEveryOffsetRoundTrips) {
    for (std::size_t n = 0; n < 260; ++n) {
        SCOPED_TRACE(n);
        std::vector<std::uint8_t> in(n);
        for (std::size_t i = 0; i < n; ++i) in[i] = static_cast<std::uint8_t>(i * 7 + n);
        EXPECT_EQ(kitty_reader::base64_decode(base64_encode(in)), in);
    }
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

// The strip-wise frame compressor against compressing the whole rgba() buffer.
TEST(CompressFrame, SameStreamAsCompressingRgba) {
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
        std::vector<std::uint8_t> out(zlib_bound(c.w * c.h * 4));
        out.resize(compress_frame_into(fb, out));
        EXPECT_EQ(out, compress_zlib(fb.rgba()));
        EXPECT_EQ(kitty_reader::inflate_zlib(out), fb.rgba());
    }
}

// Big frames are deflated in strips on several threads: one zlib stream
// (inflated and checksummed by zlib here) with the same RGBA as the single
// stream, which small frames and a single thread still give byte for byte.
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
        const auto compress = [&](auto... threads) {
            std::vector<std::uint8_t> out(zlib_bound(rgba.size()));
            out.resize(compress_frame_into(fb, out, threads...));
            return out;
        };
        const std::vector<std::uint8_t> single = compress(1u), strips = compress(4u);
        EXPECT_EQ(single, compress_zlib(rgba));
        EXPECT_EQ(strips != single, c.split);
        ASSERT_GE(strips.size(), 6u);
        EXPECT_EQ(strips[0], 0x78);
        EXPECT_EQ(strips[1], 0x01);
        EXPECT_EQ(kitty_reader::inflate_zlib(strips), rgba);
        EXPECT_EQ(kitty_reader::inflate_zlib(compress(2u)), rgba);
        EXPECT_EQ(kitty_reader::inflate_zlib(compress()), rgba);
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
        std::vector<std::uint8_t> out(zlib_bound(c.w * c.h * 4));
        out.resize(compress_frame_into(fb, out, 4u));
        EXPECT_EQ(kitty_reader::inflate_zlib(out), fb.rgba());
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
            for (int round = 0; round < 5; ++round) {
                out[k].assign(zlib_bound(frames[k].width() * frames[k].height() * 4), 0);
                out[k].resize(compress_frame_into(frames[k], out[k], 4u));
            }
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

// What a frame sends does not depend on the cores it is compressed on: the
// pool at one thread runs the strips in order and gives the bytes that
// several threads give (which are those of the strip layout that multi-core
// machines have always sent).
TEST(CompressFrame, SameBytesOnAnyNumberOfThreads) {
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
        const auto compress = [&](auto... threads) {
            std::vector<std::uint8_t> out(zlib_bound(c.w * c.h * 4));
            out.resize(compress_frame_into(fb, out, threads...));
            return out;
        };
        const std::vector<std::uint8_t> multi_core = compress(4u);
        EXPECT_EQ(multi_core == compress_zlib(fb.rgba()), !c.strips);
        for (const unsigned threads : {1u, 2u, 3u, 8u}) {
            SCOPED_TRACE(threads);
            vexlor_core::set_worker_threads(threads);
            EXPECT_EQ(compress(), multi_core);
        }
        vexlor_core::set_worker_threads(before);
    }
}

// A thread keeps its strip buffers for the next frame, but not those of a
// frame so big that keeping them would hold its memory for good.
TEST(CompressFrame, StripBuffersKeptBetweenFramesAreCapped) {
    const vexlor_core::Framebuffer usual(1600, 1000), huge(4200, 4100);
    const auto compress = [](const vexlor_core::Framebuffer& fb) {
        std::vector<std::uint8_t> out(zlib_bound(fb.width() * fb.height() * 4));
        out.resize(compress_frame_into(fb, out));
        const auto rgba = kitty_reader::inflate_zlib(out);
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

// Chunk boundaries: 3072 payload bytes are exactly 4096 base64 characters.
TEST(WriteChunks, SplitsAt4096Characters) {
    struct Case {
        std::size_t bytes;
        std::vector<std::size_t> chars;  // base64 characters per chunk
    } cases[] = {
        {0, {0}},       {1, {4}},          {3069, {4092}},       {3071, {4096}},
        {3072, {4096}}, {3073, {4096, 4}}, {6144, {4096, 4096}}, {6145, {4096, 4096, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::vector<std::uint8_t> payload = noise(c.bytes, 9);
        std::string out(chunks_len(payload.size(), 6, 4), '\0');
        char* end = write_chunks(out.data(), payload, "a=T,i=", "i=7,");
        ASSERT_EQ(end, out.data() + out.size());

        const auto cmds = kitty_reader::commands(out);
        ASSERT_EQ(cmds.size(), c.chars.size());
        std::vector<std::uint8_t> joined;
        for (std::size_t i = 0; i < cmds.size(); ++i) {
            SCOPED_TRACE(i);
            const bool last = i + 1 == cmds.size();
            EXPECT_EQ(cmds[i].control, std::string(i == 0 ? "a=T,i=" : "i=7,") + (last ? "m=0" : "m=1"));
            EXPECT_EQ(cmds[i].payload.size(), c.chars[i]);
            const auto part = kitty_reader::base64_decode(cmds[i].payload);
            ASSERT_TRUE(part);
            joined.insert(joined.end(), part->begin(), part->end());
        }
        EXPECT_EQ(joined, payload);
        // Nothing but the chunks themselves.
        EXPECT_EQ(cmds.front().begin, 0u);
        EXPECT_TRUE(out.ends_with("\x1b\\"));
    }
}

TEST(WriteChunks, SingleChunkExactBytes) {
    const std::vector<std::uint8_t> payload = bytes("foobar");
    std::string out(chunks_len(payload.size(), 4, 0), '\0');
    write_chunks(out.data(), payload, "q=2,", "");
    EXPECT_EQ(out, "\x1b_Gq=2,m=0;Zm9vYmFy\x1b\\");
}

// Big payloads are written in runs of chunks on the pool: the text must be
// the sequential writer's, byte for byte, at every size around the split
// (a partial last chunk, a last run of one chunk, keys of any length).
TEST(WriteChunks, ParallelTextIsTheSequentialText) {
    struct Case {
        const char* name;
        std::size_t bytes;
        std::string_view first_keys, later_keys;
    } cases[] = {
        {"just under the split", PARALLEL_CHUNKS_MIN_BYTES - 1, "a=T,i=9,", "i=9,"},
        {"exactly the split", PARALLEL_CHUNKS_MIN_BYTES, "a=T,", ""},
        {"one byte into a new run", 64 * CHUNK_BYTES * 5 + 1, "q=2,i=4242,p=4242,a=T,f=32,o=z,", "q=2,i=4242,"},
        {"odd size, empty keys", 2987653, "", ""},
        {"whole chunks", 400 * CHUNK_BYTES, "a=T,", "i=1,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> payload = noise(c.bytes, 17);
        const std::size_t len = chunks_len(payload.size(), c.first_keys.size(), c.later_keys.size());
        const auto write = [&](unsigned threads) {
            std::string out(len, '\0');
            const char* end = write_chunks(out.data(), payload, c.first_keys, c.later_keys, threads);
            EXPECT_EQ(end, out.data() + out.size());
            return out;
        };
        const std::string sequential = write(1), parallel = write(8);
        EXPECT_EQ(parallel, sequential);
        EXPECT_EQ(write_chunks_default(payload, c.first_keys, c.later_keys), sequential);
        // The sequential text itself is right: the chunks decode to the payload.
        std::vector<std::uint8_t> joined;
        for (const auto& cmd : kitty_reader::commands(sequential)) {
            const auto part = kitty_reader::base64_decode(cmd.payload);
            ASSERT_TRUE(part);
            joined.insert(joined.end(), part->begin(), part->end());
        }
        EXPECT_EQ(joined, payload);
    }
}

}  // namespace
