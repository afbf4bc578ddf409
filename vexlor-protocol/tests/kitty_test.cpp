/*
 * Tests the image escape builders against exact expected bytes and, for multi-chunk frames,
 * through kitty_reader, which splits an escape into commands and decodes their payloads back to
 * RGBA pixels. Each builder's first chunk carries the full key set and the base64 of the
 * zlib-compressed RGBA frame. Later chunks carry m (1 while more follow, 0 on the last) and, in
 * some framings, q and i. The framed variants wrap the chunks in a cursor save and restore with
 * optional deletions; the placeholder variants add an id colour and placeholder cell text.
 */
#include "vexlor_protocol/kitty.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "vexlor_core/utf8.hpp"
#include "vexlor_protocol/deflate.hpp"
#include "vexlor_protocol/payload.hpp"
#include "vexlor_testing/kitty_reader.hpp"

namespace {

using namespace vexlor_protocol;
using vexlor_core::Framebuffer;
using vexlor_core::Rgb;

// 2 x 1 pixels, the left one drawn: a single-chunk payload.
Framebuffer tiny_frame() {
    Framebuffer fb(2, 1);
    fb.put(0, 0, 0.0f, Rgb{10, 20, 30});
    return fb;
}

// Noise compresses badly, so this frame needs several chunks.
Framebuffer noisy_frame() {
    Framebuffer fb(64, 48);
    // A fixed seed gives the same frame, and so the same chunk count, on every run; about seven
    // pixels in eight are drawn.
    std::mt19937 rng(5);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            if (rng() % 8 != 0) {
                const auto v = rng();
                fb.put(x, y, 0.0f,
                       Rgb{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                           static_cast<std::uint8_t>(v >> 16)});
            }
    return fb;
}

// The expected payload is the frame's RGBA bytes compressed with zlib and then base64-encoded.
std::string payload_of(const Framebuffer& fb) { return base64_encode(compress_zlib(fb.rgba())); }

// Encodes UTF-32 text as UTF-8, so expected cell strings can be written with \U escapes.
std::string utf8(std::u32string_view s) {
    std::string out;
    for (const char32_t c : s) vexlor_core::append_utf8(out, c);
    return out;
}

// The data chunks of a transmission (commands that carry a payload).
std::vector<kitty_reader::Command> data_chunks(std::string_view escape) {
    std::vector<kitty_reader::Command> out;
    for (auto& c : kitty_reader::commands(escape))
        if (c.has_payload) out.push_back(std::move(c));
    return out;
}

TEST(KittyWithFraming, ExactBytesForEachFraming) {
    const Framebuffer fb = tiny_frame();
    // For the 2 x 1 frame with id 8, i and p both carry the id, s and v are the pixel size, c and
    // r are the cell size 3 and 4, and m=0 marks the only chunk.
    const std::string chunk =
        "\x1b_Gq=2,i=8,p=8,a=T,f=32,o=z,z=-1,s=2,v=1,c=3,r=4,C=1,m=0;" + payload_of(fb) + "\x1b\\";
    const std::string del8 = "\x1b_Ga=d,d=i,i=8,q=2\x1b\\";
    const std::string del7 = "\x1b_Ga=d,d=i,i=7,q=2\x1b\\";
    // Expected layout: a cursor save, then the deletion of id 8 when delete_first is set, then the
    // chunk, then the deletion of the retired id 7 when one is given, then a cursor restore.
    struct Case {
        const char* name;
        bool delete_first;
        std::optional<std::uint32_t> retired;
        std::string want;
    } cases[] = {
        {"plain", false, std::nullopt, "\x1b[s" + chunk + "\x1b[u"},
        {"delete first", true, std::nullopt, "\x1b[s" + del8 + chunk + "\x1b[u"},
        {"retire only", false, 7u, "\x1b[s" + chunk + del7 + "\x1b[u"},
        {"delete and retire", true, 7u, "\x1b[s" + del8 + chunk + del7 + "\x1b[u"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool repeat : {false, true}) {
            // One chunk: the repeat-id flag has no later chunk to act on.
            EXPECT_EQ(kitty_with_framing(fb, 3, 4, repeat, c.delete_first, 8, c.retired), c.want);
        }
    }
}

TEST(KittyWithFraming, LaterChunksCarryIdOnlyWhenRepeated) {
    const Framebuffer fb = noisy_frame();
    for (const bool repeat : {false, true}) {
        SCOPED_TRACE(repeat);
        const std::string esc = kitty_with_framing(fb, 80, 24, repeat, true, 4242, 4243u);
        const auto chunks = data_chunks(esc);
        // At least three chunks guarantee a middle chunk, whose m=1 differs from the last chunk's
        // m=0.
        ASSERT_GE(chunks.size(), 3u);
        EXPECT_EQ(chunks[0].control, "q=2,i=4242,p=4242,a=T,f=32,o=z,z=-1,s=64,v=48,c=80,r=24,C=1,m=1");
        for (std::size_t i = 1; i < chunks.size(); ++i) {
            SCOPED_TRACE(i);
            const std::string m = i + 1 == chunks.size() ? "m=0" : "m=1";
            // With repeat set, every later chunk repeats q=2 and the id ahead of m; otherwise m
            // stands alone.
            EXPECT_EQ(chunks[i].control, repeat ? "q=2,i=4242," + m : m);
        }
        for (std::size_t i = 0; i + 1 < chunks.size(); ++i) EXPECT_EQ(chunks[i].payload.size(), CHUNK_CHARS);
        EXPECT_TRUE(esc.starts_with("\x1b[s\x1b_Ga=d,d=i,i=4242,q=2\x1b\\\x1b_Gq=2,i=4242,p="));
        EXPECT_TRUE(esc.ends_with("m=0;" + chunks.back().payload + "\x1b\\\x1b_Ga=d,d=i,i=4243,q=2\x1b\\\x1b[u"));
        // Decoding the joined chunks must give back the frame, so no byte is lost at a chunk edge.
        EXPECT_EQ(kitty_reader::pixels(chunks), fb.rgba());
    }
}

// Pins each convenience builder to its framing. kitty uses id 4242, deletes first and never
// repeats the id. The compat forms repeat the id and pass delete through. swap repeats the id,
// skips the first deletion and retires the second id.
TEST(KittyVariants, FixTheirFramingFlags) {
    const Framebuffer fb = noisy_frame();
    struct Case {
        const char* name;
        std::string got, want;
    } cases[] = {
        {"kitty", kitty(fb, 5, 6), kitty_with_framing(fb, 5, 6, false, true, 4242, std::nullopt)},
        {"compat, delete", kitty_compat_with_id(fb, 5, 6, true, 9),
         kitty_with_framing(fb, 5, 6, true, true, 9, std::nullopt)},
        {"compat, replace", kitty_compat_with_id(fb, 5, 6, false, 9),
         kitty_with_framing(fb, 5, 6, true, false, 9, std::nullopt)},
        {"swap", kitty_compat_swap(fb, 5, 6, 7, 8), kitty_with_framing(fb, 5, 6, true, false, 7, 8u)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.want);
    }
}

TEST(PlaceholderTransmit, ExactBytesColourAndTopByte) {
    const Framebuffer fb = tiny_frame();
    const PlaceholderTransmit t = placeholder_transmit(fb, 3, 4, 4242);
    // The placeholder transmission uses U=1 and t=d, has no p, z or C keys, and is not wrapped in
    // a cursor save and restore.
    EXPECT_EQ(t.escape, "\x1b_Gq=2,i=4242,a=T,U=1,f=32,o=z,t=d,s=2,v=1,c=3,r=4,m=0;" + payload_of(fb) + "\x1b\\");
    // The colour is the id's low three bytes: 4242 is 0x001092, which gives 0, 16, 146. The top
    // byte, 0 here, is returned separately.
    EXPECT_EQ(t.color, (Rgb{0, 16, 146}));
    EXPECT_EQ(t.top_byte, 0);
}

TEST(PlaceholderTransmit, LaterChunksCarryOnlyM) {
    const Framebuffer fb = noisy_frame();
    const PlaceholderTransmit t = placeholder_transmit(fb, 80, 24, 0x01000001);
    const auto chunks = data_chunks(t.escape);
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(kitty_reader::commands(t.escape).size(), chunks.size());  // no deletions
    EXPECT_EQ(chunks[0].control, "q=2,i=16777217,a=T,U=1,f=32,o=z,t=d,s=64,v=48,c=80,r=24,m=1");
    for (std::size_t i = 1; i < chunks.size(); ++i)
        EXPECT_EQ(chunks[i].control, i + 1 == chunks.size() ? "m=0" : "m=1");
    EXPECT_EQ(kitty_reader::pixels(chunks), fb.rgba());
    EXPECT_TRUE(t.escape.starts_with("\x1b_G"));  // no cursor save
}

// id_color keeps the low three bytes as red, green and blue, and top_byte is the high byte.
// 16777216 is 0x01000000, which gives black with top byte 1; 0xFFFFFFFF gives white with top byte
// 255.
TEST(IdColor, BytesOfTheId) {
    struct Case {
        std::uint32_t id;
        Rgb color;
        std::uint8_t top;
    } cases[] = {
        {4242, {0, 16, 146}, 0},
        {16777216, {0, 0, 0}, 1},
        {16777216 + 4242, {0, 16, 146}, 1},
        {0xFFFFFFFFu, {255, 255, 255}, 255},
    };
    const Framebuffer fb = tiny_frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(id_color(c.id), c.color);
        const PlaceholderTransmit t = placeholder_transmit(fb, 1, 1, c.id);
        EXPECT_EQ(t.color, c.color);
        EXPECT_EQ(t.top_byte, c.top);
    }
}

// Each cell is U+10EEEE, then the diacritic at the row index and the one at the column index, both
// taken modulo 297, then a third diacritic indexed by the top byte when it is not zero. Row 1 col
// 2 gives entries 1 and 2, which are 0x030D and 0x030E.
TEST(PlaceholderCells, CellStrings) {
    const Framebuffer fb = tiny_frame();
    struct Case {
        const char* name;
        std::uint32_t id;
        std::size_t row, col;
        std::u32string want;
    } cases[] = {
        {"origin", 4242, 0, 0, U"\U0010EEEE\u0305\u0305"},
        {"row 1 col 2", 4242, 1, 2, U"\U0010EEEE\u030D\u030E"},
        {"row 297 wraps to row 0", 4242, 297, 1, U"\U0010EEEE\u0305\u030D"},
        {"col 297 wraps to col 0", 4242, 2, 297, U"\U0010EEEE\u030E\u0305"},
        {"last entry, four bytes", 4242, 296, 0, U"\U0010EEEE\U0001D244\u0305"},
        {"top byte 1", 16777216, 0, 0, U"\U0010EEEE\u0305\u0305\u030D"},
        {"top byte 1 on every cell", 16777216 + 4242, 296, 296, U"\U0010EEEE\U0001D244\U0001D244\u030D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A 298 x 298 grid reaches index 297, the first index past the table, which shows the
        // wrap.
        const PlaceholderCells p = kitty_placeholder_cells_with_id(fb, 298, 298, c.id);
        ASSERT_EQ(p.cells.size(), 298u);
        ASSERT_EQ(p.cells[c.row].size(), 298u);
        EXPECT_EQ(p.cells[c.row][c.col], utf8(c.want));
        EXPECT_EQ(p.color, id_color(c.id));
        EXPECT_EQ(p.transmit, placeholder_transmit(fb, 298, 298, c.id).escape);
    }
}

// With no rows the cell list is empty; with no columns there is still one empty row per row. Both
// cases still transmit.
TEST(PlaceholderCells, EmptyRegions) {
    const Framebuffer fb = tiny_frame();
    const PlaceholderCells no_rows = kitty_placeholder_cells_with_id(fb, 5, 0, 4242);
    EXPECT_TRUE(no_rows.cells.empty());
    EXPECT_NE(no_rows.transmit.find(",c=5,r=0,"), std::string::npos);
    const PlaceholderCells no_cols = kitty_placeholder_cells_with_id(fb, 0, 3, 4242);
    ASSERT_EQ(no_cols.cells.size(), 3u);
    for (const auto& row : no_cols.cells) EXPECT_TRUE(row.empty());
    EXPECT_NE(no_cols.transmit.find(",c=0,r=3,"), std::string::npos);
}

// Only the first cell of each row gets diacritics, always three, including the top byte's even
// when it is 0; the rest of the row is bare U+10EEEE. Zero columns still yields that first cell.
TEST(PlaceholderRows, RowStrings) {
    const Framebuffer fb = tiny_frame();
    struct Case {
        const char* name;
        std::uint16_t cols, rows;
        std::uint32_t id;
        std::vector<std::u32string> want;
    } cases[] = {
        {"two rows of three",
         3,
         2,
         4242,
         {U"\U0010EEEE\u0305\u0305\u0305\U0010EEEE\U0010EEEE", U"\U0010EEEE\u030D\u0305\u0305\U0010EEEE\U0010EEEE"}},
        {"no columns still gives the first cell", 0, 1, 4242, {U"\U0010EEEE\u0305\u0305\u0305"}},
        {"top byte", 1, 1, 16777216 + 4242, {U"\U0010EEEE\u0305\u0305\u030D"}},
        {"no rows", 4, 0, 4242, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlaceholderRows p = kitty_placeholder_with_id(fb, c.cols, c.rows, c.id);
        std::vector<std::string> want;
        for (const auto& w : c.want) want.push_back(utf8(w));
        EXPECT_EQ(p.rows, want);
        EXPECT_EQ(p.color, id_color(c.id));
        EXPECT_EQ(p.transmit, placeholder_transmit(fb, c.cols, c.rows, c.id).escape);
    }
    EXPECT_EQ(kitty_placeholder(fb, 3, 2).rows, kitty_placeholder_with_id(fb, 3, 2, 4242).rows);
}

TEST(KittyCleanup, NoQuietFlag) {
    // Cleanup omits q=2, unlike the deletions inside the framed transmissions.
    EXPECT_EQ(kitty_cleanup_with_id(4242), "\x1b_Ga=d,d=i,i=4242\x1b\\");
    // Three bytes of introducer, 14 of keys and 2 of terminator make 19.
    EXPECT_EQ(kitty_cleanup_with_id(4242).size(), 19u);
    EXPECT_EQ(kitty_cleanup_with_id(0xFFFFFFFFu), "\x1b_Ga=d,d=i,i=4294967295\x1b\\");
    EXPECT_EQ(kitty_cleanup(), kitty_cleanup_with_id(4242));
}

// Odd sizes such as 333 x 201 leave a partial last chunk, and every encoder's transmission must
// decode to the same RGBA bytes.
TEST(KittyRoundTrip, FullFrameThroughEveryEncoder) {
    Framebuffer fb(333, 201);
    fb.rect_fill(0, 100, 332, 100, Rgb{45, 50, 66}, 0.0f);
    fb.line({0.0f, 0.0f, 0.0f}, {332.0f, 200.0f, 0.0f}, Rgb{230, 60, 120});
    fb.disc(100.0f, 50.0f, 0.0f, 20.0f, Rgb{69, 200, 209});
    const std::vector<std::uint8_t> want = fb.rgba();
    EXPECT_EQ(kitty_reader::pixels(data_chunks(kitty_compat_with_id(fb, 10, 5, true, 1))), want);
    EXPECT_EQ(kitty_reader::pixels(data_chunks(kitty(fb, 10, 5))), want);
    EXPECT_EQ(kitty_reader::pixels(data_chunks(kitty_placeholder_cells_with_id(fb, 10, 5, 1).transmit)), want);
}

}  // namespace
