#include "vexlor_protocol/kitty.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <span>
#include <string_view>

#include "text_detail.hpp"
#include "vexlor_core/big_buffer.hpp"
#include "vexlor_protocol/deflate.hpp"
#include "vexlor_protocol/diacritics.hpp"
#include "vexlor_protocol/payload.hpp"

namespace vexlor_protocol {

namespace {

using diacritics::diacritic_utf8_len;
using diacritics::DIACRITICS_LEN;
using diacritics::write_diacritic;

// U+10EEEE, the placeholder code point, in UTF-8.
constexpr std::string_view PLACEHOLDER = "\xF4\x8E\xBB\xAE";

char* put(char* out, std::string_view s) { return std::copy(s.begin(), s.end(), out); }

// The deletion that travels inside the direct escape; q=2 keeps the terminal
// from answering it.
std::string quiet_delete(std::uint32_t id) { return fmt::format("\x1b_Ga=d,d=i,i={},q=2\x1b\\", id); }

// Payload buffers up to this size are kept by their thread for the next
// frame (a 5K frame's bound): a fresh one faults in its pages again on every
// frame, which costs more than the stream they hold is long.
constexpr std::size_t KEEP_PAYLOAD_BYTES = std::size_t{64} << 20;

// The frame's zlib stream in a buffer sized by the bound but only touched as
// far as the stream reaches: the calling thread's kept buffer, or one of its
// own for a frame too big to keep. Valid until the thread's next call.
struct Payload {
    vexlor_core::BigBuffer<std::uint8_t> own;
    std::span<const std::uint8_t> bytes;
    std::span<const std::uint8_t> span() const { return bytes; }
};

Payload compressed_pixels(const vexlor_core::Framebuffer& frame) {
    thread_local vexlor_core::BigBuffer<std::uint8_t> kept;
    const std::size_t bound = zlib_bound(frame.width() * frame.height() * 4);
    Payload p;
    std::span<std::uint8_t> room;
    if (bound <= KEEP_PAYLOAD_BYTES) {
        if (kept.size() < bound) kept = vexlor_core::BigBuffer<std::uint8_t>(bound);
        room = kept.span();
    } else {
        p.own = vexlor_core::BigBuffer<std::uint8_t>(bound);
        room = p.own.span();
    }
    p.bytes = room.first(compress_frame_into(frame, room));
    return p;
}

}  // namespace

vexlor_core::Rgb id_color(std::uint32_t image_id) {
    return {static_cast<std::uint8_t>(image_id >> 16), static_cast<std::uint8_t>(image_id >> 8),
            static_cast<std::uint8_t>(image_id)};
}

std::string kitty_with_framing(const vexlor_core::Framebuffer& frame, std::uint16_t cols, std::uint16_t rows,
                               bool repeat_id, bool delete_first, std::uint32_t image_id,
                               std::optional<std::uint32_t> retired_id) {
    const Payload payload = compressed_pixels(frame);
    // C=1: the cursor stays where it was. Otherwise an image reaching the
    // bottom row moves the cursor below it and the screen scrolls by a row.
    const std::string first_keys = fmt::format("q=2,i={},p={},a=T,f=32,o=z,z=-1,s={},v={},c={},r={},C=1,", image_id,
                                               image_id, frame.width(), frame.height(), cols, rows);
    const std::string later_keys = repeat_id ? fmt::format("q=2,i={},", image_id) : std::string();
    const std::string before = delete_first ? quiet_delete(image_id) : std::string();
    const std::string after = retired_id ? quiet_delete(*retired_id) : std::string();
    const std::size_t len =
        3 + before.size() + chunks_len(payload.bytes.size(), first_keys.size(), later_keys.size()) + after.size() + 3;
    return detail::make_text(len, [&](char* buf) {
        char* p = put(buf, "\x1b[s");
        p = put(p, before);
        p = write_chunks(p, payload.span(), first_keys, later_keys);
        p = put(p, after);
        put(p, "\x1b[u");
    });
}

std::string kitty_compat_with_id(const vexlor_core::Framebuffer& frame, std::uint16_t cols, std::uint16_t rows,
                                 bool delete_first, std::uint32_t image_id) {
    return kitty_with_framing(frame, cols, rows, true, delete_first, image_id, std::nullopt);
}

std::string kitty_compat_swap(const vexlor_core::Framebuffer& frame, std::uint16_t cols, std::uint16_t rows,
                              std::uint32_t image_id, std::uint32_t retire_id) {
    return kitty_with_framing(frame, cols, rows, true, false, image_id, retire_id);
}

std::string kitty(const vexlor_core::Framebuffer& frame, std::uint16_t cols, std::uint16_t rows) {
    return kitty_with_framing(frame, cols, rows, false, true, DEFAULT_IMAGE_ID, std::nullopt);
}

PlaceholderTransmit placeholder_transmit(const vexlor_core::Framebuffer& frame, std::uint16_t cols, std::uint16_t rows,
                                         std::uint32_t image_id) {
    const Payload payload = compressed_pixels(frame);
    const std::string first_keys = fmt::format("q=2,i={},a=T,U=1,f=32,o=z,t=d,s={},v={},c={},r={},", image_id,
                                               frame.width(), frame.height(), cols, rows);
    PlaceholderTransmit t;
    t.escape = detail::make_text(chunks_len(payload.bytes.size(), first_keys.size(), 0),
                                 [&](char* buf) { write_chunks(buf, payload.span(), first_keys, {}); });
    t.color = id_color(image_id);
    t.top_byte = static_cast<std::uint8_t>(image_id >> 24);
    return t;
}

PlaceholderCells kitty_placeholder_cells_with_id(const vexlor_core::Framebuffer& frame, std::uint16_t cols,
                                                 std::uint16_t rows, std::uint32_t image_id) {
    PlaceholderTransmit t = placeholder_transmit(frame, cols, rows, image_id);
    PlaceholderCells out{std::move(t.escape), t.color, {}};
    const std::size_t top = t.top_byte;
    const std::size_t top_len = top != 0 ? diacritic_utf8_len(top) : 0;
    out.cells.resize(rows);
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t rd = r % DIACRITICS_LEN;
        std::vector<std::string>& row = out.cells[r];
        row.resize(cols);
        for (std::size_t c = 0; c < cols; ++c) {
            const std::size_t cd = c % DIACRITICS_LEN;
            // At most 4 + 4 + 4 + 3 = 15 bytes (top bytes stay below the
            // four-byte entries), so every cell fits the short-string buffer.
            const std::size_t len = PLACEHOLDER.size() + diacritic_utf8_len(rd) + diacritic_utf8_len(cd) + top_len;
            row[c] = detail::make_text(len, [&](char* buf) {
                char* p = put(buf, PLACEHOLDER);
                p = write_diacritic(p, rd);
                p = write_diacritic(p, cd);
                if (top != 0) write_diacritic(p, top);
            });
        }
    }
    return out;
}

PlaceholderRows kitty_placeholder_with_id(const vexlor_core::Framebuffer& frame, std::uint16_t cols, std::uint16_t rows,
                                          std::uint32_t image_id) {
    PlaceholderTransmit t = placeholder_transmit(frame, cols, rows, image_id);
    PlaceholderRows out{std::move(t.escape), t.color, {}};
    const std::size_t top = t.top_byte;
    // The terminal gives each bare placeholder the row of the one before it
    // and the next column, so only the first cell needs diacritics.
    const std::size_t bare = std::max<std::size_t>(cols, 1) - 1;
    out.rows.resize(rows);
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t rd = r % DIACRITICS_LEN;
        const std::size_t len =
            PLACEHOLDER.size() * (1 + bare) + diacritic_utf8_len(rd) + diacritic_utf8_len(0) + diacritic_utf8_len(top);
        out.rows[r] = detail::make_text(len, [&](char* buf) {
            char* p = put(buf, PLACEHOLDER);
            p = write_diacritic(p, rd);
            p = write_diacritic(p, 0);
            p = write_diacritic(p, top);
            for (std::size_t i = 0; i < bare; ++i) p = put(p, PLACEHOLDER);
        });
    }
    return out;
}

PlaceholderRows kitty_placeholder(const vexlor_core::Framebuffer& frame, std::uint16_t cols, std::uint16_t rows) {
    return kitty_placeholder_with_id(frame, cols, rows, DEFAULT_IMAGE_ID);
}

std::string kitty_cleanup_with_id(std::uint32_t image_id) { return fmt::format("\x1b_Ga=d,d=i,i={}\x1b\\", image_id); }

std::string kitty_cleanup() { return kitty_cleanup_with_id(DEFAULT_IMAGE_ID); }

}  // namespace vexlor_protocol
