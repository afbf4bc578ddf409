#include "vexlor_protocol/payload.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "text_detail.hpp"
#include "vexlor_core/parallel.hpp"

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

}  // namespace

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

namespace {

// Per chunk: ESC "_G" (3), "m=0;" or "m=1;" (4), ESC "\" (2).
constexpr std::size_t FRAMING = 3 + 4 + 2;

// Writes chunks [first, last) of `payload` from `out`; chunk 0 takes
// `first_keys`, every later one `later_keys`.
char* write_chunk_run(char* out, std::span<const std::uint8_t> payload, std::size_t first, std::size_t last,
                      std::string_view first_keys, std::string_view later_keys) {
    for (std::size_t k = first; k < last; ++k) {
        const std::size_t pos = k * CHUNK_BYTES;
        const std::size_t take = std::min(CHUNK_BYTES, payload.size() - pos);
        const bool final_chunk = pos + take == payload.size();
        const std::string_view keys = k == 0 ? first_keys : later_keys;
        std::memcpy(out, "\x1b_G", 3);
        out += 3;
        out = std::copy(keys.begin(), keys.end(), out);  // keys may be empty (and null)
        std::memcpy(out, final_chunk ? "m=0;" : "m=1;", 4);
        out += 4;
        out = write_base64(payload.subspan(pos, take), out);
        std::memcpy(out, "\x1b\\", 2);
        out += 2;
    }
    return out;
}

// Chunks per piece of work on the pool: 192 KiB of payload, written in
// about 40 us, well above the cost of handing the piece to a thread.
constexpr std::size_t CHUNKS_PER_RUN = 64;

}  // namespace

std::size_t chunks_len(std::size_t n, std::size_t first_keys_len, std::size_t later_keys_len) {
    const std::size_t chunks = n == 0 ? 1 : (n + CHUNK_BYTES - 1) / CHUNK_BYTES;
    return base64_len(n) + chunks * FRAMING + first_keys_len + (chunks - 1) * later_keys_len;
}

char* write_chunks(char* out, std::span<const std::uint8_t> payload, std::string_view first_keys,
                   std::string_view later_keys) {
    return write_chunks(out, payload, first_keys, later_keys, vexlor_core::worker_threads());
}

char* write_chunks(char* out, std::span<const std::uint8_t> payload, std::string_view first_keys,
                   std::string_view later_keys, unsigned threads) {
    const std::size_t chunks = payload.empty() ? 1 : (payload.size() + CHUNK_BYTES - 1) / CHUNK_BYTES;
    if (threads <= 1 || payload.size() < PARALLEL_CHUNKS_MIN_BYTES)
        return write_chunk_run(out, payload, 0, chunks, first_keys, later_keys);
    // Every chunk but the last is full, so where chunk k starts is known
    // before any text is written: each run writes its own stretch.
    const std::size_t first_len = FRAMING + first_keys.size() + CHUNK_CHARS;
    const std::size_t later_len = FRAMING + later_keys.size() + CHUNK_CHARS;
    const auto start_of = [&](std::size_t k) { return k == 0 ? out : out + first_len + (k - 1) * later_len; };
    const std::size_t runs = (chunks + CHUNKS_PER_RUN - 1) / CHUNKS_PER_RUN;
    vexlor_core::parallel_for(runs, [&](std::size_t r) {
        const std::size_t first = r * CHUNKS_PER_RUN, last = std::min(chunks, first + CHUNKS_PER_RUN);
        write_chunk_run(start_of(first), payload, first, last, first_keys, later_keys);
    });
    return out + chunks_len(payload.size(), first_keys.size(), later_keys.size());
}

}  // namespace vexlor_protocol
