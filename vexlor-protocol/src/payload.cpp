#include "vexlor_protocol/payload.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "text_detail.hpp"

namespace vexlor_protocol {

namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two base64 characters for every 12-bit value: three input bytes become two
// table lookups instead of four.
constexpr std::array<std::array<char, 2>, 4096> make_pairs() {
    std::array<std::array<char, 2>, 4096> t{};
    for (std::size_t v = 0; v < 4096; ++v) t[v] = {ALPHABET[v >> 6], ALPHABET[v & 63]};
    return t;
}
constexpr auto PAIRS = make_pairs();

// zlib counts in 32-bit unsigned ints; larger buffers are fed in pieces.
constexpr std::size_t ZLIB_STEP = std::size_t{1} << 30;

}  // namespace

std::vector<std::uint8_t> compress_zlib(std::span<const std::uint8_t> data) {
    z_stream zs{};
    if (deflateInit(&zs, 1) != Z_OK) throw std::bad_alloc();
    std::vector<std::uint8_t> out(deflateBound(&zs, static_cast<uLong>(data.size())));
    const std::uint8_t* in = data.data();
    std::size_t in_left = data.size();  // not yet handed to zlib
    std::uint8_t* dst = out.data();
    std::size_t out_left = out.size();
    int rc = Z_OK;
    do {
        if (zs.avail_in == 0 && in_left > 0) {
            const std::size_t n = std::min(in_left, ZLIB_STEP);
            zs.next_in = const_cast<Bytef*>(in);  // deflate only reads its input
            zs.avail_in = static_cast<uInt>(n);
            in += n;
            in_left -= n;
        }
        if (zs.avail_out == 0 && out_left > 0) {
            const std::size_t n = std::min(out_left, ZLIB_STEP);
            zs.next_out = dst;
            zs.avail_out = static_cast<uInt>(n);
            dst += n;
            out_left -= n;
        }
        rc = deflate(&zs, in_left == 0 ? Z_FINISH : Z_NO_FLUSH);
    } while (rc == Z_OK && (zs.avail_out > 0 || out_left > 0));
    const std::size_t written = zs.total_out;
    deflateEnd(&zs);
    // The buffer holds deflateBound bytes, so only memory exhaustion can stop
    // the stream short of its end.
    if (rc != Z_STREAM_END) throw std::bad_alloc();
    out.resize(written);
    return out;
}

char* write_base64(std::span<const std::uint8_t> data, char* out) {
    const std::uint8_t* p = data.data();
    std::size_t n = data.size();
    while (n >= 3) {
        const std::uint32_t v = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
        std::memcpy(out, PAIRS[v >> 12].data(), 2);
        std::memcpy(out + 2, PAIRS[v & 0xFFF].data(), 2);
        out += 4;
        p += 3;
        n -= 3;
    }
    if (n > 0) {
        const std::uint32_t v = (std::uint32_t{p[0]} << 16) | (n == 2 ? std::uint32_t{p[1]} << 8 : 0u);
        out[0] = ALPHABET[v >> 18];
        out[1] = ALPHABET[(v >> 12) & 63];
        out[2] = n == 2 ? ALPHABET[(v >> 6) & 63] : '=';
        out[3] = '=';
        out += 4;
    }
    return out;
}

std::string base64_encode(std::span<const std::uint8_t> data) {
    return detail::make_text(base64_len(data.size()), [&](char* buf) { write_base64(data, buf); });
}

std::size_t chunks_len(std::size_t n, std::size_t first_keys_len, std::size_t later_keys_len) {
    // Per chunk: ESC "_G" (3), "m=0;" (4), ESC "\" (2).
    constexpr std::size_t FRAMING = 3 + 4 + 2;
    const std::size_t chunks = n == 0 ? 1 : (n + CHUNK_BYTES - 1) / CHUNK_BYTES;
    return base64_len(n) + chunks * FRAMING + first_keys_len + (chunks - 1) * later_keys_len;
}

char* write_chunks(char* out, std::span<const std::uint8_t> payload, std::string_view first_keys,
                   std::string_view later_keys) {
    std::size_t pos = 0;
    bool first = true;
    do {
        const std::size_t take = std::min(CHUNK_BYTES, payload.size() - pos);
        const bool last = pos + take == payload.size();
        const std::string_view keys = first ? first_keys : later_keys;
        std::memcpy(out, "\x1b_G", 3);
        out += 3;
        std::memcpy(out, keys.data(), keys.size());
        out += keys.size();
        std::memcpy(out, last ? "m=0;" : "m=1;", 4);
        out += 4;
        out = write_base64(payload.subspan(pos, take), out);
        std::memcpy(out, "\x1b\\", 2);
        out += 2;
        pos += take;
        first = false;
    } while (pos < payload.size());
    return out;
}

}  // namespace vexlor_protocol
