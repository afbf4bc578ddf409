/*
 * Tests base64 encoding and the chunk writer: known base64 vectors and round trips, where chunks
 * split at 4096 characters, the exact text of a single chunk, and that parallel writing gives the
 * sequential text byte for byte. chunks_len sizes the output buffer and write_chunks fills it,
 * returning an end pointer that the tests check lands exactly at the buffer's end.
 */
#include "vexlor_protocol/payload.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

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

// Seeded bytes, so each case writes the same payload on every run.
std::vector<std::uint8_t> noise(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
    return v;
}

// The output has 4 characters for each started 3-byte group, padded with =. The last case splits
// into the bits 111110 111111 111110 111111, which covers the two non-alphanumeric digits 62 and
// 63, + and /.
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
        // Lengths 0..259 cover every remainder mod 3. For lengths of 256 and up, i * 7 + n, with 7
        // odd, takes all 256 byte values.
        for (std::size_t i = 0; i < n; ++i) in[i] = static_cast<std::uint8_t>(i * 7 + n);
        EXPECT_EQ(kitty_reader::base64_decode(base64_encode(in)), in);
    }
}

// Chunk boundaries: 3072 payload bytes are exactly 4096 base64 characters.
TEST(WriteChunks, SplitsAt4096Characters) {
    // 3071 bytes round up to 1024 groups, which is 4096 characters. 3073 bytes overflow the first
    // full chunk of 3072 by one byte, which becomes a second chunk of 4 characters. An empty
    // payload still emits one empty chunk.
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
            // The first chunk carries first_keys and later chunks carry later_keys; each ends its
            // keys with m=1, or m=0 on the last.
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
    // One chunk holds the introducer, the four key bytes q=2, then m=0;, then the base64, then the
    // terminator.
    EXPECT_EQ(out, "\x1b_Gq=2,m=0;Zm9vYmFy\x1b\\");
}

// Big payloads are written in runs of chunks on the pool: the text must be
// the sequential writer's, byte for byte, at every size around the split
// (a partial last chunk, a last run of one chunk, keys of any length).
TEST(WriteChunks, ParallelTextIsTheSequentialText) {
    // 2987653 bytes are 972 full chunks plus 1669 bytes, so the last chunk holds 2228 characters
    // ending in padding. 64 * CHUNK_BYTES * 5 + 1 leaves a last chunk of one byte, 4 characters.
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
        // The one-thread result is taken as the sequential text; the eight-thread and default
        // results must match it exactly.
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
