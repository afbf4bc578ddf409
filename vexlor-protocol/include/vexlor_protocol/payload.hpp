// The text half of the payload pipeline shared by every Kitty transmission:
// the frame's zlib stream (deflate.hpp) -> base64 (standard alphabet, "="
// padding) -> escapes of at most 4096 base64 characters each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vexlor_protocol {

// Base64 characters per chunk escape, and the payload bytes they carry.
inline constexpr std::size_t CHUNK_CHARS = 4096;
inline constexpr std::size_t CHUNK_BYTES = CHUNK_CHARS / 4 * 3;

// Length of the padded base64 text of `n` bytes.
constexpr std::size_t base64_len(std::size_t n) { return (n + 2) / 3 * 4; }
// Writes the base64 text of `data` at `out` (room for base64_len bytes) and
// returns the position after it.
char* write_base64(std::span<const std::uint8_t> data, char* out);
// The base64 text of `data`.
std::string base64_encode(std::span<const std::uint8_t> data);

// Exact length of the chunk escapes that write_chunks produces for `n`
// payload bytes with control keys of the given lengths.
std::size_t chunks_len(std::size_t n, std::size_t first_keys_len, std::size_t later_keys_len);
// Writes `payload` as base64 in chunk escapes of CHUNK_CHARS characters (the
// last holds the remainder): ESC "_G", the keys, "m=1;" or "m=0;" (0 on the
// last chunk), the chunk's text, ESC "\". The first chunk takes `first_keys`,
// every later one `later_keys`; each keys text ends in "," or is empty. An
// empty payload still gives one chunk, with no text. Returns the end position.
// Payloads of PARALLEL_CHUNKS_MIN_BYTES or more are written in runs of whole
// chunks on the shared pool of threads; the text is the same either way.
char* write_chunks(char* out, std::span<const std::uint8_t> payload, std::string_view first_keys,
                   std::string_view later_keys);
// The same with the runs allowed on the pool only when `threads` is above 1;
// with 1 every chunk is written on the caller.
char* write_chunks(char* out, std::span<const std::uint8_t> payload, std::string_view first_keys,
                   std::string_view later_keys, unsigned threads);
// The smallest payload write_chunks splits over threads.
inline constexpr std::size_t PARALLEL_CHUNKS_MIN_BYTES = std::size_t{256} * CHUNK_BYTES;

}  // namespace vexlor_protocol
